/*
 * Puts option words through parseOption and compares what they leave in RunSettings with what a
 * table row expects. Most tests list OptionCase rows and hand each to expectCase, which applies
 * the row's words in order to one fresh settings object and then checks the listed fields, the
 * last refusal reason and the text pointers. The help-word and Checksum tests run loops of their
 * own, as they also look at the option row taken or at the byte order. Text values are checked by
 * address, so a row's words must stay in place until its checks are done.
 */
#include "options/option_parser.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "options/run_settings.h"

namespace quillet {
namespace {

using Flag = bool RunSettings::*;
using Number = uint32_t RunSettings::*;

// A member pointer cannot say in a failure message which field it stands for, so the name travels
// with it and expectCase prints it when the comparison fails.
struct NamedFlag {
  const char* name;
  Flag field;
};
// Numbers need a pairing of their own, because a pointer to a bool member and one to a uint32_t
// member do not convert to each other.
struct NamedNumber {
  const char* name;
  Number field;
};

// Every flag and number of the settings; a row of a table names those it expects changed, and
// all others must keep their initial values.
const NamedFlag kAllFlags[] = {
    {"binary", &RunSettings::binary},       {"convert", &RunSettings::convert},
    {"fill", &RunSettings::fill},           {"output", &RunSettings::output},
    {"overwrite", &RunSettings::overwrite}, {"start", &RunSettings::start},
    {"length", &RunSettings::length},       {"help", &RunSettings::help},
    {"verbose", &RunSettings::verbose},     {"version", &RunSettings::version},
    {"checksum", &RunSettings::checksum},   {"checksumSlot", &RunSettings::checksumSlot},
};
// A field takes part in expectCase's comparison only through this list or the one above.
// checksumOrder fits neither, being a ByteOrder, so the Checksum test compares it itself.
const NamedNumber kAllNumbers[] = {
    {"startAddress", &RunSettings::startAddress},
    {"outputLength", &RunSettings::outputLength},
    {"fillValue", &RunSettings::fillValue},
    {"convertFormat", &RunSettings::convertFormat},
    {"checksumKind", &RunSettings::checksumKind},
    {"checksumAddress", &RunSettings::checksumAddress},
};

// These constants keep the rows short, and their types matter: in a row's {kOutputFlag, 1} the
// type Flag selects the FieldValue constructor, as Number does in {kStartAddress, 0x100}.
constexpr Flag kBinaryFlag = &RunSettings::binary;
constexpr Flag kConvertFlag = &RunSettings::convert;
constexpr Flag kFillFlag = &RunSettings::fill;
constexpr Flag kOutputFlag = &RunSettings::output;
constexpr Flag kOverwriteFlag = &RunSettings::overwrite;
constexpr Flag kStartFlag = &RunSettings::start;
constexpr Flag kLengthFlag = &RunSettings::length;
constexpr Flag kHelpFlag = &RunSettings::help;
constexpr Flag kVerboseFlag = &RunSettings::verbose;
constexpr Flag kVersionFlag = &RunSettings::version;
// A word that stores a number usually lists two changes, the switch and its value: "-S=100" gives
// kStartFlag and kStartAddress. After "-S-" only the number remains listed, since switching off
// leaves the stored value alone.
constexpr Number kStartAddress = &RunSettings::startAddress;
constexpr Number kOutputLength = &RunSettings::outputLength;
constexpr Number kFillValue = &RunSettings::fillValue;
constexpr Number kConvertFormat = &RunSettings::convertFormat;

// A field the row expects changed: a flag set, or a number with its value.
struct FieldValue {
  // The type of the member pointer picks the constructor, and the pointer not given stays null.
  // expectCase relies on exactly one of the two being set.
  FieldValue(Flag f, uint32_t v) : flag(f), value(v) {}
  FieldValue(Number n, uint32_t v) : number(n), value(v) {}
  // Null means that this entry is about a number; expectCase tests this pointer first and uses the
  // other one only when this is null.
  Flag flag = nullptr;
  Number number = nullptr;
  // For a flag any non-zero value means true. Rows write 1, and leave out a flag that ends
  // switched off, because fresh settings already have it off.
  uint32_t value;
};

// Where a text value must point: into word number `word` of the row, `offset` bytes in.
struct TextRef {
  // Index into the row's words, so that a row of several words can say whose text survives: after
  // "-O=a" and "-O=b" the expected place is word 1, offset 3. A negative index means that a null
  // pointer is expected.
  int word;
  // Counted from the first character of the whole word, lead included. In "-Output=..." the dash,
  // the six letters and the '=' take bytes 0 to 7, so the value begins at 8.
  size_t offset;
};
// For a text field that no accepted word has set. The offset is not looked at when the word index
// is negative.
constexpr TextRef kAbsent = {-1, 0};
// Lets a row say at(0, 3), which is where the value starts in "-O=x": past the dash, the letter
// and the delimiter.
constexpr TextRef at(int word, size_t offset) {
  return TextRef{word, offset};
}

// Names for parseOption's two results, so that a results list reads in step with the words beside
// it.
constexpr bool kTaken = true;
constexpr bool kRefused = false;

// Rows are brace-initialised by position, so a new field belongs at the end with a default, as
// place is; put anywhere else, it would shift the values of the rows already written.
struct OptionCase {
  const char* name;
  // The row owns these strings, and accepted text values point into them. They must therefore not
  // be changed or moved between parsing and the pointer checks.
  std::vector<std::string> words;  // applied in order, from fresh settings
  std::vector<bool> results;       // one per word
  // The difference between fresh settings and those after the last word, not a list of what each
  // word did. "-OV" followed by "-OVERWRITE-" therefore lists nothing, and "-S=100" followed by
  // "-S=200" lists only 0x200.
  std::vector<FieldValue> changed;
  // Compared once, after the last word. An accepted word does not clear the reason of an earlier
  // refusal, so a row that ends in a taken word may still expect a text: "-S=xyz" then "-OV"
  // leaves "Bad digit".
  const char* errorText;
  // Switching an option off does not drop its text, so after "-C=S19" and "-C-" this is still
  // at(0, 3) although the convert flag is off.
  TextRef convertText;
  TextRef outputName;
  OptionPlace place = OptionPlace::kCommandLine;
};

// Compares addresses, not characters: EXPECT_EQ on two char pointers tests whether they are the
// same pointer. A parser that kept a copy of the value with equal contents would fail here.
void expectTextRef(const char* actual, TextRef expected, const std::vector<std::string>& words,
                   const char* what) {
  SCOPED_TRACE(what);
  // This must come before the lookup below, where an index of -1 cast to size_t would reach far
  // outside the vector.
  if (expected.word < 0) {
    EXPECT_EQ(actual, nullptr);
    return;
  }
  // The value is a reference into the word itself, not a copy.
  EXPECT_EQ(actual, words[static_cast<size_t>(expected.word)].c_str() + expected.offset);
}

// Parses the row's words into one settings object, builds a second object from the expected
// changes, and compares the two field by field. A field that changed without being listed is thus
// reported just like a listed one with a wrong value.
void expectCase(const OptionCase& row, const OptionEntry* table) {
  SCOPED_TRACE(row.name);
  // The loop indexes results by word number, so a row with too few results must stop here.
  // ASSERT_EQ leaves only this function; the calling test goes on with its next row.
  ASSERT_EQ(row.words.size(), row.results.size());
  // Shared by the words of this row and by no other row, so that a later word can be seen to
  // override, keep or switch off what an earlier one set.
  RunSettings settings;
  for (size_t i = 0; i < row.words.size(); ++i) {
    // A copy to compare with afterwards. The original is what gets parsed, because the pointers
    // that parseOption stores must lead into row.words for expectTextRef to recognise them.
    std::string before = row.words[i];
    // A mismatch here does not stop the row: the words after it are still applied and the settings
    // still compared, which shows more of what went wrong.
    EXPECT_EQ(parseOption(row.words[i].c_str(), table, settings, row.place), row.results[i])
        << "word " << i << " \"" << row.words[i] << "\"";
    EXPECT_EQ(row.words[i], before) << "the word must not be changed";
  }
  // Starts from the same defaults as the parsed settings, so the rows need not know the initial
  // values of the fields they do not list.
  RunSettings expected;
  for (const FieldValue& change : row.changed) {
    if (change.flag != nullptr) {
      // The value is a uint32_t for flags and numbers alike, so it is turned into a bool here.
      expected.*(change.flag) = change.value != 0;
    } else {
      expected.*(change.number) = change.value;
    }
  }
  // Runs over the whole list instead of the row's changes, which is what catches a word that
  // switches on something it should not.
  for (const NamedFlag& field : kAllFlags) {
    EXPECT_EQ(settings.*(field.field), expected.*(field.field)) << field.name;
  }
  for (const NamedNumber& field : kAllNumbers) {
    EXPECT_EQ(settings.*(field.field), expected.*(field.field)) << field.name;
  }
  // Contents are compared here, unlike the text values below, because the reason is one of the
  // parser's own texts and not a part of the word.
  EXPECT_STREQ(settings.optionErrorText, row.errorText);
  expectTextRef(settings.convertText, row.convertText, row.words, "convertText");
  expectTextRef(settings.outputName, row.outputName, row.words, "outputName");
}

// Runs words against the program's real table, where the first matching row wins. "-O" selects
// Output, whose mandatory part is only "O". "-OV" fails there because 'v' differs from the 'u'
// that follows, and then matches the mandatory "OV" of OVerwrite. "-OVX" matches neither and is
// refused.
TEST(ParseOption, OptionTable) {
  // Far longer than the 32 characters parseOption will copy of a name part. That limit must not
  // touch values, which are kept as a pointer and so may have any length.
  const std::string longValue(5000, 'v');
  // The flag is set as soon as the name selects a row and before the rest of the word is judged.
  // "-S=x" is therefore refused with "Bad digit" but still lists kStartFlag, as does "-S+=100",
  // while "-OVX" selects no row and changes nothing. A refused number or text leaves the stored
  // value as it was: "-S=100" then "-S=0x100" keeps 0x100.
  const OptionCase cases[] = {
      // Abbreviation and table order.
      {"O selects Output", {"-O=x"}, {kTaken}, {{kOutputFlag, 1}}, "", kAbsent, at(0, 3)},
      {"Ou selects Output", {"-Ou=x"}, {kTaken}, {{kOutputFlag, 1}}, "", kAbsent, at(0, 4)},
      {"OUTPUT whole", {"-OUTPUT=x"}, {kTaken}, {{kOutputFlag, 1}}, "", kAbsent, at(0, 8)},
      {"OV selects OVerwrite", {"-OV"}, {kTaken}, {{kOverwriteFlag, 1}}, "", kAbsent, kAbsent},
      {"Ov", {"-Ov"}, {kTaken}, {{kOverwriteFlag, 1}}, "", kAbsent, kAbsent},
      {"oVeRwRiTe", {"-oVeRwRiTe"}, {kTaken}, {{kOverwriteFlag, 1}}, "", kAbsent, kAbsent},
      {"OVERWRITE", {"-OVERWRITE"}, {kTaken}, {{kOverwriteFlag, 1}}, "", kAbsent, kAbsent},
      {"OVERWRITES refused", {"-OVERWRITES"}, {kRefused}, {}, "Unknown option", kAbsent, kAbsent},
      {"OVX refused", {"-OVX"}, {kRefused}, {}, "Unknown option", kAbsent, kAbsent},
      {"OVX gives its own reason after an earlier refusal",
       {"-S=x", "-OVX"},
       {kRefused, kRefused},
       {{kStartFlag, 1}},
       "Unknown option",
       kAbsent,
       kAbsent},
      {"X names no option", {"-X"}, {kRefused}, {}, "Unknown option", kAbsent, kAbsent},
      {"S1 names no option", {"-S1"}, {kRefused}, {}, "Unknown option", kAbsent, kAbsent},
      {"Lx names no option", {"-Lx"}, {kRefused}, {}, "Unknown option", kAbsent, kAbsent},
      {"?x names no option", {"-?x"}, {kRefused}, {}, "Unknown option", kAbsent, kAbsent},
      {"name part of 10 characters",
       {"-Startaddrx=1"},
       {kRefused},
       {},
       "Unknown option",
       kAbsent,
       kAbsent},
      {"very long name part",
       {"-" + std::string(40, 'S')},
       {kRefused},
       {},
       "Unknown option",
       kAbsent,
       kAbsent},
      {"very long name part beginning with a name",
       {"-Startaddr" + std::string(40, 'x') + "=1"},
       {kRefused},
       {},
       "Unknown option",
       kAbsent,
       kAbsent},
      {"second slash is part of the name",
       {"//OV"},
       {kRefused},
       {},
       "Unknown option",
       kAbsent,
       kAbsent},
      {"/OV", {"/OV"}, {kTaken}, {{kOverwriteFlag, 1}}, "", kAbsent, kAbsent},
      {"OV without a lead", {"OV"}, {kTaken}, {{kOverwriteFlag, 1}}, "", kAbsent, kAbsent},
      // A word without a lead that names no option is most likely an input out of place.
      {"a file name",
       {"app.hex"},
       {kRefused},
       {},
       "Unknown option; inputs go before options",
       kAbsent,
       kAbsent},
      {"OVX without a lead",
       {"OVX"},
       {kRefused},
       {},
       "Unknown option; inputs go before options",
       kAbsent,
       kAbsent},
      {"OV=1 without a lead keeps its own reason",
       {"OV=1"},
       {kRefused},
       {{kOverwriteFlag, 1}},
       "No value allowed",
       kAbsent,
       kAbsent},
      {"Binary", {"-Binary"}, {kTaken}, {{kBinaryFlag, 1}}, "", kAbsent, kAbsent},
      {"Binaryx refused", {"-Binaryx"}, {kRefused}, {}, "Unknown option", kAbsent, kAbsent},
      {"Verbose", {"-v"}, {kTaken}, {{kVerboseFlag, 1}}, "", kAbsent, kAbsent},

      // Hexadecimal values.
      {"S=100",
       {"-S=100"},
       {kTaken},
       {{kStartFlag, 1}, {kStartAddress, 0x100}},
       "",
       kAbsent,
       kAbsent},
      {"S:100",
       {"-S:100"},
       {kTaken},
       {{kStartFlag, 1}, {kStartAddress, 0x100}},
       "",
       kAbsent,
       kAbsent},
      {"Startaddr=100",
       {"-Startaddr=100"},
       {kTaken},
       {{kStartFlag, 1}, {kStartAddress, 0x100}},
       "",
       kAbsent,
       kAbsent},
      {"sTaRtAdDr:aBc",
       {"-sTaRtAdDr:aBc"},
       {kTaken},
       {{kStartFlag, 1}, {kStartAddress, 0xABC}},
       "",
       kAbsent,
       kAbsent},
      {"S=$100",
       {"-S=$100"},
       {kTaken},
       {{kStartFlag, 1}, {kStartAddress, 0x100}},
       "",
       kAbsent,
       kAbsent},
      {"S=0x100 refused keeps the earlier value",
       {"-S=100", "-S=0x100"},
       {kTaken, kRefused},
       {{kStartFlag, 1}, {kStartAddress, 0x100}},
       "Bad digit",
       kAbsent,
       kAbsent},
      {"S=100 with a trailing space refused",
       {"-S=100 "},
       {kRefused},
       {{kStartFlag, 1}},
       "Bad digit",
       kAbsent,
       kAbsent},
      {"S==100 steps over one delimiter only",
       {"-S==100"},
       {kRefused},
       {{kStartFlag, 1}},
       "Bad digit",
       kAbsent,
       kAbsent},
      {"L=12345 is too large",
       {"-L=5", "-L=12345"},
       {kTaken, kRefused},
       {{kLengthFlag, 1}, {kOutputLength, 5}},
       "Value too large",
       kAbsent,
       kAbsent},
      {"L=10000 is the whole image",
       {"-L=5", "-L=10000"},
       {kTaken, kTaken},
       {{kLengthFlag, 1}, {kOutputLength, 0x10000}},
       "",
       kAbsent,
       kAbsent},
      {"Len=10",
       {"-Len=10"},
       {kTaken},
       {{kLengthFlag, 1}, {kOutputLength, 0x10}},
       "",
       kAbsent,
       kAbsent},
      {"LENGTH=FFFF",
       {"-LENGTH=FFFF"},
       {kTaken},
       {{kLengthFlag, 1}, {kOutputLength, 0xFFFF}},
       "",
       kAbsent,
       kAbsent},
      // A value option is switched on only with its value.
      {"S= is refused",
       {"-S=100", "-S="},
       {kTaken, kRefused},
       {{kStartFlag, 1}, {kStartAddress, 0x100}},
       "Missing value",
       kAbsent,
       kAbsent},
      {"S: is refused", {"-S:"}, {kRefused}, {{kStartFlag, 1}}, "Missing value", kAbsent, kAbsent},
      {"L= is refused", {"-L="}, {kRefused}, {{kLengthFlag, 1}}, "Missing value", kAbsent, kAbsent},
      {"F= is refused", {"-F="}, {kRefused}, {{kFillFlag, 1}}, "Missing value", kAbsent, kAbsent},
      {"S alone is refused",
       {"-S=100", "-S"},
       {kTaken, kRefused},
       {{kStartFlag, 1}, {kStartAddress, 0x100}},
       "Expecting '=' or ':'",
       kAbsent,
       kAbsent},
      {"S+ is refused",
       {"-S=100", "-S-", "-S+"},
       {kTaken, kTaken, kRefused},
       {{kStartFlag, 1}, {kStartAddress, 0x100}},
       "Expecting '=' or ':'",
       kAbsent,
       kAbsent},
      {"L alone is refused",
       {"-L"},
       {kRefused},
       {{kLengthFlag, 1}},
       "Expecting '=' or ':'",
       kAbsent,
       kAbsent},
      {"L+ is refused",
       {"-L+"},
       {kRefused},
       {{kLengthFlag, 1}},
       "Expecting '=' or ':'",
       kAbsent,
       kAbsent},
      {"F alone is refused",
       {"-F"},
       {kRefused},
       {{kFillFlag, 1}},
       "Expecting '=' or ':'",
       kAbsent,
       kAbsent},
      {"L- switches off",
       {"-L=10", "-L-"},
       {kTaken, kTaken},
       {{kOutputLength, 0x10}},
       "",
       kAbsent,
       kAbsent},
      {"S- switch off keeps the value",
       {"-S=100", "-S-"},
       {kTaken, kTaken},
       {{kStartAddress, 0x100}},
       "",
       kAbsent,
       kAbsent},
      {"S+=100 is refused",
       {"-S+=100"},
       {kRefused},
       {{kStartFlag, 1}},
       "Unknown option",
       kAbsent,
       kAbsent},
      {"later value wins",
       {"-S=100", "-S=200"},
       {kTaken, kTaken},
       {{kStartFlag, 1}, {kStartAddress, 0x200}},
       "",
       kAbsent,
       kAbsent},
      {"F=1FF is too large",
       {"-F=1FF"},
       {kRefused},
       {{kFillFlag, 1}},
       "Value too large",
       kAbsent,
       kAbsent},
      {"Fill=ff in lower case",
       {"-Fill=ff"},
       {kTaken},
       {{kFillFlag, 1}, {kFillValue, 0xFF}},
       "",
       kAbsent,
       kAbsent},
      {"F=G refused", {"-F=G"}, {kRefused}, {{kFillFlag, 1}}, "Bad digit", kAbsent, kAbsent},

      // Switches. A switch ends its word.
      {"V-xyz is refused",
       {"-V", "-V-xyz"},
       {kTaken, kRefused},
       {{kVerboseFlag, 1}},
       "Unknown option",
       kAbsent,
       kAbsent},
      {"V+xyz is refused",
       {"-V+xyz"},
       {kRefused},
       {{kVerboseFlag, 1}},
       "Unknown option",
       kAbsent,
       kAbsent},
      {"Q+x is refused", {"-Q+x"}, {kRefused}, {}, "Unknown option", kAbsent, kAbsent},
      {"no-overlap is refused",
       {"-no-overlap"},
       {kRefused},
       {},
       "Unknown option",
       kAbsent,
       kAbsent},
      {"over-write is refused",
       {"-over-write"},
       {kRefused},
       {{kOverwriteFlag, 1}},
       "Unknown option",
       kAbsent,
       kAbsent},
      {"OVERWRITE-", {"-OV", "-OVERWRITE-"}, {kTaken, kTaken}, {}, "", kAbsent, kAbsent},
      {"OV=1 refused, flag stays set",
       {"-OV=1"},
       {kRefused},
       {{kOverwriteFlag, 1}},
       "No value allowed",
       kAbsent,
       kAbsent},
      {"OV:1 gives its own reason after an earlier refusal",
       {"-S=x", "-OV:1"},
       {kRefused, kRefused},
       {{kStartFlag, 1}, {kOverwriteFlag, 1}},
       "No value allowed",
       kAbsent,
       kAbsent},
      // A word that names nothing is no help switch.
      {"dash alone is refused", {"-"}, {kRefused}, {}, "Unknown option", kAbsent, kAbsent},
      {"slash alone is refused", {"/"}, {kRefused}, {}, "Unknown option", kAbsent, kAbsent},
      {"empty word is refused",
       {""},
       {kRefused},
       {},
       "Unknown option; inputs go before options",
       kAbsent,
       kAbsent},
      {"dash plus is refused", {"-+"}, {kRefused}, {}, "Unknown option", kAbsent, kAbsent},
      {"slash plus is refused", {"/+"}, {kRefused}, {}, "Unknown option", kAbsent, kAbsent},
      {"dash plus after -? leaves help on",
       {"-?", "-+"},
       {kTaken, kRefused},
       {{kHelpFlag, 1}},
       "Unknown option",
       kAbsent,
       kAbsent},
      {"?", {"-?"}, {kTaken}, {{kHelpFlag, 1}}, "", kAbsent, kAbsent},
      {"? without a lead", {"?"}, {kTaken}, {{kHelpFlag, 1}}, "", kAbsent, kAbsent},
      {"?+", {"-?+"}, {kTaken}, {{kHelpFlag, 1}}, "", kAbsent, kAbsent},
      {"?- switches help off", {"-?", "-?-"}, {kTaken, kTaken}, {}, "", kAbsent, kAbsent},
      {"--V is read as -V", {"--V"}, {kTaken}, {{kVerboseFlag, 1}}, "", kAbsent, kAbsent},
      {"--V after -? leaves help on",
       {"-?", "--V"},
       {kTaken, kTaken},
       {{kHelpFlag, 1}, {kVerboseFlag, 1}},
       "",
       kAbsent,
       kAbsent},
      {"-=x names nothing", {"-=x"}, {kRefused}, {}, "Unknown option", kAbsent, kAbsent},
      {"-: names nothing", {"-:"}, {kRefused}, {}, "Unknown option", kAbsent, kAbsent},
      {"/=x names nothing", {"/=x"}, {kRefused}, {}, "Unknown option", kAbsent, kAbsent},
      {"Out- is Output switched off",
       {"-O=x", "-Out-"},
       {kTaken, kTaken},
       {},
       "",
       kAbsent,
       at(0, 3)},
      {"Out-put is refused",
       {"-O=x", "-Out-put"},
       {kTaken, kRefused},
       {{kOutputFlag, 1}},
       "Unknown option",
       kAbsent,
       at(0, 3)},

      // Text values.
      {"C=hex refers into the word",
       {"-C=hex"},
       {kTaken},
       {{kConvertFlag, 1}, {kConvertFormat, 2}},
       "",
       at(0, 3),
       kAbsent},
      {"C:HEX",
       {"-C:HEX"},
       {kTaken},
       {{kConvertFlag, 1}, {kConvertFormat, 2}},
       "",
       at(0, 3),
       kAbsent},
      {"Convert=HEX DBG is no format",
       {"-Convert=HEX DBG"},
       {kRefused},
       {{kConvertFlag, 1}},
       "Unknown format",
       kAbsent,
       kAbsent},
      {"C=HEX~DBG is no format",
       {"-C=HEX~DBG"},
       {kRefused},
       {{kConvertFlag, 1}},
       "Unknown format",
       kAbsent,
       kAbsent},
      {"C=HEX and a space is no format",
       {"-C=HEX "},
       {kRefused},
       {{kConvertFlag, 1}},
       "Unknown format",
       kAbsent,
       kAbsent},
      {"Convert:a:b is no format",
       {"-Convert:a:b"},
       {kRefused},
       {{kConvertFlag, 1}},
       "Unknown format",
       kAbsent,
       kAbsent},
      {"O=Out.Img", {"-O=Out.Img"}, {kTaken}, {{kOutputFlag, 1}}, "", kAbsent, at(0, 3)},
      {"O= is refused", {"-O="}, {kRefused}, {{kOutputFlag, 1}}, "Missing value", kAbsent, kAbsent},
      {"Output=long value",
       {"-Output=" + longValue},
       {kTaken},
       {{kOutputFlag, 1}},
       "",
       kAbsent,
       at(0, 8)},
      {"C alone is refused",
       {"-C"},
       {kRefused},
       {{kConvertFlag, 1}},
       "Expecting '=' or ':'",
       kAbsent,
       kAbsent},
      {"Convert alone is refused",
       {"-Convert"},
       {kRefused},
       {{kConvertFlag, 1}},
       "Expecting '=' or ':'",
       kAbsent,
       kAbsent},
      {"C+ is refused",
       {"-C+"},
       {kRefused},
       {{kConvertFlag, 1}},
       "Expecting '=' or ':'",
       kAbsent,
       kAbsent},
      {"O alone is refused",
       {"-O"},
       {kRefused},
       {{kOutputFlag, 1}},
       "Expecting '=' or ':'",
       kAbsent,
       kAbsent},
      {"O+ is refused",
       {"-O+"},
       {kRefused},
       {{kOutputFlag, 1}},
       "Expecting '=' or ':'",
       kAbsent,
       kAbsent},
      {"O+junk is refused",
       {"-O+junk"},
       {kRefused},
       {{kOutputFlag, 1}},
       "Unknown option",
       kAbsent,
       kAbsent},
      {"C- keeps the text",
       {"-C=S19", "-C-"},
       {kTaken, kTaken},
       {{kConvertFormat, 1}},
       "",
       at(0, 3),
       kAbsent},
      {"O- keeps the text", {"-O=a.bin", "-O-"}, {kTaken, kTaken}, {}, "", kAbsent, at(0, 3)},
      {"later text wins",
       {"-O=a", "-O=b"},
       {kTaken, kTaken},
       {{kOutputFlag, 1}},
       "",
       kAbsent,
       at(1, 3)},
      {"B=x is refused",
       {"-B=x"},
       {kRefused},
       {{kBinaryFlag, 1}},
       "No value allowed",
       kAbsent,
       kAbsent},
      {"B:8000 is refused",
       {"-B:8000"},
       {kRefused},
       {{kBinaryFlag, 1}},
       "No value allowed",
       kAbsent,
       kAbsent},
      {"B- switches off", {"-B", "-B-"}, {kTaken, kTaken}, {}, "", kAbsent, kAbsent},

      // A refusal always gives its own reason; an accepted word leaves the last one.
      {"X after Bad digit gives its own reason",
       {"-S=xyz", "-X"},
       {kRefused, kRefused},
       {{kStartFlag, 1}},
       "Unknown option",
       kAbsent,
       kAbsent},
      {"accepted word after Bad digit keeps it",
       {"-S=xyz", "-OV"},
       {kRefused, kTaken},
       {{kStartFlag, 1}, {kOverwriteFlag, 1}},
       "Bad digit",
       kAbsent,
       kAbsent},
  };
  // The rows are independent of each other, since expectCase starts each one from fresh settings;
  // their order matters only to the reader.
  for (const OptionCase& row : cases) {
    expectCase(row, optionTable);
  }
}

// Names whose mandatory part holds a digit, and whose optional rest holds an upper-case
// letter, which a lower-cased name part can never equal.
const OptionEntry kNameRules[] = {
    {"A1b", OptionValue::kNone, &RunSettings::binary, nullptr, nullptr, 0, nullptr, false, false},
    {"ABcD", OptionValue::kNone, &RunSettings::convert, nullptr, nullptr, 0, nullptr, false, false},
    {"X", OptionValue::kNone, &RunSettings::fill, nullptr, nullptr, 0, nullptr, false, false},
    {"Xy", OptionValue::kNone, &RunSettings::output, nullptr, nullptr, 0, nullptr, false, false},
    {nullptr, OptionValue::kNone, nullptr, nullptr, nullptr, 0, nullptr, false, false},
};

// Checks the matching rules on a table made for them. Upper-case letters and digits at the start
// of a name must be typed, so "-a" is too short for "A1b" while "-a1" is enough. "-x" stops at the
// row X because that comes first; "-xY" has two characters, is too long for X and goes on to Xy.
TEST(ParseOption, NameMatchingRules) {
  // The flags serve only as markers of the row taken: binary for A1b, convert for ABcD, fill for X
  // and output for Xy. None of these rows asks for a value, so a bare "-x" is accepted here
  // although Fill needs one in the real table.
  const OptionCase cases[] = {
      {"a1", {"-a1"}, {kTaken}, {{kBinaryFlag, 1}}, "", kAbsent, kAbsent},
      {"A1B", {"-A1B"}, {kTaken}, {{kBinaryFlag, 1}}, "", kAbsent, kAbsent},
      {"a ends inside the mandatory part",
       {"-a"},
       {kRefused},
       {},
       "Unknown option",
       kAbsent,
       kAbsent},
      {"a1bc is longer than the name",
       {"-a1bc"},
       {kRefused},
       {},
       "Unknown option",
       kAbsent,
       kAbsent},
      {"a2", {"-a2"}, {kRefused}, {}, "Unknown option", kAbsent, kAbsent},
      {"ab", {"-ab"}, {kTaken}, {{kConvertFlag, 1}}, "", kAbsent, kAbsent},
      {"abc", {"-ABC"}, {kTaken}, {{kConvertFlag, 1}}, "", kAbsent, kAbsent},
      {"abcd never matches the upper-case D",
       {"-ABCD"},
       {kRefused},
       {},
       "Unknown option",
       kAbsent,
       kAbsent},
      {"x takes the first row", {"-x"}, {kTaken}, {{kFillFlag, 1}}, "", kAbsent, kAbsent},
      {"xy is too long for X", {"-xY"}, {kTaken}, {{kOutputFlag, 1}}, "", kAbsent, kAbsent},
  };
  for (const OptionCase& row : cases) {
    expectCase(row, kNameRules);
  }
}

// With no options in the table, a word must be refused in the normal way and not read past the
// end. "-X" is looked up and finds only the end row. "-" is refused before any lookup, as it has
// neither a name part nor a second dash.
TEST(ParseOption, EmptyTableMatchesNothing) {
  // Even an empty table needs its end row, because findOptionRow looks at the name of the first
  // row before anything else and stops only at a null one.
  const OptionEntry empty[] = {
      {nullptr, OptionValue::kNone, nullptr, nullptr, nullptr, 0, nullptr, false, false}};
  const OptionCase cases[] = {
      {"-X", {"-X"}, {kRefused}, {}, "Unknown option", kAbsent, kAbsent},
      {"dash alone", {"-"}, {kRefused}, {}, "Unknown option", kAbsent, kAbsent},
  };
  for (const OptionCase& row : cases) {
    expectCase(row, empty);
  }
}

// Checks each limit at its edge. Start takes FFFF and refuses 10000, Fill takes FF and refuses
// 100. Length takes 10000 and refuses 10001. The limit is on the number and not on the count of
// digits, so "000FF" is a valid Fill value.
TEST(ParseOption, ValuesMustFitAndNameAFormat) {
  const char* tooLarge = "Value too large";
  // Given when matchKeyword returns 0, which applyValue takes as no match. For that reason the
  // items of the keyword list count from 1: S19 is 1, HEX 2 and DBG 3.
  const char* unknown = "Unknown format";
  // A value is scanned to its end before its size is judged, so "1G00" gives "Bad digit" even
  // though its limit is FF. The "L=0" row lists only the flag: it counts on a fresh outputLength
  // being zero, the very value that the word stores. A format must be a whole item in any case, so
  // "S1" and "HEXA" are refused while "dbg" is taken.
  const OptionCase cases[] = {
      {"S=FFFF",
       {"-S=FFFF"},
       {kTaken},
       {{kStartFlag, 1}, {kStartAddress, 0xFFFF}},
       "",
       kAbsent,
       kAbsent},
      {"S=10000", {"-S=10000"}, {kRefused}, {{kStartFlag, 1}}, tooLarge, kAbsent, kAbsent},
      {"S=00008000 has leading zeros",
       {"-S=00008000"},
       {kTaken},
       {{kStartFlag, 1}, {kStartAddress, 0x8000}},
       "",
       kAbsent,
       kAbsent},
      {"S= beyond 32 bits",
       {"-S=123456789ABCDEF0123"},
       {kRefused},
       {{kStartFlag, 1}},
       tooLarge,
       kAbsent,
       kAbsent},
      {"L=0", {"-L=0"}, {kTaken}, {{kLengthFlag, 1}}, "", kAbsent, kAbsent},
      {"L=10001", {"-L=10001"}, {kRefused}, {{kLengthFlag, 1}}, tooLarge, kAbsent, kAbsent},
      {"F=FF", {"-F=FF"}, {kTaken}, {{kFillFlag, 1}, {kFillValue, 0xFF}}, "", kAbsent, kAbsent},
      {"F=000FF",
       {"-F=000FF"},
       {kTaken},
       {{kFillFlag, 1}, {kFillValue, 0xFF}},
       "",
       kAbsent,
       kAbsent},
      {"F=100", {"-F=100"}, {kRefused}, {{kFillFlag, 1}}, tooLarge, kAbsent, kAbsent},
      {"a bad digit comes first",
       {"-F=1G00"},
       {kRefused},
       {{kFillFlag, 1}},
       "Bad digit",
       kAbsent,
       kAbsent},
      {"C=S19",
       {"-C=S19"},
       {kTaken},
       {{kConvertFlag, 1}, {kConvertFormat, 1}},
       "",
       at(0, 3),
       kAbsent},
      {"C=dbg",
       {"-C=dbg"},
       {kTaken},
       {{kConvertFlag, 1}, {kConvertFormat, 3}},
       "",
       at(0, 3),
       kAbsent},
      {"C=Hex",
       {"-C=Hex"},
       {kTaken},
       {{kConvertFlag, 1}, {kConvertFormat, 2}},
       "",
       at(0, 3),
       kAbsent},
      {"C=BIN", {"-C=BIN"}, {kRefused}, {{kConvertFlag, 1}}, unknown, kAbsent, kAbsent},
      {"C= empty", {"-C="}, {kRefused}, {{kConvertFlag, 1}}, "Missing value", kAbsent, kAbsent},
      {"C: empty", {"-C:"}, {kRefused}, {{kConvertFlag, 1}}, "Missing value", kAbsent, kAbsent},
      {"C=S1 part of a name",
       {"-C=S1"},
       {kRefused},
       {{kConvertFlag, 1}},
       unknown,
       kAbsent,
       kAbsent},
      {"C=HEXA", {"-C=HEXA"}, {kRefused}, {{kConvertFlag, 1}}, unknown, kAbsent, kAbsent},
      {"C:ihex", {"-C:ihex"}, {kRefused}, {{kConvertFlag, 1}}, unknown, kAbsent, kAbsent},
      {"refused C keeps the earlier text",
       {"-C=hex", "-C=bin"},
       {kTaken, kRefused},
       {{kConvertFlag, 1}, {kConvertFormat, 2}},
       unknown,
       at(0, 3),
       kAbsent},
      {"V=1", {"-V=1"}, {kRefused}, {{kVerboseFlag, 1}}, "No value allowed", kAbsent, kAbsent},
      {"?:x", {"-?:x"}, {kRefused}, {{kHelpFlag, 1}}, "No value allowed", kAbsent, kAbsent},
  };
  for (const OptionCase& row : cases) {
    expectCase(row, optionTable);
  }
}

// Hexadecimal values are written as binary fields are: one optional '$', one optional 'h'.
TEST(ParseOption, HexValuesWithDollarAndSuffix) {
  const char* missing = "Missing value";
  const char* badDigit = "Bad digit";
  // The reason depends on the order of checks in parseHexValue: leftover characters first, then
  // missing digits, then the limit. "$h" is used up completely but holds no digit, so it gives
  // "Missing value". "$hh" leaves one 'h' over and gives "Bad digit", although it has no digits
  // either. "0x100" stops at the 'x', since only '$' is taken as a prefix.
  const OptionCase cases[] = {
      {"S=$8000",
       {"-S=$8000"},
       {kTaken},
       {{kStartFlag, 1}, {kStartAddress, 0x8000}},
       "",
       kAbsent,
       kAbsent},
      {"L=4000h",
       {"-L=4000h"},
       {kTaken},
       {{kLengthFlag, 1}, {kOutputLength, 0x4000}},
       "",
       kAbsent,
       kAbsent},
      {"F=$FFh", {"-F=$FFh"}, {kTaken}, {{kFillFlag, 1}, {kFillValue, 0xFF}}, "", kAbsent, kAbsent},
      {"S:$1H", {"-S:$1H"}, {kTaken}, {{kStartFlag, 1}, {kStartAddress, 1}}, "", kAbsent, kAbsent},
      {"L=$10000h is the whole image",
       {"-L=$10000h"},
       {kTaken},
       {{kLengthFlag, 1}, {kOutputLength, 0x10000}},
       "",
       kAbsent,
       kAbsent},
      // The marks hold no number without their digits.
      {"S=$", {"-S=$"}, {kRefused}, {{kStartFlag, 1}}, missing, kAbsent, kAbsent},
      {"S=h", {"-S=h"}, {kRefused}, {{kStartFlag, 1}}, missing, kAbsent, kAbsent},
      {"L=$h", {"-L=$h"}, {kRefused}, {{kLengthFlag, 1}}, missing, kAbsent, kAbsent},
      {"F=H", {"-F=H"}, {kRefused}, {{kFillFlag, 1}}, missing, kAbsent, kAbsent},
      {"refused S=$ keeps the earlier value",
       {"-S=100", "-S=$"},
       {kTaken, kRefused},
       {{kStartFlag, 1}, {kStartAddress, 0x100}},
       missing,
       kAbsent,
       kAbsent},
      // One mark of each, in its place; nothing else.
      {"S=$$1", {"-S=$$1"}, {kRefused}, {{kStartFlag, 1}}, badDigit, kAbsent, kAbsent},
      {"S=1hh", {"-S=1hh"}, {kRefused}, {{kStartFlag, 1}}, badDigit, kAbsent, kAbsent},
      {"S=1h2", {"-S=1h2"}, {kRefused}, {{kStartFlag, 1}}, badDigit, kAbsent, kAbsent},
      {"S=h1", {"-S=h1"}, {kRefused}, {{kStartFlag, 1}}, badDigit, kAbsent, kAbsent},
      {"S=1$", {"-S=1$"}, {kRefused}, {{kStartFlag, 1}}, badDigit, kAbsent, kAbsent},
      {"S=$ 1", {"-S=$ 1"}, {kRefused}, {{kStartFlag, 1}}, badDigit, kAbsent, kAbsent},
      {"S=$hh", {"-S=$hh"}, {kRefused}, {{kStartFlag, 1}}, badDigit, kAbsent, kAbsent},
      {"S=0x100", {"-S=0x100"}, {kRefused}, {{kStartFlag, 1}}, badDigit, kAbsent, kAbsent},
      // The marks change no limit.
      {"S=$10000",
       {"-S=$10000"},
       {kRefused},
       {{kStartFlag, 1}},
       "Value too large",
       kAbsent,
       kAbsent},
      {"F=$100h", {"-F=$100h"}, {kRefused}, {{kFillFlag, 1}}, "Value too large", kAbsent, kAbsent},
  };
  for (const OptionCase& row : cases) {
    expectCase(row, optionTable);
  }
}

// A command file's help words are the help switch, which a command-line "--" overrides; they
// change nothing there. The version words name no row.
TEST(ParseOption, HelpWordsAreTheHelpRow) {
  // Looked up by name so that the test does not depend on the row's position. The '?' is neither
  // an upper-case letter nor a digit, so this name has no mandatory part at all; that is also why
  // "--", with its empty name part, ends up at this row.
  const OptionEntry* help = findOptionRow("?", 1, optionTable);
  // With a null here the expected row of the help words would equal that of the version words, and
  // the two could no longer be told apart below.
  ASSERT_NE(help, nullptr);
  // In a command file "-h" and "-?" differ. "-h" is reported as the help row and returns early
  // without setting anything, while "-?" goes through the normal option path and does set the
  // flag. On the command line "-h" is replaced by "-?", so both end the same way.
  const struct {
    const char* word;
    OptionPlace place;
    // The row that parseOption should report through its last parameter; null for the version
    // words, which are taken without belonging to a row.
    const OptionEntry* row;
    // The expected settings.help, which is not the same as naming the help row: "-h" in a command
    // file names the row and leaves the flag off.
    bool help;
  } rows[] = {
      {"-h", OptionPlace::kCommandFile, help, false},
      {"--HELP", OptionPlace::kCommandFile, help, false},
      {"/h", OptionPlace::kCommandFile, help, false},
      {"-?", OptionPlace::kCommandFile, help, true},
      {"--version", OptionPlace::kCommandFile, nullptr, false},
      {"-h", OptionPlace::kCommandLine, help, true},
      {"---help", OptionPlace::kCommandLine, help, true},
      {"--version", OptionPlace::kCommandLine, nullptr, false},
  };
  for (const auto& row : rows) {
    // "-h" and "--version" are listed once for each place, so the word alone would not say which
    // entry failed.
    SCOPED_TRACE(std::string(row.word) +
                 (row.place == OptionPlace::kCommandFile ? " in a command file" : ""));
    // A new object for each word, because both help and commandLineRows would otherwise carry over
    // from one entry to the next.
    RunSettings settings;
    // Starts at a real row on purpose. The version words must set it to null, and a variable that
    // was null from the start would pass even if parseOption never wrote to it.
    const OptionEntry* taken = &optionTable[0];
    ASSERT_TRUE(parseOption(row.word, optionTable, settings, row.place, &taken));
    EXPECT_EQ(taken, row.row);
    EXPECT_EQ(settings.help, row.help);
    // Only an accepted command-line word that names a row is noted in commandLineRows. The version
    // words return before that step, and command-file words skip it, so even "-?" from a command
    // file leaves the help row's bit clear.
    EXPECT_EQ(setOnCommandLine(settings, optionTable, help),
              row.place == OptionPlace::kCommandLine && row.row == help);
  }
}

// Covers the words handled before the table is searched, and the double dash in front of ordinary
// options. When a word has more than two characters and begins with two dashes, the first dash is
// skipped: "--h" is read as "-h" and "--fill=FF" as "-fill=FF". "--" alone is too short for that
// and remains the help switch turned off.
TEST(ParseOption, SpellingsOfOtherTools) {
  const char* unknown = "Unknown option";
  // "---version" loses one dash and matches "--version". "----version" becomes "---version", which
  // matches no help or version word. As an option it has an empty name part followed by a dash, so
  // it selects the help row, sets help and is then refused for the text behind the dash. In
  // "--output=rom.bin" the value lies at offset 9, because skipping a dash moves only the start of
  // the view and offsets count from the whole word.
  const OptionCase cases[] = {
      {"-h", {"-h"}, {kTaken}, {{kHelpFlag, 1}}, "", kAbsent, kAbsent},
      {"-H", {"-H"}, {kTaken}, {{kHelpFlag, 1}}, "", kAbsent, kAbsent},
      {"--help", {"--help"}, {kTaken}, {{kHelpFlag, 1}}, "", kAbsent, kAbsent},
      {"--HeLp", {"--HeLp"}, {kTaken}, {{kHelpFlag, 1}}, "", kAbsent, kAbsent},
      {"--h", {"--h"}, {kTaken}, {{kHelpFlag, 1}}, "", kAbsent, kAbsent},
      {"/h", {"/h"}, {kTaken}, {{kHelpFlag, 1}}, "", kAbsent, kAbsent},
      {"/H", {"/H"}, {kTaken}, {{kHelpFlag, 1}}, "", kAbsent, kAbsent},
      {"-help", {"-help"}, {kTaken}, {{kHelpFlag, 1}}, "", kAbsent, kAbsent},
      {"-HELP", {"-HELP"}, {kTaken}, {{kHelpFlag, 1}}, "", kAbsent, kAbsent},
      {"/help", {"/help"}, {kTaken}, {{kHelpFlag, 1}}, "", kAbsent, kAbsent},
      {"/Help", {"/Help"}, {kTaken}, {{kHelpFlag, 1}}, "", kAbsent, kAbsent},
      {"-helps", {"-helps"}, {kRefused}, {}, unknown, kAbsent, kAbsent},
      {"-version", {"-version"}, {kTaken}, {{kVersionFlag, 1}}, "", kAbsent, kAbsent},
      {"-VERSION", {"-VERSION"}, {kTaken}, {{kVersionFlag, 1}}, "", kAbsent, kAbsent},
      {"/version", {"/version"}, {kTaken}, {{kVersionFlag, 1}}, "", kAbsent, kAbsent},
      {"/Version", {"/Version"}, {kTaken}, {{kVersionFlag, 1}}, "", kAbsent, kAbsent},
      {"--version", {"--version"}, {kTaken}, {{kVersionFlag, 1}}, "", kAbsent, kAbsent},
      {"--VERSION", {"--VERSION"}, {kTaken}, {{kVersionFlag, 1}}, "", kAbsent, kAbsent},
      {"--versions", {"--versions"}, {kRefused}, {}, unknown, kAbsent, kAbsent},
      // A third dash is read as the second is, for the version as for the help words.
      {"---version", {"---version"}, {kTaken}, {{kVersionFlag, 1}}, "", kAbsent, kAbsent},
      {"---VERSION", {"---VERSION"}, {kTaken}, {{kVersionFlag, 1}}, "", kAbsent, kAbsent},
      {"---help", {"---help"}, {kTaken}, {{kHelpFlag, 1}}, "", kAbsent, kAbsent},
      {"----version", {"----version"}, {kRefused}, {{kHelpFlag, 1}}, unknown, kAbsent, kAbsent},
      {"----help", {"----help"}, {kRefused}, {{kHelpFlag, 1}}, unknown, kAbsent, kAbsent},
      {"--+", {"--+"}, {kRefused}, {}, unknown, kAbsent, kAbsent},
      {"--overwrite", {"--overwrite"}, {kTaken}, {{kOverwriteFlag, 1}}, "", kAbsent, kAbsent},
      {"--fill=FF",
       {"--fill=FF"},
       {kTaken},
       {{kFillFlag, 1}, {kFillValue, 0xFF}},
       "",
       kAbsent,
       kAbsent},
      {"--output=rom.bin",
       {"--output=rom.bin"},
       {kTaken},
       {{kOutputFlag, 1}},
       "",
       kAbsent,
       at(0, 9)},
      {"--V- switches off", {"-V", "--V-"}, {kTaken, kTaken}, {}, "", kAbsent, kAbsent},
      {"--V+", {"--V+"}, {kTaken}, {{kVerboseFlag, 1}}, "", kAbsent, kAbsent},
      {"--no-overlap", {"--no-overlap"}, {kRefused}, {}, unknown, kAbsent, kAbsent},
      {"--V-xyz", {"--V-xyz"}, {kRefused}, {{kVerboseFlag, 1}}, unknown, kAbsent, kAbsent},
      {"--S+1", {"--S+1"}, {kRefused}, {{kStartFlag, 1}}, unknown, kAbsent, kAbsent},
      {"-- alone changes nothing", {"--"}, {kTaken}, {}, "", kAbsent, kAbsent},
      {"-- alone after -? switches help off",
       {"-?", "--"},
       {kTaken, kTaken},
       {},
       "",
       kAbsent,
       kAbsent},
      {"--x", {"--x"}, {kRefused}, {}, unknown, kAbsent, kAbsent},
  };
  for (const OptionCase& row : cases) {
    expectCase(row, optionTable);
  }
}

// Checks which words a command file may use. Fill is marked as command line only, and that is
// tested before the flag is set, so its rows list no change. An ordinary option such as "-S"
// behaves as it does on the command line, including the flag that a refused word leaves on.
TEST(ParseOption, CommandFileWords) {
  // Has to be given in every row here, since OptionCase defaults to the command line and a row
  // without it would test the wrong place.
  const OptionPlace file = OptionPlace::kCommandFile;
  // This reason comes before any judgement of the rest of the word: "-Fill=zz" gets it instead of
  // "Bad digit", and "-F-" gets it although it would only switch the option off.
  const char* lineOnly = "Command line only";
  const OptionCase cases[] = {
      {"F=FF", {"-F=FF"}, {kRefused}, {}, lineOnly, kAbsent, kAbsent, file},
      {"F", {"-F"}, {kRefused}, {}, lineOnly, kAbsent, kAbsent, file},
      {"S alone",
       {"-S"},
       {kRefused},
       {{kStartFlag, 1}},
       "Expecting '=' or ':'",
       kAbsent,
       kAbsent,
       file},
      {"F-", {"-F-"}, {kRefused}, {}, lineOnly, kAbsent, kAbsent, file},
      {"Fill=zz", {"-Fill=zz"}, {kRefused}, {}, lineOnly, kAbsent, kAbsent, file},
      {"--fill=FF", {"--fill=FF"}, {kRefused}, {}, lineOnly, kAbsent, kAbsent, file},
      {"-h has no effect", {"-h"}, {kTaken}, {}, "", kAbsent, kAbsent, file},
      {"--help has no effect", {"--help"}, {kTaken}, {}, "", kAbsent, kAbsent, file},
      {"--version has no effect", {"--version"}, {kTaken}, {}, "", kAbsent, kAbsent, file},
      {"S=8000",
       {"-S=8000"},
       {kTaken},
       {{kStartFlag, 1}, {kStartAddress, 0x8000}},
       "",
       kAbsent,
       kAbsent,
       file},
      {"S=zz", {"-S=zz"}, {kRefused}, {{kStartFlag, 1}}, "Bad digit", kAbsent, kAbsent, file},
      {"--overwrite", {"--overwrite"}, {kTaken}, {{kOverwriteFlag, 1}}, "", kAbsent, kAbsent, file},
  };
  for (const OptionCase& row : cases) {
    expectCase(row, optionTable);
  }
}

// What a Checksum word leaves in the settings.
struct ChecksumCase {
  // OptionCase is not used for these rows because its list of changes can hold flags and numbers
  // but not a ByteOrder. Here the complete checksum state is written out in each row instead.
  const char* name;
  std::vector<std::string> words;  // applied in order; all but the last must be taken
  const char* errorText;           // "" when the last word is taken
  // True in the refused rows too, because the word has already named its option by the time its
  // value is refused. Only "-CH-" leaves it off.
  bool flag;
  // The number stored for the kind. The parser's list starts at 1, so 0 here means that no
  // checksum value has been accepted yet.
  uint32_t kind;
  // True when an address was given behind the kind. It tells an address of 0, as in
  // "-CH=XOR8,0,le", from no address at all, where the address field is 0 as well.
  bool slot;
  uint32_t address;
  // Stays kNone when the value gives no order, which is accepted only for a kind of one byte or
  // when there is no address.
  ByteOrder order;
  OptionPlace place = OptionPlace::kCommandLine;
};

// Checks a value of the form kind, address, order, judged from left to right: "MD5,zz" is refused
// for its kind before its address is read. A checksum must also fit below 10000. CRC-32 takes 4
// bytes, so at FFFC its last byte is FFFC + 3 = FFFF and it is taken, while FFFD would end at
// 10000 and is refused.
TEST(ParseOption, Checksum) {
  const ByteOrder none = ByteOrder::kNone;
  const ByteOrder be = ByteOrder::kBigEndian;
  const ByteOrder le = ByteOrder::kLittleEndian;
  // Only the first two commas divide the value, so in "CRC-32,FFFC,LE,1" the order is "LE,1",
  // which is unknown. The address 100000000 is 2 to the power of 32 and would wrap to 0 in 32
  // bits; it must be refused and not taken as address 0. An accepted word replaces all four
  // checksum fields, so "-CH=SUM8" after a word with an address leaves no address, slot or order
  // behind.
  const ChecksumCase cases[] = {
      // The kinds, by their catalogue names and aliases, in any case.
      {"SUM8 printed", {"-CH=SUM8"}, "", true, 1, false, 0, none},
      {"sum8-2c in lower case", {"-CH=sum8-2c"}, "", true, 2, false, 0, none},
      {"SUM16", {"-CHecksum=SUM16"}, "", true, 3, false, 0, none},
      {"XOR8", {"-ch:xor8"}, "", true, 4, false, 0, none},
      {"CRC-8/SMBUS", {"-CH=CRC-8/SMBUS"}, "", true, 5, false, 0, none},
      {"CRC-8 names SMBUS", {"-CH=CRC-8"}, "", true, 5, false, 0, none},
      {"CRC-16/XMODEM", {"-CH=CRC-16/XMODEM"}, "", true, 6, false, 0, none},
      {"CRC-16/IBM-3740", {"-CH=CRC-16/IBM-3740"}, "", true, 7, false, 0, none},
      {"CRC-16/CCITT-FALSE names IBM-3740",
       {"-CH=crc-16/ccitt-false"},
       "",
       true,
       7,
       false,
       0,
       none},
      {"CRC-16/SPI-FUJITSU", {"-CH=CRC-16/SPI-FUJITSU"}, "", true, 8, false, 0, none},
      {"CRC-16/AUG-CCITT names SPI-FUJITSU", {"-CH=CRC-16/AUG-CCITT"}, "", true, 8, false, 0, none},
      {"CRC-16/KERMIT", {"-CH=CRC-16/KERMIT"}, "", true, 9, false, 0, none},
      {"CRC-16/MODBUS", {"-CH=CRC-16/MODBUS"}, "", true, 10, false, 0, none},
      {"CRC-16/ARC", {"-CH=CRC-16/ARC"}, "", true, 11, false, 0, none},
      {"CRC-32/ISO-HDLC", {"-CH=CRC-32/ISO-HDLC"}, "", true, 12, false, 0, none},
      {"CRC-32 names ISO-HDLC", {"-CH=crc-32"}, "", true, 12, false, 0, none},
      {"CRC-32/ISCSI", {"-CH=CRC-32/ISCSI"}, "", true, 13, false, 0, none},
      {"CRC-32C names ISCSI", {"-CH=CRC-32c"}, "", true, 13, false, 0, none},
      {"CRC-32/MPEG-2", {"-CH=CRC-32/MPEG-2"}, "", true, 14, false, 0, none},
      // Slots and orders.
      {"a one-byte kind needs no order", {"-CH=SUM8,7FFF"}, "", true, 1, true, 0x7FFF, none},
      {"a one-byte kind may be given one", {"-CH=XOR8,0,le"}, "", true, 4, true, 0, le},
      {"a one-byte kind at FFFF", {"-CH=CRC-8,FFFF"}, "", true, 5, true, 0xFFFF, none},
      {"big-endian", {"-CH=CRC-16/XMODEM,7FFE,BE"}, "", true, 6, true, 0x7FFE, be},
      {"little-endian in lower case", {"-CH=CRC-32,FFFC,le"}, "", true, 12, true, 0xFFFC, le},
      {"leading zeros", {"-CH=SUM16,00000100,Be"}, "", true, 3, true, 0x100, be},
      // The address is a number as every Hex value is, "$" and "h" included.
      {"an address with $", {"-CH=CRC-32,$FFFC,LE"}, "", true, 12, true, 0xFFFC, le},
      {"an address with h", {"-CH=SUM8,7fffh"}, "", true, 1, true, 0x7FFF, none},
      {"an address of $ alone", {"-CH=SUM8,$"}, "Missing value", true, 0, false, 0, none},
      {"an address of $h alone", {"-CH=SUM8,$h,BE"}, "Missing value", true, 0, false, 0, none},
      {"off", {"-CH=SUM8,10", "-CH-"}, "", false, 1, true, 0x10, none},
      {"the later word wins", {"-CH=CRC-32,FFFC,LE", "-CH=SUM8"}, "", true, 1, false, 0, none},
      {"in a command file",
       {"-CH=CRC-16/MODBUS,10,LE"},
       "",
       true,
       10,
       true,
       0x10,
       le,
       OptionPlace::kCommandFile},
      // Refusals: the word leaves the settings as the words before it left them, but for the
      // flag.
      {"no value", {"-CH"}, "Expecting '=' or ':'", true, 0, false, 0, none},
      {"on without a value", {"-CH+"}, "Expecting '=' or ':'", true, 0, false, 0, none},
      {"an empty value", {"-CH="}, "Missing value", true, 0, false, 0, none},
      {"an unknown kind", {"-CH=CRC-16"}, "Unknown checksum", true, 0, false, 0, none},
      {"a kind cut short", {"-CH=SUM"}, "Unknown checksum", true, 0, false, 0, none},
      {"a kind with a blank", {"-CH=SUM8 "}, "Unknown checksum", true, 0, false, 0, none},
      {"an empty kind", {"-CH=,100"}, "Unknown checksum", true, 0, false, 0, none},
      {"an unknown kind before a bad address",
       {"-CH=MD5,zz"},
       "Unknown checksum",
       true,
       0,
       false,
       0,
       none},
      {"a bad address", {"-CH=SUM8,10G"}, "Bad digit", true, 0, false, 0, none},
      {"an address with a blank", {"-CH=CRC-32, FFFC,LE"}, "Bad digit", true, 0, false, 0, none},
      {"an empty address", {"-CH=SUM8,"}, "Missing value", true, 0, false, 0, none},
      {"an address above FFFF", {"-CH=SUM8,10000"}, "Value too large", true, 0, false, 0, none},
      {"an address beyond 32 bits",
       {"-CH=SUM8,100000000"},
       "Value too large",
       true,
       0,
       false,
       0,
       none},
      {"an unknown order", {"-CH=CRC-32,FFFC,MSB"}, "Unknown byte order", true, 0, false, 0, none},
      {"an empty order", {"-CH=CRC-32,FFFC,"}, "Unknown byte order", true, 0, false, 0, none},
      {"a fourth field", {"-CH=CRC-32,FFFC,LE,1"}, "Unknown byte order", true, 0, false, 0, none},
      {"a one-byte kind's order must be one",
       {"-CH=SUM8,0,X"},
       "Unknown byte order",
       true,
       0,
       false,
       0,
       none},
      {"no order for two bytes", {"-CH=SUM16,100"}, "Byte order needed", true, 0, false, 0, none},
      {"no order for four bytes",
       {"-CH=CRC-32,FFFC"},
       "Byte order needed",
       true,
       0,
       false,
       0,
       none},
      {"two bytes past FFFF",
       {"-CH=CRC-16/ARC,FFFF,BE"},
       "Value too large",
       true,
       0,
       false,
       0,
       none},
      {"four bytes past FFFF", {"-CH=CRC-32,FFFD,LE"}, "Value too large", true, 0, false, 0, none},
      {"a refusal keeps the earlier value",
       {"-CH=SUM8,10", "-CH=SUM8,zz"},
       "Bad digit",
       true,
       1,
       true,
       0x10,
       none},
      {"printed only, from a command file",
       {"-CH=SUM16"},
       "",
       true,
       3,
       false,
       0,
       none,
       OptionPlace::kCommandFile},
  };
  for (const ChecksumCase& row : cases) {
    SCOPED_TRACE(row.name);
    RunSettings settings;
    for (size_t i = 0; i < row.words.size(); ++i) {
      // Only the last word of a row may be refused, so a row needs a single reason and no list of
      // results.
      const bool last = i + 1 == row.words.size();
      const bool taken = parseOption(row.words[i].c_str(), optionTable, settings, row.place);
      // A word before the last must be taken whatever the row's reason says. The last is expected
      // to be taken exactly when the row gives no reason, so the reason text also serves as the
      // expected result.
      EXPECT_EQ(taken, !last || row.errorText[0] == '\0') << row.words[i];
    }
    EXPECT_STREQ(settings.optionErrorText, row.errorText);
    // Compared apart from the value fields below because a refusal treats them differently: it
    // leaves the flag on but does not touch the stored value.
    EXPECT_EQ(settings.checksum, row.flag);
    // These four fields are stored together, and only after the whole value has been accepted.
    // After "-CH=SUM8,10" and the refused "-CH=SUM8,zz" they must still hold kind 1, a slot,
    // address 0x10 and no order, with nothing taken over from the second word.
    EXPECT_EQ(settings.checksumKind, row.kind);
    EXPECT_EQ(settings.checksumSlot, row.slot);
    EXPECT_EQ(settings.checksumAddress, row.address);
    EXPECT_EQ(settings.checksumOrder, row.order);
    // Nothing else changes.
    EXPECT_FALSE(settings.convert);
    // A checksum word that was wrongly given to Convert would show up here or in the flag above,
    // as the names of both options begin with the same letter.
    EXPECT_EQ(settings.convertText, nullptr);
  }
}

// The Checksum row stands before Convert, so the abbreviations of Convert keep selecting it.
TEST(ParseOption, ChecksumLeavesConvertItsAbbreviations) {
  // "-C" is only one character long and ends inside the mandatory "CH", so the Checksum row
  // rejects it and Convert takes it. "-CO" fails there on its second letter. From "-CH" on, the
  // Checksum row matches, and further letters such as the 'E' of "-CHE" must follow its name.
  const struct {
    const char* word;
    // True when Convert should take the word, false when Checksum should. One field is enough
    // because each word listed selects one of the two.
    bool convert;
  } rows[] = {
      {"-C=HEX", true},     {"-c:s19", true},    {"-Convert=DBG", true},     {"-CO=HEX", true},
      {"/C=HEX", true},     {"--c=hex", true},   {"-CH=SUM8", false},        {"-Ch=SUM8", false},
      {"-CHE=SUM8", false}, {"/ch=sum8", false}, {"--checksum=SUM8", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.word);
    RunSettings settings;
    // The value must be valid for the option expected, or the word would be refused; hence formats
    // go with the Convert words and SUM8 with the Checksum ones. A refusal ends the whole test
    // here, not just this entry.
    ASSERT_TRUE(parseOption(row.word, optionTable, settings));
    EXPECT_EQ(settings.convert, row.convert);
    // Checking the opposite flag as well shows that the word switched on one option only, and not
    // both.
    EXPECT_EQ(settings.checksum, !row.convert);
  }
}

}  // namespace
}  // namespace quillet
