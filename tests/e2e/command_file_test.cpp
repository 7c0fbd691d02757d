// Command files: how they are found, their comment, option and input lines, refused option
// lines, long lines, line ends, the option save area, and the moment at which each option of a
// command file counts.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "support/e2e.h"

namespace {

using quillet_test::accepted;
using quillet_test::binaryLines;
using quillet_test::chunkLine;
using quillet_test::existsLine;
using quillet_test::formatError;
using quillet_test::formatLine;
using quillet_test::InputFile;
using quillet_test::kMapHeading;
using quillet_test::kPreviousOutput;
using quillet_test::kSaveAreaFull;
using quillet_test::leftOutLine;
using quillet_test::longLineError;
using quillet_test::mapLine;
using quillet_test::notFoundLine;
using quillet_test::openLine;
using quillet_test::outputLine;
using quillet_test::overridden;
using quillet_test::patternBytes;
using quillet_test::processing;
using quillet_test::refused;
using quillet_test::RunCase;
using quillet_test::runCase;
using quillet_test::s1;
using quillet_test::summaryLine;
using quillet_test::wrapError;
using quillet_test::writingLine;

const std::string kS19 = quillet_test::kS19Name;

std::string aData() {
  return patternBytes(16, 51);
}
std::string bData() {
  return patternBytes(16, 52);
}
InputFile aFile() {
  return {"a.s19", s1(0x100, aData()) + "\n"};
}
InputFile bFile() {
  return {"b.s19", s1(0x120, bData()) + "\n"};
}
std::string loaded(const std::string& name, unsigned low) {
  return formatLine(name, kS19) + summaryLine(1, name, low, low + 15);
}
std::string aLoaded() {
  return loaded("a.s19", 0x100);
}
std::string bLoaded() {
  return loaded("b.s19", 0x120);
}
std::string aOutput(const std::string& name) {
  return outputLine(name, 16, 0x100, 0x10F);
}
std::string abImage(char gap) {
  return aData() + std::string(16, gap) + bData();
}
std::string abOutput(const std::string& name) {
  return outputLine(name, 0x30, 0x100, 0x12F);
}

std::vector<RunCase> findingCases() {
  std::vector<RunCase> cases;
  cases.push_back({"name without extension opened unchanged",
                   {{"list", "a.s19\n"}, {"list.QLC", "b.s19\n"}, aFile(), bFile()},
                   {"@list"},
                   processing("list") + aLoaded() + aOutput("list.BIN"),
                   0,
                   "list.BIN",
                   aData()});
  cases.push_back({".QLC appended when the name does not open",
                   {{"build.QLC", "a.s19\n"}, aFile()},
                   {"@build"},
                   processing("build.QLC") + aLoaded() + aOutput("build.BIN"),
                   0,
                   "build.BIN",
                   aData()});
  cases.push_back({"name with an extension is opened as given",
                   {{"cmd.qlc", "a.s19\n"}, aFile()},
                   {"@cmd.qlc"},
                   processing("cmd.qlc") + aLoaded() + aOutput("cmd.BIN"),
                   0,
                   "cmd.BIN",
                   aData()});
  cases.push_back({"command file in a folder",
                   {{"sub/list.QLC", "a.s19\n"}, aFile()},
                   {"@sub/list"},
                   processing("sub/list.QLC") + aLoaded() + aOutput("sub/list.BIN"),
                   0,
                   "sub/list.BIN",
                   aData()});
  cases.push_back({"not found: the message shows the name with .QLC",
                   {aFile()},
                   {"@nothing"},
                   notFoundLine("nothing.QLC"),
                   255,
                   "nothing.BIN",
                   ""});
  cases.push_back({"a name with a dot never gets .QLC",
                   {{"my.list.QLC", "a.s19\n"}, aFile()},
                   {"@my.list"},
                   notFoundLine("my.list"),
                   255,
                   "my.BIN",
                   ""});
  cases.push_back({"a dot in a folder part is no extension",
                   {{"d.d/list.QLC", "a.s19\n"}, aFile()},
                   {"@d.d/list"},
                   processing("d.d/list.QLC") + aLoaded() + aOutput("d.d/list.BIN"),
                   0,
                   "d.d/list.BIN",
                   aData()});
  cases.push_back({".qlc in lower case when .QLC does not open",
                   {{"build.qlc", "a.s19\n"}, aFile()},
                   {"@build"},
                   processing("build.qlc") + aLoaded() + aOutput("build.BIN"),
                   0,
                   "build.BIN",
                   aData()});
  cases.push_back({".QLC comes before .qlc",
                   {{"build.QLC", "a.s19\n"}, {"build.qlc", "b.s19\n"}, aFile(), bFile()},
                   {"@build"},
                   processing("build.QLC") + aLoaded() + aOutput("build.BIN"),
                   0,
                   "build.BIN",
                   aData()});
  cases.push_back(
      {"the name as given comes before both extensions",
       {{"build", "a.s19\n"}, {"build.QLC", "b.s19\n"}, {"build.qlc", "b.s19\n"}, aFile(), bFile()},
       {"@build"},
       processing("build") + aLoaded() + aOutput("build.BIN"),
       0,
       "build.BIN",
       aData()});
  cases.push_back({"./build finds build.qlc",
                   {{"build.qlc", "a.s19\n"}, aFile()},
                   {"@./build"},
                   processing("./build.qlc") + aLoaded() + aOutput("./build.BIN"),
                   0,
                   "build.BIN",
                   aData()});
  cases.push_back({"a path through .. finds cfg/build.QLC",
                   {{"sub/keep", ""}, {"cfg/build.QLC", "a.s19\n"}, aFile()},
                   {"@sub/../cfg/build"},
                   processing("sub/../cfg/build.QLC") + aLoaded() + aOutput("sub/../cfg/build.BIN"),
                   0,
                   "cfg/build.BIN",
                   aData()});
  cases.push_back({"not found with either extension: the message shows .QLC",
                   {{"build.txt", "a.s19\n"}, aFile()},
                   {"@build"},
                   notFoundLine("build.QLC"),
                   255,
                   "build.BIN",
                   ""});
  cases.push_back({"a name with a dot never gets .qlc either",
                   {{"my.list.qlc", "a.s19\n"}, aFile()},
                   {"@my.list"},
                   notFoundLine("my.list"),
                   255,
                   "my.BIN",
                   ""});
  // The quick start builds in build/: "@build" beside it must still find build.QLC.
  cases.push_back({"a folder of the name is passed over for .QLC",
                   {{"build/keep", ""}, {"build.QLC", "a.s19\n"}, aFile()},
                   {"@build"},
                   processing("build.QLC") + aLoaded() + aOutput("build.BIN"),
                   0,
                   "build.BIN",
                   aData()});
  cases.push_back({"folders of the name and of .QLC are passed over for .qlc",
                   {{"build/keep", ""}, {"build.QLC/keep", ""}, {"build.qlc", "a.s19\n"}, aFile()},
                   {"@build"},
                   processing("build.qlc") + aLoaded() + aOutput("build.BIN"),
                   0,
                   "build.BIN",
                   aData()});
  cases.push_back({"only folders of the three names: not found",
                   {{"build/keep", ""}, {"build.QLC/keep", ""}, {"build.qlc/keep", ""}, aFile()},
                   {"@build"},
                   notFoundLine("build.QLC"),
                   255,
                   "build.BIN",
                   ""});
  cases.push_back({"a folder named with an extension: not found",
                   {{"cmds.d/keep", ""}, aFile()},
                   {"@cmds.d"},
                   notFoundLine("cmds.d"),
                   255,
                   "cmds.BIN",
                   ""});
  // The command file beside the folder is the one read, its Map line too.
  cases.push_back({"a map line in the command file beside a folder",
                   {{"build/keep", ""}, {"build.QLC", "-M\na.s19\n"}, aFile()},
                   {"@build"},
                   processing("build.QLC") + accepted("-M") + aLoaded() + kMapHeading +
                       "  $0100-$010F  a.s19\n" + aOutput("build.BIN"),
                   0,
                   "build.BIN",
                   aData()});
  cases.push_back({"a missing second command file after a loaded one",
                   {{"one", "a.s19\n"}, aFile()},
                   {"@one", "@two"},
                   processing("one") + aLoaded() + notFoundLine("two.QLC"),
                   255,
                   "one.BIN",
                   ""});
  return cases;
}

TEST(CommandFile, Finding) {
  for (const RunCase& row : findingCases()) {
    runCase(row);
  }
}

std::vector<RunCase> lineCases() {
  const std::string a = aLoaded();
  std::vector<RunCase> cases;
  cases.push_back(
      {"comments, empty lines and separators only",
       {{"list", "; comment\n\n   \n\t\n  ; indented comment\n \t a.s19\n;\n"}, aFile()},
       {"@list"},
       processing("list") + a + aOutput("list.BIN"),
       0,
       "list.BIN",
       aData()});
  cases.push_back({"an option line with a trailing comment",
                   {{"list", "-OV ; replace an existing output\na.s19\n"},
                    aFile(),
                    {"list.BIN", kPreviousOutput}},
                   {"@list"},
                   processing("list") + accepted("-OV") + a + aOutput("list.BIN"),
                   0,
                   "list.BIN",
                   aData()});
  cases.push_back({"option words after leading separators and before a tab",
                   {{"list", "   -O=tab.img\t; ignored words\na.s19\n"}, aFile()},
                   {"@list"},
                   processing("list") + accepted("-O=tab.img") + a + aOutput("tab.img"),
                   0,
                   "tab.img",
                   aData()});
  cases.push_back({"CR LF line ends",
                   {{"list", "; built on DOS\r\n-O=crlf.img\r\n  a.s19\r\n\r\n"}, aFile()},
                   {"@list"},
                   processing("list") + accepted("-O=crlf.img") + a + aOutput("crlf.img"),
                   0,
                   "crlf.img",
                   aData()});
  cases.push_back({"last line without a line feed",
                   {{"list", "b.s19\na.s19"}, aFile(), bFile()},
                   {"@list"},
                   processing("list") + bLoaded() + a + abOutput("list.BIN"),
                   0,
                   "list.BIN",
                   abImage('\0')});
  cases.push_back({"last option line without a line feed",
                   {{"list", "a.s19\n-O=last.img"}, aFile()},
                   {"@list"},
                   processing("list") + a + accepted("-O=last.img") + aOutput("last.img"),
                   0,
                   "last.img",
                   aData()});
  cases.push_back({"ctrl-z ends a command file",
                   {{"list", "a.s19\n\x1A" + std::string("b.s19\n")}, aFile(), bFile()},
                   {"@list"},
                   processing("list") + a + aOutput("list.BIN"),
                   0,
                   "list.BIN",
                   aData()});
  cases.push_back({"a line beginning with @ names an input file",
                   {{"list", "@data.s19\n"}, {"@data.s19", s1(0x100, aData()) + "\n"}},
                   {"@list"},
                   processing("list") + loaded("@data.s19", 0x100) + aOutput("list.BIN"),
                   0,
                   "list.BIN",
                   aData()});
  cases.push_back({"a line beginning with @ does not nest command files",
                   {{"list", "@other\n"}, {"other", "a.s19\n"}, aFile()},
                   {"@list"},
                   processing("list") + openLine("@other"),
                   255,
                   "list.BIN",
                   ""});
  cases.push_back({"binary input line with spaces around its parameters",
                   {{"list", "rom.img = 100 , 4\n"}, {"rom.img", "WXYZ"}},
                   {"@list"},
                   processing("list") + binaryLines("rom.img", 0x100, 4, 0) + chunkLine(4) +
                       outputLine("list.BIN", 4, 0x100, 0x103),
                   0,
                   "list.BIN",
                   "WXYZ"});
  cases.push_back(
      {"command-line inputs around a command file, in order",
       {{"list", "b.s19\n"}, {"c.s19", s1(0x108, "zz") + "\n"}, aFile(), bFile()},
       {"a.s19", "@list", "c.s19"},
       a + processing("list") + bLoaded() + formatLine("c.s19", kS19) +
           summaryLine(1, "c.s19", 0x108, 0x109) + abOutput("a.BIN"),
       0,
       "a.BIN",
       aData().substr(0, 8) + "zz" + aData().substr(10) + std::string(16, '\0') + bData()});
  cases.push_back(
      {"a refused input line ends the run",
       {{"list", "a.s19\nrom.img=FFFF,2\nb.s19\n"}, aFile(), bFile(), {"rom.img", "ab"}},
       {"@list"},
       processing("list") + a + wrapError(2, "rom.img"),
       255,
       "list.BIN",
       ""});
  cases.push_back({"an input line that cannot be opened ends the run",
                   {{"list", "a.s19\n  gone.s19  \nb.s19\n"}, aFile(), bFile()},
                   {"@list", "-OV"},
                   processing("list") + a + openLine("gone.s19"),
                   255,
                   "list.BIN",
                   ""});
  cases.push_back({"an input line that fails to load ends the run",
                   {{"list", "a.s19\nbad.s19\n"}, aFile(), {"bad.s19", s1(0x10, "ok") + "\nS\n"}},
                   {"@list"},
                   processing("list") + a + formatLine("bad.s19", kS19) + formatError("S19", 1),
                   255,
                   "list.BIN",
                   ""});
  return cases;
}

TEST(CommandFile, Lines) {
  for (const RunCase& row : lineCases()) {
    runCase(row);
  }
}

// A refused option line ends the run at once, as a refused option word does on the command
// line: the inputs after it are not read and no output is written.
TEST(CommandFile, RefusedOptionLineEndsTheRun) {
  struct Row {
    std::string word;
    std::string reason;
  };
  const std::vector<Row> rows = {
      {"-X", "Unknown option"},
      {"--no-overlap", "Unknown option"},
      {"-OV=1", "No value allowed"},
      {"-?=1", "No value allowed"},
      {"-S=$$1", "Bad digit"},
      {"-S=zz", "Bad digit"},
      {"-S=8000hh", "Bad digit"},
      {"-S=$", "Missing value"},
      {"-L=h", "Missing value"},
      {"-L=60G0", "Bad digit"},
      {"-S=10000", "Value too large"},
      {"-L=10001", "Value too large"},
      {"-C=xyz", "Unknown format"},
      {"-C=BIN", "Unknown format"},
      {"-C=", "Missing value"},
      {"-+", "Unknown option"},
      {"-=x", "Unknown option"},
      // Binary counts for the first input, which a.s19 already was.
      {"-B", "First input already read"},
      {"-B+", "First input already read"},
      {"-B-", "First input already read"},
      {"-Binary", "First input already read"},
      {"-F=FF", "Command line only"},
      {"-F", "Command line only"},
      {"-F-", "Command line only"},
      {"-Fill=00", "Command line only"},
      {"--fill=FF", "Command line only"},
  };
  for (const Row& row : rows) {
    RunCase run;
    run.name = row.word;
    run.files = {
        {"list", "a.s19\n" + row.word + " ; the rest of the line\nb.s19\n"}, aFile(), bFile()};
    run.args = {"@list", "-OV"};
    run.out = processing("list") + aLoaded() + refused(row.word, row.reason);
    run.status = 255;
    run.outputName = "list.BIN";
    runCase(run);
  }
}

// Help and version lines are taken and change nothing: the help test and the version were
// done before the file was read.
TEST(CommandFile, HelpAndVersionLinesChangeNothing) {
  for (const std::string word : {"-?", "-h", "-H", "--help", "--HELP", "--version", "--"}) {
    RunCase run;
    run.name = word;
    run.files = {{"list", word + "\na.s19\n"}, aFile()};
    run.args = {"@list"};
    run.out = processing("list") + accepted(word) + aLoaded() + aOutput("list.BIN");
    run.outputName = "list.BIN";
    run.image = aData();
    runCase(run);
  }
}

// A line holds 4095 characters before its line feed; a longer comment is passed over whole, and
// any other longer line ends the run.
TEST(CommandFile, LongLines) {
  const std::string blanks(4092, ' ');
  std::vector<RunCase> cases;
  cases.push_back({"a long comment is passed over whole",
                   {{"list", ";" + std::string(5000, 'x') + "-OV\na.s19\n"}, aFile()},
                   {"@list"},
                   processing("list") + aLoaded() + aOutput("list.BIN"),
                   0,
                   "list.BIN",
                   aData()});
  cases.push_back({"a line of 4095 characters and its line feed",
                   {{"list", "-OV" + blanks + "\na.s19\n"}, aFile(), {"list.BIN", kPreviousOutput}},
                   {"@list"},
                   processing("list") + accepted("-OV") + aLoaded() + aOutput("list.BIN"),
                   0,
                   "list.BIN",
                   aData()});
  // A dropped carriage return does not count towards the 4095.
  cases.push_back(
      {"carriage returns do not count",
       {{"list", "-OV" + blanks + "\r\r\na.s19\r\n"}, aFile(), {"list.BIN", kPreviousOutput}},
       {"@list"},
       processing("list") + accepted("-OV") + aLoaded() + aOutput("list.BIN"),
       0,
       "list.BIN",
       aData()});
  cases.push_back({"a line of 4096 characters",
                   {{"list", "a.s19\n-OV " + blanks + "\n"}, aFile()},
                   {"@list"},
                   processing("list") + aLoaded() + longLineError("list"),
                   255,
                   "list.BIN",
                   ""});
  for (const RunCase& row : cases) {
    runCase(row);
  }
}

// Option words of exactly 100 characters.
std::string outputWord(char c) {
  return "-O=" + std::string(97, c);
}

TEST(CommandFile, OptionSaveAreaIsSharedByAllCommandFiles) {
  // Ten words of 100 characters and their terminators take 1010 of the 1024 bytes.
  std::string first;
  std::string firstOut;
  for (char c : {'a', 'b', 'c', 'd', 'e', 'f'}) {
    first += outputWord(c) + "\n";
    firstOut += accepted(outputWord(c));
  }
  std::string second;
  std::string secondOut;
  for (char c : {'g', 'h', 'i', 'j'}) {
    second += outputWord(c) + "\n";
    secondOut += accepted(outputWord(c));
  }
  const std::string prefix = processing("one") + firstOut + processing("two") + secondOut;
  std::vector<RunCase> cases;
  // 13 characters and the terminator fill the area to the last byte.
  cases.push_back({"the last word that fits",
                   {{"one", first}, {"two", second + "-O=out789.img\na.s19\n"}, aFile()},
                   {"@one", "@two"},
                   prefix + accepted("-O=out789.img") + aLoaded() + aOutput("out789.img"),
                   0,
                   "out789.img",
                   aData()});
  cases.push_back({"one character more does not fit",
                   {{"one", first}, {"two", second + "-O=out7890.img\na.s19\n"}, aFile()},
                   {"@one", "@two"},
                   prefix + kSaveAreaFull,
                   255,
                   "one.BIN",
                   ""});
  cases.push_back(
      {"a full area refuses even a one-character word",
       {{"one", first}, {"two", second + "-O=out789.img\na.s19\n"}, {"three", "-\n"}, aFile()},
       {"@one", "@two", "@three"},
       prefix + accepted("-O=out789.img") + aLoaded() + processing("three") + kSaveAreaFull,
       255,
       "one.BIN",
       ""});
  // A refused word is saved before it is refused: it too must fit.
  cases.push_back({"a refused word that does not fit",
                   {{"one", first}, {"two", second + "-Z234567890123\n"}, aFile()},
                   {"@one", "@two"},
                   prefix + kSaveAreaFull,
                   255,
                   "one.BIN",
                   ""});
  // Every reading of the same file uses the area again: 4 words of 101 bytes a reading.
  std::string four;
  std::string fourOut;
  for (char c : {'p', 'q', 'r', 's'}) {
    four += outputWord(c) + "\n";
    fourOut += accepted(outputWord(c));
  }
  cases.push_back({"reading one file three times",
                   {{"four", four}},
                   {"@four", "@four", "@four"},
                   processing("four") + fourOut + processing("four") + fourOut +
                       processing("four") + accepted(outputWord('p')) + accepted(outputWord('q')) +
                       kSaveAreaFull,
                   255,
                   "four.BIN",
                   ""});
  for (const RunCase& row : cases) {
    runCase(row);
  }
}

// Each setting counts from the moment at which the run reads it.
std::vector<RunCase> timingCases() {
  const std::string a = aLoaded();
  const std::string b = bLoaded();
  std::vector<RunCase> cases;
  cases.push_back({"Output replaces the default name",
                   {{"list", "a.s19\n-O=late.img\n"}, aFile()},
                   {"@list"},
                   processing("list") + a + accepted("-O=late.img") + aOutput("late.img"),
                   0,
                   "late.img",
                   aData()});
  // The command line stands after every input word, so it wins as a later word would.
  cases.push_back({"Output of the command line wins over the command file's",
                   {{"list", "-O=file.img\na.s19\n"}, aFile()},
                   {"@list", "-O=cmdline.img"},
                   processing("list") + overridden("-O=file.img") + a + aOutput("cmdline.img"),
                   0,
                   "cmdline.img",
                   aData()});
  cases.push_back({"OVerwrite after the last input still counts",
                   {{"list", "a.s19\n-overwrite\n"}, aFile(), {"list.BIN", kPreviousOutput}},
                   {"@list"},
                   processing("list") + a + accepted("-overwrite") + aOutput("list.BIN"),
                   0,
                   "list.BIN",
                   aData()});
  cases.push_back({"Startaddr, Length and Verbose count for the output",
                   {{"list", "a.s19\n-S=104\n-L=8\n-V\n"}, aFile()},
                   {"@list"},
                   processing("list") + a + accepted("-S=104") + accepted("-L=8") + accepted("-V") +
                       leftOutLine(0x100, 0x103) + leftOutLine(0x10C, 0x10F) +
                       writingLine("list.BIN", 0x104, 0x10B) +
                       outputLine("list.BIN", 8, 0x104, 0x10B),
                   0,
                   "list.BIN",
                   aData().substr(4, 8)});
  cases.push_back({"Fill on the command line fills",
                   {{"list", "a.s19\nb.s19\n"}, aFile(), bFile()},
                   {"@list", "-F=FF"},
                   processing("list") + a + b + abOutput("list.BIN"),
                   0,
                   "list.BIN",
                   abImage('\xFF')});
  cases.push_back({"Convert counts only for the inputs after its line",
                   {{"list", "a.s19\n-C=HEX\nb.s19\n"}, aFile(), bFile()},
                   {"@list"},
                   processing("list") + a + accepted("-C=HEX") +
                       formatLine("b.s19", "HEX (Intel)") + formatError("HEX", 0),
                   255,
                   "list.BIN",
                   ""});
  cases.push_back({"Convert in one command file counts for the next one",
                   {{"one", "-C=HEX\n"}, {"two", "a.s19\n"}, aFile()},
                   {"@one", "@two"},
                   processing("one") + accepted("-C=HEX") + processing("two") +
                       formatLine("a.s19", "HEX (Intel)") + formatError("HEX", 0),
                   255,
                   "one.BIN",
                   ""});
  cases.push_back({"Convert of the command line wins over a command file's Convert-",
                   {{"list", "-C-\na.s19\n"}, aFile()},
                   {"@list", "-C=DBG"},
                   processing("list") + overridden("-C-") + formatLine("a.s19", "DBG (Microsoft)") +
                       formatError("DBG", 0),
                   255,
                   "list.BIN",
                   ""});
  cases.push_back(
      {"Output switched off returns to the default name",
       {{"list", "-O=file.img\na.s19\n-O-\n"}, aFile()},
       {"@list"},
       processing("list") + accepted("-O=file.img") + a + accepted("-O-") + aOutput("list.BIN"),
       0,
       "list.BIN",
       aData()});
  cases.push_back({"Output switched off and named again",
                   {{"list", "-O=one.img\n-O-\na.s19\n-O=two.img\n"}, aFile()},
                   {"@list"},
                   processing("list") + accepted("-O=one.img") + accepted("-O-") + a +
                       accepted("-O=two.img") + aOutput("two.img"),
                   0,
                   "two.img",
                   aData()});
  // Binary counts for the run's first input: before it, it makes that input binary; after it,
  // it would change nothing and is refused.
  const std::string aText = aFile().bytes;
  const unsigned aSize = static_cast<unsigned>(aText.size());
  cases.push_back({"Binary before the first input",
                   {{"list", "; binary\n\n-B\na.s19\n"}, aFile()},
                   {"@list"},
                   processing("list") + accepted("-B") + binaryLines("a.s19", 0, aSize, 0) +
                       chunkLine(aSize) + outputLine("list.BIN", aSize, 0, aSize - 1),
                   0,
                   "list.BIN",
                   aText});
  cases.push_back({"Binary switched on and off before the first input",
                   {{"list", "-B\n-B-\na.s19\n"}, aFile()},
                   {"@list"},
                   processing("list") + accepted("-B") + accepted("-B-") + a + aOutput("list.BIN"),
                   0,
                   "list.BIN",
                   aData()});
  cases.push_back({"Binary after a command-line input",
                   {{"list", "-B\n"}, aFile()},
                   {"a.s19", "@list"},
                   a + processing("list") + refused("-B", "First input already read"),
                   255,
                   "a.BIN",
                   ""});
  cases.push_back(
      {"Binary in a second command file",
       {{"one", "a.s19\n"}, {"two", "-B+\n"}, aFile()},
       {"@one", "@two"},
       processing("one") + a + processing("two") + refused("-B+", "First input already read"),
       255,
       "one.BIN",
       ""});
  cases.push_back({"--overwrite in a command file is -overwrite",
                   {{"list", "a.s19\n--overwrite\n"}, aFile(), {"list.BIN", kPreviousOutput}},
                   {"@list"},
                   processing("list") + a + accepted("--overwrite") + aOutput("list.BIN"),
                   0,
                   "list.BIN",
                   aData()});
  return cases;
}

// Every row the command line set, on or off, stands whatever a command file says of it; the
// command file's line is still checked, and reported as overridden.
std::vector<RunCase> commandLineWinsCases() {
  const std::string a = aLoaded();
  std::vector<RunCase> cases;
  auto add = [&cases](const std::string& name, const std::string& list,
                      const std::vector<std::string>& args, const std::string& out, int status,
                      const std::string& outputName, const std::string& image) {
    cases.push_back({name, {{"list", list}, aFile()}, args, out, status, outputName, image});
  };
  add("Startaddr", "-S=104\na.s19\n", {"@list", "-S=108"},
      processing("list") + overridden("-S=104") + a + leftOutLine(0x100, 0x107) +
          outputLine("list.BIN", 8, 0x108, 0x10F),
      0, "list.BIN", aData().substr(8));
  add("Startaddr switched off", "a.s19\n-S=104\n", {"@list", "-S-"},
      processing("list") + a + overridden("-S=104") + aOutput("list.BIN"), 0, "list.BIN", aData());
  add("Length", "-L=4\na.s19\n", {"@list", "-L=8"},
      processing("list") + overridden("-L=4") + a + leftOutLine(0x108, 0x10F) +
          outputLine("list.BIN", 8, 0x100, 0x107),
      0, "list.BIN", aData().substr(0, 8));
  add("Verbose switched off", "-V\na.s19\n", {"@list", "-V-"},
      processing("list") + overridden("-V") + a + aOutput("list.BIN"), 0, "list.BIN", aData());
  add("Verbose switched on", "-V-\na.s19\n", {"@list", "-V"},
      processing("list") + overridden("-V-") + a + writingLine("list.BIN", 0x100, 0x10F) +
          aOutput("list.BIN"),
      0, "list.BIN", aData());
  add("Output switched off keeps the default name", "-O=file.img\na.s19\n", {"@list", "-O-"},
      processing("list") + overridden("-O=file.img") + a + aOutput("list.BIN"), 0, "list.BIN",
      aData());
  add("Convert", "-C=HEX\na.s19\n", {"@list", "-C=S19"},
      processing("list") + overridden("-C=HEX") + a + aOutput("list.BIN"), 0, "list.BIN", aData());
  add("Binary", "-B\na.s19\n", {"@list", "-B-"},
      processing("list") + overridden("-B") + a + aOutput("list.BIN"), 0, "list.BIN", aData());
  add("Binary after the first input is still refused", "a.s19\n-B\n", {"@list", "-B-"},
      processing("list") + a + refused("-B", "First input already read"), 255, "list.BIN", "");
  // "--" is the help switch turned off: every help word of a command file is that switch.
  add("the help words after --", "-h\n-?\n--HELP\n-help\na.s19\n", {"@list", "--"},
      processing("list") + overridden("-h") + overridden("-?") + overridden("--HELP") +
          overridden("-help") + a + aOutput("list.BIN"),
      0, "list.BIN", aData());
  add("a refused line is still refused", "a.s19\n-S=zz\n", {"@list", "-S=104"},
      processing("list") + a + refused("-S=zz", "Bad digit"), 255, "list.BIN", "");
  add("Fill is still command line only", "-F=FF\na.s19\n", {"@list", "-F=00"},
      processing("list") + refused("-F=FF", "Command line only"), 255, "list.BIN", "");
  add("other rows still count", "-V\na.s19\n", {"@list", "-O=cmd.img"},
      processing("list") + accepted("-V") + a + writingLine("cmd.img", 0x100, 0x10F) +
          aOutput("cmd.img"),
      0, "cmd.img", aData());
  return cases;
}

TEST(CommandFile, CommandLineWinsForEveryRow) {
  for (const RunCase& row : commandLineWinsCases()) {
    runCase(row);
  }
}

TEST(CommandFile, OverwriteOfTheCommandLineWins) {
  quillet_test::TempDir dir;
  quillet_test::writeFiles(dir,
                           {{"list", "a.s19\n-OV-\n"}, aFile(), {"list.BIN", kPreviousOutput}});
  quillet_test::expectRun(
      quillet_test::runQuillet(dir, {"@list", "-OV"}), 0,
      processing("list") + aLoaded() + overridden("-OV-") + aOutput("list.BIN"));
  EXPECT_EQ(dir.read("list.BIN"), aData());

  // Switched off on the command line, an OVerwrite line cannot replace the file.
  quillet_test::writeFiles(dir, {{"list", "a.s19\n-OV\n"}, {"list.BIN", kPreviousOutput}});
  quillet_test::expectRun(
      quillet_test::runQuillet(dir, {"@list", "-OV-"}), 255,
      processing("list") + aLoaded() + overridden("-OV") + existsLine("list.BIN"));
  EXPECT_EQ(dir.read("list.BIN"), kPreviousOutput);
}

TEST(CommandFile, SettingsTakeEffectWhenTheirLineIsRead) {
  for (const RunCase& row : timingCases()) {
    runCase(row);
  }
}

}  // namespace

