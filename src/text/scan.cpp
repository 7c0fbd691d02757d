/*
 * Walks views and lists character by character and tells callers where a run stops or which place
 * a match has. The loops over views check the bound before they read, so an empty view gives its
 * own end. Numbers are built in layers: digitValue classes one character, parseNumber gathers
 * digits until one lies outside the base, and scanHexNumber handles the optional marks around
 * them.
 */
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
    // The clamp also keeps the 64-bit product from overflowing, as number is at most UINT32_MAX
    // before each step. In base 10, 4294967296 is one too large and is clamped; further digits
    // then only move p.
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
  // p stands behind the '$' here, so "$" moves end by one and still has no digits.
  number.hasDigits = digitsEnd != p;
  if (digitsEnd < text.end && (*digitsEnd == 'h' || *digitsEnd == 'H')) {
    ++digitsEnd;
  }
  number.end = digitsEnd;
  return number;
}

uint16_t matchKeyword(TextView word, const char* list) {
  uint16_t item = 1;
  for (const char* start = list; *start != '\0'; ++item) {
    const char* end = start;
    while (*end != '\0' && *end != ' ') {
      ++end;
    }
    // Lengths are compared first, so start[i] stays within the item and "S1" is not taken for
    // "S19".
    bool same = static_cast<size_t>(end - start) == word.size();
    for (size_t i = 0; same && i < word.size(); ++i) {
      same = toLowerAscii(start[i]) == toLowerAscii(word.begin[i]);
    }
    if (same) {
      return item;
    }
    // At the end of the list start is left on the terminator, which stops the loop.
    start = *end == ' ' ? end + 1 : end;
  }
  return 0;
}

}  // namespace quillet
