#include "options/option_parser.h"

#include "text/chars.h"
#include "text/scan.h"

const OptionEntry optionTable[] = {
    {"Binary", OptionKind::kSwitchOrText, &RunSettings::binaryFlag, nullptr, nullptr, 0, nullptr,
     false},
    {"Convert", OptionKind::kSwitchOrText, &RunSettings::convertFlag, nullptr,
     &RunSettings::convertText, 0, kConvertKeywords, false},
    // The image is filled before any command file is read.
    {"Fill", OptionKind::kSwitchOrHex, &RunSettings::fillFlag, &RunSettings::fillValue, nullptr,
     0xFF, nullptr, true},
    {"Length", OptionKind::kSwitchOrHex, &RunSettings::lengthFlag, &RunSettings::outputLength,
     nullptr, 0x10000, nullptr, false},
    {"Output", OptionKind::kSwitchOrText, &RunSettings::outputFlag, nullptr,
     &RunSettings::outputName, 0, nullptr, false},
    {"OVerwrite", OptionKind::kSwitch, &RunSettings::overwriteFlag, nullptr, nullptr, 0, nullptr,
     false},
    {"Startaddr", OptionKind::kSwitchOrHex, &RunSettings::startFlag, &RunSettings::startAddress,
     nullptr, 0xFFFF, nullptr, false},
    {"Verbose", OptionKind::kSwitch, &RunSettings::verboseFlag, nullptr, nullptr, 0, nullptr,
     false},
    {"?", OptionKind::kSwitch, &RunSettings::helpFlag, nullptr, nullptr, 0, nullptr, false},
    {"Map", OptionKind::kSwitch, &RunSettings::mapFlag, nullptr, nullptr, 0, nullptr, false},
    {"NOoverlap", OptionKind::kSwitch, &RunSettings::noOverlapFlag, nullptr, nullptr, 0, nullptr,
     false},
    {"Quiet", OptionKind::kSwitch, &RunSettings::quietFlag, nullptr, nullptr, 0, nullptr, false},
    {nullptr, OptionKind::kNoValue, nullptr, nullptr, nullptr, 0, nullptr, false},
};

