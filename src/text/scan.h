#ifndef QUILLET_TEXT_SCAN_H_
#define QUILLET_TEXT_SCAN_H_

#include <stdint.h>

#include "text/text_view.h"

namespace quillet {

// Scanning routines. None of them keeps state, allocates or changes the text; positions
// returned point into the view given, its end included.

// Place (from 1) of the first occurrence of c in set; 0 when absent. The terminator never occurs.
uint16_t charPosition(char c, const char* set);

// Whether c is one of the separators " \t\n\r"; the terminator is none.
bool isSeparator(char c);

// The first position of text that holds no separator, or its end.
const char* skipSeparators(TextView text);

// The first position of text that holds no blank (space or tab), or its end.
const char* skipBlanks(TextView text);

// The end of text without its trailing blanks (spaces and tabs).
const char* trimBlanks(TextView text);

// The first position of text that holds a character of set, or its end.
const char* findFirstOf(TextView text, const char* set);

// 0 to 15 for a hexadecimal digit of either case, 16 for the terminator, -1 for all else.
int16_t digitValue(char c);

// Reads the leading digits of text in base (2 to 16) into *value, which is UINT32_MAX when the
// number does not fit 32 bits. Returns the position after the digits.
const char* parseNumber(TextView text, int base, uint32_t* value);

// A hexadecimal number as option values and binary fields write it: one optional '$', the
// digits, one optional 'h' or 'H'. end is the position behind it; value is UINT32_MAX when the
// digits do not fit 32 bits; hasDigits is false when the '$' and 'h' hold no digit, or there is
// nothing of it at all.
struct HexNumber {
  uint32_t value;
  const char* end;
  bool hasDigits;
};
HexNumber scanHexNumber(TextView text);

// Number (from 1) of the first item of list that word is, in any case; 0 for none. The items
// of list are separated by single spaces.
uint16_t matchKeyword(TextView word, const char* list);

}  // namespace quillet

#endif  // QUILLET_TEXT_SCAN_H_
