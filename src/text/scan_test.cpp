/*
 * Checks the scanning routines with tables of inputs and expected results, where a returned
 * position is compared as an offset from the start of the text. Texts that may hold an embedded
 * NUL are kept as std::string and viewed by their size, while terminated ones go through viewOf.
 * The per-character routines isSeparator and digitValue are also run over all 256 byte values.
 * SCOPED_TRACE names the row at hand, and EXPECT_EQ lets the remaining rows run after a failure.
 */
#include "text/scan.h"

#include <gtest/gtest.h>

#include <string>

namespace quillet {
namespace {

struct PositionCase {
  char c;
  const char* set;
  uint16_t expected;
};

TEST(CharPosition, FindsFirstPlaceCountedFromOne) {
  const PositionCase cases[] = {
      {'=', "=:", 1},   {':', "=:", 2},       {'\0', "=:", 0},     {'x', "=:", 0},
      {'a', "", 0},     {'\0', "", 0},        {'b', "abcb", 2},    {'B', "abcb", 0},
      {'-', ":=+-", 4}, {'\xFF', "a\xFF", 2}, {'\x80', "\x80", 1},
  };
  for (const PositionCase& row : cases) {
    // The character is shown by its code, because '\0' and bytes above 127 would not read well in
    // a trace. The cast makes '\xFF' show as 255 where char is signed.
    SCOPED_TRACE(std::string("char ") + std::to_string(static_cast<unsigned char>(row.c)) +
                 " in \"" + row.set + "\"");
    EXPECT_EQ(charPosition(row.c, row.set), row.expected);
  }
}

TEST(FindFirstOf, FirstCharacterOfTheSetOrTheEnd) {
  const struct {
    const char* name;
    // A string with its own length: "a\0,b" is four characters, and the comma at offset 2 is found
    // only when the NUL does not end the scan.
    std::string text;
    const char* set;
    size_t expected;
  } cases[] = {
      {"name part ends at =", "Startaddr=100", ":=+-", 9},
      {"name part ends at the end", "OV", ":=+-", 2},
      {"a - switches off", "V-xyz", ":=+-", 1},
      {"file name ends at a tab", "rom.img\t=1", ", \t\n\r=", 7},
      {"nothing of the set", "abc", ",", 3},
      {"empty text", "", ",", 0},
      {"empty set", "abc", "", 3},
      {"an embedded NUL is a character", std::string("a\0,b", 4), ",", 2},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    TextView text{row.text.data(), row.text.data() + row.text.size()};
    EXPECT_EQ(findFirstOf(text, row.set), text.begin + row.expected);
  }
}

TEST(IsSeparator, OnlySpaceTabLineFeedAndCarriageReturn) {
  // The counter is an int, since an 8-bit type could not reach 256 and the loop would not end.
  for (int code = 0; code < 256; ++code) {
    const char c = static_cast<char>(code);
    SCOPED_TRACE("code " + std::to_string(code));
    EXPECT_EQ(isSeparator(c), c == ' ' || c == '\t' || c == '\n' || c == '\r');
  }
}

// Both routines run on the same text. In " \t a b \t " three blanks are skipped and three trimmed,
// which leaves a length of 6, and the blank between a and b stays. For text of three blanks the
// results are 3 and 0, so the two positions cross when both are taken from the same untrimmed
// view. A line feed is no blank and stops either routine.
TEST(Blanks, OnlySpacesAndTabsAreSkippedOrTrimmed) {
  struct Row {
    std::string text;
    size_t skipped;  // the position skipBlanks gives
    size_t trimmed;  // the length trimBlanks leaves
  } rows[] = {
      {"", 0, 0},     {"   ", 3, 0},  {" \t a b \t ", 3, 6}, {"a", 0, 1},
      {"\n a", 0, 3}, {"a \n", 0, 3}, {"\t\ta", 2, 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("\"" + row.text + "\"");
    TextView text{row.text.data(), row.text.data() + row.text.size()};
    EXPECT_EQ(skipBlanks(text), text.begin + row.skipped);
    EXPECT_EQ(trimBlanks(text), text.begin + row.trimmed);
  }
}

struct SkipCase {
  const char* name;
  std::string text;  // may hold an embedded terminator
  size_t expected;   // offset of the position given
};

// Only leading separators count, so "X  " gives 0. In " \0 X" the scan has to stop at the NUL,
// offset 1, and not run on to the X at 3.
TEST(SkipSeparators, StopsAtFirstNonSeparatorOrTheEnd) {
  const SkipCase cases[] = {
      {"three spaces", "   ", 3},
      {"empty", "", 0},
      {"all four kinds", " \t\n\rX", 4},
      {"nothing to skip", "X  ", 0},
      {"form feed is no separator", "\f X", 0},
      {"vertical tab is no separator", " \vX", 1},
      {"an embedded NUL is no separator", std::string(" \0 X", 4), 1},
      {"8-bit character stops", " \xA0 ", 1},
  };
  for (const SkipCase& row : cases) {
    SCOPED_TRACE(row.name);
    const char* text = row.text.data();
    EXPECT_EQ(skipSeparators(TextView{text, text + row.text.size()}), text + row.expected);
  }
}

// The neighbours of the digit ranges are named here: '/' and ':' around 0 to 9, '@' and 'G' around
// A to F, '`' and 'g' around a to f.
TEST(DigitValue, NamedCases) {
  const struct {
    char c;
    int16_t expected;
  } cases[] = {
      {'7', 7},   {'c', 12}, {'C', 12}, {'G', -1}, {'$', -1}, {' ', -1},
      {'\0', 16}, {'0', 0},  {'9', 9},  {'a', 10}, {'f', 15}, {'F', 15},
      {'g', -1},  {'/', -1}, {':', -1}, {'@', -1}, {'`', -1}, {'x', -1},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(std::string("char '") + row.c + "'");
    EXPECT_EQ(digitValue(row.c), row.expected);
  }
}

TEST(DigitValue, EveryByte) {
  for (int code = 0; code < 256; ++code) {
    // The expected value is worked out from the character ranges rather than with hexValue, so a
    // mistake in that helper would show.
    int16_t expected = -1;
    if (code == 0) {
      expected = 16;
    } else if (code >= '0' && code <= '9') {
      expected = static_cast<int16_t>(code - '0');
    } else if (code >= 'A' && code <= 'F') {
      expected = static_cast<int16_t>(code - 'A' + 10);
    } else if (code >= 'a' && code <= 'f') {
      expected = static_cast<int16_t>(code - 'a' + 10);
    }
    // Bytes 128 to 255 are never folded, so none of them can pass for a digit.
    SCOPED_TRACE("code " + std::to_string(code));
    EXPECT_EQ(digitValue(static_cast<char>(code)), expected);
  }
}

// Reading stops at the first character that is no digit of the base: "78" in base 8 gives 7 and
// ends at 1. Digits past 32 bits are still consumed, so "100000000" in base 16 ends at 9. Its
// value, UINT32_MAX, is also what "FFFFFFFF" gives, so the value alone does not tell the two
// apart.
TEST(ParseNumber, LeadingDigitsAndWhereTheyEnd) {
  const struct {
    const char* text;
    int base;
    uint32_t expected;
    size_t end;
  } cases[] = {
      {"ff", 16, 255, 2},
      {"12345", 16, 0x12345, 5},
      {"1A", 10, 1, 1},
      {"", 16, 0, 0},
      {"", 10, 0, 0},
      {"$10", 16, 0, 0},
      {"FFFF", 16, 0xFFFF, 4},
      {"10000", 16, 0x10000, 5},
      {"000000000000010000", 16, 0x10000, 18},
      {"FFFFFFFF", 16, 0xFFFFFFFF, 8},
      {"100000000", 16, UINT32_MAX, 9},
      {"123456789ABCDEF0123", 16, UINT32_MAX, 19},
      {"4294967295", 10, UINT32_MAX, 10},
      {"4294967296", 10, UINT32_MAX, 10},
      {"65536", 10, 65536, 5},
      {"101", 2, 5, 3},
      {"102", 2, 2, 2},
      {"777", 8, 511, 3},
      {"78", 8, 7, 1},
      {"aBcD", 16, 0xABCD, 4},
      {"12 34", 16, 0x12, 2},
      {" 12", 16, 0, 0},
      {"8000h", 16, 0x8000, 4},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(std::string("\"") + row.text + "\" base " + std::to_string(row.base));
    // Starts nonzero, so the rows without digits show that parseNumber writes 0 rather than
    // leaving the value alone.
    uint32_t value = 7;
    const char* end = parseNumber(viewOf(row.text), row.base, &value);
    EXPECT_EQ(value, row.expected);
    EXPECT_EQ(static_cast<size_t>(end - row.text), row.end);
  }
}

// The end offset shows which marks were consumed: "$$10" stops behind its first '$' without
// digits, and "10hh" stops at 3. "0x100" gives the lone 0 and leaves the x, so a caller must look
// at end as well as hasDigits to notice what is left over.
TEST(ScanHexNumber, DollarDigitsAndSuffix) {
  const struct {
    const char* text;
    uint32_t value;
    size_t end;
    bool hasDigits;
  } cases[] = {
      {"8000", 0x8000, 4, true},
      {"$8000", 0x8000, 5, true},
      {"4000h", 0x4000, 5, true},
      {"4000H", 0x4000, 5, true},
      {"$FFh", 0xFF, 4, true},
      {"ff", 0xFF, 2, true},
      // The marks alone hold no number, and neither does nothing.
      {"$", 0, 1, false},
      {"h", 0, 1, false},
      {"H", 0, 1, false},
      {"$h", 0, 2, false},
      {"", 0, 0, false},
      // One mark of each at most, in its place; the rest is for the caller to judge.
      {"$$10", 0, 1, false},
      {"10hh", 0x10, 3, true},
      {"h10", 0, 1, false},
      {"10$", 0x10, 2, true},
      {"1h2", 1, 2, true},
      {" 10", 0, 0, false},
      {"$ 10", 0, 1, false},
      {"0x100", 0, 1, true},
      {"100000000", UINT32_MAX, 9, true},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(std::string("\"") + row.text + "\"");
    const HexNumber number = scanHexNumber(viewOf(row.text));
    EXPECT_EQ(number.value, row.value);
    EXPECT_EQ(static_cast<size_t>(number.end - row.text), row.end);
    EXPECT_EQ(number.hasDigits, row.hasDigits);
  }
}

struct KeywordCase {
  const char* word;
  const char* list;
  uint16_t expected;
};

// Takes a pointer range, so that tables of different lengths share one loop.
void expectKeywords(const KeywordCase* begin, const KeywordCase* end) {
  for (const KeywordCase* row = begin; row != end; ++row) {
    SCOPED_TRACE(std::string("word \"") + row->word + "\" list \"" + row->list + "\"");
    EXPECT_EQ(matchKeyword(viewOf(row->word), row->list), row->expected);
  }
}

// Neither a part of an item nor an item with more behind it matches: "BIN " has four characters
// against three, its space included.
TEST(MatchKeyword, ListWithoutLowerCaseNeedsWholeItem) {
  const char* list = "S19 HEX DBG BIN";
  const KeywordCase cases[] = {
      {"hex", list, 2}, {"HEX", list, 2}, {"S19", list, 1},  {"s19", list, 1},  {"Bin", list, 4},
      {"dBg", list, 3}, {"S1", list, 0},  {"HEXA", list, 0}, {"BINS", list, 0}, {"X", list, 0},
      {"", list, 0},    {"19", list, 0},  {"HE", list, 0},   {"BIN ", list, 0},
  };
  expectKeywords(std::begin(cases), std::end(cases));
}

// "hex" is first held against "HE", which fails by length, and is then found as item 2. The bytes
// 0xE4 and 0xC4 differ by 0x20, as do '[' and '{'. That is the distance between the two cases of a
// letter, so folding that changed this bit in every character would match them wrongly.
TEST(MatchKeyword, WholeItemsInAnyCase) {
  const KeywordCase cases[] = {
      {"x", "", 0},
      {"", "", 0},
      // A word that begins an item, or holds one and more, is none of them.
      {"hex", "HE HEX", 2},
      {"hey", "HEX HEY", 2},
      {"S1", "S19", 0},
      {"hex dbg", "HEX DBG BIN", 0},
      {"BINX", "S19 HEX DBG BIN", 0},
      // First match wins.
      {"ab", "AB AB", 1},
      // Only A to Z and a to z are folded.
      {"\xE4", "\xC4", 0},
      {"\xC4", "\xC4", 1},
      {"[", "{", 0},
  };
  expectKeywords(std::begin(cases), std::end(cases));
}

}  // namespace
}  // namespace quillet