namespace {

// A command file that is a FIFO can be read once only: its Map line still counts for the inputs
// before it, and the run takes the writer's lines whole.
TEST(CommandFile, FifoWithAMapLine) {
  quillet_test::TempDir dir;
  const std::string data = patternBytes(16, 12);
  dir.write("a.s19", s1(0x100, data) + "\n");
  ASSERT_EQ(mkfifo(dir.file("cmd.qlc").c_str(), 0600), 0);
  const std::string lines = "a.s19\n-M\n";
  std::thread writer([&dir, &lines] {
    int fd = open(dir.file("cmd.qlc").c_str(), O_WRONLY);
    if (fd >= 0) {
      EXPECT_EQ(write(fd, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
      close(fd);
    }
  });
  quillet_test::RunResult result = quillet_test::runQuillet(dir, {"@cmd.qlc", "-O=out.bin"});
  // Lets the writer go on if the program never opened the FIFO.
  int unblock = open(dir.file("cmd.qlc").c_str(), O_RDONLY | O_NONBLOCK);
  writer.join();
  if (unblock >= 0) {
    close(unblock);
  }
  quillet_test::expectRun(result, 0,
                          processing("cmd.qlc") + formatLine("a.s19", kS19) +
                              summaryLine(1, "a.s19", 0x100, 0x10F) + accepted("-M") + kMapHeading +
                              mapLine(0x100, 0x10F, "a.s19") +
                              outputLine("out.bin", 16, 0x100, 0x10F));
  EXPECT_EQ(dir.read("out.bin"), data);
}

}  // namespace
