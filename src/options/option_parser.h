#ifndef QUILLET_OPTIONS_OPTION_PARSER_H_
#define QUILLET_OPTIONS_OPTION_PARSER_H_

#include <stdint.h>

#include "options/run_settings.h"
#include "text/text_view.h"

namespace quillet {

// What an option takes behind its name. Every option is a switch: "-X" or "-X+" turns it on,
// "-X-" off; one that takes a value also takes it as "-X=value" or "-X:value", a text or a
// hexadecimal number.
enum class OptionValue : uint8_t { kNone, kText, kHex };

// One row of an option table. The leading run of upper-case letters and digits of name must
// be typed; the rest may be left off from the end. A text value goes to textTarget, any other
// value to numberTarget; either may be null. A number above maxValue is refused; a text value
// must be one of the whole items of valueKeywords when that is set, and its item number then
// goes to numberTarget; a row with parseValue hands its text value to it instead, which stores
// it or refuses it with its reason, as parseOption does.
struct OptionEntry {
  // Null ends a table.
  const char* name;
  OptionValue value;
  bool RunSettings::*flagTarget;
  uint32_t RunSettings::*numberTarget;
  const char* RunSettings::*textTarget;
  uint32_t maxValue;
  const char* valueKeywords;
  // Refused in command files, which are read after the option has had its effect.
  bool commandLineOnly;
  // The switch may be turned off, but on only with a value.
  bool valueRequired;
  // Counts for the run's first input only: a command file's line after it is refused.
  bool firstInputOnly = false;
  bool (*parseValue)(TextView value, RunSettings& settings) = nullptr;
};

// The program's options, ended by a row without a name.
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

}  // namespace quillet

#endif  // QUILLET_OPTIONS_OPTION_PARSER_H_
