// How values become text: the picture formatter, the plain number form, the
// record and zone forms, the date text, and the output channel (printer or
// file) with its current column, column tab, line ends and printer width.
#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/env.h"
#include "platform/runtime_error.h"

namespace est {

// A value for a picture: a whole number, or the one binary32 percentage.
struct PictureValue {
  PictureValue(int32_t v) : isFloat(false), whole(v) {}
  PictureValue(int16_t v) : isFloat(false), whole(v) {}
  PictureValue(float v) : isFloat(true), real(v) {}
  bool isFloat;
  int32_t whole = 0;
  float real = 0.0f;
};

// The text of the values formatted through one picture.
std::string PictureFormat(std::string_view picture, std::initializer_list<PictureValue> values);
// The same text, appended to `out`.
void PictureFormatTo(std::string& out, std::string_view picture,
                     std::initializer_list<PictureValue> values);

// A picture with its numeric fields found once, for a picture formatted
// over and over (a report formats one for every record).
class ParsedPicture {
 public:
  struct Field {
    size_t begin = 0;  // first character of the field in the picture
    size_t end = 0;    // one past its last character
    int intPositions = 0;
    int decimals = 0;
    bool hasPoint = false;
    bool thousands = false;
  };

  explicit ParsedPicture(std::string_view picture = {});
  const std::string& text() const { return text_; }
  // The most bytes the text of `count` values can take.
  size_t Room(size_t count) const;
  // The text of the values, written at `out` (Room bytes); gives its end.
  char* FormatAt(char* out, std::initializer_list<PictureValue> values) const;
  // For a picture that is one field alone ("###,###.##"): a whole number
  // that fits the field, written at `out` (Room(1) bytes); its end, or
  // nullptr when the number does not fit or the picture has more than the
  // field. The names report formats two a record so, at fixed columns.
  char* FormatFittingWholeAt(char* out, int32_t v) const;

 private:
  std::string text_;
  std::vector<Field> fields_;
  bool lone_ = false;  // one field, the whole picture
};

// Sign position, digits, one trailing blank: " 2 ", "-15 ", " 0 ".
std::string PlainNumber(int32_t v);
// The longest plain number: sign position, ten digits, the blank.
inline constexpr size_t kPlainNumberMax = 12;
// The plain number form written at `out` (room for kPlainNumberMax bytes);
// gives its length.
size_t PutPlainNumber(int32_t v, char* out);

// "MM-DD-YYYY".
std::string DateText(const Date& d);

// An item of the record form or the zone form.
using FormItem = std::variant<std::string_view, int32_t>;

// One record in record form, line end (CR LF) included.
std::string RecordLine(std::initializer_list<FormItem> items);

inline constexpr std::string_view kLineEnd = "\r\n";

// Text written to a printer or a file, line by line. On the printer the
// current line is kept until its line end and then handed to the sink as one
// write, the output step at which a device fault is met. A file takes whole
// lines in batches of at least kFileBatch bytes (the last at Flush), so that
// a long export costs few writes and no second copy; a failed batch write
// is raised from the step that made it. Printer pages written to a file
// (the command-line report and labels) keep the printer's 80-column rule,
// so the bytes are those the printer would get, and are handed over in
// batches as a file's lines are.
class OutputChannel {
 public:
  enum class Kind { kFile, kPrinter, kPrinterPagesToFile };
  static constexpr size_t kFileBatch = size_t{1} << 18;
  // Called with the error of a failed step. Returning skips the step (its
  // line, or a file's batch, is lost) and output goes on; throwing ends the
  // output. The default rethrows.
  using StepFaultHandler = std::function<void(const RuntimeError&)>;

  OutputChannel(ByteSink& sink, Kind kind);

  void SetStepFaultHandler(StepFaultHandler handler) { onFault_ = std::move(handler); }

  // A text item. On the printer: a line end first when the line already
  // holds characters and the text does not fit up to column 80.
  void Text(std::string_view text);
  // A number in the plain number form, as an item (same printer test).
  void Number(int32_t v);
  // Picture output; no width test before it.
  void Picture(std::string_view picture, std::initializer_list<PictureValue> values);
  // Blanks up to column n (from 1); a line end first when already past it.
  void TabTo(int n);
  void LineEnd();
  // Byte 12 and the line end.
  void FormFeedLine();
  // A text to start at a column (from 1).
  struct ColumnText {
    int column;
    std::string_view text;
  };
  // TabTo(column) and Text(text) for each item in turn, laid out as one
  // step: when no text holds a control character and none of them needs a
  // line end (a column already passed, the printer's column 80 reached).
  // False, with nothing written, otherwise: the caller then takes the steps
  // one by one. The labels write a million records so.
  bool TextsAt(std::initializer_list<ColumnText> items);
  // Room for `n` bytes of whole lines that the caller lays out itself, at
  // the start of a line of a channel that hands lines over in batches;
  // nullptr within a line or on the printer, whose every line is an output
  // step of its own. The caller keeps the channel's rules: no control
  // character but the line ends, no line reaching the printer's column 80.
  // The names report lays out a million records so.
  char* LinesRoom(size_t n) { return batched_ && column_ == 0 ? line_.Room(n) : nullptr; }
  // Keeps the lines written from LinesRoom up to `end`, as line ends would.
  void CommitLines(const char* end) {
    line_.Commit(static_cast<size_t>(end - line_.Room(0)));
    LineDone();
  }
  // Zone form: each item but the last followed by blanks to the next
  // 14-column zone; the last followed by the line end.
  void ZoneLine(std::initializer_list<FormItem> items);

  // Characters (codes 32 and above) since the last line end.
  int column() const { return column_; }
  // Hands over what is held: a file's unwritten lines, a line that has no
  // line end yet (the end of a job).
  void Flush();

 private:
  // The current line (and for a file the lines of the batch before it): a
  // plain growable buffer, so that a whole zone line can be written into it
  // through one pointer.
  class LineBuffer {
   public:
    // Made at the first use, `capacity` bytes long.
    explicit LineBuffer(size_t capacity) : capacity_(capacity) {}
    // Room for `more` bytes after the end; Commit keeps those written.
    char* Room(size_t more) {
      if (data_.size() - size_ < more) Grow(more);
      return data_.data() + size_;
    }
    void Commit(size_t n) { size_ += n; }
    void Append(std::string_view text);
    void Push(char c);
    std::string_view View() const { return {data_.data(), size_}; }
    bool Empty() const { return size_ == 0; }
    size_t Size() const { return size_; }
    void Clear() { size_ = 0; }

   private:
    void Grow(size_t more);
    std::string data_;  // all of it room; the first size_ bytes held
    size_t size_ = 0;
    size_t capacity_;
  };

  bool Fits(size_t n) const;
  void Raw(std::string_view text);  // appends, applying the column-80 rule
  // The same, for a text known to hold no control character.
  void Printable(std::string_view text);
  bool FileZoneLine(std::initializer_list<FormItem> items);
  void LineDone();  // after a line end: the printer's line, or a file's full batch
  void Emit();

  ByteSink& sink_;
  bool printer_;  // the 80-column rule
  bool batched_;  // lines handed over in batches
  StepFaultHandler onFault_;
  LineBuffer line_;
  ParsedPicture picture_;    // the last picture
  std::string pictureText_;  // its text, when it reaches the printer's column 80
  int column_ = 0;
};

}  // namespace est
