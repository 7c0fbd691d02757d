#include "options/option_parser.h"

#include <stddef.h>

#include "text/chars.h"
#include "text/scan.h"

namespace quillet {

namespace {
bool parseChecksumValue(TextView value, RunSettings& settings);
}  // namespace

// Rows: name, value, flag, number, text, largest number, keywords of a text, command line only,
// value required to switch on, first input only, parser of a text value.
const OptionEntry optionTable[] = {
    // Binary makes the run's first input a binary one; a command file can say so only before it.
    {"Binary", OptionValue::kNone, &RunSettings::binary, nullptr, nullptr, 0, nullptr, false, false,
     true},
    // Before Convert, which "-C" keeps selecting: "CH" is this row's mandatory part.
    {"CHecksum", OptionValue::kText, &RunSettings::checksum, nullptr, nullptr, 0, nullptr, false,
     true, false, parseChecksumValue},
    {"Convert", OptionValue::kText, &RunSettings::convert, &RunSettings::convertFormat,
     &RunSettings::convertText, 0, kConvertKeywords, false, true, false},
    // The image is filled before any command file is read.
    {"Fill", OptionValue::kHex, &RunSettings::fill, &RunSettings::fillValue, nullptr, 0xFF, nullptr,
     true, true, false},
    {"Length", OptionValue::kHex, &RunSettings::length, &RunSettings::outputLength, nullptr,
     0x10000, nullptr, false, true, false},
    {"Output", OptionValue::kText, &RunSettings::output, nullptr, &RunSettings::outputName, 0,
     nullptr, false, true, false},
    {"OVerwrite", OptionValue::kNone, &RunSettings::overwrite, nullptr, nullptr, 0, nullptr, false,
     false, false},
    {"Startaddr", OptionValue::kHex, &RunSettings::start, &RunSettings::startAddress, nullptr,
     0xFFFF, nullptr, false, true, false},
    {"Verbose", OptionValue::kNone, &RunSettings::verbose, nullptr, nullptr, 0, nullptr, false,
     false, false},
    {"?", OptionValue::kNone, &RunSettings::help, nullptr, nullptr, 0, nullptr, false, false,
     false},
    {"Map", OptionValue::kNone, &RunSettings::map, nullptr, nullptr, 0, nullptr, false, false,
     false},
    {"NOoverlap", OptionValue::kNone, &RunSettings::noOverlap, nullptr, nullptr, 0, nullptr, false,
     false, false},
    {"Quiet", OptionValue::kNone, &RunSettings::quiet, nullptr, nullptr, 0, nullptr, false, false,
     false},
    {nullptr, OptionValue::kNone, nullptr, nullptr, nullptr, 0, nullptr, false, false, false},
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

bool equalsFolded(TextView word, const char* lowerCase) {
  const char* w = word.begin;
  for (; *lowerCase != '\0'; ++w, ++lowerCase) {
    if (w == word.end || toLowerAscii(*w) != *lowerCase) {
      return false;
    }
  }
  return w == word.end;
}

bool refuse(RunSettings& settings, const char* reason) {
  settings.optionErrorText = reason;
  return false;
}

// The names a Checksum value may give: the catalogue's, then its aliases of the same kinds.
// Kinds are numbered as image/checksum.h numbers them; widthBytes is each kind's size.
struct ChecksumName {
  const char* name;
  uint8_t kind;
  uint8_t widthBytes;
};

constexpr ChecksumName kChecksumNames[] = {
    {"SUM8", 1, 1},
    {"SUM8-2C", 2, 1},
    {"SUM16", 3, 2},
    {"XOR8", 4, 1},
    {"CRC-8/SMBUS", 5, 1},
    {"CRC-16/XMODEM", 6, 2},
    {"CRC-16/IBM-3740", 7, 2},
    {"CRC-16/SPI-FUJITSU", 8, 2},
    {"CRC-16/KERMIT", 9, 2},
    {"CRC-16/MODBUS", 10, 2},
    {"CRC-16/ARC", 11, 2},
    {"CRC-32/ISO-HDLC", 12, 4},
    {"CRC-32/ISCSI", 13, 4},
    {"CRC-32/MPEG-2", 14, 4},
    {"CRC-8", 5, 1},
    {"CRC-16/CCITT-FALSE", 7, 2},
    {"CRC-16/AUG-CCITT", 8, 2},
    {"CRC-32", 12, 4},
    {"CRC-32C", 13, 4},
};

// Whether word is name in any case.
bool namesFolded(TextView word, const char* name) {
  const char* w = word.begin;
  for (; *name != '\0'; ++w, ++name) {
    if (w == word.end || toLowerAscii(*w) != toLowerAscii(*name)) {
      return false;
    }
  }
  return w == word.end;
}

// "<kind>[,<address>[,<order>]]"; the address is a number as every Hex value is. Nothing is
// stored unless the whole value is taken.
bool parseChecksumValue(TextView value, RunSettings& settings) {
  if (value.size() == 0) {
    return refuse(settings, "Missing value");
  }
  const char* comma = findFirstOf(value, ",");
  const ChecksumName* kind = nullptr;
  for (const ChecksumName& entry : kChecksumNames) {
    if (namesFolded(TextView{value.begin, comma}, entry.name)) {
      kind = &entry;
      break;
    }
  }
  if (kind == nullptr) {
    return refuse(settings, "Unknown checksum");
  }
  uint32_t address = 0;
  ByteOrder order = ByteOrder::kNone;
  const bool slot = comma < value.end;
  if (slot) {
    const TextView rest{comma + 1, value.end};
    const char* second = findFirstOf(rest, ",");
    if (!parseHexValue(TextView{rest.begin, second}, 0xFFFF, settings, &address)) {
      return false;
    }
    if (second < value.end) {
      const TextView orderText{second + 1, value.end};
      if (namesFolded(orderText, "BE")) {
        order = ByteOrder::kBigEndian;
      } else if (namesFolded(orderText, "LE")) {
        order = ByteOrder::kLittleEndian;
      } else {
        return refuse(settings, "Unknown byte order");
      }
    }
    if (kind->widthBytes > 1 && order == ByteOrder::kNone) {
      return refuse(settings, "Byte order needed");
    }
    if (address + kind->widthBytes - 1 > 0xFFFF) {
      return refuse(settings, "Value too large");
    }
  }
  settings.checksumKind = kind->kind;
  settings.checksumSlot = slot;
  settings.checksumAddress = address;
  settings.checksumOrder = order;
  return true;
}

// Stores the value text of a word into the row's target: a row that takes none refuses it. The
// value runs to the end of its word, so a text value is kept as a terminated text.
bool applyValue(const OptionEntry& row, TextView value, RunSettings& settings) {
  if (row.value == OptionValue::kNone) {
    return refuse(settings, "No value allowed");
  }
  uint32_t number = 0;
  if (row.value == OptionValue::kHex) {
    if (!parseHexValue(value, row.maxValue, settings, &number)) {
      return false;
    }
  } else {
    if (row.parseValue != nullptr) {
      return row.parseValue(value, settings);
    }
    if (value.size() == 0) {
      return refuse(settings, "Missing value");
    }
    // The number of a text value is its item in the row's keywords.
    if (row.valueKeywords != nullptr && (number = matchKeyword(value, row.valueKeywords)) == 0) {
      return refuse(settings, "Unknown format");
    }
    if (row.textTarget != nullptr) {
      settings.*(row.textTarget) = value.begin;
    }
  }
  if (row.numberTarget != nullptr) {
    settings.*(row.numberTarget) = number;
  }
  return true;
}

// An option word in its plain form: one lead character ('-' or '/', or none), a name part, then
// a switch or a value. *taken is the row the word names, once one does.
bool applyOptionWord(TextView word, const OptionEntry* table, RunSettings& settings,
                     OptionPlace place, const OptionEntry** taken) {
  const char* p = word.begin;
  if (p < word.end && (*p == '-' || *p == '/')) {
    ++p;
  }
  const char* delimiter = findFirstOf(TextView{p, word.end}, ":=+-");
  const int length = static_cast<int>(delimiter - p);
  char namePart[kMaxNamePart + 1];
  for (int i = 0; i < length && i < kMaxNamePart; ++i) {
    namePart[i] = toLowerAscii(p[i]);
  }
  // The end of the word ends the name part as a delimiter of its own.
  const char delimiterChar = delimiter < word.end ? *delimiter : '\0';
  // "-" or "/" alone names nothing, not the help switch: a build script that passes one by
  // mistake must fail, not succeed without writing its output. So do "-+" and "-=x"; only "--"
  // keeps its meaning, the help switch turned off.
  const OptionEntry* row = length <= kMaxNamePart && (length > 0 || delimiterChar == '-')
                               ? findOptionRow(namePart, length, table)
                               : nullptr;
  if (row == nullptr) {
    return refuse(settings, "Unknown option");
  }
  *taken = row;
  if (row->commandLineOnly && place == OptionPlace::kCommandFile) {
    return refuse(settings, "Command line only");
  }

  settings.*(row->flagTarget) = true;
  if (delimiterChar == '=' || delimiterChar == ':') {
    return applyValue(*row, TextView{delimiter + 1, word.end}, settings);
  }
  // "-no-overlap" would otherwise switch something off and drop the rest unseen.
  if (delimiter + 1 < word.end) {
    return refuse(settings, "Unknown option");
  }
  if (delimiterChar == '-') {
    settings.*(row->flagTarget) = false;
  } else if (row->valueRequired) {
    return refuse(settings, "Expecting '=' or ':'");
  }
  return true;
}

}  // namespace

const OptionEntry* findOptionRow(const char* namePart, int length, const OptionEntry* table) {
  for (const OptionEntry* row = table; row->name != nullptr; ++row) {
    if (rowMatches(row->name, namePart, length)) {
      return row;
    }
  }
  return nullptr;
}

bool parseHexValue(TextView value, uint32_t maxValue, RunSettings& settings, uint32_t* number) {
  const HexNumber scanned = scanHexNumber(value);
  // "$1 0", "$$1" and "1h2" are no numbers; "$", "h" and "" hold none.
  if (scanned.end != value.end) {
    return refuse(settings, "Bad digit");
  }
  if (!scanned.hasDigits) {
    return refuse(settings, "Missing value");
  }
  if (scanned.value > maxValue) {
    return refuse(settings, "Value too large");
  }
  *number = scanned.value;
  return true;
}

bool setOnCommandLine(const RunSettings& settings, const OptionEntry* table,
                      const OptionEntry* row) {
  const ptrdiff_t index = row - table;
  return index >= 0 && index < 32 && ((settings.commandLineRows >> index) & 1) != 0;
}

bool parseOption(const char* word, const OptionEntry* table, RunSettings& settings,
                 OptionPlace place, const OptionEntry** row) {
  const OptionEntry* unused = nullptr;
  const OptionEntry** taken = row != nullptr ? row : &unused;
  *taken = nullptr;
  const bool onCommandLine = place == OptionPlace::kCommandLine;
  const TextView whole = viewOf(word);
  TextView plain = whole;
  // The spellings people bring from other tools: -h, -help, --help, /h, --version and the like,
  // and a double dash in front of any of them or of any option name. "--" alone keeps its own
  // meaning.
  if (whole.size() > 2 && word[0] == '-' && word[1] == '-') {
    plain.begin = word + 1;
  }
  if (equalsFolded(plain, "--version") || equalsFolded(plain, "-version") ||
      equalsFolded(plain, "/version")) {
    if (onCommandLine) {
      settings.version = true;
    }
    return true;
  }
  // The help words are the help switch under another name, so a command file's "-h" is
  // overridden by a command-line "--" as its "-?" is. In a command file they change nothing.
  if (equalsFolded(plain, "-h") || equalsFolded(plain, "/h") || equalsFolded(plain, "-help") ||
      equalsFolded(plain, "--help") || equalsFolded(plain, "/help")) {
    if (!onCommandLine) {
      *taken = findOptionRow("?", 1, table);
      return true;
    }
    static const char kHelpSwitch[] = "-?";
    plain = viewOf(kHelpSwitch);
  }
  if (!applyOptionWord(plain, table, settings, place, taken)) {
    // A word that looks like none names a file more likely than an option.
    if (*taken == nullptr && word[0] != '-' && word[0] != '/') {
      settings.optionErrorText = "Unknown option; inputs go before options";
    }
    return false;
  }
  const ptrdiff_t index = *taken - table;
  if (onCommandLine && index < 32) {
    settings.commandLineRows |= 1u << index;
  }
  return true;
}

}  // namespace quillet
