// The screen model: two pages of 25 x 80 cells (a code page 437 byte and a PC
// colour attribute each), the page written to and shown, the cursor and the
// current colours. Program code draws only through these console operations.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace est {

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;  // PC attribute: bits 0-3 fg, 4-6 bg, 7 blink
  bool operator==(const Cell&) const = default;
};

// fg is 0..15, plus 16 for blinking; bg is 0..7.
constexpr uint8_t MakeAttr(int fg, int bg) {
  return static_cast<uint8_t>((fg & 15) | ((bg & 7) << 4) | ((fg & 16) ? 0x80 : 0));
}
constexpr int AttrFg(uint8_t a) { return (a & 15) | ((a & 0x80) ? 16 : 0); }
constexpr int AttrBg(uint8_t a) { return (a >> 4) & 7; }

class TextScreen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;
  static constexpr int kPages = 2;
  using Page = std::array<std::array<Cell, kCols>, kRows>;

  TextScreen();

  // The page written to and the page shown; this program always sets both.
  void SetPage(int page);
  int page() const { return page_; }

  // Row and column count from 1. The cursor is kept per page.
  void Locate(int row, int col);
  int row() const { return cursor_[page_].row; }
  int col() const { return cursor_[page_].col; }
  void SetCursorVisible(bool visible);
  bool cursorVisible() const { return cursorVisible_; }

  void SetColor(int fg, int bg);
  uint8_t attr() const { return attr_; }
  int fg() const { return AttrFg(attr_); }
  int bg() const { return AttrBg(attr_); }

  // Fills the page written to with blanks in the current colours; cursor home.
  void Clear();
  // Writes bytes at the cursor. Past column 80 the cursor moves to the next
  // row; it never moves past row 25, column 80, so writing alone never scrolls.
  void Write(std::string_view text);
  // Write, then a line end: column 1 of the next row, scrolling the page up
  // when the line end is written on row 25.
  void WriteLine(std::string_view text = {});
  // Locate, then Write.
  void WriteAt(int row, int col, std::string_view text) {
    Locate(row, col);
    Write(text);
  }

  const Cell& at(int page, int row, int col) const { return pages_[page][row - 1][col - 1]; }
  const Page& pageCells(int page) const { return pages_[page]; }
  // The characters of one row (80 bytes, code page 437).
  std::string RowText(int page, int row) const;
  // Counts every change to cells, cursor, page or visibility; lets a backend
  // skip redrawing when nothing changed.
  uint64_t version() const { return version_; }

 private:
  struct Cursor {
    int row = 1;
    int col = 1;
  };
  void PutChar(uint8_t ch);
  void ScrollUp();

  std::array<Page, kPages> pages_{};
  std::array<Cursor, kPages> cursor_{};
  int page_ = 0;
  uint8_t attr_ = 0x07;
  bool cursorVisible_ = true;
  uint64_t version_ = 0;
};

}  // namespace est
