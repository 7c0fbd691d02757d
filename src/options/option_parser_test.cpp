#include "options/option_parser.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "options/run_settings.h"

namespace {

using Field = uint16_t RunSettings::*;

struct NamedField {
  const char* name;
  Field field;
};

// Every 16-bit field of the settings; a row of a table names those it expects changed, and
// all others must keep their initial values.
const NamedField kAllFields[] = {
    {"binaryFlag", &RunSettings::binaryFlag},       {"convertFlag", &RunSettings::convertFlag},
    {"fillFlag", &RunSettings::fillFlag},           {"outputFlag", &RunSettings::outputFlag},
    {"overwriteFlag", &RunSettings::overwriteFlag}, {"startFlag", &RunSettings::startFlag},
    {"lengthFlag", &RunSettings::lengthFlag},       {"helpFlag", &RunSettings::helpFlag},
    {"verboseFlag", &RunSettings::verboseFlag},     {"startAddress", &RunSettings::startAddress},
    {"outputLength", &RunSettings::outputLength},   {"fillValue", &RunSettings::fillValue},
};

constexpr Field kBinaryFlag = &RunSettings::binaryFlag;
constexpr Field kConvertFlag = &RunSettings::convertFlag;
constexpr Field kFillFlag = &RunSettings::fillFlag;
constexpr Field kOutputFlag = &RunSettings::outputFlag;
constexpr Field kOverwriteFlag = &RunSettings::overwriteFlag;
constexpr Field kStartFlag = &RunSettings::startFlag;
constexpr Field kLengthFlag = &RunSettings::lengthFlag;
constexpr Field kHelpFlag = &RunSettings::helpFlag;
constexpr Field kVerboseFlag = &RunSettings::verboseFlag;
constexpr Field kStartAddress = &RunSettings::startAddress;
constexpr Field kOutputLength = &RunSettings::outputLength;
constexpr Field kFillValue = &RunSettings::fillValue;

struct FieldValue {
  Field field;
  uint16_t value;
};

// Where a text value must point: into word number `word` of the row, `offset` bytes in.
struct TextRef {
  int word;
  size_t offset;
};
constexpr TextRef kAbsent = {-1, 0};
constexpr TextRef at(int word, size_t offset) {
  return TextRef{word, offset};
}

struct OptionCase {
  const char* name;
  std::vector<std::string> words;  // applied in order, from fresh settings
  std::vector<int16_t> results;    // one per word
  std::vector<FieldValue> changed;
  const char* errorText;
  TextRef convertText;
  TextRef outputName;
};

void expectTextRef(const char* actual, TextRef expected, const std::vector<std::string>& words,
                   const char* what) {
  SCOPED_TRACE(what);
  if (expected.word < 0) {
    EXPECT_EQ(actual, nullptr);
    return;
  }
  // The value is a reference into the word itself, not a copy.
  EXPECT_EQ(actual, words[static_cast<size_t>(expected.word)].c_str() + expected.offset);
}

void expectCase(const OptionCase& row, const OptionEntry* table) {
  SCOPED_TRACE(row.name);
  ASSERT_EQ(row.words.size(), row.results.size());
  RunSettings settings;
  for (size_t i = 0; i < row.words.size(); ++i) {
    std::string before = row.words[i];
    EXPECT_EQ(parseOption(row.words[i].c_str(), table, settings), row.results[i])
        << "word " << i << " \"" << row.words[i] << "\"";
    EXPECT_EQ(row.words[i], before) << "the word must not be changed";
  }
  RunSettings expected;
  for (const FieldValue& change : row.changed) {
    expected.*(change.field) = change.value;
  }
  for (const NamedField& field : kAllFields) {
    EXPECT_EQ(settings.*(field.field), expected.*(field.field)) << field.name;
  }
  EXPECT_EQ(settings.inputFormat, kFormatS19) << "no option sets the input format";
  EXPECT_STREQ(settings.optionErrorText, row.errorText);
  expectTextRef(settings.convertText, row.convertText, row.words, "convertText");
  expectTextRef(settings.outputName, row.outputName, row.words, "outputName");
}

TEST(ParseOption, OptionTable) {
  const std::string longValue(5000, 'v');
  const OptionCase cases[] = {
      // Abbreviation and table order.
      {"O selects Output", {"-O"}, {kSwitchOrText}, {{kOutputFlag, 1}}, "", kAbsent, kAbsent},
      {"Ou selects Output", {"-Ou"}, {kSwitchOrText}, {{kOutputFlag, 1}}, "", kAbsent, kAbsent},
      {"OUTPUT whole", {"-OUTPUT"}, {kSwitchOrText}, {{kOutputFlag, 1}}, "", kAbsent, kAbsent},
      {"OV selects OVerwrite", {"-OV"}, {kSwitch}, {{kOverwriteFlag, 1}}, "", kAbsent, kAbsent},
      {"Ov", {"-Ov"}, {kSwitch}, {{kOverwriteFlag, 1}}, "", kAbsent, kAbsent},
      {"oVeRwRiTe", {"-oVeRwRiTe"}, {kSwitch}, {{kOverwriteFlag, 1}}, "", kAbsent, kAbsent},
      {"OVERWRITE", {"-OVERWRITE"}, {kSwitch}, {{kOverwriteFlag, 1}}, "", kAbsent, kAbsent},
      {"OVERWRITES refused", {"-OVERWRITES"}, {0}, {}, "", kAbsent, kAbsent},
      {"OVX refused", {"-OVX"}, {0}, {}, "", kAbsent, kAbsent},
      {"OVX keeps the earlier reason",
       {"-S=x", "-OVX"},
       {0, 0},
       {{kStartFlag, 1}},
       "Bad digit",
       kAbsent,
       kAbsent},
      {"X names no option", {"-X"}, {0}, {}, "", kAbsent, kAbsent},
      {"S1 names no option", {"-S1"}, {0}, {}, "", kAbsent, kAbsent},
      {"Lx names no option", {"-Lx"}, {0}, {}, "", kAbsent, kAbsent},
      {"?x names no option", {"-?x"}, {0}, {}, "", kAbsent, kAbsent},
      {"name part of 10 characters", {"-Startaddrx=1"}, {0}, {}, "", kAbsent, kAbsent},
      {"very long name part", {"-" + std::string(40, 'S')}, {0}, {}, "", kAbsent, kAbsent},
      {"very long name part beginning with a name",
       {"-Startaddr" + std::string(40, 'x') + "=1"},
       {0},
       {},
       "",
       kAbsent,
       kAbsent},
      {"second slash is part of the name", {"//OV"}, {0}, {}, "", kAbsent, kAbsent},
      {"/OV", {"/OV"}, {kSwitch}, {{kOverwriteFlag, 1}}, "", kAbsent, kAbsent},
      {"OV without a lead", {"OV"}, {kSwitch}, {{kOverwriteFlag, 1}}, "", kAbsent, kAbsent},
      {"Binary", {"-Binary"}, {kSwitchOrText}, {{kBinaryFlag, 1}}, "", kAbsent, kAbsent},
      {"Binaryx refused", {"-Binaryx"}, {0}, {}, "", kAbsent, kAbsent},
      {"Verbose", {"-v"}, {kSwitch}, {{kVerboseFlag, 1}}, "", kAbsent, kAbsent},

      // Hexadecimal values.
      {"S=100",
       {"-S=100"},
       {kHex},
       {{kStartFlag, 1}, {kStartAddress, 0x100}},
       "",
       kAbsent,
       kAbsent},
      {"S:100",
       {"-S:100"},
       {kHex},
       {{kStartFlag, 1}, {kStartAddress, 0x100}},
       "",
       kAbsent,
       kAbsent},
      {"Startaddr=100",
       {"-Startaddr=100"},
       {kHex},
       {{kStartFlag, 1}, {kStartAddress, 0x100}},
       "",
       kAbsent,
       kAbsent},
      {"sTaRtAdDr:aBc",
       {"-sTaRtAdDr:aBc"},
       {kHex},
       {{kStartFlag, 1}, {kStartAddress, 0xABC}},
       "",
       kAbsent,
       kAbsent},
      {"S=$100 refused", {"-S=$100"}, {0}, {{kStartFlag, 1}}, "Bad digit", kAbsent, kAbsent},
      {"S=0x100 refused keeps the earlier value",
       {"-S=100", "-S=0x100"},
       {kHex, 0},
       {{kStartFlag, 1}, {kStartAddress, 0x100}},
       "Bad digit",
       kAbsent,
       kAbsent},
      {"S=100 with a trailing space refused",
       {"-S=100 "},
       {0},
       {{kStartFlag, 1}},
       "Bad digit",
       kAbsent,
       kAbsent},
      {"S==100 steps over one delimiter only",
       {"-S==100"},
       {0},
       {{kStartFlag, 1}},
       "Bad digit",
       kAbsent,
       kAbsent},
      {"L=12345 keeps the low 16 bits",
       {"-L=12345"},
       {kHex},
       {{kLengthFlag, 1}, {kOutputLength, 0x2345}},
       "",
       kAbsent,
       kAbsent},
      {"L=10000 gives 0",
       {"-L=5", "-L=10000"},
       {kHex, kHex},
       {{kLengthFlag, 1}},
       "",
       kAbsent,
       kAbsent},
      {"Len=10",
       {"-Len=10"},
       {kHex},
       {{kLengthFlag, 1}, {kOutputLength, 0x10}},
       "",
       kAbsent,
       kAbsent},
      {"LENGTH=FFFF",
       {"-LENGTH=FFFF"},
       {kHex},
       {{kLengthFlag, 1}, {kOutputLength, 0xFFFF}},
       "",
       kAbsent,
       kAbsent},
      {"S= stores 0", {"-S=100", "-S="}, {kHex, kHex}, {{kStartFlag, 1}}, "", kAbsent, kAbsent},
      {"S switch keeps the value",
       {"-S=100", "-S"},
       {kHex, kSwitchOrHex},
       {{kStartFlag, 1}, {kStartAddress, 0x100}},
       "",
       kAbsent,
       kAbsent},
      {"S+ switch on again",
       {"-S=100", "-S-", "-S+"},
       {kHex, kSwitchOrHex, kSwitchOrHex},
       {{kStartFlag, 1}, {kStartAddress, 0x100}},
       "",
       kAbsent,
       kAbsent},
      {"S- switch off keeps the value",
       {"-S=100", "-S-"},
       {kHex, kSwitchOrHex},
       {{kStartAddress, 0x100}},
       "",
       kAbsent,
       kAbsent},
      {"S+=100 is a switch", {"-S+=100"}, {kSwitchOrHex}, {{kStartFlag, 1}}, "", kAbsent, kAbsent},
      {"later value wins",
       {"-S=100", "-S=200"},
       {kHex, kHex},
       {{kStartFlag, 1}, {kStartAddress, 0x200}},
       "",
       kAbsent,
       kAbsent},
      {"F=1FF", {"-F=1FF"}, {kHex}, {{kFillFlag, 1}, {kFillValue, 0x1FF}}, "", kAbsent, kAbsent},
      {"Fill=ff in lower case",
       {"-Fill=ff"},
       {kHex},
       {{kFillFlag, 1}, {kFillValue, 0xFF}},
       "",
       kAbsent,
       kAbsent},
      {"F=G refused", {"-F=G"}, {0}, {{kFillFlag, 1}}, "Bad digit", kAbsent, kAbsent},

      // Switches.
      {"V-xyz switches off, the rest ignored",
       {"-V", "-V-xyz"},
       {kSwitch, kSwitch},
       {},
       "",
       kAbsent,
       kAbsent},
      {"V+xyz", {"-V+xyz"}, {kSwitch}, {{kVerboseFlag, 1}}, "", kAbsent, kAbsent},
      {"OVERWRITE-", {"-OV", "-OVERWRITE-"}, {kSwitch, kSwitch}, {}, "", kAbsent, kAbsent},
      {"OV=1 refused, flag stays set", {"-OV=1"}, {0}, {{kOverwriteFlag, 1}}, "", kAbsent, kAbsent},
      {"OV:1 keeps the earlier reason",
       {"-S=x", "-OV:1"},
       {0, 0},
       {{kStartFlag, 1}, {kOverwriteFlag, 1}},
       "Bad digit",
       kAbsent,
       kAbsent},
      {"dash alone is help", {"-"}, {kSwitch}, {{kHelpFlag, 1}}, "", kAbsent, kAbsent},
      {"empty word is help", {""}, {kSwitch}, {{kHelpFlag, 1}}, "", kAbsent, kAbsent},
      {"?", {"-?"}, {kSwitch}, {{kHelpFlag, 1}}, "", kAbsent, kAbsent},
      {"? without a lead", {"?"}, {kSwitch}, {{kHelpFlag, 1}}, "", kAbsent, kAbsent},
      {"?+", {"-?+"}, {kSwitch}, {{kHelpFlag, 1}}, "", kAbsent, kAbsent},
      {"?- switches help off", {"-?", "-?-"}, {kSwitch, kSwitch}, {}, "", kAbsent, kAbsent},
      {"--V sets help on and off", {"--V"}, {kSwitch}, {}, "", kAbsent, kAbsent},
      {"--V after -? leaves help off", {"-?", "--V"}, {kSwitch, kSwitch}, {}, "", kAbsent, kAbsent},
      {"-=x refused, help stays set", {"-=x"}, {0}, {{kHelpFlag, 1}}, "", kAbsent, kAbsent},
      {"Out-put is Output switched off",
       {"-O", "-Out-put"},
       {kSwitchOrText, kSwitchOrText},
       {},
       "",
       kAbsent,
       kAbsent},

      // Text values.
      {"C=hex refers into the word",
       {"-C=hex"},
       {kText},
       {{kConvertFlag, 1}},
       "",
       at(0, 3),
       kAbsent},
      {"C:HEX", {"-C:HEX"}, {kText}, {{kConvertFlag, 1}}, "", at(0, 3), kAbsent},
      {"Convert:a:b keeps the second colon",
       {"-Convert:a:b"},
       {kText},
       {{kConvertFlag, 1}},
       "",
       at(0, 9),
       kAbsent},
      {"O=Out.Img", {"-O=Out.Img"}, {kText}, {{kOutputFlag, 1}}, "", kAbsent, at(0, 3)},
      {"O= is an empty name", {"-O="}, {kText}, {{kOutputFlag, 1}}, "", kAbsent, at(0, 3)},
      {"Output=long value",
       {"-Output=" + longValue},
       {kText},
       {{kOutputFlag, 1}},
       "",
       kAbsent,
       at(0, 8)},
      {"C C+ O O+ leave the texts absent",
       {"-C", "-C+", "-O", "-O+"},
       {kSwitchOrText, kSwitchOrText, kSwitchOrText, kSwitchOrText},
       {{kConvertFlag, 1}, {kOutputFlag, 1}},
       "",
       kAbsent,
       kAbsent},
      {"O+junk is a switch",
       {"-O+junk"},
       {kSwitchOrText},
       {{kOutputFlag, 1}},
       "",
       kAbsent,
       kAbsent},
      {"C switch keeps the text",
       {"-C=S19", "-C"},
       {kText, kSwitchOrText},
       {{kConvertFlag, 1}},
       "",
       at(0, 3),
       kAbsent},
      {"O- keeps the text", {"-O=a.bin", "-O-"}, {kText, kSwitchOrText}, {}, "", kAbsent, at(0, 3)},
      {"later text wins",
       {"-O=a", "-O=b"},
       {kText, kText},
       {{kOutputFlag, 1}},
       "",
       kAbsent,
       at(1, 3)},
      {"B=x stores nothing", {"-B=x"}, {kText}, {{kBinaryFlag, 1}}, "", kAbsent, kAbsent},

      // The reason is never cleared.
      {"X after Bad digit keeps it",
       {"-S=xyz", "-X"},
       {0, 0},
       {{kStartFlag, 1}},
       "Bad digit",
       kAbsent,
       kAbsent},
      {"accepted word after Bad digit keeps it",
       {"-S=xyz", "-OV"},
       {0, kSwitch},
       {{kStartFlag, 1}, {kOverwriteFlag, 1}},
       "Bad digit",
       kAbsent,
       kAbsent},
  };
  for (const OptionCase& row : cases) {
    expectCase(row, optionTable);
  }
}

// One row of every kind that optionTable leaves unused, and one of a kind beyond the list.
const OptionEntry kAllKinds[] = {
    {"TExt", kText, &RunSettings::binaryFlag, nullptr, &RunSettings::convertText},
    {"DEc", kDecimal, &RunSettings::convertFlag, &RunSettings::startAddress, nullptr},
    {"HEx", kHex, &RunSettings::fillFlag, &RunSettings::outputLength, nullptr},
    {"BOol", kBoolean, &RunSettings::outputFlag, &RunSettings::fillValue, nullptr},
    {"CHar", kCharacter, &RunSettings::overwriteFlag, &RunSettings::outputLength, nullptr},
    {"SDec", kSwitchOrDecimal, &RunSettings::startFlag, &RunSettings::startAddress, nullptr},
    {"SBool", kSwitchOrBoolean, &RunSettings::lengthFlag, &RunSettings::fillValue, nullptr},
    {"SChar", kSwitchOrCharacter, &RunSettings::helpFlag, &RunSettings::outputLength, nullptr},
    {"UNknown", 12, &RunSettings::verboseFlag, &RunSettings::startAddress,
     &RunSettings::outputName},
    {nullptr, kNoValue, nullptr, nullptr, nullptr},
};

TEST(ParseOption, EveryValueKind) {
  const char* expecting = "Expecting '=' or ':'";
  const OptionCase cases[] = {
      // Text.
      {"TE=abc", {"-TE=abc"}, {kText}, {{kBinaryFlag, 1}}, "", at(0, 4), kAbsent},
      {"TE:abc", {"-TE:abc"}, {kText}, {{kBinaryFlag, 1}}, "", at(0, 4), kAbsent},
      {"TE= empty text", {"-TE="}, {kText}, {{kBinaryFlag, 1}}, "", at(0, 4), kAbsent},
      {"T is short of the mandatory part", {"-T=abc"}, {0}, {}, "", kAbsent, kAbsent},
      {"TE without delimiter", {"-TE"}, {0}, {{kBinaryFlag, 1}}, expecting, kAbsent, kAbsent},
      {"TE+ refused", {"-TE+"}, {0}, {{kBinaryFlag, 1}}, expecting, kAbsent, kAbsent},
      {"TE- refused and the flag stays set",
       {"-TE-"},
       {0},
       {{kBinaryFlag, 1}},
       expecting,
       kAbsent,
       kAbsent},
      {"TE refused keeps the text",
       {"-TE=a", "-TE"},
       {kText, 0},
       {{kBinaryFlag, 1}},
       expecting,
       at(0, 4),
       kAbsent},

      // Decimal.
      {"DE=123",
       {"-DE=123"},
       {kDecimal},
       {{kConvertFlag, 1}, {kStartAddress, 123}},
       "",
       kAbsent,
       kAbsent},
      {"DE=65535",
       {"-DE=65535"},
       {kDecimal},
       {{kConvertFlag, 1}, {kStartAddress, 65535}},
       "",
       kAbsent,
       kAbsent},
      {"DE=65536 wraps to 0",
       {"-DE=7", "-DE=65536"},
       {kDecimal, kDecimal},
       {{kConvertFlag, 1}},
       "",
       kAbsent,
       kAbsent},
      {"DE=70000 wraps",
       {"-DE=70000"},
       {kDecimal},
       {{kConvertFlag, 1}, {kStartAddress, 70000 - 65536}},
       "",
       kAbsent,
       kAbsent},
      {"DE=00042",
       {"-DE=00042"},
       {kDecimal},
       {{kConvertFlag, 1}, {kStartAddress, 42}},
       "",
       kAbsent,
       kAbsent},
      {"DE= stores 0",
       {"-DE=7", "-DE="},
       {kDecimal, kDecimal},
       {{kConvertFlag, 1}},
       "",
       kAbsent,
       kAbsent},
      {"DE=1A is no decimal",
       {"-DE=7", "-DE=1A"},
       {kDecimal, 0},
       {{kConvertFlag, 1}, {kStartAddress, 7}},
       "Bad digit",
       kAbsent,
       kAbsent},
      {"DE without delimiter", {"-DE"}, {0}, {{kConvertFlag, 1}}, expecting, kAbsent, kAbsent},

      // Hex.
      {"HE=ff", {"-HE=ff"}, {kHex}, {{kFillFlag, 1}, {kOutputLength, 0xFF}}, "", kAbsent, kAbsent},
      {"HE=12345",
       {"-HE=12345"},
       {kHex},
       {{kFillFlag, 1}, {kOutputLength, 0x2345}},
       "",
       kAbsent,
       kAbsent},
      {"HE=g", {"-HE=g"}, {0}, {{kFillFlag, 1}}, "Bad digit", kAbsent, kAbsent},
      {"HE without delimiter", {"-HE"}, {0}, {{kFillFlag, 1}}, expecting, kAbsent, kAbsent},

      // Boolean: every accepted first character, in both cases.
      {"BO=0", {"-BO=1", "-BO=0"}, {kBoolean, kBoolean}, {{kOutputFlag, 1}}, "", kAbsent, kAbsent},
      {"BO=F", {"-BO=1", "-BO=F"}, {kBoolean, kBoolean}, {{kOutputFlag, 1}}, "", kAbsent, kAbsent},
      {"BO=f", {"-BO=1", "-BO=f"}, {kBoolean, kBoolean}, {{kOutputFlag, 1}}, "", kAbsent, kAbsent},
      {"BO=N", {"-BO=1", "-BO=N"}, {kBoolean, kBoolean}, {{kOutputFlag, 1}}, "", kAbsent, kAbsent},
      {"BO=n", {"-BO=1", "-BO=n"}, {kBoolean, kBoolean}, {{kOutputFlag, 1}}, "", kAbsent, kAbsent},
      {"BO=1", {"-BO=1"}, {kBoolean}, {{kOutputFlag, 1}, {kFillValue, 1}}, "", kAbsent, kAbsent},
      {"BO=T", {"-BO=T"}, {kBoolean}, {{kOutputFlag, 1}, {kFillValue, 1}}, "", kAbsent, kAbsent},
      {"BO=t", {"-BO=t"}, {kBoolean}, {{kOutputFlag, 1}, {kFillValue, 1}}, "", kAbsent, kAbsent},
      {"BO=Y", {"-BO=Y"}, {kBoolean}, {{kOutputFlag, 1}, {kFillValue, 1}}, "", kAbsent, kAbsent},
      {"BO=y", {"-BO=y"}, {kBoolean}, {{kOutputFlag, 1}, {kFillValue, 1}}, "", kAbsent, kAbsent},
      {"BO:yes, the rest ignored",
       {"-BO:yes"},
       {kBoolean},
       {{kOutputFlag, 1}, {kFillValue, 1}},
       "",
       kAbsent,
       kAbsent},
      {"BO=no",
       {"-BO=1", "-BO=no"},
       {kBoolean, kBoolean},
       {{kOutputFlag, 1}},
       "",
       kAbsent,
       kAbsent},
      {"BO=x refused keeps the value",
       {"-BO=1", "-BO=x"},
       {kBoolean, 0},
       {{kOutputFlag, 1}, {kFillValue, 1}},
       "Bad Boolean",
       kAbsent,
       kAbsent},
      {"BO= refused", {"-BO="}, {0}, {{kOutputFlag, 1}}, "Bad Boolean", kAbsent, kAbsent},
      {"BO=2 refused", {"-BO=2"}, {0}, {{kOutputFlag, 1}}, "Bad Boolean", kAbsent, kAbsent},
      {"BO= 1 refused", {"-BO= 1"}, {0}, {{kOutputFlag, 1}}, "Bad Boolean", kAbsent, kAbsent},
      {"BO without delimiter", {"-BO"}, {0}, {{kOutputFlag, 1}}, expecting, kAbsent, kAbsent},

      // Character.
      {"CH=a upper-cased",
       {"-CH=a"},
       {kCharacter},
       {{kOverwriteFlag, 1}, {kOutputLength, 'A'}},
       "",
       kAbsent,
       kAbsent},
      {"CH=z",
       {"-CH=z"},
       {kCharacter},
       {{kOverwriteFlag, 1}, {kOutputLength, 'Z'}},
       "",
       kAbsent,
       kAbsent},
      {"CH=5",
       {"-CH=5"},
       {kCharacter},
       {{kOverwriteFlag, 1}, {kOutputLength, '5'}},
       "",
       kAbsent,
       kAbsent},
      {"CH=: takes the second delimiter",
       {"-CH=:"},
       {kCharacter},
       {{kOverwriteFlag, 1}, {kOutputLength, ':'}},
       "",
       kAbsent,
       kAbsent},
      {"CH=ab takes the first",
       {"-CH=ab"},
       {kCharacter},
       {{kOverwriteFlag, 1}, {kOutputLength, 'A'}},
       "",
       kAbsent,
       kAbsent},
      {"CH=\\xE9 is 8-bit and not folded",
       {"-CH=\xE9"},
       {kCharacter},
       {{kOverwriteFlag, 1}, {kOutputLength, 0xE9}},
       "",
       kAbsent,
       kAbsent},
      {"CH= stores 0",
       {"-CH=a", "-CH="},
       {kCharacter, kCharacter},
       {{kOverwriteFlag, 1}},
       "",
       kAbsent,
       kAbsent},
      {"CH without delimiter", {"-CH"}, {0}, {{kOverwriteFlag, 1}}, expecting, kAbsent, kAbsent},

      // Switches that may take a value.
      {"SD", {"-SD"}, {kSwitchOrDecimal}, {{kStartFlag, 1}}, "", kAbsent, kAbsent},
      {"SD+", {"-SD+"}, {kSwitchOrDecimal}, {{kStartFlag, 1}}, "", kAbsent, kAbsent},
      {"SD=42",
       {"-SD=42"},
       {kDecimal},
       {{kStartFlag, 1}, {kStartAddress, 42}},
       "",
       kAbsent,
       kAbsent},
      {"SD- keeps the value",
       {"-SD=42", "-SD-"},
       {kDecimal, kSwitchOrDecimal},
       {{kStartAddress, 42}},
       "",
       kAbsent,
       kAbsent},
      {"SD=ff is no decimal", {"-SD=ff"}, {0}, {{kStartFlag, 1}}, "Bad digit", kAbsent, kAbsent},
      {"SB", {"-SB"}, {kSwitchOrBoolean}, {{kLengthFlag, 1}}, "", kAbsent, kAbsent},
      {"SB=t", {"-SB=t"}, {kBoolean}, {{kLengthFlag, 1}, {kFillValue, 1}}, "", kAbsent, kAbsent},
      {"SB=q", {"-SB=q"}, {0}, {{kLengthFlag, 1}}, "Bad Boolean", kAbsent, kAbsent},
      {"SB-", {"-SB", "-SB-"}, {kSwitchOrBoolean, kSwitchOrBoolean}, {}, "", kAbsent, kAbsent},
      {"SC", {"-SC"}, {kSwitchOrCharacter}, {{kHelpFlag, 1}}, "", kAbsent, kAbsent},
      {"SC=q",
       {"-SC=q"},
       {kCharacter},
       {{kHelpFlag, 1}, {kOutputLength, 'Q'}},
       "",
       kAbsent,
       kAbsent},
      {"SC= stores 0",
       {"-SC=q", "-SC="},
       {kCharacter, kCharacter},
       {{kHelpFlag, 1}},
       "",
       kAbsent,
       kAbsent},
      {"SC-", {"-SC", "-SC-"}, {kSwitchOrCharacter, kSwitchOrCharacter}, {}, "", kAbsent, kAbsent},

      // A kind beyond the list.
      {"UN=x unknown argument type",
       {"-UN=x"},
       {0},
       {{kVerboseFlag, 1}},
       "Unknown argument type",
       kAbsent,
       kAbsent},
      {"UN: replaces an earlier reason",
       {"-DE=x", "-UN:"},
       {0, 0},
       {{kConvertFlag, 1}, {kVerboseFlag, 1}},
       "Unknown argument type",
       kAbsent,
       kAbsent},
  };
  for (const OptionCase& row : cases) {
    expectCase(row, kAllKinds);
  }
}

// Names whose mandatory part holds a digit, and whose optional rest holds an upper-case
// letter, which a lower-cased name part can never equal.
const OptionEntry kNameRules[] = {
    {"A1b", kSwitch, &RunSettings::binaryFlag, nullptr, nullptr},
    {"ABcD", kSwitch, &RunSettings::convertFlag, nullptr, nullptr},
    {"X", kSwitch, &RunSettings::fillFlag, nullptr, nullptr},
    {"Xy", kSwitch, &RunSettings::outputFlag, nullptr, nullptr},
    {nullptr, kNoValue, nullptr, nullptr, nullptr},
};

TEST(ParseOption, NameMatchingRules) {
  const OptionCase cases[] = {
      {"a1", {"-a1"}, {kSwitch}, {{kBinaryFlag, 1}}, "", kAbsent, kAbsent},
      {"A1B", {"-A1B"}, {kSwitch}, {{kBinaryFlag, 1}}, "", kAbsent, kAbsent},
      {"a ends inside the mandatory part", {"-a"}, {0}, {}, "", kAbsent, kAbsent},
      {"a1bc is longer than the name", {"-a1bc"}, {0}, {}, "", kAbsent, kAbsent},
      {"a2", {"-a2"}, {0}, {}, "", kAbsent, kAbsent},
      {"ab", {"-ab"}, {kSwitch}, {{kConvertFlag, 1}}, "", kAbsent, kAbsent},
      {"abc", {"-ABC"}, {kSwitch}, {{kConvertFlag, 1}}, "", kAbsent, kAbsent},
      {"abcd never matches the upper-case D", {"-ABCD"}, {0}, {}, "", kAbsent, kAbsent},
      {"x takes the first row", {"-x"}, {kSwitch}, {{kFillFlag, 1}}, "", kAbsent, kAbsent},
      {"xy is too long for X", {"-xY"}, {kSwitch}, {{kOutputFlag, 1}}, "", kAbsent, kAbsent},
  };
  for (const OptionCase& row : cases) {
    expectCase(row, kNameRules);
  }
}

TEST(ParseOption, EmptyTableMatchesNothing) {
  const OptionEntry empty[] = {{nullptr, kNoValue, nullptr, nullptr, nullptr}};
  const OptionCase cases[] = {
      {"-X", {"-X"}, {0}, {}, "", kAbsent, kAbsent},
      {"dash alone", {"-"}, {0}, {}, "", kAbsent, kAbsent},
  };
  for (const OptionCase& row : cases) {
    expectCase(row, empty);
  }
}

TEST(CheckDigits, EveryCharacterBelowTheBase) {
  const struct {
    const char* text;
    int base;
    int16_t expected;
  } cases[] = {
      {"", 10, 1},       {"", 16, 1},      {"0123456789", 10, 1}, {"A", 10, 0},
      {"09afAF", 16, 1}, {"09AFG", 16, 0}, {"$1", 16, 0},         {" 1", 16, 0},
      {"1 ", 16, 0},     {"\xB1", 16, 0},  {"0101", 2, 1},        {"012", 2, 0},
      {"-1", 10, 0},     {"0x10", 16, 0},  {"12345678", 8, 0},    {"1234567", 8, 1},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(std::string("\"") + row.text + "\" base " + std::to_string(row.base));
    RunSettings settings;
    settings.optionErrorText = "earlier";
    EXPECT_EQ(checkDigits(row.text, row.base, settings), row.expected);
    EXPECT_STREQ(settings.optionErrorText, row.expected == 1 ? "earlier" : "Bad digit");
  }
}

}  // namespace
