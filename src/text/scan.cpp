#include "text/scan.h"

namespace {

char toLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

char toUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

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
  // The alphabet's own terminator takes part in the comparison, which is what gives the
  // terminator the value 16.
  static const char kAlphabet[] = "0123456789ABCDEF";
  char folded = toUpper(c);
  for (int16_t place = 0; place <= 16; ++place) {
    if (kAlphabet[place] == folded) {
      return place;
    }
  }
  return -1;
}

uint16_t parseNumber(const char* text, int base) {
  uint16_t value = 0;
  for (const char* p = text;; ++p) {
    int16_t digit = digitValue(*p);
    if (digit < 0 || digit >= base) {
      return value;
    }
    value = static_cast<uint16_t>(value * base + digit);
  }
}

uint16_t matchKeyword(const char* word, const char* list) {
  uint16_t item = 0;
  const char* position = list;
  while (*position != '\0') {
    ++item;
    const char* w = word;
    bool differs = false;
    while (*w != '\0') {
      if (toLower(*position) == toLower(*w)) {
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
