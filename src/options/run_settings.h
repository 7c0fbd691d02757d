#ifndef QUILLET_OPTIONS_RUN_SETTINGS_H_
#define QUILLET_OPTIONS_RUN_SETTINGS_H_

#include <stdint.h>

// The format of a text input; 1 to 4 are also the places of the keywords in kFormatKeywords.
enum FormatId : uint8_t {
  kFormatInvalid = 0,
  kFormatS19 = 1,
  kFormatHex = 2,
  kFormatDbg = 3,
  kFormatBin = 4,
};

// The keyword list that the Convert option's text is matched against.
constexpr const char* kFormatKeywords = "S19 HEX DBG BIN";

// The printed name of a format ("Invalid" for anything out of range).
const char* formatName(uint8_t format);

// The option flags and values of one run. Flags are 0 or 1; a value is used only while its
// flag is 1, except fillValue, which is always used.
struct RunSettings {
  uint16_t binaryFlag = 0;
  uint16_t convertFlag = 0;
  uint16_t fillFlag = 0;
  uint16_t outputFlag = 0;
  uint16_t overwriteFlag = 0;
  uint16_t startFlag = 0;
  uint16_t lengthFlag = 0;
  uint16_t helpFlag = 0;
  uint16_t verboseFlag = 0;
  uint16_t startAddress = 0;
  uint16_t outputLength = 0;
  uint16_t fillValue = 0;
  uint8_t inputFormat = kFormatS19;
  // Both refer into option words that the caller keeps in place for the whole run;
  // nullptr means absent.
  const char* convertText = nullptr;
  const char* outputName = nullptr;
  // The reason for the last refusal that had one; never cleared.
  const char* optionErrorText = "";
};

#endif  // QUILLET_OPTIONS_RUN_SETTINGS_H_
