// The output file: its range under Startaddr, Length and Fill, wrap-around, the empty image,
// the Verbose line, the existence test, the output name, and inputs that cannot be opened.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/e2e.h"

namespace {

using quillet_test::bytes;
using quillet_test::existsLine;
using quillet_test::expectRun;
using quillet_test::formatLine;
using quillet_test::ihex;
using quillet_test::kPreviousOutput;
using quillet_test::outputLine;
using quillet_test::patternBytes;
using quillet_test::RunCase;
using quillet_test::runCase;
using quillet_test::runQuillet;
using quillet_test::s1;
using quillet_test::summaryLine;
using quillet_test::TempDir;
using quillet_test::writeFiles;

const std::string kS19 = "S19 (Motorola)";
const std::string kHex = "HEX (Intel)";

// a.s19 with the 16 bytes of data() at 0x0100 to 0x010F.
std::string data() {
  return patternBytes(16, 7);
}
std::string aS19() {
  return s1(0x100, data()) + "\n";
}
std::string aLoaded() {
  return formatLine("a.s19", kS19) + summaryLine(1, "a.s19", 0x100, 0x10F);
}

// 256 bytes at 0x0000 and 256 at 0x0200, as 16-byte records.
std::string twoBlocksHex(std::string* low, std::string* high) {
  *low = patternBytes(256, 11);
  *high = patternBytes(256, 12);
  std::string text;
  for (unsigned i = 0; i < 256; i += 16) {
    text += ihex(i, low->substr(i, 16)) + "\n";
  }
  for (unsigned i = 0; i < 256; i += 16) {
    text += ihex(0x200 + i, high->substr(i, 16)) + "\n";
  }
  return text;
}

std::vector<RunCase> rangeCases() {
  std::string low;
  std::string high;
  const std::string blocks = twoBlocksHex(&low, &high);
  const std::string blocksLoaded = formatLine("b.hex", kHex) + summaryLine(32, "b.hex", 0, 0x2FF);
  const std::string big = patternBytes(1025, 13);
  std::string bigHex;
  for (unsigned i = 0; i < 1025; i += 16) {
    bigHex += ihex(i, big.substr(i, 16)) + "\n";
  }

  std::vector<RunCase> cases;
  cases.push_back({"range from the lowest to the highest address written",
                   {{"a.s19", aS19()}},
                   {"a.s19"},
                   aLoaded() + outputLine("a.BIN", 16, 0x100, 0x10F),
                   0,
                   "a.BIN",
                   data()});
  cases.push_back({"-F=FF fills the gap between two inputs",
                   {{"b.hex", blocks}},
                   {"b.hex", "-F=FF"},
                   blocksLoaded + outputLine("b.BIN", 768, 0, 0x2FF),
                   0,
                   "b.BIN",
                   low + std::string(256, '\xFF') + high});
  cases.push_back({"without -F the gap holds 00",
                   {{"b.hex", blocks}},
                   {"b.hex"},
                   blocksLoaded + outputLine("b.BIN", 768, 0, 0x2FF),
                   0,
                   "b.BIN",
                   low + std::string(256, '\0') + high});
  cases.push_back({"-F=1A5 fills with its low 8 bits",
                   {{"b.hex", blocks}},
                   {"b.hex", "-F=1A5"},
                   blocksLoaded + outputLine("b.BIN", 768, 0, 0x2FF),
                   0,
                   "b.BIN",
                   low + std::string(256, '\xA5') + high});
  cases.push_back({"1025 bytes: the last one, at 0400, is in the file",
                   {{"c.hex", bigHex}},
                   {"c.hex"},
                   formatLine("c.hex", kHex) + summaryLine(65, "c.hex", 0, 0x400) +
                       outputLine("c.BIN", 1025, 0, 0x400),
                   0,
                   "c.BIN",
                   big});
  cases.push_back({"-S below the data widens the range with fill",
                   {{"a.s19", aS19()}},
                   {"a.s19", "-S=F8", "-F=EE"},
                   aLoaded() + outputLine("a.BIN", 24, 0xF8, 0x10F),
                   0,
                   "a.BIN",
                   std::string(8, '\xEE') + data()});
  cases.push_back({"-S inside the data cuts its start",
                   {{"a.s19", aS19()}},
                   {"a.s19", "-S=10C"},
                   aLoaded() + outputLine("a.BIN", 4, 0x10C, 0x10F),
                   0,
                   "a.BIN",
                   data().substr(12)});
  cases.push_back({"-S above the highest address writes nothing",
                   {{"a.s19", aS19()}},
                   {"a.s19", "-S=200"},
                   aLoaded() + outputLine("a.BIN", 0, 0x200, 0x10F),
                   0,
                   "a.BIN",
                   ""});
  cases.push_back({"-L counts from the lowest address",
                   {{"a.s19", aS19()}},
                   {"a.s19", "-L=4"},
                   aLoaded() + outputLine("a.BIN", 4, 0x100, 0x103),
                   0,
                   "a.BIN",
                   data().substr(0, 4)});
  cases.push_back({"-L=1 writes one byte",
                   {{"a.s19", aS19()}},
                   {"a.s19", "-L=1"},
                   aLoaded() + outputLine("a.BIN", 1, 0x100, 0x100),
                   0,
                   "a.BIN",
                   data().substr(0, 1)});
  cases.push_back({"-L past the data pads with fill",
                   {{"a.s19", aS19()}},
                   {"a.s19", "-L=20", "-F=55"},
                   aLoaded() + outputLine("a.BIN", 32, 0x100, 0x11F),
                   0,
                   "a.BIN",
                   data() + std::string(16, '\x55')});
  cases.push_back({"-S and -L with nothing loaded write fill bytes",
                   {},
                   {"-S=8000", "-L=10", "-F=C3"},
                   outputLine("-S=8000.BIN", 16, 0x8000, 0x800F),
                   0,
                   "-S=8000.BIN",
                   std::string(16, '\xC3')});
  cases.push_back({"-S=0 -L=0 writes the whole image",
                   {{"a.s19", aS19()}},
                   {"a.s19", "-S=0", "-L=0"},
                   aLoaded() + outputLine("a.BIN", 65536, 0, 0xFFFF),
                   0,
                   "a.BIN",
                   std::string(0x100, '\0') + data() + std::string(0x10000 - 0x110, '\0')});
  cases.push_back({"-L=0 above 0000 writes nothing",
                   {{"a.s19", aS19()}},
                   {"a.s19", "-L=0"},
                   aLoaded() + outputLine("a.BIN", 0, 0x100, 0xFF),
                   0,
                   "a.BIN",
                   ""});
  cases.push_back({"a length running past FFFF wraps and writes nothing",
                   {{"a.s19", aS19()}},
                   {"a.s19", "-S=FFF0", "-L=20"},
                   aLoaded() + outputLine("a.BIN", 0, 0xFFF0, 0x000F),
                   0,
                   "a.BIN",
                   ""});
  cases.push_back({"a length ending exactly at FFFF is written",
                   {{"a.s19", aS19()}},
                   {"a.s19", "-S=FFF0", "-L=10", "-F=9"},
                   aLoaded() + outputLine("a.BIN", 16, 0xFFF0, 0xFFFF),
                   0,
                   "a.BIN",
                   std::string(16, '\x09')});
  cases.push_back({"-V shows the range after -S and -L",
                   {{"a.s19", aS19()}},
                   {"a.s19", "-V", "-S=104", "-L=8"},
                   aLoaded() + "Writing \"a.BIN\" - low address = $0104, high address = $010B\n" +
                       outputLine("a.BIN", 8, 0x104, 0x10B),
                   0,
                   "a.BIN",
                   data().substr(4, 8)});
  cases.push_back({"-V with an empty image",
                   {},
                   {"-V"},
                   "Writing \"-V.BIN\" - low address = $FFFF, high address = $0000\n" +
                       outputLine("-V.BIN", 0, 0xFFFF, 0),
                   0,
                   "-V.BIN",
                   ""});
  cases.push_back({"option words only: empty output named after the first one",
                   {},
                   {"-F=11", "-OV"},
                   outputLine("-F=11.BIN", 0, 0xFFFF, 0),
                   0,
                   "-F=11.BIN",
                   ""});
  cases.push_back({"an input that loads nothing gives an empty output",
                   {{"e.hex", ":00000001FF\n"}},
                   {"e.hex"},
                   formatLine("e.hex", kHex) + summaryLine(1, "e.hex", 0xFFFF, 0) +
                       outputLine("e.BIN", 0, 0xFFFF, 0),
                   0,
                   "e.BIN",
                   ""});
  return cases;
}

TEST(Output, RangeRules) {
  for (const RunCase& row : rangeCases()) {
    runCase(row);
  }
}

std::vector<RunCase> nameCases() {
  std::vector<RunCase> cases;
  auto add = [&cases](const std::string& name, const std::string& input,
                      const std::vector<std::string>& args, const std::string& outputName) {
    std::string out = formatLine(input, kS19) + summaryLine(1, input, 0x100, 0x10F) +
                      outputLine(outputName, 16, 0x100, 0x10F);
    // sub/ is there for outputs named into it.
    cases.push_back({name, {{input, aS19()}, {"sub/keep", ""}}, args, out, 0, outputName, data()});
  };
  add("extension replaced by .BIN", "prog.s19", {"prog.s19"}, "prog.BIN");
  add("no extension: .BIN appended", "prog", {"prog"}, "prog.BIN");
  add("only the last extension goes", "prog.v1.s19", {"prog.v1.s19"}, "prog.v1.BIN");
  add("a dot in a folder part is no extension", "d.d/prog", {"d.d/prog"}, "d.d/prog.BIN");
  add("folder and extension", "src/prog.s19", {"src/prog.s19"}, "src/prog.BIN");
  add("-O=name", "a.s19", {"a.s19", "-O=rom.img"}, "rom.img");
  add("-O keeps the case of its text", "a.s19", {"a.s19", "-Output=Out.Img"}, "Out.Img");
  add("-O into a folder", "a.s19", {"a.s19", "-O:sub/x.bin"}, "sub/x.bin");
  add("the last -O wins", "a.s19", {"a.s19", "-O=one.bin", "-O=two.bin"}, "two.bin");
  add("-O- turns the option off: default name", "a.s19", {"a.s19", "-O=one.bin", "-O-"}, "a.BIN");
  return cases;
}

TEST(Output, Names) {
  for (const RunCase& row : nameCases()) {
    runCase(row);
  }
}

TEST(Output, FirstWordWithParametersNamesTheOutput) {
  // The "=" parameters stay in the name when no extension precedes them.
  struct Row {
    std::string word;
    std::string file;
    std::string outputName;
  };
  const std::vector<Row> rows = {
      {"logo.img=100,4", "logo.img", "logo.BIN"},
      {"logo=100,4", "logo", "logo=100,4.BIN"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.word);
    TempDir dir;
    dir.write(row.file, "WXYZ");
    auto result = runQuillet(dir, {row.word});
    expectRun(result, 0,
              "File \"" + row.file +
                  "\" is BINary, load = $0100, (length = $0004, offset = $0000).\n"
                  "--> inBinMAxAddr =  $0104.\nBIN read of $0004.\n" +
                  outputLine(row.outputName, 4, 0x100, 0x103));
    EXPECT_EQ(dir.read(row.outputName), "WXYZ");
  }
}

TEST(Output, ExistingOutputIsNotTouchedWithoutOverwrite) {
  TempDir dir;
  dir.write("a.s19", aS19());
  dir.write("a.BIN", kPreviousOutput);
  expectRun(runQuillet(dir, {"a.s19"}), 255, aLoaded() + existsLine("a.BIN"));
  EXPECT_EQ(dir.read("a.BIN"), kPreviousOutput);

  dir.write("rom.img", kPreviousOutput);
  expectRun(runQuillet(dir, {"a.s19", "-O=rom.img"}), 255, aLoaded() + existsLine("rom.img"));
  EXPECT_EQ(dir.read("rom.img"), kPreviousOutput);

  // -OV- switches overwriting off again.
  expectRun(runQuillet(dir, {"a.s19", "-OV", "-OV-"}), 255, aLoaded() + existsLine("a.BIN"));
  EXPECT_EQ(dir.read("a.BIN"), kPreviousOutput);
}

TEST(Output, OverwriteReplacesAnExistingOutput) {
  for (const char* word : {"-OV", "-overwrite", "/Ov", "-OV+"}) {
    SCOPED_TRACE(word);
    TempDir dir;
    dir.write("a.s19", aS19());
    dir.write("a.BIN", std::string(100, 'x'));
    expectRun(runQuillet(dir, {"a.s19", word}), 0,
              aLoaded() + outputLine("a.BIN", 16, 0x100, 0x10F));
    EXPECT_EQ(dir.read("a.BIN"), data());
  }
}

TEST(Output, FirstInputNamedLikeTheOutput) {
  // x.BIN is both the first input and the default output name.
  const std::string raw = patternBytes(8, 21);
  const std::string loaded =
      "File \"x.BIN\" is BINary, load = $0000, (length = $0008, offset = $0000).\n"
      "--> inBinMAxAddr =  $0008.\nBIN read of $0008.\n";
  {
    TempDir dir;
    dir.write("x.BIN", raw);
    expectRun(runQuillet(dir, {"x.BIN"}), 255, loaded + existsLine("x.BIN"));
    EXPECT_EQ(dir.read("x.BIN"), raw);
  }
  {
    TempDir dir;
    dir.write("x.BIN", raw);
    dir.write("a.s19", aS19());
    expectRun(runQuillet(dir, {"x.BIN", "a.s19", "-OV"}), 0,
              loaded + aLoaded() + outputLine("x.BIN", 0x110, 0, 0x10F));
    EXPECT_EQ(dir.read("x.BIN"), raw + std::string(0xF8, '\0') + data());
  }
}

TEST(Output, OutputThatCannotBeCreated) {
  struct Row {
    std::string name;
    std::vector<std::string> args;
    std::string shownName;
  };
  const std::vector<Row> rows = {
      {"-O as a switch names no file", {"a.s19", "-O"}, "(null)"},
      {"-O+ names no file", {"a.s19", "-O+"}, "(null)"},
      {"-O= names the empty file", {"a.s19", "-O="}, ""},
      {"folder that does not exist", {"a.s19", "-O=nowhere/x.bin"}, "nowhere/x.bin"},
      {"a folder as output", {"a.s19", "-O=sub", "-OV"}, "sub"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    writeFiles(dir, {{"a.s19", aS19()}, {"sub/keep", "k"}});
    expectRun(runQuillet(dir, row.args), 255,
              aLoaded() + "Cannot create output file \"" + row.shownName + "\".\n");
    EXPECT_FALSE(dir.exists("a.BIN"));
    EXPECT_FALSE(dir.exists("nowhere"));
    EXPECT_EQ(dir.read("sub/keep"), "k");
  }
}

TEST(Output, InputsThatCannotBeOpened) {
  const std::vector<RunCase> cases = {
      {"missing first input",
       {},
       {"missing.s19"},
       "Cannot open input file \"missing.s19\".\n",
       255,
       "missing.BIN",
       ""},
      {"missing second input after a loaded one",
       {{"a.s19", aS19()}},
       {"a.s19", "missing.hex", "-OV"},
       aLoaded() + "Cannot open input file \"missing.hex\".\n",
       255,
       "a.BIN",
       ""},
      {"missing binary input",
       {{"a.s19", aS19()}},
       {"a.s19", "gone.img=100"},
       aLoaded() + "Length $FF00\nCannot open input file \"gone.img\".\n",
       255,
       "a.BIN",
       ""},
      {"missing input in a folder",
       {{"a.s19", aS19()}},
       {"a.s19", "sub/none.s19"},
       aLoaded() + "Cannot open input file \"sub/none.s19\".\n",
       255,
       "a.BIN",
       ""},
  };
  for (const RunCase& row : cases) {
    runCase(row);
  }
}

TEST(Output, InputWordsWithoutNameArePassedOver) {
  TempDir dir;
  dir.write("a.s19", aS19());
  expectRun(runQuillet(dir, {"a.s19", "=100", ",x"}), 0,
            aLoaded() + outputLine("a.BIN", 16, 0x100, 0x10F));
  EXPECT_EQ(dir.read("a.BIN"), data());
}

}  // namespace
