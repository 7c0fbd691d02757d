/*
 * Tests the values a RunSettings starts with, the names formatName prints, and the rule that a
 * keyword's place in its list is its format number.
 */
#include "options/run_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "text/scan.h"

namespace {

TEST(RunSettings, InitialValues) {
  RunSettings settings;
  const struct {
    const char* name;
    uint16_t value;
  } fields[] = {
      {"binaryFlag", settings.binaryFlag},       {"convertFlag", settings.convertFlag},
      {"fillFlag", settings.fillFlag},           {"outputFlag", settings.outputFlag},
      {"overwriteFlag", settings.overwriteFlag}, {"startFlag", settings.startFlag},
      {"lengthFlag", settings.lengthFlag},       {"helpFlag", settings.helpFlag},
      {"verboseFlag", settings.verboseFlag},     {"startAddress", settings.startAddress},
      {"outputLength", settings.outputLength},   {"fillValue", settings.fillValue},
  };
  for (const auto& field : fields) {
    // The loop shares one check, so the field's name is added to tell which one failed.
    EXPECT_EQ(field.value, 0) << field.name;
  }
  EXPECT_EQ(settings.inputFormat, kFormatS19);
  EXPECT_EQ(settings.convertText, nullptr);
  EXPECT_EQ(settings.outputName, nullptr);
  EXPECT_STREQ(settings.optionErrorText, "");
}

TEST(FormatName, PrintedNames) {
  // The last two rows are the edges of the range that has no name: 5 is the first number past the
  // table, and 255 the largest a uint8_t holds. Both must give the name at index 0.
  const struct {
    unsigned format;
    const char* name;
  } cases[] = {
      {kFormatInvalid, "Invalid"},
      {kFormatS19, "S19 (Motorola)"},
      {kFormatHex, "HEX (Intel)"},
      {kFormatDbg, "DBG (Microsoft)"},
      {kFormatBin, "BIN (Raw Binary)"},
      {5, "Invalid"},
      {255, "Invalid"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE("format " + std::to_string(row.format));
    EXPECT_STREQ(formatName(static_cast<uint8_t>(row.format)), row.name);
  }
}

TEST(FormatKeywords, PlaceOfEachKeywordIsItsFormat) {
  EXPECT_STREQ(kFormatKeywords, "S19 HEX DBG BIN");
  // Places count from 1, which leaves 0 free for a word that matches nothing, as the empty word
  // does below; letter case does not matter.
  EXPECT_EQ(matchKeyword("S19", kFormatKeywords), kFormatS19);
  EXPECT_EQ(matchKeyword("hex", kFormatKeywords), kFormatHex);
  EXPECT_EQ(matchKeyword("Dbg", kFormatKeywords), kFormatDbg);
  EXPECT_EQ(matchKeyword("BIN", kFormatKeywords), kFormatBin);
  EXPECT_EQ(matchKeyword("", kFormatKeywords), kFormatInvalid);
}

}  // namespace
