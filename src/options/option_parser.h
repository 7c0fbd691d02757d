#ifndef QUILLET_OPTIONS_OPTION_PARSER_H_
#define QUILLET_OPTIONS_OPTION_PARSER_H_

#include <stdint.h>

#include "options/run_settings.h"
#include "text/text_view.h"

namespace quillet {

// How an option word may go on after its name. Text to Character require a value; the Switch
// kinds may instead take the value of the kind six places before them. NoValue ends a table.
enum class OptionKind : int16_t {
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
// be typed; the rest may be left off from the end. A text value goes to textTarget, any other
// value to numberTarget; either may be null. A number above maxValue is refused; a text value
// must be one of the whole items of valueKeywords when that is set, and its item number then
// goes to numberTarget.
struct OptionEntry {
  const char* name;
  OptionKind kind;
  bool RunSettings::*flagTarget;
  uint32_t RunSettings::*numberTarget;
  const char* RunSettings::*textTarget;
  uint32_t maxValue;
  const char* valueKeywords;
  // Refused in command files, which are read after the option has had its effect.
  bool commandLineOnly;
  // A switch kind that may be switched off, but on only with a value.
  bool valueRequired;
  // Counts for the run's first input only: a command file's line after it is refused.
  bool firstInputOnly = false;
};

// The program's options, ended by a row of kind NoValue.
extern const OptionEntry optionTable[];

// Where an option word comes from: help and version words take effect only on the command line.
enum class OptionPlace { kCommandLine, kCommandFile };

// Applies one option word to settings through table. Returns false when it is refused, with the
// reason in settings.optionErrorText. A text value is stored as a pointer into word, so word
// must outlive the run. The word is never changed. *row, when given, is the row the word was
// taken for (null for the version words; the help words are the "?" row); a command-line row is
// noted in settings.commandLineRows.
[[nodiscard]] bool parseOption(const char* word, const OptionEntry* table, RunSettings& settings,
                               OptionPlace place = OptionPlace::kCommandLine,
                               const OptionEntry** row = nullptr);

// Whether an accepted command-line word set row of table.
bool setOnCommandLine(const RunSettings& settings, const OptionEntry* table,
                      const OptionEntry* row);

// The first row of table whose name the name part (length characters, any case) selects, or
// null when none does.
const OptionEntry* findOptionRow(const char* namePart, int length, const OptionEntry* table);

// Reads a hexadecimal option value into *number: one optional '$', the digits, one optional 'h'
// or 'H'. False, with settings.optionErrorText set, for a value that holds no digit ("Missing
// value"), anything more ("Bad digit") or a number above maxValue ("Value too large").
[[nodiscard]] bool parseHexValue(TextView value, uint32_t maxValue, RunSettings& settings,
                                 uint32_t* number);

// True when every character of text is a digit below base; else false with "Bad digit" set.
[[nodiscard]] bool checkDigits(TextView text, int base, RunSettings& settings);

}  // namespace quillet

#endif  // QUILLET_OPTIONS_OPTION_PARSER_H_
