// The output file: its range under Startaddr, Length and Fill, a window past the end of the
// image, the empty image, the Verbose line, the existence test, the output name and absolute
// paths, and inputs that cannot be opened.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/e2e.h"

namespace {

using quillet_test::accepted;
using quillet_test::binaryLines;
using quillet_test::chunkLine;
using quillet_test::createLine;
using quillet_test::existsLine;
using quillet_test::expectConversion;
using quillet_test::expectFailure;
using quillet_test::expectRun;
using quillet_test::formatLine;
using quillet_test::ihex;
using quillet_test::InputFile;
using quillet_test::isAnInputLine;
using quillet_test::kPreviousOutput;
using quillet_test::leftOutLine;
using quillet_test::namesNoFileLine;
using quillet_test::openLine;
using quillet_test::optionRefusal;
using quillet_test::outputLine;
using quillet_test::patternBytes;
using quillet_test::processing;
using quillet_test::RunCase;
using quillet_test::runCase;
using quillet_test::runCaseIn;
using quillet_test::runQuillet;
using quillet_test::s1;
using quillet_test::startAboveLine;
using quillet_test::summaryLine;
using quillet_test::TempDir;
using quillet_test::windowError;
using quillet_test::writeFiles;
using quillet_test::writingLine;

const std::string kS19 = quillet_test::kS19Name;
const std::string kHex = quillet_test::kHexName;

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
  cases.push_back({"-F=A5 fills with A5",
                   {{"b.hex", blocks}},
                   {"b.hex", "-F=A5"},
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
                   aLoaded() + leftOutLine(0x100, 0x10B) + outputLine("a.BIN", 4, 0x10C, 0x10F),
                   0,
                   "a.BIN",
                   data().substr(12)});
  // An empty output is no image of the data.
  cases.push_back({"-S above the highest address is refused",
                   {{"a.s19", aS19()}},
                   {"a.s19", "-S=200"},
                   aLoaded() + startAboveLine(0x200, 0x10F),
                   255,
                   "a.BIN",
                   ""});
  cases.push_back({"-S just above the highest address is refused",
                   {{"a.s19", aS19()}},
                   {"a.s19", "-S=110", "-OV"},
                   aLoaded() + startAboveLine(0x110, 0x10F),
                   255,
                   "a.BIN",
                   ""});
  cases.push_back({"-S at the highest address writes its byte",
                   {{"a.s19", aS19()}},
                   {"a.s19", "-S=10F"},
                   aLoaded() + leftOutLine(0x100, 0x10E) + outputLine("a.BIN", 1, 0x10F, 0x10F),
                   0,
                   "a.BIN",
                   data().substr(15)});
  cases.push_back({"-S above the data with -L writes the window and names the data",
                   {{"a.s19", aS19()}},
                   {"a.s19", "-S=200", "-L=4", "-F=77"},
                   aLoaded() + leftOutLine(0x100, 0x10F) + outputLine("a.BIN", 4, 0x200, 0x203),
                   0,
                   "a.BIN",
                   std::string(4, '\x77')});
  // Without data and without a Length the output is the empty image, wherever Startaddr is.
  cases.push_back({"-S with nothing loaded and no Length writes nothing",
                   {{"e.hex", ":00000001FF\n"}},
                   {"e.hex", "-S=200"},
                   formatLine("e.hex", kHex) + summaryLine(1, "e.hex", 0xFFFF, 0) +
                       outputLine("e.BIN", 0, 0xFFFF, 0),
                   0,
                   "e.BIN",
                   ""});
  cases.push_back({"-S=0 with nothing loaded writes nothing either",
                   {},
                   {"-S=0", "-O=blank.bin"},
                   outputLine("blank.bin", 0, 0xFFFF, 0),
                   0,
                   "blank.bin",
                   ""});
  cases.push_back({"-L counts from the lowest address",
                   {{"a.s19", aS19()}},
                   {"a.s19", "-L=4"},
                   aLoaded() + leftOutLine(0x104, 0x10F) + outputLine("a.BIN", 4, 0x100, 0x103),
                   0,
                   "a.BIN",
                   data().substr(0, 4)});
  cases.push_back({"-L=1 writes one byte",
                   {{"a.s19", aS19()}},
                   {"a.s19", "-L=1"},
                   aLoaded() + leftOutLine(0x101, 0x10F) + outputLine("a.BIN", 1, 0x100, 0x100),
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
                   {"-S=8000", "-L=10", "-F=C3", "-O=blank.bin"},
                   outputLine("blank.bin", 16, 0x8000, 0x800F),
                   0,
                   "blank.bin",
                   std::string(16, '\xC3')});
  cases.push_back({"-S=0 -L=10 and Output alone write 16 bytes of the default fill",
                   {},
                   {"-S=0", "-L=10", "-O=blank.bin"},
                   outputLine("blank.bin", 16, 0, 0xF),
                   0,
                   "blank.bin",
                   std::string(16, '\0')});
  cases.push_back({"-S=0 -L=0 writes the whole image",
                   {{"a.s19", aS19()}},
                   {"a.s19", "-S=0", "-L=0"},
                   aLoaded() + outputLine("a.BIN", 65536, 0, 0xFFFF),
                   0,
                   "a.BIN",
                   std::string(0x100, '\0') + data() + std::string(0x10000 - 0x110, '\0')});
  // A Length of 0 is the whole 64 KiB, which fits only from 0000.
  cases.push_back({"-L=0 above 0000 runs past FFFF",
                   {{"a.s19", aS19()}},
                   {"a.s19", "-L=0"},
                   aLoaded() + windowError(0x10000, 0x100),
                   255,
                   "a.BIN",
                   ""});
  cases.push_back({"a length ending exactly at FFFF is written",
                   {{"a.s19", aS19()}},
                   {"a.s19", "-S=FFF0", "-L=10", "-F=9"},
                   aLoaded() + leftOutLine(0x100, 0x10F) + outputLine("a.BIN", 16, 0xFFF0, 0xFFFF),
                   0,
                   "a.BIN",
                   std::string(16, '\x09')});
  cases.push_back({"-V shows the range after -S and -L",
                   {{"a.s19", aS19()}},
                   {"a.s19", "-V", "-S=104", "-L=8"},
                   aLoaded() + leftOutLine(0x100, 0x103) + leftOutLine(0x10C, 0x10F) +
                       writingLine("a.BIN", 0x104, 0x10B) + outputLine("a.BIN", 8, 0x104, 0x10B),
                   0,
                   "a.BIN",
                   data().substr(4, 8)});
  cases.push_back({"-V with an empty image",
                   {},
                   {"-V", "-O=empty.bin"},
                   writingLine("empty.bin", 0xFFFF, 0) + outputLine("empty.bin", 0, 0xFFFF, 0),
                   0,
                   "empty.bin",
                   ""});
  cases.push_back({"option words with Output and no input: an empty output",
                   {},
                   {"-F=11", "-O=empty.bin", "-OV"},
                   outputLine("empty.bin", 0, 0xFFFF, 0),
                   0,
                   "empty.bin",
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

// A Length that would take the output past FFFF ends the run once the inputs are loaded, before
// the output is looked for; one that ends at FFFF is written.
std::vector<RunCase> windowCases() {
  const std::string whole = std::string(0x100, '\0') + data() + std::string(0xFEF0, '\0');
  std::vector<RunCase> cases;
  auto refuse = [&cases](const std::string& name, const std::vector<InputFile>& files,
                         const std::vector<std::string>& args, const std::string& out,
                         const std::string& outputName) {
    cases.push_back({name, files, args, out, 255, outputName, ""});
  };
  refuse("16 bytes from FFF0 with 32", {{"a.s19", aS19()}}, {"a.s19", "-S=FFF0", "-L=20"},
         aLoaded() + windowError(0x20, 0xFFF0), "a.BIN");
  refuse("the whole image from the loaded low address 0100", {{"a.s19", aS19()}},
         {"a.s19", "-L=10000"}, aLoaded() + windowError(0x10000, 0x100), "a.BIN");
  refuse("two bytes from FFFF", {{"a.s19", aS19()}}, {"a.s19", "-S=FFFF", "-L=2"},
         aLoaded() + windowError(2, 0xFFFF), "a.BIN");
  refuse("one byte too many", {{"a.s19", aS19()}}, {"a.s19", "-L=FF01"},
         aLoaded() + windowError(0xFF01, 0x100), "a.BIN");
  // A window over nothing starts at Startaddr, and is checked from there.
  refuse("nothing loaded: from Startaddr F000 past FFFF", {}, {"-S=F000", "-L=2000", "-O=x.bin"},
         windowError(0x2000, 0xF000), "x.bin");
  refuse("nothing loaded: the whole image from Startaddr 0100", {}, {"-S=100", "-L=0", "-O=x.bin"},
         windowError(0x10000, 0x100), "x.bin");
  refuse("no Verbose line before the refusal", {{"a.s19", aS19()}},
         {"a.s19", "-V", "-S=FFF0", "-L=20"}, aLoaded() + windowError(0x20, 0xFFF0), "a.BIN");
  refuse("with -OV an existing output stays too", {{"a.s19", aS19()}},
         {"a.s19", "-S=FFF0", "-L=20", "-OV"}, aLoaded() + windowError(0x20, 0xFFF0), "a.BIN");
  refuse("after the last of two inputs", {{"a.s19", aS19()}, {"b.hex", ihex(0x8000, "xy") + "\n"}},
         {"a.s19", "b.hex", "-L=FF01"},
         aLoaded() + formatLine("b.hex", kHex) + summaryLine(1, "b.hex", 0x8000, 0x8001) +
             windowError(0xFF01, 0x100),
         "a.BIN");
  refuse("Length given in a command file", {{"list", "a.s19\n-L=FF01\n"}, {"a.s19", aS19()}},
         {"@list"},
         processing("list") + aLoaded() + accepted("-L=FF01") + windowError(0xFF01, 0x100),
         "list.BIN");
  cases.push_back({"16 bytes from FFF0 end at FFFF",
                   {{"a.s19", aS19()}},
                   {"a.s19", "-S=FFF0", "-L=10", "-F=9"},
                   aLoaded() + leftOutLine(0x100, 0x10F) + outputLine("a.BIN", 16, 0xFFF0, 0xFFFF),
                   0,
                   "a.BIN",
                   std::string(16, '\x09')});
  cases.push_back({"the whole image from 0",
                   {{"a.s19", aS19()}},
                   {"a.s19", "-S=0", "-L=10000"},
                   aLoaded() + outputLine("a.BIN", 65536, 0, 0xFFFF),
                   0,
                   "a.BIN",
                   whole});
  // A window over nothing starts at 0000 without a Startaddr.
  cases.push_back({"nothing loaded: a blank 32 KiB image of FF",
                   {},
                   {"-O=blank.bin", "-L=8000", "-F=FF"},
                   outputLine("blank.bin", 0x8000, 0, 0x7FFF),
                   0,
                   "blank.bin",
                   std::string(0x8000, '\xFF')});
  cases.push_back({"nothing loaded: 16 fill bytes from Startaddr 0100",
                   {},
                   {"-S=100", "-L=10", "-F=5A", "-O=x.bin"},
                   outputLine("x.bin", 16, 0x100, 0x10F),
                   0,
                   "x.bin",
                   std::string(16, 'Z')});
  cases.push_back({"nothing loaded: -L=1 is the byte at 0000",
                   {},
                   {"-L=1", "-F=5A", "-O=one.bin"},
                   outputLine("one.bin", 1, 0, 0),
                   0,
                   "one.bin",
                   "Z"});
  cases.push_back({"nothing loaded: one byte from FFFF fits",
                   {},
                   {"-S=FFFF", "-L=1", "-F=5A", "-O=one.bin"},
                   outputLine("one.bin", 1, 0xFFFF, 0xFFFF),
                   0,
                   "one.bin",
                   "Z"});
  cases.push_back({"nothing loaded: -L=0 is the whole image",
                   {},
                   {"-L=0", "-F=5A", "-O=all.bin"},
                   outputLine("all.bin", 0x10000, 0, 0xFFFF),
                   0,
                   "all.bin",
                   std::string(0x10000, 'Z')});
  cases.push_back({"an empty input loads nothing: the Length counts from 0000",
                   {{"e.s19", ""}},
                   {"e.s19", "-L=2"},
                   summaryLine(0, "e.s19", 0xFFFF, 0) + outputLine("e.BIN", 2, 0, 1),
                   0,
                   "e.BIN",
                   std::string(2, '\0')});
  cases.push_back({"-L=0 is no window: from 0 the whole image",
                   {{"a.s19", aS19()}},
                   {"a.s19", "-S=0", "-L=0"},
                   aLoaded() + outputLine("a.BIN", 65536, 0, 0xFFFF),
                   0,
                   "a.BIN",
                   whole});
  return cases;
}

TEST(Output, WindowPastTheEndOfTheImage) {
  for (const RunCase& row : windowCases()) {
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

// The default output name comes from the name alone of the first input word that names a file:
// neither its parameters nor a blank word before it make it. Without one, the first option word
// makes it.
TEST(Output, DefaultNameFromTheFirstFileNamed) {
  const std::string logo = "WXYZ";
  auto logoLoaded = [&logo](const std::string& name) {
    return binaryLines(name, 0x100, 4, 0) + chunkLine(4);
  };
  auto aOut = [](const std::string& output) { return outputLine(output, 16, 0x100, 0x10F); };
  const InputFile list{"build", "a.s19\n"};
  const std::vector<RunCase> rows = {
      {"an extension before the parameters",
       {{"logo.img", logo}},
       {"logo.img=100,4"},
       logoLoaded("logo.img") + outputLine("logo.BIN", 4, 0x100, 0x103),
       0,
       "logo.BIN",
       logo},
      {"the parameters are no part of it",
       {{"logo", logo}},
       {"logo=100,4"},
       logoLoaded("logo") + outputLine("logo.BIN", 4, 0x100, 0x103),
       0,
       "logo.BIN",
       logo},
      {"nor are the blanks and the comma around the name",
       {{"logo.img", logo}},
       {" logo.img ,=100,4"},
       logoLoaded("logo.img") + outputLine("logo.BIN", 4, 0x100, 0x103),
       0,
       "logo.BIN",
       logo},
      {"a folder with a dot and parameters",
       {{"d.d/logo", logo}},
       {"d.d/logo=100,4"},
       logoLoaded("d.d/logo") + outputLine("d.d/logo.BIN", 4, 0x100, 0x103),
       0,
       "d.d/logo.BIN",
       logo},
      {"an empty word names no file",
       {{"a.s19", aS19()}},
       {"", "a.s19"},
       aLoaded() + aOut("a.BIN"),
       0,
       "a.BIN",
       data()},
      {"nor does a word of blanks",
       {{"a.s19", aS19()}, {"logo", logo}},
       {" \t", "a.s19", "logo=0,4"},
       aLoaded() + binaryLines("logo", 0, 4, 0) + chunkLine(4) +
           outputLine("a.BIN", 0x110, 0, 0x10F),
       0,
       "a.BIN",
       logo + std::string(0xFC, '\0') + data()},
      {"a command file, by its name after the @",
       {{"a.s19", aS19()}, list},
       {"@build"},
       processing("build") + aLoaded() + aOut("build.BIN"),
       0,
       "build.BIN",
       data()},
      {"a command file after an empty word",
       {{"a.s19", aS19()}, list},
       {"", "@build", "-OV"},
       processing("build") + aLoaded() + aOut("build.BIN"),
       0,
       "build.BIN",
       data()},
      {"an empty word and option words: the first of them",
       {},
       {"", "-O=x.img", "-O-"},
       outputLine("-O=x.BIN", 0, 0xFFFF, 0x0000),
       0,
       "-O=x.BIN",
       ""},
  };
  for (const RunCase& row : rows) {
    runCase(row);
  }
}

// A first word that begins with "/" and holds a second "/" before any "=" or ":" is an input:
// the paths that build systems pass.
TEST(Output, AbsolutePaths) {
  struct Row {
    std::string name;
    std::vector<InputFile> files;
    std::function<std::vector<std::string>(const std::string&)> args;  // given the folder
    std::function<std::string(const std::string&)> out;
    int status;
    std::string outputName;  // in the folder
    std::string image;
  };
  const std::string logo = "WXYZ";
  const std::vector<Row> rows = {
      {"input; the default output keeps its folders",
       {{"a.s19", aS19()}},
       [](const std::string& p) { return std::vector<std::string>{p + "/a.s19"}; },
       [](const std::string& p) {
         return formatLine(p + "/a.s19", kS19) + summaryLine(1, p + "/a.s19", 0x100, 0x10F) +
                outputLine(p + "/a.BIN", 16, 0x100, 0x10F);
       },
       0,
       "a.BIN",
       data()},
      {"binary input with parameters",
       {{"logo.img", logo}},
       [](const std::string& p) { return std::vector<std::string>{p + "/logo.img=100,4"}; },
       [](const std::string& p) {
         return binaryLines(p + "/logo.img", 0x100, 4, 0) + chunkLine(4) +
                outputLine(p + "/logo.BIN", 4, 0x100, 0x103);
       },
       0,
       "logo.BIN",
       logo},
      {"after a relative input",
       {{"b.s19", s1(0xF8, "12345678") + "\n"}, {"src/a.s19", aS19()}},
       [](const std::string& p) {
         return std::vector<std::string>{"b.s19", p + "/src/a.s19"};
       },
       [](const std::string& p) {
         return formatLine("b.s19", kS19) + summaryLine(1, "b.s19", 0xF8, 0xFF) +
                formatLine(p + "/src/a.s19", kS19) +
                summaryLine(1, p + "/src/a.s19", 0x100, 0x10F) +
                outputLine("b.BIN", 24, 0xF8, 0x10F);
       },
       0,
       "b.BIN",
       "12345678" + data()},
      {"/O=sub/x.bin stays an option",
       {{"a.s19", aS19()}, {"sub/keep", ""}},
       [](const std::string& p) {
         return std::vector<std::string>{p + "/a.s19", "/O=sub/x.bin"};
       },
       [](const std::string& p) {
         return formatLine(p + "/a.s19", kS19) + summaryLine(1, p + "/a.s19", 0x100, 0x10F) +
                outputLine("sub/x.bin", 16, 0x100, 0x10F);
       },
       0,
       "sub/x.bin",
       data()},
      {"/O: with an absolute output stays an option",
       {{"a.s19", aS19()}, {"sub/keep", ""}},
       [](const std::string& p) {
         return std::vector<std::string>{p + "/a.s19", "/O:" + p + "/sub/y.bin"};
       },
       [](const std::string& p) {
         return formatLine(p + "/a.s19", kS19) + summaryLine(1, p + "/a.s19", 0x100, 0x10F) +
                outputLine(p + "/sub/y.bin", 16, 0x100, 0x10F);
       },
       0,
       "sub/y.bin",
       data()},
      {"/OV after an absolute input replaces the output",
       {{"a.s19", aS19()}, {"a.BIN", kPreviousOutput}},
       [](const std::string& p) {
         return std::vector<std::string>{p + "/a.s19", "/OV"};
       },
       [](const std::string& p) {
         return formatLine(p + "/a.s19", kS19) + summaryLine(1, p + "/a.s19", 0x100, 0x10F) +
                outputLine(p + "/a.BIN", 16, 0x100, 0x10F);
       },
       0,
       "a.BIN",
       data()},
      {"command file named by an absolute path",
       {{"build.qlc", "a.s19\n"}, {"a.s19", aS19()}},
       [](const std::string& p) { return std::vector<std::string>{"@" + p + "/build"}; },
       [](const std::string& p) {
         return processing(p + "/build.qlc") + aLoaded() +
                outputLine(p + "/build.BIN", 16, 0x100, 0x10F);
       },
       0,
       "build.BIN",
       data()},
      {"after an option word it is an option word",
       {{"a.s19", aS19()}, {"b.s19", aS19()}},
       [](const std::string& p) {
         return std::vector<std::string>{p + "/a.s19", "-OV", p + "/b.s19"};
       },
       [](const std::string& p) { return optionRefusal(p + "/b.s19", "Unknown option"); },
       255,
       "a.BIN",
       ""},
      {"with parameters after an option word it is an option word",
       {{"a.s19", aS19()}, {"logo.img", logo}},
       [](const std::string& p) {
         return std::vector<std::string>{"a.s19", "-OV", p + "/logo.img=100,4"};
       },
       [](const std::string& p) { return optionRefusal(p + "/logo.img=100,4", "Unknown option"); },
       255,
       "a.BIN",
       ""},
  };
  for (const Row& row : rows) {
    TempDir dir;
    ASSERT_EQ(dir.path().substr(0, 1), "/") << "the temporary folder " << dir.path();
    runCaseIn(dir, {row.name, row.files, row.args(dir.path()), row.out(dir.path()), row.status,
                    row.outputName, row.image});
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

// The output is never written over a file the run read, by whatever name it is reached, and
// whether or not OVerwrite is given.
TEST(Output, OutputIsNeverAnInput) {
  // x.BIN is both the first input and the default output name.
  const std::string raw = patternBytes(8, 21);
  const std::string loaded = binaryLines("x.BIN", 0, 8, 0) + chunkLine(8);
  struct Row {
    std::string name;
    std::vector<std::string> args;
    std::string out;
    std::string output;  // the name the message shows
  };
  const std::vector<Row> rows = {
      {"a first .BIN input is the default output", {"x.BIN"}, loaded, "x.BIN"},
      {"a first .BIN input, with OVerwrite",
       {"x.BIN", "a.s19", "-OV"},
       loaded + aLoaded(),
       "x.BIN"},
      {"an input named as the output", {"a.s19", "-O=a.s19", "-OV"}, aLoaded(), "a.s19"},
      {"through another path", {"a.s19", "-O=./sub/../a.s19", "-OV"}, aLoaded(), "./sub/../a.s19"},
      {"through a hard link", {"a.s19", "-O=hard.s19", "-OV"}, aLoaded(), "hard.s19"},
      {"through a symbolic link", {"a.s19", "-O=soft.s19", "-OV"}, aLoaded(), "soft.s19"},
      {"a later input", {"x.BIN", "a.s19", "-O=a.s19", "-OV"}, loaded + aLoaded(), "a.s19"},
      {"the command file", {"@list", "-O=list", "-OV"}, processing("list") + aLoaded(), "list"},
      {"the command file, named in itself",
       {"@list.qlc", "-OV"},
       processing("list.qlc") + aLoaded() + accepted("-O=list.qlc"),
       "list.qlc"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    writeFiles(dir, {{"x.BIN", raw},
                     {"a.s19", aS19()},
                     {"sub/keep", ""},
                     {"list", "a.s19\n"},
                     {"list.qlc", "a.s19\n-O=list.qlc\n"}});
    std::filesystem::create_hard_link(dir.file("a.s19"), dir.file("hard.s19"));
    std::filesystem::create_symlink("a.s19", dir.file("soft.s19"));
    const auto before = quillet_test::folderContents(dir);
    expectRun(runQuillet(dir, row.args), 255, row.out + isAnInputLine(row.output));
    EXPECT_TRUE(quillet_test::folderContents(dir) == before) << "a file was changed";
  }
  // A copy is another file, and it is replaced.
  TempDir dir;
  writeFiles(dir, {{"a.s19", aS19()}, {"copy.s19", aS19()}});
  expectRun(runQuillet(dir, {"a.s19", "-O=copy.s19", "-OV"}), 0,
            aLoaded() + outputLine("copy.s19", 16, 0x100, 0x10F));
  EXPECT_EQ(dir.read("copy.s19"), data());
}

TEST(Output, OutputThatCannotBeCreated) {
  struct Row {
    std::string name;
    std::vector<std::string> args;
    std::string shownName;
  };
  const std::vector<Row> rows = {
      {"folder that does not exist", {"a.s19", "-O=nowhere/x.bin"}, "nowhere/x.bin"},
      {"a folder as output", {"a.s19", "-O=sub", "-OV"}, "sub"},
      {"a folder as output without an input word", {"-S=0", "-L=10", "-O=sub", "-OV"}, "sub"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    writeFiles(dir, {{"a.s19", aS19()}, {"sub/keep", "k"}});
    expectRun(runQuillet(dir, row.args), 255,
              (row.args[0] == "a.s19" ? aLoaded() : "") + createLine(row.shownName));
    EXPECT_FALSE(dir.exists("a.BIN"));
    EXPECT_FALSE(dir.exists("nowhere"));
    EXPECT_EQ(dir.read("sub/keep"), "k");
  }
}

TEST(Output, InputsThatCannotBeOpened) {
  const std::vector<RunCase> cases = {
      {"missing first input", {}, {"missing.s19"}, openLine("missing.s19"), 255, "missing.BIN", ""},
      {"missing second input after a loaded one",
       {{"a.s19", aS19()}},
       {"a.s19", "missing.hex", "-OV"},
       aLoaded() + openLine("missing.hex"),
       255,
       "a.BIN",
       ""},
      {"missing binary input",
       {{"a.s19", aS19()}},
       {"a.s19", "gone.img=100"},
       aLoaded() + openLine("gone.img"),
       255,
       "a.BIN",
       ""},
      {"missing input in a folder",
       {{"a.s19", aS19()}},
       {"a.s19", "sub/none.s19"},
       aLoaded() + openLine("sub/none.s19"),
       255,
       "a.BIN",
       ""},
  };
  for (const RunCase& row : cases) {
    runCase(row);
  }
}

// A word that holds only blanks is passed over; one that holds more but no name is refused.
TEST(Output, InputWordsWithoutName) {
  TempDir dir;
  dir.write("a.s19", aS19());
  expectRun(runQuillet(dir, {"a.s19", "", " \t "}), 0,
            aLoaded() + outputLine("a.BIN", 16, 0x100, 0x10F));
  EXPECT_EQ(dir.read("a.BIN"), data());
  for (const std::string word : {"=100", ",x", " =5"}) {
    SCOPED_TRACE(word);
    expectFailure(dir, {"a.s19", word, "-OV"}, aLoaded() + namesNoFileLine(word), "a.BIN");
  }
}

// One name per input word: blanks inside belong to the name, blanks around it do not.
TEST(Output, InputWordsAreWholeNames) {
  TempDir dir;
  dir.write("fw v2.s19", aS19());
  expectConversion(dir, {"  fw v2.s19 \t", "-O=out.bin"},
                   formatLine("fw v2.s19", kS19) + summaryLine(1, "fw v2.s19", 0x100, 0x10F) +
                       outputLine("out.bin", 16, 0x100, 0x10F),
                   "out.bin", data());
  dir.write("fw", aS19());
  expectFailure(dir, {"fw v3.s19"}, openLine("fw v3.s19"), "fw v3.BIN");
}

// A command line has no comments: what a command-file line would take as one fails the word,
// before any file is opened, so that the input is never loaded as if the rest were not there.
TEST(Output, CommandLineWordsHaveNoComments) {
  struct Row {
    std::string word;
    std::string shown;
    std::string name;
  };
  const std::vector<Row> rows = {
      {"a.s19;x", ";x", "a.s19"},           {"a.s19 ; main program", "; main program", "a.s19"},
      {"logo.img=100;4", ";4", "logo.img"}, {"logo.img=100,4 ;,2", ";,2", "logo.img"},
      {"a;b.s19", ";b.s19", "a"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.word);
    TempDir dir;
    dir.write("a.s19", aS19());
    dir.write("a", aS19());
    dir.write("logo.img", "WXYZ");
    expectFailure(dir, {row.word, "-O=out.bin"}, quillet_test::parameterError(row.shown, row.name),
                  "out.bin");
    // The same text on a command-file line is a name and a comment.
    dir.write("list", row.word + "\n");
    auto result = runQuillet(dir, {"@list", "-O=out.bin", "-OV"});
    EXPECT_EQ(result.status, 0) << result.out;
  }
}

}  // namespace
