/*
 * Keeps the pages' cells in memory and does no drawing itself. Write and WriteLine put each byte
 * through PutChar, which stores it with the current attribute and moves the current page's cursor.
 * Calls that change what is shown raise version_, while a colour change alone does not, since it
 * touches no cell.
 */
#include "platform/text_screen.h"

#include <algorithm>

namespace est {

TextScreen::TextScreen() {
  for (auto& p : pages_)
    for (auto& r : p) r.fill(Cell{' ', 0x07});
}

void TextScreen::SetPage(int page) {
  page_ = std::clamp(page, 0, kPages - 1);
  ++version_;
}

void TextScreen::Locate(int row, int col) {
  cursor_[page_].row = std::clamp(row, 1, kRows);
  cursor_[page_].col = std::clamp(col, 1, kCols);
  ++version_;
}

void TextScreen::SetCursorVisible(bool visible) {
  if (cursorVisible_ != visible) ++version_;
  cursorVisible_ = visible;
}

void TextScreen::SetColor(int fg, int bg) { attr_ = MakeAttr(fg, bg); }

void TextScreen::Clear() {
  for (auto& r : pages_[page_]) r.fill(Cell{' ', attr_});
  cursor_[page_] = Cursor{};
  ++version_;
}

// At row 25, column 80 the cursor stays put, so further bytes overwrite that cell. The version is
// left to the caller.
void TextScreen::PutChar(uint8_t ch) {
  Cursor& c = cursor_[page_];
  pages_[page_][c.row - 1][c.col - 1] = Cell{ch, attr_};
  if (c.col < kCols) {
    ++c.col;
  } else if (c.row < kRows) {
    c.col = 1;
    ++c.row;
  }
}

void TextScreen::Write(std::string_view text) {
  for (char ch : text) PutChar(static_cast<uint8_t>(ch));
  ++version_;
}

void TextScreen::ScrollUp() {
  auto& p = pages_[page_];
  std::move(p.begin() + 1, p.end(), p.begin());
  p.back().fill(Cell{' ', attr_});
}

// Text that reaches column 80 has already wrapped: 80 characters from row 3, column 1 end on row
// 5.
void TextScreen::WriteLine(std::string_view text) {
  Write(text);
  Cursor& c = cursor_[page_];
  if (c.row < kRows) {
    ++c.row;
  } else {
    ScrollUp();
  }
  c.col = 1;
  ++version_;
}

std::string TextScreen::RowText(int page, int row) const {
  std::string s(kCols, ' ');
  for (int c = 0; c < kCols; ++c) s[c] = static_cast<char>(pages_[page][row - 1][c].ch);
  return s;
}

}  // namespace est
