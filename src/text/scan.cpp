#include "text/scan.h"

#include <stdint.h>

#include "text/chars.h"

uint16_t charPosition(char c, const char* set) {
  uint16_t place = 0;
  for (const char* p = set; *p != '\0'; ++p) {
    ++place;
    if (*p == c) {
      return place;
    }
  }
  return 0;
}

uint16_t charPositionOrEnd(char c, const char* set) {
  if (c == '\0') {
    uint16_t length = 0;
    while (set[length] != '\0') {
      ++length;
    }
    return static_cast<uint16_t>(length + 1);
  }
  return charPosition(c, set);
}

uint16_t isSeparator(char c) {
  return charPosition(c, " \t\n\r");
}

const char* skipSeparators(const char* text) {
  while (isSeparator(*text) != 0) {
    ++text;
  }
  return text;
}

char* skipSeparators(char* text) {
  return const_cast<char*>(skipSeparators(static_cast<const char*>(text)));
}

const char* skipToSeparator(const char* text) {
  while (*text != '\0' && isSeparator(*text) == 0) {
    ++text;
  }
  return text;
}

char* skipToSeparator(char* text) {
  return const_cast<char*>(skipToSeparator(static_cast<const char*>(text)));
}

int16_t digitValue(char c) {
  // The terminator counts as the digit after the last: 16, a digit of no base up to 16.
  if (c == '\0') {
    return 16;
  }
  uint8_t value = hexValue(c);
  return value == kNotHex ? -1 : value;
}

const char* parseNumber(const char* text, int base, uint32_t* value) {
  uint64_t number = 0;
  const char* p = text;
  for (;; ++p) {
    int16_t digit = digitValue(*p);
    if (digit < 0 || digit >= base) {
      break;
    }
    // Saturates, so that any number too large for 32 bits stays too large.
    number = number * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    if (number > UINT32_MAX) {
      number = UINT32_MAX;
    }
  }
  *value = static_cast<uint32_t>(number);
  return p;
}

char* parseNumber(char* text, int base, uint32_t* value) {
  return const_cast<char*>(parseNumber(static_cast<const char*>(text), base, value));
}

uint16_t matchKeyword(const char* word, const char* list) {
  uint16_t item = 0;
  const char* position = list;
  while (*position != '\0') {
    ++item;
    const char* w = word;
    bool differs = false;
    while (*w != '\0') {
      if (toLowerAscii(*position) == toLowerAscii(*w)) {
        ++position;
        ++w;
      } else {
        differs = true;
        break;
      }
    }
    if (!differs) {
      char next = *position;
      if ((next >= 'a' && next <= 'z') || next == ' ' || next == '~' || next == '\0') {
        return item;
      }
    }
    while (charPositionOrEnd(*position, " ~") == 0) {
      ++position;
    }
    if (*position == ' ' || *position == '~') {
      ++position;
    }
  }
  return 0;
}
