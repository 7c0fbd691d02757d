#ifndef QUILLET_TEXT_CHARS_H_
#define QUILLET_TEXT_CHARS_H_

#include <stdint.h>

namespace quillet {

// Character helpers shared by every scanner. Case folding touches A-Z and a-z only.

inline char toLowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The blanks that may stand around a name, a field or a word on a line: space and tab.
inline bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

inline bool isDecimalDigit(char c) {
  return c >= '0' && c <= '9';
}

// The hexadecimal digit values by character; kNotHex for every character that is not one.
constexpr uint8_t kNotHex = 0xFF;

struct HexTable {
  uint8_t value[256];
};

constexpr HexTable makeHexTable() {
  HexTable table{};
  for (int c = 0; c < 256; ++c) {
    table.value[c] = kNotHex;
  }
  for (int c = '0'; c <= '9'; ++c) {
    table.value[c] = static_cast<uint8_t>(c - '0');
  }
  for (int c = 'A'; c <= 'F'; ++c) {
    table.value[c] = static_cast<uint8_t>(c - 'A' + 10);
    table.value[c - 'A' + 'a'] = static_cast<uint8_t>(c - 'A' + 10);
  }
  return table;
}

inline constexpr HexTable kHexTable = makeHexTable();

// 0 to 15 for a hexadecimal digit of either case, kNotHex for anything else.
inline uint8_t hexValue(char c) {
  return kHexTable.value[static_cast<uint8_t>(c)];
}

}  // namespace quillet

#endif  // QUILLET_TEXT_CHARS_H_
