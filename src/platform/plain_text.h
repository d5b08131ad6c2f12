// The rules of plain text that every folder shares, each in one place: the
// blanks around a text, letter case, a UTF-8 character, a byte written as
// \xHH, and the two code page 437 characters of the fields in UTF-8.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace est {

// `text` without the blanks and tabs around it.
inline std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") + 1 - first);
}

// An ASCII letter in upper case, any other byte as it is: letter case is
// compared this way, never by the locale, so that a byte of a client's
// text means the same whatever the terminal's settings.
inline char FoldCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// The well-formed UTF-8 character at `p` (`left` bytes there): its length,
// 2 to 4, with its value in `cp`; 0 for bytes that are none (a lone or
// short sequence, an overlong form, a surrogate, a value past U+10FFFF).
// ASCII is left to the caller.
inline size_t Utf8Character(const unsigned char* p, size_t left, char32_t& cp) {
  const unsigned char lead = left > 0 ? p[0] : 0;
  const size_t n = lead < 0xC2 ? 0 : lead <= 0xDF ? 2 : lead <= 0xEF ? 3 : lead <= 0xF4 ? 4 : 0;
  if (n == 0 || left < n) return 0;
  cp = lead & (0x7Fu >> n);
  for (size_t k = 1; k < n; ++k) {
    if ((p[k] & 0xC0u) != 0x80u) return 0;
    cp = cp << 6 | (p[k] & 0x3Fu);
  }
  constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  return cp < kLeast[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) ? 0 : n;
}

// Appends byte `c` as \xHH (lower-case hexadecimal digits).
inline void AppendHexEscape(std::string& out, unsigned char c) {
  constexpr char kHex[] = "0123456789abcdef";
  out.append({'\\', 'x', kHex[c >> 4], kHex[c & 15]});
}

// The two code page 437 characters that the fields take beside ASCII, and
// their UTF-8 forms, in which files meant for other programs hold them.
inline constexpr char kInvertedExclamation = '\xAD';
inline constexpr char kInvertedQuestion = '\xA8';
inline constexpr std::string_view kInvertedExclamationUtf8 = "\xC2\xA1";
inline constexpr std::string_view kInvertedQuestionUtf8 = "\xC2\xBF";
// The UTF-8 form of `c` when it is one of the two, else "".
inline std::string_view FieldCharacterUtf8(char c) {
  return c == kInvertedExclamation ? kInvertedExclamationUtf8
         : c == kInvertedQuestion  ? kInvertedQuestionUtf8
                                   : std::string_view();
}

}  // namespace est
