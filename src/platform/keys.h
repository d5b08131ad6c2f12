// Key events as the program sees them: an ordinary key is its character (a
// code page 437 byte), an extended key is a zero followed by its scan code.
#pragma once
#include <cstdint>

namespace est {

struct Key {
  bool extended = false;
  uint8_t code = 0;  // the character, or the scan code when extended

  static constexpr Key Char(uint8_t c) { return Key{false, c}; }
  static constexpr Key Ext(uint8_t scan) { return Key{true, scan}; }
  constexpr bool operator==(const Key&) const = default;
};

namespace keys {
// Ordinary keys.
inline constexpr uint8_t kBackspace = 8;
inline constexpr uint8_t kTab = 9;
inline constexpr uint8_t kEnter = 13;
inline constexpr uint8_t kEsc = 27;
// Scan codes of the extended keys.
inline constexpr uint8_t kShiftTab = 15;
inline constexpr uint8_t kF1 = 59;  // F1..F10 are 59..68
inline constexpr uint8_t kF2 = 60;
inline constexpr uint8_t kF3 = 61;
inline constexpr uint8_t kF4 = 62;
inline constexpr uint8_t kF5 = 63;
inline constexpr uint8_t kF6 = 64;
inline constexpr uint8_t kF7 = 65;
inline constexpr uint8_t kF8 = 66;
inline constexpr uint8_t kF9 = 67;
inline constexpr uint8_t kF10 = 68;
inline constexpr uint8_t kHome = 71;
inline constexpr uint8_t kUp = 72;
inline constexpr uint8_t kPageUp = 73;
inline constexpr uint8_t kLeft = 75;
inline constexpr uint8_t kRight = 77;
inline constexpr uint8_t kEnd = 79;
inline constexpr uint8_t kDown = 80;
inline constexpr uint8_t kPageDown = 81;
inline constexpr uint8_t kInsert = 82;
inline constexpr uint8_t kDelete = 83;
}  // namespace keys

}  // namespace est
