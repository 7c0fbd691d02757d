#include "text/scan.h"

#include <stdint.h>

#include "text/chars.h"

namespace quillet {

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

bool isSeparator(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

const char* skipSeparators(TextView text) {
  const char* p = text.begin;
  while (p < text.end && isSeparator(*p)) {
    ++p;
  }
  return p;
}

const char* skipBlanks(TextView text) {
  const char* p = text.begin;
  while (p < text.end && isBlank(*p)) {
    ++p;
  }
  return p;
}

const char* trimBlanks(TextView text) {
  const char* end = text.end;
  while (end > text.begin && isBlank(end[-1])) {
    --end;
  }
  return end;
}

const char* skipToSeparator(TextView text) {
  return findFirstOf(text, " \t\n\r");
}

const char* findFirstOf(TextView text, const char* set) {
  const char* p = text.begin;
  while (p < text.end && charPosition(*p, set) == 0) {
    ++p;
  }
  return p;
}

int16_t digitValue(char c) {
  // The terminator counts as the digit after the last: 16, a digit of no base up to 16.
  if (c == '\0') {
    return 16;
  }
  uint8_t value = hexValue(c);
  return value == kNotHex ? -1 : value;
}

const char* parseNumber(TextView text, int base, uint32_t* value) {
  uint64_t number = 0;
  const char* p = text.begin;
  for (; p < text.end; ++p) {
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

HexNumber scanHexNumber(TextView text) {
  const char* p = text.begin;
  if (p < text.end && *p == '$') {
    ++p;
  }
  HexNumber number{0, nullptr, false};
  const char* digitsEnd = parseNumber(TextView{p, text.end}, 16, &number.value);
  number.hasDigits = digitsEnd != p;
  if (digitsEnd < text.end && (*digitsEnd == 'h' || *digitsEnd == 'H')) {
    ++digitsEnd;
  }
  number.end = digitsEnd;
  return number;
}

uint16_t matchKeyword(TextView word, const char* list) {
  uint16_t item = 0;
  const char* position = list;
  while (*position != '\0') {
    ++item;
    const char* w = word.begin;
    while (w < word.end && *position != '\0' && toLowerAscii(*position) == toLowerAscii(*w)) {
      ++position;
      ++w;
    }
    if (w == word.end) {
      char next = *position;
      if ((next >= 'a' && next <= 'z') || next == ' ' || next == '~' || next == '\0') {
        return item;
      }
    }
    while (*position != '\0' && *position != ' ' && *position != '~') {
      ++position;
    }
    if (*position != '\0') {
      ++position;
    }
  }
  return 0;
}

}  // namespace quillet
