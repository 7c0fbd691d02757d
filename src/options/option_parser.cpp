#include "options/option_parser.h"

#include "text/scan.h"

const OptionEntry optionTable[] = {
    {"Binary", kSwitchOrText, &RunSettings::binaryFlag, nullptr, nullptr},
    {"Convert", kSwitchOrText, &RunSettings::convertFlag, nullptr, &RunSettings::convertText},
    {"Fill", kSwitchOrHex, &RunSettings::fillFlag, &RunSettings::fillValue, nullptr},
    {"Length", kSwitchOrHex, &RunSettings::lengthFlag, &RunSettings::outputLength, nullptr},
    {"Output", kSwitchOrText, &RunSettings::outputFlag, nullptr, &RunSettings::outputName},
    {"OVerwrite", kSwitch, &RunSettings::overwriteFlag, nullptr, nullptr},
    {"Startaddr", kSwitchOrHex, &RunSettings::startFlag, &RunSettings::startAddress, nullptr},
    {"Verbose", kSwitch, &RunSettings::verboseFlag, nullptr, nullptr},
    {"?", kSwitch, &RunSettings::helpFlag, nullptr, nullptr},
    {nullptr, kNoValue, nullptr, nullptr, nullptr},
};

namespace {

// No row name is longer than this, so a longer name part can match nothing and need not be
// copied whole.
constexpr int kMaxNamePart = 32;

char toLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

char toUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool isMandatory(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// namePart is lower-cased and namePartLength long.
bool rowMatches(const char* rowName, const char* namePart, int namePartLength) {
  int rowLength = 0;
  while (rowName[rowLength] != '\0') {
    ++rowLength;
  }
  if (namePartLength > rowLength) {
    return false;
  }
  int i = 0;
  for (; isMandatory(rowName[i]); ++i) {
    if (i >= namePartLength || toLower(rowName[i]) != namePart[i]) {
      return false;
    }
  }
  for (; i < namePartLength; ++i) {
    if (rowName[i] != namePart[i]) {
      return false;
    }
  }
  return true;
}

}  // namespace

int16_t checkDigits(const char* text, int base, RunSettings& settings) {
  for (const char* p = text; *p != '\0'; ++p) {
    int16_t digit = digitValue(*p);
    if (digit < 0 || digit >= base) {
      settings.optionErrorText = "Bad digit";
      return 0;
    }
  }
  return 1;
}

int16_t parseOption(const char* word, const OptionEntry* table, RunSettings& settings) {
  const char* p = word;
  if (*p == '-' || *p == '/') {
    ++p;
  }
  char namePart[kMaxNamePart + 1];
  int namePartLength = 0;
  const char* delimiter = p;
  while (charPositionOrEnd(*delimiter, ":=+-") == 0) {
    if (namePartLength < kMaxNamePart) {
      namePart[namePartLength] = toLower(*delimiter);
    }
    ++namePartLength;
    ++delimiter;
  }
  if (namePartLength > kMaxNamePart) {
    return 0;
  }
  namePart[namePartLength] = '\0';

  const OptionEntry* row = table;
  for (; row->kind != kNoValue; ++row) {
    if (rowMatches(row->name, namePart, namePartLength)) {
      break;
    }
  }
  if (row->kind == kNoValue) {
    return 0;
  }

  settings.*(row->flagTarget) = 1;
  int16_t valueKind;
  // A row kind above 11 takes the switch path too; its value kind then has no meaning and is
  // refused below as an unknown argument type.
  if (row->kind >= kSwitch) {
    if (charPositionOrEnd(*delimiter, "+-") != 0) {
      if (*delimiter == '-') {
        settings.*(row->flagTarget) = 0;
      }
      return row->kind;
    }
    valueKind = static_cast<int16_t>(row->kind - kSwitch);
  } else {
    if (charPosition(*delimiter, "=:") == 0) {
      settings.optionErrorText = "Expecting '=' or ':'";
      return 0;
    }
    valueKind = row->kind;
  }

  const char* value = delimiter + 1;
  switch (valueKind) {
    case kNoValue:
      return 0;
    case kText:
      if (row->textTarget != nullptr) {
        settings.*(row->textTarget) = value;
      }
      return kText;
    case kDecimal:
    case kHex: {
      int base = valueKind == kDecimal ? 10 : 16;
      if (checkDigits(value, base, settings) == 0) {
        return 0;
      }
      if (row->numberTarget != nullptr) {
        settings.*(row->numberTarget) = parseNumber(value, base);
      }
      return valueKind;
    }
    case kBoolean: {
      char first = toUpper(*value);
      uint16_t truth;
      if (first == '0' || first == 'F' || first == 'N') {
        truth = 0;
      } else if (first == '1' || first == 'T' || first == 'Y') {
        truth = 1;
      } else {
        settings.optionErrorText = "Bad Boolean";
        return 0;
      }
      if (row->numberTarget != nullptr) {
        settings.*(row->numberTarget) = truth;
      }
      return kBoolean;
    }
    case kCharacter:
      if (row->numberTarget != nullptr) {
        settings.*(row->numberTarget) = static_cast<uint8_t>(toUpper(*value));
      }
      return kCharacter;
    default:
      settings.optionErrorText = "Unknown argument type";
      return 0;
  }
}
