#include <algorithm>
#include <optional>

#include "names/names.h"
#include "names/names_file.h"
#include "names/names_reports.h"
#include "platform/plain_text.h"
#include "textout/colour_scheme.h"

namespace est {

namespace {

constexpr size_t kNameLength = 8;

// The menu lives on display page 1; page 0, the main form, is written to and
// shown again on every way out, an error unwinding through here included.
class MenuPage {
 public:
  explicit MenuPage(TextScreen& screen) : screen_(screen) {
    screen_.SetPage(1);
    screen_.Clear();
  }
  ~MenuPage() { screen_.SetPage(0); }
  MenuPage(const MenuPage&) = delete;
  MenuPage& operator=(const MenuPage&) = delete;

 private:
  TextScreen& screen_;
};

// A line typed at the cursor and ended by Enter: printable characters are
// echoed, Backspace takes back the last one, and the line never runs past the
// end of the row. Esc gives up (nothing); every other key is refused with the
// tone.
std::optional<std::string> ReadTypedLine(Console& p) {
  TextScreen& s = p.Screen();
  const bool cursorWasVisible = s.cursorVisible();
  s.SetCursorVisible(true);
  const int row = s.row();
  const size_t room = static_cast<size_t>(std::max(0, TextScreen::kCols - s.col()));
  std::string line;
  bool gaveUp = false;
  for (;;) {
    const Key k = p.ReadKey();
    if (!k.extended && k.code == keys::kEnter) break;
    if (!k.extended && k.code == keys::kEsc) {
      gaveUp = true;
      break;
    }
    if (!k.extended && (k.code == keys::kBackspace || k.code == 127)) {
      if (line.empty()) {
        p.Tone();
        continue;
      }
      line.pop_back();
      s.Locate(row, s.col() - 1);
      s.Write(" ");
      s.Locate(row, s.col() - 1);
    } else if (!k.extended && k.code >= 32 && k.code < 127 && line.size() < room) {
      line.push_back(static_cast<char>(k.code));
      s.Write(line.substr(line.size() - 1));
    } else {
      p.Tone();
    }
  }
  s.SetCursorVisible(cursorWasVisible);
  if (gaveUp) return std::nullopt;
  return line;
}

// Why a name cut to its 8 characters cannot be an export file, or nothing.
std::string_view RefusalOf(std::string_view name) {
  std::string folded(name);
  std::transform(folded.begin(), folded.end(), folded.begin(), FoldCase);
  // The names file itself must never be emptied, whatever the letter case.
  if (folded == "TAXNAMES") return "That name is already used!";
  // Only a plain name in the current directory.
  if (name == "." || name == ".." || name.find('/') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos)
    return "Not a plain file name!";
  return {};
}

// The file name step: asks until a usable name is typed, opens the export
// file and shows the "Writing" block. Esc at the name is the way out without
// a file (nothing is opened, and the result is empty).
std::unique_ptr<ByteSink> OpenExportFile(Console& p, Env& env) {
  TextScreen& s = p.Screen();
  std::string name;
  for (;;) {
    s.Clear();
    s.WriteAt(5, 20, "What filename? (8 characters max.) :");
    s.Write("? ");
    std::optional<std::string> typed = ReadTypedLine(p);
    if (!typed) return nullptr;
    name = std::move(*typed);
    if (name.empty()) continue;
    if (name.size() > kNameLength) name.resize(kNameLength);
    std::string_view refusal = RefusalOf(name);
    if (refusal.empty()) break;
    s.WriteAt(8, 20, refusal);
    p.Bell();
    p.Pause(2);
  }
  std::unique_ptr<ByteSink> file = env.OpenWrite(name + ".dat");
  UseColour(s, Colour::kNamesWriting);
  s.WriteAt(22, 10, "  Writing  ");
  s.WriteAt(23, 10, std::string(11, ' '));
  UseColour(s, Colour::kPlain);
  p.ShowNow();  // the export itself waits for no key
  return file;
}

void ShowPrinting(Console& p) {
  TextScreen& s = p.Screen();
  s.Clear();
  s.WriteAt(5, 15, " Printing. One moment, please....");
  p.ShowNow();  // printing waits for no key
}

}  // namespace

void ExportMenu(Console& p, Env& env, const OutputChannel::StepFaultHandler& onPrinterFault) {
  // Opened before the menu is shown: with no names file nothing appears.
  std::unique_ptr<LineSource> namesFile = env.OpenRead(kNamesFileName);
  NamesReader names(*namesFile);
  TextScreen& s = p.Screen();
  MenuPage page(s);

  s.WriteAt(5, 20, "Enter the number of the Export function");
  s.WriteAt(7, 25, "1 - Export to file / No quotes or commas");
  s.WriteAt(8, 25, "2 - Export to file / 1 Field per Line");
  s.WriteAt(9, 25, "3 - Report to printer");
  s.WriteAt(10, 25, "4 - Labels (3 across and 10 down) 3 lines each");
  s.WriteAt(12, 25, "5 - Exit");

  const Key k = p.ReadKey();
  const int choice = !k.extended && k.code >= '0' && k.code <= '9' ? k.code - '0' : 0;
  switch (choice) {
    case 1:
    case 2: {
      std::unique_ptr<ByteSink> file = OpenExportFile(p, env);
      if (!file) break;  // Esc at the file name: as "5 - Exit"
      OutputChannel out(*file, OutputChannel::Kind::kFile);
      if (choice == 1)
        WritePlainExport(names, out);
      else
        WriteLinesExport(names, out);
      FinishJob(out, *file, nullptr);
      break;
    }
    case 3:
    case 4: {
      ShowPrinting(p);
      std::unique_ptr<ByteSink> printer = env.OpenPrinter();
      OutputChannel out(*printer, OutputChannel::Kind::kPrinter);
      if (onPrinterFault) out.SetStepFaultHandler(onPrinterFault);
      if (choice == 3)
        WriteNamesReport(names, out);
      else
        WriteLabels(names, out);
      FinishJob(out, *printer, onPrinterFault);
      break;
    }
    case 5:
      break;
    default:
      // Not a choice: the beep, and the menu closes as for 5.
      p.Bell();
      break;
  }
}

}  // namespace est
