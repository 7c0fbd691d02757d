// The memory map, the overlap guard and quiet runs: which input wrote which addresses, runs
// that refuse inputs writing the same address twice, and runs that print only their failures.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/e2e.h"

namespace {

using quillet_test::accepted;
using quillet_test::binaryLines;
using quillet_test::checksumError;
using quillet_test::chunkLine;
using quillet_test::existsLine;
using quillet_test::fillLine;
using quillet_test::formatError;
using quillet_test::formatLine;
using quillet_test::helpPage;
using quillet_test::InputFile;
using quillet_test::invalidFormatLine;
using quillet_test::kBanner;
using quillet_test::kEmptyMapLine;
using quillet_test::kHelpPageFile;
using quillet_test::kMapHeading;
using quillet_test::kNoOverlapRefused;
using quillet_test::kPreviousOutput;
using quillet_test::kS19Name;
using quillet_test::leftOutLine;
using quillet_test::lengthLine;
using quillet_test::mapLine;
using quillet_test::notFoundLine;
using quillet_test::openLine;
using quillet_test::optionRefusal;
using quillet_test::outputLine;
using quillet_test::overlapLine;
using quillet_test::overridden;
using quillet_test::parameterError;
using quillet_test::patternBytes;
using quillet_test::processing;
using quillet_test::refused;
using quillet_test::rewriteLine;
using quillet_test::RunCase;
using quillet_test::runWholeOutputCase;
using quillet_test::s1;
using quillet_test::s2;
using quillet_test::shorterLine;
using quillet_test::shorterThanStartLine;
using quillet_test::skipLine;
using quillet_test::summaryLine;
using quillet_test::windowError;
using quillet_test::withChecksum;
using quillet_test::wrapError;
using quillet_test::writeErrorLine;
using quillet_test::writingLine;

// a.s19 writes $0100-$010F; b.s19 writes $0108-$0117 over a's second half; c.s19 writes
// $0120-$012F, after a gap behind a; bank.s19 writes $0200-$020F and then $0208-$0217, over its
// own bytes; logo.img holds 32 bytes.
std::string aData() {
  return patternBytes(16, 71);
}
std::string bData() {
  return patternBytes(16, 72);
}
std::string cData() {
  return patternBytes(16, 73);
}
std::string bank1() {
  return patternBytes(16, 74);
}
std::string bank2() {
  return patternBytes(16, 75);
}
std::string logo() {
  return patternBytes(32, 76);
}
InputFile aFile() {
  return {"a.s19", s1(0x100, aData()) + "\n"};
}
InputFile bFile() {
  return {"b.s19", s1(0x108, bData()) + "\n"};
}
InputFile cFile() {
  return {"c.s19", s1(0x120, cData()) + "\n"};
}
InputFile bankFile() {
  return {"bank.s19", s1(0x200, bank1()) + "\n" + s1(0x208, bank2()) + "\n"};
}
InputFile logoFile() {
  return {"logo.img", logo()};
}
std::vector<InputFile> allFiles() {
  return {aFile(), bFile(), cFile(), bankFile(), logoFile()};
}

std::string loaded(const std::string& name, unsigned low, unsigned high, unsigned lines = 1) {
  return formatLine(name, kS19Name) + summaryLine(lines, name, low, high);
}
std::string aLoaded() {
  return loaded("a.s19", 0x100, 0x10F);
}
std::string bLoaded() {
  return loaded("b.s19", 0x108, 0x117);
}
std::string cLoaded() {
  return loaded("c.s19", 0x120, 0x12F);
}
std::string bankLoaded() {
  return loaded("bank.s19", 0x200, 0x217, 2);
}

// The map of a and b, and of a, the gap and c.
std::string abMap() {
  return kMapHeading + mapLine(0x100, 0x107, "a.s19") + mapLine(0x108, 0x117, "b.s19");
}
std::string abOverlap() {
  return overlapLine(0x108, 0x10F, "a.s19", "b.s19");
}
std::string abImage() {
  return aData().substr(0, 8) + bData();
}
std::string acMap(unsigned fill) {
  return kMapHeading + mapLine(0x100, 0x10F, "a.s19") + fillLine(0x110, 0x11F, fill) +
         mapLine(0x120, 0x12F, "c.s19");
}
std::string acImage(char fill) {
  return aData() + std::string(16, fill) + cData();
}

// Runs a row whose out follows the banner.
void runAfterBanner(RunCase row) {
  row.out = kBanner + row.out;
  runWholeOutputCase(row);
}

std::vector<RunCase> commandLineCases() {
  const std::string ab = aLoaded() + bLoaded();
  const std::string ac = aLoaded() + cLoaded();
  std::vector<RunCase> cases;
  cases.push_back({"Map of inputs with a gap, which holds the fill byte",
                   allFiles(),
                   {"a.s19", "c.s19", "-M", "-F=FF"},
                   ac + acMap(0xFF) + outputLine("a.BIN", 0x30, 0x100, 0x12F),
                   0,
                   "a.BIN",
                   acImage('\xFF')});
  cases.push_back(
      {"Map of adjacent inputs",
       allFiles(),
       {"a.s19", "bank.s19", "logo.img=110,10", "-Map"},
       aLoaded() + bankLoaded() + binaryLines("logo.img", 0x110, 0x10, 0) + chunkLine(0x10) +
           kMapHeading + mapLine(0x100, 0x10F, "a.s19") + mapLine(0x110, 0x11F, "logo.img") +
           fillLine(0x120, 0x1FF, 0) + mapLine(0x200, 0x217, "bank.s19") +
           rewriteLine(0x208, 0x20F, "bank.s19") + outputLine("a.BIN", 0x118, 0x100, 0x217),
       0,
       "a.BIN",
       aData() + logo().substr(0, 16) + std::string(0xE0, '\0') + bank1().substr(0, 8) + bank2()});
  cases.push_back({"Map alone with an overlap converts",
                   allFiles(),
                   {"a.s19", "b.s19", "-M"},
                   ab + abMap() + abOverlap() + outputLine("a.BIN", 0x18, 0x100, 0x117),
                   0,
                   "a.BIN",
                   abImage()});
  cases.push_back({"NOoverlap with an overlap fails after the last input",
                   allFiles(),
                   {"a.s19", "b.s19", "-NO", "-OV"},
                   ab + abOverlap() + kNoOverlapRefused,
                   255,
                   "a.BIN",
                   ""});
  cases.push_back({"NOoverlap without overlaps prints nothing more",
                   allFiles(),
                   {"a.s19", "c.s19", "-NO"},
                   ac + outputLine("a.BIN", 0x30, 0x100, 0x12F),
                   0,
                   "a.BIN",
                   acImage('\0')});
  cases.push_back({"Map and NOoverlap with an overlap",
                   allFiles(),
                   {"a.s19", "b.s19", "-M", "-NO", "-OV"},
                   ab + abMap() + abOverlap() + kNoOverlapRefused,
                   255,
                   "a.BIN",
                   ""});
  cases.push_back(
      {"Map and NOoverlap without overlaps",
       allFiles(),
       {"a.s19", "c.s19", "-NOoverlap", "-Map", "-V"},
       ac + acMap(0) + writingLine("a.BIN", 0x100, 0x12F) + outputLine("a.BIN", 0x30, 0x100, 0x12F),
       0,
       "a.BIN",
       acImage('\0')});
  cases.push_back({"NOoverlap refuses a file that rewrites its own bytes",
                   allFiles(),
                   {"bank.s19", "-NO"},
                   bankLoaded() + rewriteLine(0x208, 0x20F, "bank.s19") + kNoOverlapRefused,
                   255,
                   "bank.BIN",
                   ""});
  cases.push_back({"a file named twice is two inputs",
                   allFiles(),
                   {"a.s19", "a.s19", "-M"},
                   aLoaded() + aLoaded() + kMapHeading + mapLine(0x100, 0x10F, "a.s19") +
                       overlapLine(0x100, 0x10F, "a.s19", "a.s19") +
                       outputLine("a.BIN", 16, 0x100, 0x10F),
                   0,
                   "a.BIN",
                   aData()});
  cases.push_back(
      {"NOoverlap refuses a file named twice",
       allFiles(),
       {"a.s19", "a.s19", "-NO"},
       aLoaded() + aLoaded() + overlapLine(0x100, 0x10F, "a.s19", "a.s19") + kNoOverlapRefused,
       255,
       "a.BIN",
       ""});
  cases.push_back({"a binary input is named without its parameters",
                   allFiles(),
                   {"a.s19", "logo.img=108,,10", "-M"},
                   aLoaded() + lengthLine(0x10) + binaryLines("logo.img", 0x108, 0x10, 0x10) +
                       skipLine(0x10) + chunkLine(0x10) + kMapHeading +
                       mapLine(0x100, 0x107, "a.s19") + mapLine(0x108, 0x117, "logo.img") +
                       overlapLine(0x108, 0x10F, "a.s19", "logo.img") +
                       outputLine("a.BIN", 0x18, 0x100, 0x117),
                   0,
                   "a.BIN",
                   aData().substr(0, 8) + logo().substr(16)});
  cases.push_back({"the map shows the image before Startaddr and Length cut the window",
                   allFiles(),
                   {"a.s19", "c.s19", "-M", "-S=108", "-L=10"},
                   ac + acMap(0) + leftOutLine(0x100, 0x107) + leftOutLine(0x118, 0x12F) +
                       outputLine("a.BIN", 0x10, 0x108, 0x117),
                   0,
                   "a.BIN",
                   aData().substr(8) + std::string(8, '\0')});
  cases.push_back({"NOoverlap counts overlaps outside the window",
                   allFiles(),
                   {"a.s19", "b.s19", "-NO", "-S=120", "-L=10"},
                   ab + abOverlap() + kNoOverlapRefused,
                   255,
                   "a.BIN",
                   ""});
  cases.push_back(
      {"the map comes before the window is checked",
       allFiles(),
       {"a.s19", "-M", "-S=F000", "-L=2000"},
       aLoaded() + kMapHeading + mapLine(0x100, 0x10F, "a.s19") + windowError(0x2000, 0xF000),
       255,
       "a.BIN",
       ""});
  cases.push_back({"the map comes before the output file is tested",
                   {aFile(), {"a.BIN", kPreviousOutput}},
                   {"a.s19", "-M"},
                   aLoaded() + kMapHeading + mapLine(0x100, 0x10F, "a.s19") + existsLine("a.BIN"),
                   255,
                   "a.BIN",
                   ""});
  cases.push_back({"an input that fails ends the run before the map",
                   {aFile(), {"bad.s19", s1(0x10, "ok") + "\nS\n"}},
                   {"a.s19", "bad.s19", "-M", "-NO"},
                   aLoaded() + formatLine("bad.s19", kS19Name) + formatError("S19", 1),
                   255,
                   "a.BIN",
                   ""});
  cases.push_back({"a run that loaded nothing",
                   {{"empty.s19", ""}},
                   {"empty.s19", "-M", "-NO"},
                   summaryLine(0, "empty.s19", 0xFFFF, 0x0000) + kMapHeading + kEmptyMapLine +
                       outputLine("empty.BIN", 0, 0xFFFF, 0x0000),
                   0,
                   "empty.BIN",
                   ""});
  cases.push_back({"a run that loaded nothing with a window of the fill byte",
                   {{"empty.s19", ""}},
                   {"empty.s19", "-M", "-S=0", "-L=4", "-F=5A"},
                   summaryLine(0, "empty.s19", 0xFFFF, 0x0000) + kMapHeading + kEmptyMapLine +
                       outputLine("empty.BIN", 4, 0, 3),
                   0,
                   "empty.BIN",
                   "ZZZZ"});
  cases.push_back({"addresses beyond 64 KiB are mapped by their low 16 bits",
                   {{"high.s19", s2(0x30100, aData()) + "\n" + s2(0x30108, bData()) + "\n"}},
                   {"high.s19", "-M"},
                   loaded("high.s19", 0x100, 0x117, 2) + kMapHeading +
                       mapLine(0x100, 0x117, "high.s19") + rewriteLine(0x108, 0x10F, "high.s19") +
                       outputLine("high.BIN", 0x18, 0x100, 0x117),
                   0,
                   "high.BIN",
                   abImage()});
  cases.push_back({"a record ending at $FFFF in the map",
                   {{"end.s19", s1(0xFFFC, "WXYZ") + "\n"}},
                   {"end.s19", "-M", "-S=0", "-L=10000"},
                   loaded("end.s19", 0xFFFC, 0xFFFF) + kMapHeading +
                       mapLine(0xFFFC, 0xFFFF, "end.s19") +
                       outputLine("end.BIN", 0x10000, 0, 0xFFFF),
                   0,
                   "end.BIN",
                   std::string(0xFFFC, '\0') + "WXYZ"});
  cases.push_back({"-M- and -NO- switch both off",
                   allFiles(),
                   {"a.s19", "b.s19", "-M", "-NO", "-M-", "-NO-"},
                   ab + outputLine("a.BIN", 0x18, 0x100, 0x117),
                   0,
                   "a.BIN",
                   abImage()});
  cases.push_back({"other spellings of both",
                   allFiles(),
                   {"a.s19", "b.s19", "--map", "/noover", "-OV"},
                   ab + abMap() + abOverlap() + kNoOverlapRefused,
                   255,
                   "a.BIN",
                   ""});
  cases.push_back({"-N is no option",
                   allFiles(),
                   {"a.s19", "b.s19", "-N"},
                   optionRefusal("-N", "Unknown option"),
                   255,
                   "a.BIN",
                   ""});
  cases.push_back({"Map takes no value",
                   allFiles(),
                   {"a.s19", "-M=1"},
                   optionRefusal("-M=1", "No value allowed"),
                   255,
                   "a.BIN",
                   ""});
  return cases;
}

TEST(MemoryMap, OnTheCommandLine) {
  for (const RunCase& row : commandLineCases()) {
    runAfterBanner(row);
  }
}

// Both options count after the last input, so a command file may give them anywhere, even
// behind its inputs, and they cover the inputs of the command line too.
std::vector<RunCase> commandFileCases() {
  const std::string ab = aLoaded() + bLoaded();
  std::vector<RunCase> cases;
  auto files = [](const std::string& list) {
    std::vector<InputFile> all = allFiles();
    all.push_back({"list", list});
    return all;
  };
  cases.push_back({"Map after the last input of a command file",
                   files("a.s19\nb.s19\n-M\n"),
                   {"@list"},
                   processing("list") + ab + accepted("-M") + abMap() + abOverlap() +
                       outputLine("list.BIN", 0x18, 0x100, 0x117),
                   0,
                   "list.BIN",
                   abImage()});
  cases.push_back({"NOoverlap after the last input of a command file",
                   files("a.s19\nb.s19\n-NO ; refuse overlaps\n"),
                   {"@list", "-OV"},
                   processing("list") + ab + accepted("-NO") + abOverlap() + kNoOverlapRefused,
                   255,
                   "list.BIN",
                   ""});
  cases.push_back({"NOoverlap in a command file without overlaps",
                   files("-NO\na.s19\nc.s19\n"),
                   {"@list"},
                   processing("list") + accepted("-NO") + aLoaded() + cLoaded() +
                       outputLine("list.BIN", 0x30, 0x100, 0x12F),
                   0,
                   "list.BIN",
                   acImage('\0')});
  cases.push_back({"Map and NOoverlap in a command file with an overlap",
                   files("-M\na.s19\nb.s19\n-NO\n"),
                   {"@list"},
                   processing("list") + accepted("-M") + ab + accepted("-NO") + abMap() +
                       abOverlap() + kNoOverlapRefused,
                   255,
                   "list.BIN",
                   ""});
  cases.push_back({"NOoverlap in a command file covers a command-line input before it",
                   files("-NO\nb.s19\n"),
                   {"a.s19", "@list"},
                   aLoaded() + processing("list") + accepted("-NO") + bLoaded() + abOverlap() +
                       kNoOverlapRefused,
                   255,
                   "a.BIN",
                   ""});
  cases.push_back({"Map in a command file covers a command-line input after it",
                   files("-M\na.s19\n"),
                   {"@list", "c.s19", "-F=FF"},
                   processing("list") + accepted("-M") + aLoaded() + cLoaded() + acMap(0xFF) +
                       outputLine("list.BIN", 0x30, 0x100, 0x12F),
                   0,
                   "list.BIN",
                   acImage('\xFF')});
  cases.push_back({"Map on the command line, inputs in a command file",
                   files("a.s19\n logo.img = 108 , 8 ; the first 8 bytes\n"),
                   {"@list", "-M"},
                   processing("list") + aLoaded() + binaryLines("logo.img", 0x108, 8, 0) +
                       chunkLine(8) + kMapHeading + mapLine(0x100, 0x107, "a.s19") +
                       mapLine(0x108, 0x10F, "logo.img") +
                       overlapLine(0x108, 0x10F, "a.s19", "logo.img") +
                       outputLine("list.BIN", 16, 0x100, 0x10F),
                   0,
                   "list.BIN",
                   aData().substr(0, 8) + logo().substr(0, 8)});
  cases.push_back({"a file named on two lines is two inputs",
                   files("a.s19\na.s19\n-NO\n"),
                   {"@list"},
                   processing("list") + aLoaded() + aLoaded() + accepted("-NO") +
                       overlapLine(0x100, 0x10F, "a.s19", "a.s19") + kNoOverlapRefused,
                   255,
                   "list.BIN",
                   ""});
  cases.push_back({"a command file read twice gives two inputs for each of its lines",
                   files("a.s19\n"),
                   {"@list", "@list", "-M"},
                   processing("list") + aLoaded() + processing("list") + aLoaded() + kMapHeading +
                       mapLine(0x100, 0x10F, "a.s19") +
                       overlapLine(0x100, 0x10F, "a.s19", "a.s19") +
                       outputLine("list.BIN", 16, 0x100, 0x10F),
                   0,
                   "list.BIN",
                   aData()});
  // The command line wins: its Map and NOoverlap stand whatever a command file says.
  cases.push_back({"-M- and -NO- in a command file do not switch off the command line's",
                   files("a.s19\nb.s19\n-M-\n-NO-\n"),
                   {"@list", "-M", "-NO"},
                   processing("list") + ab + overridden("-M-") + overridden("-NO-") + kMapHeading +
                       mapLine(0x100, 0x107, "a.s19") + mapLine(0x108, 0x117, "b.s19") +
                       overlapLine(0x108, 0x10F, "a.s19", "b.s19") + kNoOverlapRefused,
                   255,
                   "list.BIN",
                   ""});
  cases.push_back(
      {"-M and -NO in a command file do not switch on what the command line switched off",
       files("a.s19\nb.s19\n-M\n-NO\n"),
       {"@list", "-M-", "-NO-"},
       processing("list") + ab + overridden("-M") + overridden("-NO") +
           outputLine("list.BIN", 0x18, 0x100, 0x117),
       0,
       "list.BIN",
       abImage()});
  cases.push_back({"a command file without either option prints nothing more",
                   files("a.s19\nb.s19\n"),
                   {"@list"},
                   processing("list") + ab + outputLine("list.BIN", 0x18, 0x100, 0x117),
                   0,
                   "list.BIN",
                   abImage()});
  return cases;
}

TEST(MemoryMap, InACommandFile) {
  for (const RunCase& row : commandFileCases()) {
    runAfterBanner(row);
  }
}

// With Quiet on the command line a run prints its failure's messages and nothing else: the
// out of each row is the whole standard output.
std::vector<RunCase> quietCases() {
  const std::string whole = patternBytes(0x10000, 77);
  std::vector<RunCase> cases;
  auto files = [](std::vector<InputFile> extra) {
    std::vector<InputFile> all = allFiles();
    all.insert(all.end(), extra.begin(), extra.end());
    return all;
  };
  // ---- a success prints nothing at all ----
  cases.push_back({"a text input", allFiles(), {"a.s19", "-Q"}, "", 0, "a.BIN", aData()});
  cases.push_back({"a binary input with the default length and an offset",
                   allFiles(),
                   {"logo.img=200,,10", "-Q", "-O=out.img"},
                   "",
                   0,
                   "out.img",
                   logo().substr(16)});
  cases.push_back({"a binary input of 64 KiB",
                   files({{"whole.bin", whole}}),
                   {"whole.bin", "-Q"},
                   "",
                   0,
                   "whole.BIN",
                   whole});
  cases.push_back({"a command file with option lines",
                   files({{"list", "-O=out.img\na.s19\n-OV\n"}}),
                   {"@list", "-Q"},
                   "",
                   0,
                   "out.img",
                   aData()});
  cases.push_back({"Verbose", allFiles(), {"a.s19", "-Q", "-V"}, "", 0, "a.BIN", aData()});
  cases.push_back({"Map alone with an overlap",
                   allFiles(),
                   {"a.s19", "b.s19", "-Q", "-M"},
                   "",
                   0,
                   "a.BIN",
                   abImage()});
  cases.push_back({"Map and NOoverlap without overlaps",
                   allFiles(),
                   {"a.s19", "c.s19", "-Q", "-M", "-NO"},
                   "",
                   0,
                   "a.BIN",
                   acImage('\0')});
  cases.push_back({"replacing an existing output",
                   files({{"a.BIN", kPreviousOutput}}),
                   {"a.s19", "-Q", "-OV"},
                   "",
                   0,
                   "a.BIN",
                   aData()});
  cases.push_back({"/q among other options",
                   allFiles(),
                   {"a.s19", "/q", "-S=104", "-L=4"},
                   "",
                   0,
                   "a.BIN",
                   aData().substr(4, 4)});
  cases.push_back({"an option line overridden by the command line",
                   files({{"list", "-OV-\na.s19\n"}, {"list.BIN", kPreviousOutput}}),
                   {"@list", "-Q", "-OV"},
                   "",
                   0,
                   "list.BIN",
                   aData()});
  cases.push_back({"--quiet", allFiles(), {"a.s19", "--quiet"}, "", 0, "a.BIN", aData()});
  cases.push_back({"-Quiet+", allFiles(), {"a.s19", "-Quiet+"}, "", 0, "a.BIN", aData()});
  cases.push_back({"-Q- switches Quiet off",
                   allFiles(),
                   {"a.s19", "-Q", "-Q-"},
                   kBanner + aLoaded() + outputLine("a.BIN", 16, 0x100, 0x10F),
                   0,
                   "a.BIN",
                   aData()});
  // ---- in a command file Quiet is taken and changes nothing ----
  cases.push_back({"Quiet in a command file",
                   files({{"list", "-Q\na.s19\n"}}),
                   {"@list"},
                   kBanner + processing("list") + accepted("-Q") + aLoaded() +
                       outputLine("list.BIN", 16, 0x100, 0x10F),
                   0,
                   "list.BIN",
                   aData()});
  cases.push_back(
      {"Quiet in a command file does not hide its failure's messages",
       files({{"list", "-Q\na.s19\nmissing.s19\n"}}),
       {"@list"},
       kBanner + processing("list") + accepted("-Q") + aLoaded() + openLine("missing.s19"),
       255,
       "list.BIN",
       ""});
  cases.push_back({"-Q- in a command file keeps the command line's Quiet",
                   files({{"list", "-Q-\na.s19\n"}}),
                   {"@list", "-Q"},
                   "",
                   0,
                   "list.BIN",
                   aData()});
  // ---- the help page and the version ----
  cases.push_back({"-Q -? prints the help page alone",
                   allFiles(),
                   {"a.s19", "-Q", "-?"},
                   helpPage("quillet"),
                   0,
                   "",
                   ""});
  cases.push_back({"-? -Q prints the help page alone",
                   allFiles(),
                   {"-?", "-Q"},
                   helpPage("quillet"),
                   0,
                   "",
                   ""});
  cases.push_back({"-Q without an input word prints the help page alone",
                   allFiles(),
                   {"-Q"},
                   helpPage("quillet"),
                   0,
                   "",
                   ""});
  cases.push_back(
      {"-Q --help", allFiles(), {"a.s19", "-Q", "--help"}, helpPage("quillet"), 0, "", ""});
  cases.push_back({"-Q --version prints the banner",
                   allFiles(),
                   {"a.s19", "-Q", "--version"},
                   kBanner,
                   0,
                   "",
                   ""});
  cases.push_back(
      {"--version -Q prints the banner", allFiles(), {"--version", "-Q"}, kBanner, 0, "", ""});
  cases.push_back({"-Q --version -? prints the help page alone",
                   allFiles(),
                   {"a.s19", "-Q", "--version", "-?"},
                   helpPage("quillet"),
                   0,
                   "",
                   ""});
  // ---- a failure prints only its message, after the lines that name its input ----
  cases.push_back({"a format error",
                   files({{"bad.s19", s1(0x10, "ok") + "\nS\n"}}),
                   {"a.s19", "bad.s19", "-Q"},
                   formatLine("bad.s19", kS19Name) + formatError("S19", 1),
                   255,
                   "a.BIN",
                   ""});
  const std::string sumBad = s1(0x10, "ok");
  cases.push_back({"a checksum error",
                   files({{"sum.s19", withChecksum(sumBad, 0x00) + "\n"}}),
                   {"sum.s19", "-Q"},
                   formatLine("sum.s19", kS19Name) +
                       checksumError(0, quillet_test::recordChecksum(sumBad), 0x00),
                   255,
                   "sum.BIN",
                   ""});
  cases.push_back({"a digit error",
                   files({{"short.s19", "S1130100\n"}}),
                   {"short.s19", "-Q"},
                   formatLine("short.s19", kS19Name) + quillet_test::digitError(0),
                   255,
                   "short.BIN",
                   ""});
  cases.push_back({"a record outside the image's area",
                   files({{"far.s19", s2(0x10100, "xy") + "\n"}}),
                   {"a.s19", "far.s19", "-Q"},
                   formatLine("far.s19", kS19Name) + quillet_test::widerError(0),
                   255,
                   "a.BIN",
                   ""});
  cases.push_back({"a missing input",
                   allFiles(),
                   {"a.s19", "missing.s19", "-Q"},
                   openLine("missing.s19"),
                   255,
                   "a.BIN",
                   ""});
  cases.push_back({"a missing command file",
                   allFiles(),
                   {"@nothing", "-Q"},
                   notFoundLine("nothing.QLC"),
                   255,
                   "nothing.BIN",
                   ""});
  cases.push_back({"an existing output without -OV",
                   files({{"a.BIN", kPreviousOutput}}),
                   {"a.s19", "-Q", "-V", "-M"},
                   existsLine("a.BIN"),
                   255,
                   "a.BIN",
                   ""});
  cases.push_back({"a refused binary parameter",
                   allFiles(),
                   {"a.s19", "logo.img=1O00", "-Q"},
                   parameterError("1O00", "logo.img"),
                   255,
                   "a.BIN",
                   ""});
  cases.push_back({"a binary input that does not fit below the end of the image",
                   allFiles(),
                   {"a.s19", "logo.img=FFF0", "-Q"},
                   wrapError(0x20, "logo.img"),
                   255,
                   "a.BIN",
                   ""});
  cases.push_back({"a binary input shorter than its offset",
                   allFiles(),
                   {"logo.img=100,4,40", "-Q", "-O=out.img"},
                   binaryLines("logo.img", 0x100, 4, 0x40)
                           .substr(0, binaryLines("logo.img", 0x100, 4, 0x40).find("-->")) +
                       shorterThanStartLine(0x0020, 0x0040),
                   255,
                   "out.img",
                   ""});
  cases.push_back({"a window past $FFFF",
                   allFiles(),
                   {"a.s19", "-Q", "-M", "-S=F000", "-L=2000"},
                   windowError(0x2000, 0xF000),
                   255,
                   "a.BIN",
                   ""});
  cases.push_back({"a refused command-file option line",
                   files({{"list", "a.s19\n-X\nc.s19\n"}}),
                   {"@list", "-Q"},
                   processing("list") + refused("-X", "Unknown option"),
                   255,
                   "list.BIN",
                   ""});
  cases.push_back({"a Fill line in a command file",
                   files({{"list", "a.s19\n-F=FF\n"}}),
                   {"@list", "-Q"},
                   processing("list") + refused("-F=FF", "Command line only"),
                   255,
                   "list.BIN",
                   ""});
  cases.push_back({"a text input of no known format",
                   files({{"junk.txt", "hello\n"}}),
                   {"a.s19", "junk.txt", "-Q"},
                   invalidFormatLine("junk.txt"),
                   255,
                   "a.BIN",
                   ""});
  cases.push_back(
      {"a failure inside an input of a command file",
       files({{"list", "a.s19\nbad.s19\n"}, {"bad.s19", "S1\n"}}),
       {"@list", "-Q"},
       processing("list") + formatLine("bad.s19", kS19Name) + quillet_test::digitError(0),
       255,
       "list.BIN",
       ""});
  cases.push_back({"a missing input of a command file",
                   files({{"list", "a.s19\nmissing.s19\n"}}),
                   {"@list", "-Q"},
                   processing("list") + openLine("missing.s19"),
                   255,
                   "list.BIN",
                   ""});
  cases.push_back({"a binary input of a command file that ends early",
                   files({{"list", "a.s19\nlogo.img=0,100\n"}}),
                   {"@list", "-Q"},
                   processing("list") +
                       binaryLines("logo.img", 0, 0x100, 0)
                           .substr(0, binaryLines("logo.img", 0, 0x100, 0).find("-->")) +
                       shorterLine(0x0020, 0x0100),
                   255,
                   "list.BIN",
                   ""});
  cases.push_back({"a failure after a command file names no command file",
                   files({{"list", "a.s19\n"}, {"bad.s19", "S1\n"}}),
                   {"@list", "bad.s19", "-Q"},
                   formatLine("bad.s19", kS19Name) + quillet_test::digitError(0),
                   255,
                   "list.BIN",
                   ""});
  cases.push_back({"NOoverlap's overlap lines",
                   allFiles(),
                   {"a.s19", "b.s19", "bank.s19", "-Q", "-NO"},
                   abOverlap() + rewriteLine(0x208, 0x20F, "bank.s19") + kNoOverlapRefused,
                   255,
                   "a.BIN",
                   ""});
  cases.push_back({"NOoverlap's overlap lines without the map",
                   allFiles(),
                   {"a.s19", "b.s19", "-Q", "-M", "-NO", "-OV"},
                   abOverlap() + kNoOverlapRefused,
                   255,
                   "a.BIN",
                   ""});
  cases.push_back({"NOoverlap's overlap lines from a command file",
                   files({{"list", "a.s19\nb.s19\n-NO\n"}}),
                   {"@list", "-Q"},
                   abOverlap() + kNoOverlapRefused,
                   255,
                   "list.BIN",
                   ""});
  // ---- refused option words ----
  cases.push_back({"-Q before a refused word hides the banner",
                   allFiles(),
                   {"a.s19", "-Q", "-X"},
                   optionRefusal("-X", "Unknown option"),
                   255,
                   "a.BIN",
                   ""});
  cases.push_back({"a refused word before -Q still shows the banner",
                   allFiles(),
                   {"a.s19", "-X", "-Q"},
                   kBanner + optionRefusal("-X", "Unknown option"),
                   255,
                   "a.BIN",
                   ""});
  cases.push_back({"-Q before a refused value",
                   allFiles(),
                   {"a.s19", "-Q", "-S=zz"},
                   optionRefusal("-S=zz", "Bad digit"),
                   255,
                   "a.BIN",
                   ""});
  cases.push_back({"-Q --version before a refused word",
                   allFiles(),
                   {"a.s19", "-Q", "--version", "-X"},
                   optionRefusal("-X", "Unknown option"),
                   255,
                   "a.BIN",
                   ""});
  cases.push_back({"Quiet takes no value",
                   allFiles(),
                   {"a.s19", "-Q=1"},
                   kBanner + optionRefusal("-Q=1", "No value allowed"),
                   255,
                   "a.BIN",
                   ""});
  cases.push_back({"--quiet=yes is refused before it takes effect",
                   allFiles(),
                   {"a.s19", "--quiet=yes"},
                   kBanner + optionRefusal("--quiet=yes", "No value allowed"),
                   255,
                   "a.BIN",
                   ""});
  cases.push_back({"a refused -Q=1 leaves an earlier -Q in effect",
                   allFiles(),
                   {"a.s19", "-Q", "-Q=1"},
                   optionRefusal("-Q=1", "No value allowed"),
                   255,
                   "a.BIN",
                   ""});
  return cases;
}

TEST(Quiet, PrintsOnlyTheMessagesOfAFailure) {
  ASSERT_FALSE(helpPage("quillet").empty()) << kHelpPageFile << " is missing or has no usage line";
  for (const RunCase& row : quietCases()) {
    runWholeOutputCase(row);
  }
}

// A device takes the output as it is written, so the folder must stay as it was.
TEST(Quiet, WriteErrorOfADevice) {
  if (!std::filesystem::is_character_file("/dev/full")) {
    GTEST_SKIP() << "no /dev/full on this system";
  }
  runWholeOutputCase({"a full device",
                      allFiles(),
                      {"a.s19", "-Q", "-V", "-O=/dev/full", "-OV"},
                      writeErrorLine("No space left on device"),
                      255,
                      "",
                      ""});
}

}  // namespace
