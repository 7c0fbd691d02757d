#ifndef QUILLET_OPTIONS_OPTION_PARSER_H_
#define QUILLET_OPTIONS_OPTION_PARSER_H_

#include <stdint.h>

#include "options/run_settings.h"

// How an option word may go on after its name. 1 to 5 require a value; 6 to 11 are
// switches that may instead take the value of kind k - 6. 0 ends a table.
enum OptionKind : int16_t {
  kNoValue = 0,
  kText = 1,
  kDecimal = 2,
  kHex = 3,
  kBoolean = 4,
  kCharacter = 5,
  kSwitch = 6,
  kSwitchOrText = 7,
  kSwitchOrDecimal = 8,
  kSwitchOrHex = 9,
  kSwitchOrBoolean = 10,
  kSwitchOrCharacter = 11,
};

// One row of an option table. The leading run of upper-case letters and digits of name must
// be typed; the rest may be left off from the end. A row receives a text value through
// textTarget and any other value through numberTarget; either may be null.
struct OptionEntry {
  const char* name;
  int16_t kind;
  uint16_t RunSettings::*flagTarget;
  uint16_t RunSettings::*numberTarget;
  const char* RunSettings::*textTarget;
};

// The program's options, ended by a row of kind 0.
extern const OptionEntry optionTable[];

// Applies one option word to settings through table. Returns 0 when refused (the reason, if
// it has one, goes to settings.optionErrorText), else the kind under which the word was taken.
// A text value is stored as a pointer into word, so word must outlive the run.
int16_t parseOption(const char* word, const OptionEntry* table, RunSettings& settings);

// 1 when every character of text is a digit below base; else 0 with "Bad digit" set.
int16_t checkDigits(const char* text, int base, RunSettings& settings);

#endif  // QUILLET_OPTIONS_OPTION_PARSER_H_