namespace {

// No row name is longer than this, so a longer name part can match nothing and need not be
// copied whole.
constexpr int kMaxNamePart = 32;

bool isMandatory(char c) {
  return (c >= 'A' && c <= 'Z') || isDecimalDigit(c);
}

// namePart is lower-cased and length long.
bool rowMatches(const char* rowName, const char* namePart, int length) {
  int rowLength = 0;
  while (rowName[rowLength] != '\0') {
    ++rowLength;
  }
  if (length > rowLength) {
    return false;
  }
  int i = 0;
  for (; isMandatory(rowName[i]); ++i) {
    if (i >= length || toLowerAscii(rowName[i]) != namePart[i]) {
      return false;
    }
  }
  for (; i < length; ++i) {
    if (rowName[i] != namePart[i]) {
      return false;
    }
  }
  return true;
}

bool equalsFolded(const char* word, const char* lowerCase) {
  for (; *lowerCase != '\0'; ++word, ++lowerCase) {
    if (toLowerAscii(*word) != *lowerCase) {
      return false;
    }
  }
  return *word == '\0';
}

bool refuse(RunSettings& settings, const char* reason) {
  settings.optionErrorText = reason;
  return false;
}

// Stores the value text of a word taken under valueKind into the row's target.
bool applyValue(const OptionEntry& row, OptionKind valueKind, const char* value,
                RunSettings& settings) {
  switch (valueKind) {
    case OptionKind::kNoValue:
      return refuse(settings, "No value allowed");
    case OptionKind::kText:
      if (row.valueKeywords != nullptr && matchKeyword(value, row.valueKeywords) == 0) {
        return refuse(settings, "Unknown format");
      }
      if (row.textTarget != nullptr) {
        settings.*(row.textTarget) = value;
      }
      return true;
    case OptionKind::kDecimal:
    case OptionKind::kHex: {
      int base = valueKind == OptionKind::kDecimal ? 10 : 16;
      if (!checkDigits(value, base, settings)) {
        return false;
      }
      uint32_t number = 0;
      parseNumber(value, base, &number);
      if (number > row.maxValue) {
        return refuse(settings, "Value too large");
      }
      if (row.numberTarget != nullptr) {
        settings.*(row.numberTarget) = number;
      }
      return true;
    }
    case OptionKind::kBoolean: {
      char first = toUpperAscii(*value);
      uint32_t truth;
      if (first == '0' || first == 'F' || first == 'N') {
        truth = 0;
      } else if (first == '1' || first == 'T' || first == 'Y') {
        truth = 1;
      } else {
        return refuse(settings, "Bad Boolean");
      }
      if (row.numberTarget != nullptr) {
        settings.*(row.numberTarget) = truth;
      }
      return true;
    }
    case OptionKind::kCharacter:
      if (row.numberTarget != nullptr) {
        settings.*(row.numberTarget) = static_cast<uint8_t>(toUpperAscii(*value));
      }
      return true;
    default:
      return refuse(settings, "Unknown argument type");
  }
}

// An option word in its plain form: one lead character ('-' or '/', or none), a name part, then
// a switch or a value.
bool applyOptionWord(const char* word, const OptionEntry* table, RunSettings& settings,
                     OptionPlace place) {
  const char* p = word;
  if (*p == '-' || *p == '/') {
    ++p;
  }
  char namePart[kMaxNamePart + 1];
  int length = 0;
  const char* delimiter = p;
  while (charPositionOrEnd(*delimiter, ":=+-") == 0) {
    if (length < kMaxNamePart) {
      namePart[length] = toLowerAscii(*delimiter);
    }
    ++length;
    ++delimiter;
  }
  const OptionEntry* row =
      length <= kMaxNamePart ? findOptionRow(namePart, length, table) : nullptr;
  if (row == nullptr) {
    return refuse(settings, "Unknown option");
  }
  if (row->commandLineOnly && place == OptionPlace::kCommandFile) {
    return refuse(settings, "Command line only");
  }

  settings.*(row->flagTarget) = true;
  OptionKind valueKind;
  // A row kind above SwitchOrCharacter takes the switch path too; its value kind then has no
  // meaning and is refused as an unknown argument type.
  if (row->kind >= OptionKind::kSwitch) {
    if (charPositionOrEnd(*delimiter, "+-") != 0) {
      if (*delimiter == '-') {
        settings.*(row->flagTarget) = false;
      }
      return true;
    }
    valueKind = static_cast<OptionKind>(static_cast<int16_t>(row->kind) -
                                        static_cast<int16_t>(OptionKind::kSwitch));
  } else {
    if (charPosition(*delimiter, "=:") == 0) {
      return refuse(settings, "Expecting '=' or ':'");
    }
    valueKind = row->kind;
  }
  return applyValue(*row, valueKind, delimiter + 1, settings);
}

}  // namespace

const OptionEntry* findOptionRow(const char* namePart, int length, const OptionEntry* table) {
  for (const OptionEntry* row = table; row->kind != OptionKind::kNoValue; ++row) {
    if (rowMatches(row->name, namePart, length)) {
      return row;
    }
  }
  return nullptr;
}

bool checkDigits(const char* text, int base, RunSettings& settings) {
  for (const char* p = text; *p != '\0'; ++p) {
    int16_t digit = digitValue(*p);
    if (digit < 0 || digit >= base) {
      return refuse(settings, "Bad digit");
    }
  }
  return true;
}

bool parseOption(const char* word, const OptionEntry* table, RunSettings& settings,
                 OptionPlace place) {
  const bool onCommandLine = place == OptionPlace::kCommandLine;
  const char* plain = word;
  // The spellings people bring from other tools: -h, --help, --version, and a double dash in
  // front of any option name. "--" alone keeps its own meaning.
  if (word[0] == '-' && word[1] == '-' && word[2] != '\0' && !equalsFolded(word, "--help")) {
    if (equalsFolded(word, "--version")) {
      if (onCommandLine) {
        settings.versionFlag = true;
      }
      return true;
    }
    plain = word + 1;
    const char* delimiter = plain + 1;
    while (charPositionOrEnd(*delimiter, ":=+-") == 0) {
      ++delimiter;
    }
    // "--no-overlap" would otherwise switch something off and drop the rest unseen.
    if ((*delimiter == '-' || *delimiter == '+') && delimiter[1] != '\0') {
      return refuse(settings, "Unknown option");
    }
  }
  if (equalsFolded(plain, "-h") || equalsFolded(plain, "--help")) {
    if (onCommandLine) {
      settings.helpFlag = true;
    }
    return true;
  }
  return applyOptionWord(plain, table, settings, place);
}
