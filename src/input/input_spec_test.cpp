#include "input/input_spec.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "support/string_sink.h"

namespace {

struct SpecCase {
  std::string word;
  int16_t result;
  uint16_t isBinary;
  uint16_t loadAddress;
  int32_t dataLength;
  uint16_t dataOffset;
  std::string printed;
  std::string name;  // the word as a text after the call
};

std::string shown(const std::string& word) {
  std::string text;
  for (char c : word) {
    text += c == '\n' ? std::string("\\n") : c == '\t' ? std::string("\\t") : std::string(1, c);
  }
  return text;
}

std::string wrapAround(const char* length, const char* name) {
  return std::string("Length $") + length + " (file \"" + name +
         "\"), would cause buffer wrap around.\n";
}

TEST(ParseInputSpec, WordsAndTheirParameters) {
  const SpecCase cases[] = {
      {"prog.s19", 9, 0, 0, 0, 0, "", "prog.s19"},
      {"prog.s19\n", 9, 0, 0, 0, 0, "", "prog.s19"},
      {"PROG.BIN", 9, 1, 0, 0, 0, "", "PROG.BIN"},
      {"prog.bin", 9, 1, 0, 0, 0, "", "prog.bin"},
      {"x.Bin", 6, 1, 0, 0, 0, "", "x.Bin"},
      {".BIN", 5, 1, 0, 0, 0, "", ".BIN"},
      {"BIN", 4, 0, 0, 0, 0, "", "BIN"},
      {"a.b", 4, 0, 0, 0, 0, "", "a.b"},
      {"abin", 5, 0, 0, 0, 0, "", "abin"},
      {"a.bin.s19", 10, 0, 0, 0, 0, "", "a.bin.s19"},
      {"x.BIN\n", 6, 1, 0, 0, 0, "", "x.BIN"},
      {"rom.img=", 8, 1, 0, 0x10000, 0, "Length $10000\n", "rom.img"},
      {"rom.img=$100", 8, 1, 0x100, 0xFF00, 0, "Length $FF00\n", "rom.img"},
      {"rom.img=FFFF", 8, 1, 0xFFFF, 1, 0, "Length $0001\n", "rom.img"},
      {"rom.img=F000,0", 8, 1, 0xF000, 0x1000, 0, "Length $1000\n", "rom.img"},
      {"rom.img=8000,8000,10", 8, 1, 0x8000, 0x8000, 0x10, "", "rom.img"},
      {"rom.img=8001,8000", -1, 1, 0x8001, 0x8000, 0, wrapAround("8000", "rom.img"), "rom.img"},
      {"rom.img=FFFF,2", -1, 1, 0xFFFF, 2, 0, wrapAround("0002", "rom.img"), "rom.img"},
      {"rom.img=2,ffff", -1, 1, 2, 0xFFFF, 0, wrapAround("FFFF", "rom.img"), "rom.img"},
      {"rom.img=1,ffff", 8, 1, 1, 0xFFFF, 0, "", "rom.img"},
      {"rom.img=100,,20", 8, 1, 0x100, 0xFF00, 0x20, "Length $FF00\n", "rom.img"},
      {"rom.img=1,2,3,4", 8, 1, 1, 2, 3, "", "rom.img"},
      {"rom.img=12345", 8, 1, 0x2345, 0xDCBB, 0, "Length $DCBB\n", "rom.img"},
      // Five digits keep their last four: a length of 10000 is 0, so the default applies.
      {"rom.img=0,10000", 8, 1, 0, 0x10000, 0, "Length $10000\n", "rom.img"},
      {"rom.img=0x100", 8, 1, 0, 0x10000, 0, "Length $10000\n", "rom.img"},
      {"rom.img=$$10", 8, 1, 0, 0x10000, 0, "Length $10000\n", "rom.img"},
      {"rom.img=$ 10", 8, 1, 0, 0x10000, 0, "Length $10000\n", "rom.img"},
      {"rom.img= $10,\t$20,  $30\n", 8, 1, 0x10, 0x20, 0x30, "", "rom.img"},
      {"rom.img = 100 , 200\n", 9, 1, 0x100, 0x200, 0, "", "rom.img"},
      {"rom.img=100 200\n", 8, 1, 0x100, 0xFF00, 0, "Length $FF00\n", "rom.img"},
      {"rom.img=100\t,200", 8, 1, 0x100, 0xFF00, 0, "Length $FF00\n", "rom.img"},
      {"rom.img=100,200\r,30", 8, 1, 0x100, 0x200, 0, "", "rom.img"},
      {"rom.img=1 junk,2 junk,3 junk", 8, 1, 1, 2, 3, "", "rom.img"},
      {"rom.img,=5", 9, 1, 5, 0xFFFB, 0, "Length $FFFB\n", "rom.img"},
      {"data.img =100", 10, 1, 0x100, 0xFF00, 0, "Length $FF00\n", "data.img"},
      {"data.img\t \t=100", 12, 1, 0x100, 0xFF00, 0, "Length $FF00\n", "data.img"},
      {"x.bin=", 6, 1, 0, 0x10000, 0, "Length $10000\n", "x.bin"},
      {"prog.bin,100", 9, 1, 0, 0, 0, "", "prog.bin"},
      {"data.img ,=100", 9, 0, 0, 0, 0, "", "data.img"},
      {"data.img,,=100", 9, 0, 0, 0, 0, "", "data.img"},
      {"data.img =\n", 10, 1, 0, 0x10000, 0, "Length $10000\n", "data.img"},
      {"=100", 0, 0, 0, 0, 0, "", "=100"},
      {",x", 0, 0, 0, 0, 0, "", ",x"},
      {" prog.s19", 0, 0, 0, 0, 0, "", " prog.s19"},
      {"", 0, 0, 0, 0, 0, "", ""},
  };
  for (const SpecCase& row : cases) {
    SCOPED_TRACE("word \"" + shown(row.word) + "\"");
    std::string word = row.word;
    StringSink out;
    Sink sink = out.sink();
    // Values of an earlier word, which every call must clear.
    BinarySpec spec;
    spec.isBinary = 1;
    spec.loadAddress = 0x1111;
    spec.dataLength = 0x2222;
    spec.dataOffset = 0x3333;
    spec.inBinMAxAddr = 0x4444;
    EXPECT_EQ(parseInputSpec(&word[0], spec, sink), row.result);
    EXPECT_EQ(spec.isBinary, row.isBinary);
    EXPECT_EQ(spec.loadAddress, row.loadAddress);
    EXPECT_EQ(spec.dataLength, row.dataLength);
    EXPECT_EQ(spec.dataOffset, row.dataOffset);
    EXPECT_EQ(spec.inBinMAxAddr, 0x4444);
    EXPECT_EQ(out.text, row.printed);
    EXPECT_EQ(std::string(word.c_str()), row.name);
    if (row.result == 0) {
      EXPECT_EQ(word, row.word) << "an empty name leaves the word unchanged";
    }
  }
}

TEST(ParseInputSpec, NothingBeyondTheTerminatorIsRead) {
  // A shorter word copied over a longer one leaves the old characters behind its terminator.
  struct Row {
    const char* earlier;
    const char* later;
    int16_t result;
  } rows[] = {
      {"abcdefg=100", "abcdef", 7},
      {"ab.bin =100", "ab.bin", 7},
      {"abcdef,=100", "abcde", 6},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.earlier) + " then " + row.later);
    char buffer[32];
    memset(buffer, 0, sizeof buffer);
    strcpy(buffer, row.earlier);
    strcpy(buffer, row.later);
    StringSink out;
    Sink sink = out.sink();
    BinarySpec spec;
    EXPECT_EQ(parseInputSpec(buffer, spec, sink), row.result);
    EXPECT_EQ(spec.loadAddress, 0);
    EXPECT_EQ(spec.dataLength, 0);
    EXPECT_EQ(spec.dataOffset, 0);
    EXPECT_EQ(spec.isBinary, strstr(row.later, ".bin") != nullptr ? 1 : 0);
    EXPECT_EQ(out.text, "");
    EXPECT_STREQ(buffer, row.later);
  }
  // The delimiter is a space and only the terminator follows it.
  char spaced[] = "ab.img \0=100";
  StringSink out;
  Sink sink = out.sink();
  BinarySpec spec;
  EXPECT_EQ(parseInputSpec(spaced, spec, sink), 7);
  EXPECT_EQ(spec.isBinary, 0);
  EXPECT_EQ(spec.dataLength, 0);
  EXPECT_EQ(out.text, "");
}

TEST(ReadHexField, ValueAndWhereTheCursorStops) {
  struct Row {
    const char* text;
    uint16_t value;
    size_t stop;
  } rows[] = {
      {"100", 0x100, 3},
      {"  $1F,2", 0x1F, 5},
      {"\t\n 7", 7, 4},
      {"12345,", 0x2345, 5},
      {"abcdef\t", 0xCDEF, 6},
      {"fFfF\n", 0xFFFF, 4},
      {"$$10,", 0, 4},
      {"10 20,5", 0x10, 5},
      {"10x\r", 0x10, 3},
      {"", 0, 0},
      {"$", 0, 1},
      {"=5,", 0, 2},
      {",", 0, 0},
      {" ,", 0, 1},
      {"$ 10\n", 0, 4},
      {"0x100,", 0, 5},
      {"g1,", 0, 2},
      {"123456789", 0x6789, 9},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("field \"" + shown(row.text) + "\"");
    std::string text = row.text;
    char* cursor = &text[0];
    EXPECT_EQ(readHexField(cursor), row.value);
    EXPECT_EQ(static_cast<size_t>(cursor - &text[0]), row.stop);
    EXPECT_EQ(text, row.text) << "the field is not changed";
  }
}

}  // namespace
