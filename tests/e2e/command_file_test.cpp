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

// The length of 16 is built into the ranges below: aOutput, abOutput, loaded and several rows
// count on a.s19 ending at $010F.
std::string aData() {
  return patternBytes(16, 51);
}
std::string bData() {
  return patternBytes(16, 52);
}
// One S1 record at $0100 with 16 data bytes, so it covers $0100-$010F.
InputFile aFile() {
  return {"a.s19", s1(0x100, aData()) + "\n"};
}
// Starts at $0120, not straight after a.s19, so loading both leaves $0110-$011F unset. That gap is
// where the fill byte shows.
InputFile bFile() {
  return {"b.s19", s1(0x120, bData()) + "\n"};
}
// Fits only an input of 16 bytes, since the high address is low + 15: 0x120 gives 0x12F. An input
// of another size, such as the two-byte c.s19, has to spell out its own lines.
std::string loaded(const std::string& name, unsigned low) {
  return formatLine(name, kS19) + summaryLine(1, name, low, low + 15);
}
std::string aLoaded() {
  return loaded("a.s19", 0x100);
}
std::string bLoaded() {
  return loaded("b.s19", 0x120);
}
// The output line for a run whose image is a.s19 alone and uncut; rows that cut the range with -S
// or -L build theirs with outputLine.
std::string aOutput(const std::string& name) {
  return outputLine(name, 16, 0x100, 0x10F);
}
// The image in address order, whatever the load order was: 16 bytes of a.s19, 16 gap bytes, 16
// bytes of b.s19. The gap is zero unless the command line sets -F.
std::string abImage(char gap) {
  return aData() + std::string(16, gap) + bData();
}
// 0x30 is 48 bytes, the gap included: 0x100 + 0x30 - 1 = 0x12F.
std::string abOutput(const std::string& name) {
  return outputLine(name, 0x30, 0x100, 0x12F);
}

std::vector<RunCase> findingCases() {
  std::vector<RunCase> cases;
  // list.QLC is a decoy: if the extension were tried first, b.s19 would be loaded instead of
  // a.s19.
  cases.push_back(RunCase("name without extension opened unchanged")
                      .file("list", "a.s19\n")
                      .file("list.QLC", "b.s19\n")
                      .file(aFile())
                      .file(bFile())
                      .args({"@list"})
                      .out(processing("list") + aLoaded() + aOutput("list.BIN"))
                      .outputName("list.BIN")
                      .image(aData()));
  // The processing line shows the name that was opened, build.QLC, while the output becomes
  // build.BIN and not build.QLC.BIN.
  cases.push_back(RunCase(".QLC appended when the name does not open")
                      .file("build.QLC", "a.s19\n")
                      .file(aFile())
                      .args({"@build"})
                      .out(processing("build.QLC") + aLoaded() + aOutput("build.BIN"))
                      .outputName("build.BIN")
                      .image(aData()));
  // The extension is there already, so nothing is appended, and .BIN takes its place in the output
  // name.
  cases.push_back(RunCase("name with an extension is opened as given")
                      .file("cmd.qlc", "a.s19\n")
                      .file(aFile())
                      .args({"@cmd.qlc"})
                      .out(processing("cmd.qlc") + aLoaded() + aOutput("cmd.BIN"))
                      .outputName("cmd.BIN")
                      .image(aData()));
  // a.s19 lies beside the folder and not in it, so input names in a command file are not taken
  // relative to the command file. The default output, on the other hand, does go into sub.
  cases.push_back(RunCase("command file in a folder")
                      .file("sub/list.QLC", "a.s19\n")
                      .file(aFile())
                      .args({"@sub/list"})
                      .out(processing("sub/list.QLC") + aLoaded() + aOutput("sub/list.BIN"))
                      .outputName("sub/list.BIN")
                      .image(aData()));
  // The run ends before any input is read, so the expected text is this one message.
  cases.push_back(RunCase("not found: the message shows the name with .QLC")
                      .file(aFile())
                      .args({"@nothing"})
                      .out(notFoundLine("nothing.QLC"))
                      .status(255)
                      .outputName("nothing.BIN"));
  // my.list.QLC exists, but the dot in my.list already counts as an extension, so it is not tried
  // and the message shows the name unchanged. The default output name drops .list, giving my.BIN.
  cases.push_back(RunCase("a name with a dot never gets .QLC")
                      .file("my.list.QLC", "a.s19\n")
                      .file(aFile())
                      .args({"@my.list"})
                      .out(notFoundLine("my.list"))
                      .status(255)
                      .outputName("my.BIN"));
  // The search for an extension has to stop at the last slash. If the dot of d.d counted, .QLC
  // would not be appended and the default output name would be cut in the folder part.
  cases.push_back(RunCase("a dot in a folder part is no extension")
                      .file("d.d/list.QLC", "a.s19\n")
                      .file(aFile())
                      .args({"@d.d/list"})
                      .out(processing("d.d/list.QLC") + aLoaded() + aOutput("d.d/list.BIN"))
                      .outputName("d.d/list.BIN")
                      .image(aData()));
  // The processing line must show .qlc, the spelling that was opened, although .QLC was tried
  // before it.
  cases.push_back(RunCase(".qlc in lower case when .QLC does not open")
                      .file("build.qlc", "a.s19\n")
                      .file(aFile())
                      .args({"@build"})
                      .out(processing("build.qlc") + aLoaded() + aOutput("build.BIN"))
                      .outputName("build.BIN")
                      .image(aData()));
  // Needs a file system that tells upper from lower case; on another one the two names are the
  // same file and the second would replace the first.
  cases.push_back(RunCase(".QLC comes before .qlc")
                      .file("build.QLC", "a.s19\n")
                      .file("build.qlc", "b.s19\n")
                      .file(aFile())
                      .file(bFile())
                      .args({"@build"})
                      .out(processing("build.QLC") + aLoaded() + aOutput("build.BIN"))
                      .outputName("build.BIN")
                      .image(aData()));
  // All three candidates exist and only the bare name leads to a.s19, so this row fixes the first
  // place in the order.
  cases.push_back(RunCase("the name as given comes before both extensions")
                      .file("build", "a.s19\n")
                      .file("build.QLC", "b.s19\n")
                      .file("build.qlc", "b.s19\n")
                      .file(aFile())
                      .file(bFile())
                      .args({"@build"})
                      .out(processing("build") + aLoaded() + aOutput("build.BIN"))
                      .outputName("build.BIN")
                      .image(aData()));
  // The messages keep the leading ./ as typed, while the output is looked up as build.BIN, which
  // is the same file.
  cases.push_back(RunCase("./build finds build.qlc")
                      .file("build.qlc", "a.s19\n")
                      .file(aFile())
                      .args({"@./build"})
                      .out(processing("./build.qlc") + aLoaded() + aOutput("./build.BIN"))
                      .outputName("build.BIN")
                      .image(aData()));
  // sub/keep is there to make the folder sub exist, because sub/.. cannot be resolved without it.
  // The dots of .. belong to the folder part and must not stop .QLC from being appended.
  cases.push_back(
      RunCase("a path through .. finds cfg/build.QLC")
          .file("sub/keep", "")
          .file("cfg/build.QLC", "a.s19\n")
          .file(aFile())
          .args({"@sub/../cfg/build"})
          .out(processing("sub/../cfg/build.QLC") + aLoaded() + aOutput("sub/../cfg/build.BIN"))
          .outputName("cfg/build.BIN")
          .image(aData()));
  // build.txt must not be picked up. The message names build.QLC although build.qlc is the last
  // name tried.
  cases.push_back(RunCase("not found with either extension: the message shows .QLC")
                      .file("build.txt", "a.s19\n")
                      .file(aFile())
                      .args({"@build"})
                      .out(notFoundLine("build.QLC"))
                      .status(255)
                      .outputName("build.BIN"));
  // The counterpart of the my.list.QLC row: the dot rules out both extensions, not just the first.
  cases.push_back(RunCase("a name with a dot never gets .qlc either")
                      .file("my.list.qlc", "a.s19\n")
                      .file(aFile())
                      .args({"@my.list"})
                      .out(notFoundLine("my.list"))
                      .status(255)
                      .outputName("my.BIN"));
  // The quick start builds in build/: "@build" beside it must still find build.QLC.
  cases.push_back(RunCase("a folder of the name is passed over for .QLC")
                      .file("build/keep", "")
                      .file("build.QLC", "a.s19\n")
                      .file(aFile())
                      .args({"@build"})
                      .out(processing("build.QLC") + aLoaded() + aOutput("build.BIN"))
                      .outputName("build.BIN")
                      .image(aData()));
  // The keep files serve to create the folders. On POSIX systems open() for reading succeeds on a
  // folder, so a search that went by a successful open alone would stop at build and never reach
  // build.qlc.
  cases.push_back(RunCase("folders of the name and of .QLC are passed over for .qlc")
                      .file("build/keep", "")
                      .file("build.QLC/keep", "")
                      .file("build.qlc", "a.s19\n")
                      .file(aFile())
                      .args({"@build"})
                      .out(processing("build.qlc") + aLoaded() + aOutput("build.BIN"))
                      .outputName("build.BIN")
                      .image(aData()));
  // The result is the same as when none of the three names exists, down to the .QLC in the
  // message.
  cases.push_back(RunCase("only folders of the three names: not found")
                      .file("build/keep", "")
                      .file("build.QLC/keep", "")
                      .file("build.qlc/keep", "")
                      .file(aFile())
                      .args({"@build"})
                      .out(notFoundLine("build.QLC"))
                      .status(255)
                      .outputName("build.BIN"));
  // The dot in cmds.d means that no other name is tried, so passing over the folder leaves nothing
  // to read.
  cases.push_back(RunCase("a folder named with an extension: not found")
                      .file("cmds.d/keep", "")
                      .file(aFile())
                      .args({"@cmds.d"})
                      .out(notFoundLine("cmds.d"))
                      .status(255)
                      .outputName("cmds.BIN"));
  // The command file beside the folder is the one read, its Map line too.
  cases.push_back(RunCase("a map line in the command file beside a folder")
                      .file("build/keep", "")
                      .file("build.QLC", "-M\na.s19\n")
                      .file(aFile())
                      .args({"@build"})
                      .out(processing("build.QLC") + accepted("-M") + aLoaded() + kMapHeading +
                           "  $0100-$010F  a.s19\n" + aOutput("build.BIN"))
                      .outputName("build.BIN")
                      .image(aData()));
  // Command files are opened when their turn comes, not checked ahead: one is processed and a.s19
  // loaded before two is found missing. The default output name comes from the first word, so
  // one.BIN is the name that must have no output.
  cases.push_back(RunCase("a missing second command file after a loaded one")
                      .file("one", "a.s19\n")
                      .file(aFile())
                      .args({"@one", "@two"})
                      .out(processing("one") + aLoaded() + notFoundLine("two.QLC"))
                      .status(255)
                      .outputName("one.BIN"));
  return cases;
}

// An empty fixture that ties the rows to GoogleTest's parameter support. With the instantiation
// below, its tests are named CommandFile/Finding.Run/ followed by the row's name, which is what a
// test filter has to match.
class Finding : public ::testing::TestWithParam<RunCase> {};

TEST_P(Finding, Run) {
  runCase(GetParam());
}

// GoogleTest demands that the generated names be unique within a suite and consist of letters,
// digits and underscores. A new row therefore needs a name that stays distinct once runCaseName
// has turned it into such a form.
INSTANTIATE_TEST_SUITE_P(CommandFile, Finding, ::testing::ValuesIn(findingCases()),
                         quillet_test::runCaseName);

std::vector<RunCase> lineCases() {
  const std::string a = aLoaded();
  std::vector<RunCase> cases;
  // Lines of blanks or tabs are skipped like empty ones, a semicolon after leading blanks still
  // starts a comment, and the blanks before a.s19 do not become part of its name.
  cases.push_back(RunCase("comments, empty lines and separators only")
                      .file("list", "; comment\n\n   \n\t\n  ; indented comment\n \t a.s19\n;\n")
                      .file(aFile())
                      .args({"@list"})
                      .out(processing("list") + a + aOutput("list.BIN"))
                      .outputName("list.BIN")
                      .image(aData()));
  // The existing list.BIN gives -OV something to do: without the option the run would end because
  // the output exists. The word ends at the first blank, so the comment appears nowhere in the
  // message.
  cases.push_back(RunCase("an option line with a trailing comment")
                      .file("list", "-OV ; replace an existing output\na.s19\n")
                      .file(aFile())
                      .file("list.BIN", kPreviousOutput)
                      .args({"@list"})
                      .out(processing("list") + accepted("-OV") + a + aOutput("list.BIN"))
                      .outputName("list.BIN")
                      .image(aData()));
  // A tab ends the word just as a blank does; otherwise the output name would be tab.img followed
  // by a tab.
  cases.push_back(RunCase("option words after leading separators and before a tab")
                      .file("list", "   -O=tab.img\t; ignored words\na.s19\n")
                      .file(aFile())
                      .args({"@list"})
                      .out(processing("list") + accepted("-O=tab.img") + a + aOutput("tab.img"))
                      .outputName("tab.img")
                      .image(aData()));
  // If the carriage returns were kept, they would become part of the names crlf.img and a.s19, and
  // the last line would be an input name instead of an empty line.
  cases.push_back(RunCase("CR LF line ends")
                      .file("list", "; built on DOS\r\n-O=crlf.img\r\n  a.s19\r\n\r\n")
                      .file(aFile())
                      .args({"@list"})
                      .out(processing("list") + accepted("-O=crlf.img") + a + aOutput("crlf.img"))
                      .outputName("crlf.img")
                      .image(aData()));
  // Missing the final line feed must not lose a.s19. Listing b.s19 first also shows that the
  // messages follow the reading order while the image follows the addresses.
  cases.push_back(RunCase("last line without a line feed")
                      .file("list", "b.s19\na.s19")
                      .file(aFile())
                      .file(bFile())
                      .args({"@list"})
                      .out(processing("list") + bLoaded() + a + abOutput("list.BIN"))
                      .outputName("list.BIN")
                      .image(abImage('\0')));
  // The output name is settled after the last line has been read, so an option that comes after
  // the inputs still names the file.
  cases.push_back(RunCase("last option line without a line feed")
                      .file("list", "a.s19\n-O=last.img")
                      .file(aFile())
                      .args({"@list"})
                      .out(processing("list") + a + accepted("-O=last.img") + aOutput("last.img"))
                      .outputName("last.img")
                      .image(aData()));
  // The text is joined from two pieces because a hex escape takes in all hex digits that follow:
  // in "\x1Ab.s19" the b would belong to the escape. What follows the ctrl-z on the same line must
  // not be read either, so b.s19 is not loaded.
  cases.push_back(RunCase("ctrl-z ends a command file")
                      .file("list", "a.s19\n\x1A" + std::string("b.s19\n"))
                      .file(aFile())
                      .file(bFile())
                      .args({"@list"})
                      .out(processing("list") + a + aOutput("list.BIN"))
                      .outputName("list.BIN")
                      .image(aData()));
  // The leading @ has its special meaning on the command line only; here it is part of the file
  // name, and a file of just that name is loaded.
  cases.push_back(RunCase("a line beginning with @ names an input file")
                      .file("list", "@data.s19\n")
                      .file("@data.s19", s1(0x100, aData()) + "\n")
                      .args({"@list"})
                      .out(processing("list") + loaded("@data.s19", 0x100) + aOutput("list.BIN"))
                      .outputName("list.BIN")
                      .image(aData()));
  // A file named other exists and would load a.s19 if command files could nest. Instead the whole
  // of @other is taken as an input name, which cannot be opened.
  cases.push_back(RunCase("a line beginning with @ does not nest command files")
                      .file("list", "@other\n")
                      .file("other", "a.s19\n")
                      .file(aFile())
                      .args({"@list"})
                      .out(processing("list") + openLine("@other"))
                      .status(255)
                      .outputName("list.BIN"));
  // The blanks around the equals sign and the comma are dropped, and 100 is read as hexadecimal:
  // four bytes from $0100 end at $0103.
  cases.push_back(RunCase("binary input line with spaces around its parameters")
                      .file("list", "rom.img = 100 , 4\n")
                      .file("rom.img", "WXYZ")
                      .args({"@list"})
                      .out(processing("list") + binaryLines("rom.img", 0x100, 4, 0) + chunkLine(4) +
                           outputLine("list.BIN", 4, 0x100, 0x103))
                      .outputName("list.BIN")
                      .image("WXYZ"));
  // The command file is worked through in its place between the two inputs. c.s19 is loaded last
  // and puts zz over $0108-$0109 of a.s19, which is why the image takes 8 bytes, then zz, then the
  // rest from offset 10. The default output name comes from a.s19, the first word, and not from
  // list.
  cases.push_back(RunCase("command-line inputs around a command file, in order")
                      .file("list", "b.s19\n")
                      .file("c.s19", s1(0x108, "zz") + "\n")
                      .file(aFile())
                      .file(bFile())
                      .args({"a.s19", "@list", "c.s19"})
                      .out(a + processing("list") + bLoaded() + formatLine("c.s19", kS19) +
                           summaryLine(1, "c.s19", 0x108, 0x109) + abOutput("a.BIN"))
                      .outputName("a.BIN")
                      .image(aData().substr(0, 8) + "zz" + aData().substr(10) +
                             std::string(16, '\0') + bData()));
  // Two bytes from $FFFF would run past the end of the 64 KB address range. a.s19 is loaded by
  // then, but b.s19 is not reached and no image is expected.
  cases.push_back(RunCase("a refused input line ends the run")
                      .file("list", "a.s19\nrom.img=FFFF,2\nb.s19\n")
                      .file(aFile())
                      .file(bFile())
                      .file("rom.img", "ab")
                      .args({"@list"})
                      .out(processing("list") + a + wrapError(2, "rom.img"))
                      .status(255)
                      .outputName("list.BIN"));
  // Blanks are cut off at both ends of an input line, so the message shows gone.s19 without them.
  cases.push_back(RunCase("an input line that cannot be opened ends the run")
                      .file("list", "a.s19\n  gone.s19  \nb.s19\n")
                      .file(aFile())
                      .file(bFile())
                      .args({"@list", "-OV"})
                      .out(processing("list") + a + openLine("gone.s19"))
                      .status(255)
                      .outputName("list.BIN"));
  // The first record of bad.s19 is good and the second is cut short, so the failure comes after
  // loading has begun; formatError gets 1 here, where the rows that fail on their first line pass
  // 0.
  cases.push_back(
      RunCase("an input line that fails to load ends the run")
          .file("list", "a.s19\nbad.s19\n")
          .file(aFile())
          .file("bad.s19", s1(0x10, "ok") + "\nS\n")
          .args({"@list"})
          .out(processing("list") + a + formatLine("bad.s19", kS19) + formatError("S19", 1))
          .status(255)
          .outputName("list.BIN"));
  return cases;
}

class Lines : public ::testing::TestWithParam<RunCase> {};

TEST_P(Lines, Run) {
  runCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(CommandFile, Lines, ::testing::ValuesIn(lineCases()),
                         quillet_test::runCaseName);

// A refused option line ends the run at once, as a refused option word does on the command
// line: the inputs after it are not read and no output is written.
std::vector<RunCase> refusedLineCases() {
  // One refused word and the reason printed with it.
  struct Row {
    // Serves three times: as the row's name, as the start of the option line, and in the expected
    // message, which must show it exactly as written.
    std::string word;
    std::string reason;
  };
  // The number rows show how far the notation goes: one leading $ or one trailing h is taken off
  // and the rest must be hex digits. So $$1 and 8000hh leave a bad digit, while $ and h alone
  // leave no value. For Startaddr 10000 is already too large, while for Length the row needs
  // 10001. The word is checked for its value before it counts, so no row here is printed as
  // accepted.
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
  std::vector<RunCase> cases;
  for (const Row& row : rows) {
    // a.s19 before the refused line is loaded and reported, and b.s19 after it must not appear.
    // The trailing comment shows that the message holds the word alone and not the whole line.
    cases.push_back(RunCase(row.word)
                        .file("list", "a.s19\n" + row.word + " ; the rest of the line\nb.s19\n")
                        .file(aFile())
                        .file(bFile())
                        .args({"@list", "-OV"})
                        .out(processing("list") + aLoaded() + refused(row.word, row.reason))
                        .status(255)
                        .outputName("list.BIN"));
  }
  return cases;
}

class RefusedOptionLineEndsTheRun : public ::testing::TestWithParam<RunCase> {};

TEST_P(RefusedOptionLineEndsTheRun, Run) {
  runCase(GetParam());
}

// Words such as -B, -B+ and -B- differ only in characters that GoogleTest does not allow in test
// names. The name function has to keep them apart, because duplicate names in a suite are an
// error.
INSTANTIATE_TEST_SUITE_P(CommandFile, RefusedOptionLineEndsTheRun,
                         ::testing::ValuesIn(refusedLineCases()), quillet_test::runCaseWordName);

// Help and version lines are taken and change nothing: the help test and the version were
// done before the file was read.
std::vector<RunCase> helpAndVersionLineCases() {
  std::vector<RunCase> cases;
  // The list holds character literals, so declaring the variable as std::string is what makes word
  // + "\na.s19\n" a string addition and not pointer arithmetic. Upper-case spellings are included
  // because the case of the letters must not matter.
  for (const std::string word : {"-?", "-h", "-H", "--help", "--HELP", "--version", "--"}) {
    // The a.s19 line follows the word, so a run that stopped there for help or version would lack
    // the load and output lines. The accepted line shows the word as typed.
    cases.push_back(RunCase(word)
                        .file("list", word + "\na.s19\n")
                        .file(aFile())
                        .args({"@list"})
                        .out(processing("list") + accepted(word) + aLoaded() + aOutput("list.BIN"))
                        .outputName("list.BIN")
                        .image(aData()));
  }
  return cases;
}

class HelpAndVersionLinesChangeNothing : public ::testing::TestWithParam<RunCase> {};

TEST_P(HelpAndVersionLinesChangeNothing, Run) {
  runCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(CommandFile, HelpAndVersionLinesChangeNothing,
                         ::testing::ValuesIn(helpAndVersionLineCases()),
                         quillet_test::runCaseWordName);

// A line holds 4095 characters before its line feed; a longer comment is passed over whole, and
// any other longer line ends the run.
std::vector<RunCase> longLineCases() {
  // Chosen to reach the limit together with a short word: the 3 characters of -OV and 4092 blanks
  // make 4095, and one more blank makes 4096.
  const std::string blanks(4092, ' ');
  std::vector<RunCase> cases;
  // The comment line is 1 + 5000 + 3 = 5004 characters. If the part beyond the limit were taken as
  // a line of its own, it would be treated as an input name and the run would fail before reaching
  // a.s19.
  cases.push_back(RunCase("a long comment is passed over whole")
                      .file("list", ";" + std::string(5000, 'x') + "-OV\na.s19\n")
                      .file(aFile())
                      .args({"@list"})
                      .out(processing("list") + aLoaded() + aOutput("list.BIN"))
                      .outputName("list.BIN")
                      .image(aData()));
  // The line feed is not part of the count, so 4095 characters still fit. The existing list.BIN
  // proves that the option on this longest line really took effect.
  cases.push_back(RunCase("a line of 4095 characters and its line feed")
                      .file("list", "-OV" + blanks + "\na.s19\n")
                      .file(aFile())
                      .file("list.BIN", kPreviousOutput)
                      .args({"@list"})
                      .out(processing("list") + accepted("-OV") + aLoaded() + aOutput("list.BIN"))
                      .outputName("list.BIN")
                      .image(aData()));
  // A dropped carriage return does not count towards the 4095.
  cases.push_back(RunCase("carriage returns do not count")
                      .file("list", "-OV" + blanks + "\r\r\na.s19\r\n")
                      .file(aFile())
                      .file("list.BIN", kPreviousOutput)
                      .args({"@list"})
                      .out(processing("list") + accepted("-OV") + aLoaded() + aOutput("list.BIN"))
                      .outputName("list.BIN")
                      .image(aData()));
  // One character over the limit is enough, even though the excess is just a blank. The option is
  // not accepted first, and the message names the command file and not the line's text. a.s19 on
  // the line before has already been loaded.
  cases.push_back(RunCase("a line of 4096 characters")
                      .file("list", "a.s19\n-OV " + blanks + "\n")
                      .file(aFile())
                      .args({"@list"})
                      .out(processing("list") + aLoaded() + longLineError("list"))
                      .status(255)
                      .outputName("list.BIN"));
  return cases;
}

class LongLines : public ::testing::TestWithParam<RunCase> {};

TEST_P(LongLines, Run) {
  runCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(CommandFile, LongLines, ::testing::ValuesIn(longLineCases()),
                         quillet_test::runCaseName);

// Option words of exactly 100 characters.
std::string outputWord(char c) {
  // The 3 characters of -O= and 97 more make 100; the terminator brings the space taken to 101
  // bytes.
  return "-O=" + std::string(97, c);
}

// Output options suit the purpose because they may be repeated and take text of free length; a
// later one simply replaces the name. The first four rows start from the same ten saved words and
// differ in what comes next.
std::vector<RunCase> saveAreaCases() {
  // Ten words of 100 characters and their terminators take 1010 of the 1024 bytes.
  std::string first;
  // Kept in step with first: the file text and the expected messages are built in the same loop,
  // so their order agrees.
  std::string firstOut;
  // Six words take 606 bytes. The four in the second file take 404 more, and only the sum of both
  // files comes near the limit.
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
  // What is printed until 14 bytes of the area are left. The rows that use it must therefore read
  // both files, in this order.
  const std::string prefix = processing("one") + firstOut + processing("two") + secondOut;
  std::vector<RunCase> cases;
  // 13 characters and the terminator fill the area to the last byte.
  cases.push_back(RunCase("the last word that fits")
                      .file("one", first)
                      .file("two", second + "-O=out789.img\na.s19\n")
                      .file(aFile())
                      .args({"@one", "@two"})
                      .out(prefix + accepted("-O=out789.img") + aLoaded() + aOutput("out789.img"))
                      .outputName("out789.img")
                      .image(aData()));
  // 14 characters and the terminator need 15 bytes, but 1010 + 15 is 1025. The word is not
  // reported as accepted, and a.s19 on the next line is not read.
  cases.push_back(RunCase("one character more does not fit")
                      .file("one", first)
                      .file("two", second + "-O=out7890.img\na.s19\n")
                      .file(aFile())
                      .args({"@one", "@two"})
                      .out(prefix + kSaveAreaFull)
                      .status(255)
                      .outputName("one.BIN"));
  // out789.img has used up the 1024 bytes exactly, and a lone "-" would need 2 more with its
  // terminator. The message about the full area comes before any judgement on the word itself. It
  // stands after the load lines because the third file is read last.
  cases.push_back(
      RunCase("a full area refuses even a one-character word")
          .file("one", first)
          .file("two", second + "-O=out789.img\na.s19\n")
          .file("three", "-\n")
          .file(aFile())
          .args({"@one", "@two", "@three"})
          .out(prefix + accepted("-O=out789.img") + aLoaded() + processing("three") + kSaveAreaFull)
          .status(255)
          .outputName("one.BIN"));
  // A refused word is saved before it is refused: it too must fit.
  cases.push_back(RunCase("a refused word that does not fit")
                      .file("one", first)
                      .file("two", second + "-Z234567890123\n")
                      .file(aFile())
                      .args({"@one", "@two"})
                      .out(prefix + kSaveAreaFull)
                      .status(255)
                      .outputName("one.BIN"));
  // Every reading of the same file uses the area again: 4 words of 101 bytes a reading.
  std::string four;
  // Holds the messages of one complete reading; the third reading is cut short and has to be
  // spelled out word by word.
  std::string fourOut;
  for (char c : {'p', 'q', 'r', 's'}) {
    four += outputWord(c) + "\n";
    fourOut += accepted(outputWord(c));
  }
  // Nothing is given back between readings: two of them take 808 bytes, then p brings the total to
  // 909 and q to 1010. The r word would need 1111 bytes, so the third reading ends there.
  cases.push_back(RunCase("reading one file three times")
                      .file("four", four)
                      .args({"@four", "@four", "@four"})
                      .out(processing("four") + fourOut + processing("four") + fourOut +
                           processing("four") + accepted(outputWord('p')) +
                           accepted(outputWord('q')) + kSaveAreaFull)
                      .status(255)
                      .outputName("four.BIN"));
  return cases;
}

// Rows belong here when their result depends on how many bytes earlier words, possibly from
// another command file, have used up.
class OptionSaveAreaIsSharedByAllCommandFiles : public ::testing::TestWithParam<RunCase> {};

TEST_P(OptionSaveAreaIsSharedByAllCommandFiles, Run) {
  runCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(CommandFile, OptionSaveAreaIsSharedByAllCommandFiles,
                         ::testing::ValuesIn(saveAreaCases()), quillet_test::runCaseName);

// Each setting counts from the moment at which the run reads it.
std::vector<RunCase> timingCases() {
  const std::string a = aLoaded();
  const std::string b = bLoaded();
  std::vector<RunCase> cases;
  // a.s19 is loaded before the output name is known, so nothing may fix the name at the first
  // input.
  cases.push_back(RunCase("Output replaces the default name")
                      .file("list", "a.s19\n-O=late.img\n")
                      .file(aFile())
                      .args({"@list"})
                      .out(processing("list") + a + accepted("-O=late.img") + aOutput("late.img"))
                      .outputName("late.img")
                      .image(aData()));
  // The command line stands after every input word, so it wins as a later word would.
  cases.push_back(
      RunCase("Output of the command line wins over the command file's")
          .file("list", "-O=file.img\na.s19\n")
          .file(aFile())
          .args({"@list", "-O=cmdline.img"})
          .out(processing("list") + overridden("-O=file.img") + a + aOutput("cmdline.img"))
          .outputName("cmdline.img")
          .image(aData()));
  // list.BIN exists already. The check for an existing output has to wait until all lines are
  // read, otherwise the run would end before -overwrite is seen.
  cases.push_back(RunCase("OVerwrite after the last input still counts")
                      .file("list", "a.s19\n-overwrite\n")
                      .file(aFile())
                      .file("list.BIN", kPreviousOutput)
                      .args({"@list"})
                      .out(processing("list") + a + accepted("-overwrite") + aOutput("list.BIN"))
                      .outputName("list.BIN")
                      .image(aData()));
  // From $0104 a length of 8 ends at $010B, so 4 bytes are left out at each end and the image is
  // the 8 bytes of a.s19 from offset 4. Verbose accounts for the writing line; the left-out lines
  // also appear in rows without it.
  cases.push_back(RunCase("Startaddr, Length and Verbose count for the output")
                      .file("list", "a.s19\n-S=104\n-L=8\n-V\n")
                      .file(aFile())
                      .args({"@list"})
                      .out(processing("list") + a + accepted("-S=104") + accepted("-L=8") +
                           accepted("-V") + leftOutLine(0x100, 0x103) + leftOutLine(0x10C, 0x10F) +
                           writingLine("list.BIN", 0x104, 0x10B) +
                           outputLine("list.BIN", 8, 0x104, 0x10B))
                      .outputName("list.BIN")
                      .image(aData().substr(4, 8)));
  // Needs both inputs, because the fill byte shows only in the gap $0110-$011F. A command file
  // cannot set it, as the refused rows show.
  cases.push_back(RunCase("Fill on the command line fills")
                      .file("list", "a.s19\nb.s19\n")
                      .file(aFile())
                      .file(bFile())
                      .args({"@list", "-F=FF"})
                      .out(processing("list") + a + b + abOutput("list.BIN"))
                      .outputName("list.BIN")
                      .image(abImage('\xFF')));
  // a.s19 is read as S19 although -C=HEX follows it. b.s19 is then forced to HEX and fails on its
  // S record, and that failure is the proof that the setting took effect.
  cases.push_back(RunCase("Convert counts only for the inputs after its line")
                      .file("list", "a.s19\n-C=HEX\nb.s19\n")
                      .file(aFile())
                      .file(bFile())
                      .args({"@list"})
                      .out(processing("list") + a + accepted("-C=HEX") +
                           formatLine("b.s19", "HEX (Intel)") + formatError("HEX", 0))
                      .status(255)
                      .outputName("list.BIN"));
  // Settings belong to the run and not to the file that sets them; if they were reset at the end
  // of one, a.s19 would be recognized as S19 and load.
  cases.push_back(RunCase("Convert in one command file counts for the next one")
                      .file("one", "-C=HEX\n")
                      .file("two", "a.s19\n")
                      .file(aFile())
                      .args({"@one", "@two"})
                      .out(processing("one") + accepted("-C=HEX") + processing("two") +
                           formatLine("a.s19", "HEX (Intel)") + formatError("HEX", 0))
                      .status(255)
                      .outputName("one.BIN"));
  // If the -C- line took effect, the format would be recognized again and a.s19 would load. The
  // expected failure as DBG shows that the command line's choice still holds.
  cases.push_back(RunCase("Convert of the command line wins over a command file's Convert-")
                      .file("list", "-C-\na.s19\n")
                      .file(aFile())
                      .args({"@list", "-C=DBG"})
                      .out(processing("list") + overridden("-C-") +
                           formatLine("a.s19", "DBG (Microsoft)") + formatError("DBG", 0))
                      .status(255)
                      .outputName("list.BIN"));
  // -O- does not just undo an earlier word: the name falls back to the one made from the command
  // file's name, list.BIN.
  cases.push_back(RunCase("Output switched off returns to the default name")
                      .file("list", "-O=file.img\na.s19\n-O-\n")
                      .file(aFile())
                      .args({"@list"})
                      .out(processing("list") + accepted("-O=file.img") + a + accepted("-O-") +
                           aOutput("list.BIN"))
                      .outputName("list.BIN")
                      .image(aData()));
  // The last Output line decides. The -O- in between must not block a later name, and one.img is
  // not used.
  cases.push_back(RunCase("Output switched off and named again")
                      .file("list", "-O=one.img\n-O-\na.s19\n-O=two.img\n")
                      .file(aFile())
                      .args({"@list"})
                      .out(processing("list") + accepted("-O=one.img") + accepted("-O-") + a +
                           accepted("-O=two.img") + aOutput("two.img"))
                      .outputName("two.img")
                      .image(aData()));
  // Binary counts for the run's first input: before it, it makes that input binary; after it,
  // it would change nothing and is refused.
  const std::string aText = aFile().bytes;
  // The message helpers and the range work with unsigned numbers. In binary the image is the text
  // of the file itself, line feed included, so its size is that of the text and not the 16 data
  // bytes.
  const unsigned aSize = static_cast<unsigned>(aText.size());
  // Comments and empty lines do not count as inputs, so -B still comes in time. Read as binary,
  // a.s19 lands at address 0 and ends at aSize - 1 instead of going to $0100.
  cases.push_back(RunCase("Binary before the first input")
                      .file("list", "; binary\n\n-B\na.s19\n")
                      .file(aFile())
                      .args({"@list"})
                      .out(processing("list") + accepted("-B") + binaryLines("a.s19", 0, aSize, 0) +
                           chunkLine(aSize) + outputLine("list.BIN", aSize, 0, aSize - 1))
                      .outputName("list.BIN")
                      .image(aText));
  // -B- also has to come before the first input; after the pair, a.s19 is read as S19 again and
  // lands at $0100.
  cases.push_back(
      RunCase("Binary switched on and off before the first input")
          .file("list", "-B\n-B-\na.s19\n")
          .file(aFile())
          .args({"@list"})
          .out(processing("list") + accepted("-B") + accepted("-B-") + a + aOutput("list.BIN"))
          .outputName("list.BIN")
          .image(aData()));
  // The first input is counted over the whole run, not per command file: a.s19 came from the
  // command line, so -B is too late even on the first line of list.
  cases.push_back(RunCase("Binary after a command-line input")
                      .file("list", "-B\n")
                      .file(aFile())
                      .args({"a.s19", "@list"})
                      .out(a + processing("list") + refused("-B", "First input already read"))
                      .status(255)
                      .outputName("a.BIN"));
  // The same count runs on from one command file to the next, and the -B+ spelling is refused like
  // -B.
  cases.push_back(RunCase("Binary in a second command file")
                      .file("one", "a.s19\n")
                      .file("two", "-B+\n")
                      .file(aFile())
                      .args({"@one", "@two"})
                      .out(processing("one") + a + processing("two") +
                           refused("-B+", "First input already read"))
                      .status(255)
                      .outputName("one.BIN"));
  // Both spellings switch the same option; the message repeats the one that was written, with two
  // dashes.
  cases.push_back(RunCase("--overwrite in a command file is -overwrite")
                      .file("list", "a.s19\n--overwrite\n")
                      .file(aFile())
                      .file("list.BIN", kPreviousOutput)
                      .args({"@list"})
                      .out(processing("list") + a + accepted("--overwrite") + aOutput("list.BIN"))
                      .outputName("list.BIN")
                      .image(aData()));
  return cases;
}

// Every row the command line set, on or off, stands whatever a command file says of it; the
// command file's line is still checked, and reported as overridden.
std::vector<RunCase> commandLineWinsCases() {
  const std::string a = aLoaded();
  std::vector<RunCase> cases;
  // A row of a command file named list, beside a.s19.
  auto withList = [](const std::string& name, const std::string& list) {
    return RunCase(name).file("list", list).file(aFile());
  };
  // With 108 the output keeps the 8 bytes $0108-$010F. Had 104 counted, it would hold 12 bytes and
  // start at $0104, so the size alone tells the two apart.
  cases.push_back(withList("Startaddr", "-S=104\na.s19\n")
                      .args({"@list", "-S=108"})
                      .out(processing("list") + overridden("-S=104") + a +
                           leftOutLine(0x100, 0x107) + outputLine("list.BIN", 8, 0x108, 0x10F))
                      .outputName("list.BIN")
                      .image(aData().substr(8)));
  // Switching an option off on the command line counts as setting it. The later -S=104 is reported
  // as overridden and the output stays whole.
  cases.push_back(withList("Startaddr switched off", "a.s19\n-S=104\n")
                      .args({"@list", "-S-"})
                      .out(processing("list") + a + overridden("-S=104") + aOutput("list.BIN"))
                      .outputName("list.BIN")
                      .image(aData()));
  // A length of 8 keeps $0100-$0107 and leaves out the upper half of a.s19; the command file's 4
  // would have kept $0100-$0103.
  cases.push_back(withList("Length", "-L=4\na.s19\n")
                      .args({"@list", "-L=8"})
                      .out(processing("list") + overridden("-L=4") + a + leftOutLine(0x108, 0x10F) +
                           outputLine("list.BIN", 8, 0x100, 0x107))
                      .outputName("list.BIN")
                      .image(aData().substr(0, 8)));
  // The missing writing line is the point here: with -V in effect it would stand before the output
  // line.
  cases.push_back(withList("Verbose switched off", "-V\na.s19\n")
                      .args({"@list", "-V-"})
                      .out(processing("list") + overridden("-V") + a + aOutput("list.BIN"))
                      .outputName("list.BIN")
                      .image(aData()));
  // The reverse of the row above: the writing line must appear although the command file switches
  // Verbose off.
  cases.push_back(withList("Verbose switched on", "-V-\na.s19\n")
                      .args({"@list", "-V"})
                      .out(processing("list") + overridden("-V-") + a +
                           writingLine("list.BIN", 0x100, 0x10F) + aOutput("list.BIN"))
                      .outputName("list.BIN")
                      .image(aData()));
  // No name is given on the command line, yet -O- there is enough to shut out file.img.
  cases.push_back(withList("Output switched off keeps the default name", "-O=file.img\na.s19\n")
                      .args({"@list", "-O-"})
                      .out(processing("list") + overridden("-O=file.img") + a + aOutput("list.BIN"))
                      .outputName("list.BIN")
                      .image(aData()));
  // a.s19 would fail if it were read as HEX, so a good load proves that the HEX line had no
  // effect.
  cases.push_back(withList("Convert", "-C=HEX\na.s19\n")
                      .args({"@list", "-C=S19"})
                      .out(processing("list") + overridden("-C=HEX") + a + aOutput("list.BIN"))
                      .outputName("list.BIN")
                      .image(aData()));
  // If -B had counted, the text of a.s19 would have been written from address 0. The S19 load at
  // $0100 shows that it did not.
  cases.push_back(withList("Binary", "-B\na.s19\n")
                      .args({"@list", "-B-"})
                      .out(processing("list") + overridden("-B") + a + aOutput("list.BIN"))
                      .outputName("list.BIN")
                      .image(aData()));
  // Whether Binary still may be given is checked before the question of who set it, so a late -B
  // ends the run instead of being reported as overridden.
  cases.push_back(withList("Binary after the first input is still refused", "a.s19\n-B\n")
                      .args({"@list", "-B-"})
                      .out(processing("list") + a + refused("-B", "First input already read"))
                      .status(255)
                      .outputName("list.BIN"));
  // "--" is the help switch turned off: every help word of a command file is that switch.
  cases.push_back(withList("the help words after --", "-h\n-?\n--HELP\n-help\na.s19\n")
                      .args({"@list", "--"})
                      .out(processing("list") + overridden("-h") + overridden("-?") +
                           overridden("--HELP") + overridden("-help") + a + aOutput("list.BIN"))
                      .outputName("list.BIN")
                      .image(aData()));
  // The value is checked even though it would be dropped: a bad digit ends the run where a good
  // value would be reported as overridden.
  cases.push_back(withList("a refused line is still refused", "a.s19\n-S=zz\n")
                      .args({"@list", "-S=104"})
                      .out(processing("list") + a + refused("-S=zz", "Bad digit"))
                      .status(255)
                      .outputName("list.BIN"));
  // Having -F=00 on the command line does not turn the refusal into an override. The option line
  // comes first, so a.s19 is not loaded.
  cases.push_back(withList("Fill is still command line only", "-F=FF\na.s19\n")
                      .args({"@list", "-F=00"})
                      .out(processing("list") + refused("-F=FF", "Command line only"))
                      .status(255)
                      .outputName("list.BIN"));
  // Overriding goes option by option: the command line set Output alone, so the command file's -V
  // still counts and adds the writing line.
  cases.push_back(withList("other rows still count", "-V\na.s19\n")
                      .args({"@list", "-O=cmd.img"})
                      .out(processing("list") + accepted("-V") + a +
                           writingLine("cmd.img", 0x100, 0x10F) + aOutput("cmd.img"))
                      .outputName("cmd.img")
                      .image(aData()));
  return cases;
}

// Rows here give the same option in both places, with values chosen so that the output or the
// messages differ depending on which one won.
class CommandLineWinsForEveryRow : public ::testing::TestWithParam<RunCase> {};

TEST_P(CommandLineWinsForEveryRow, Run) {
  runCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(CommandFile, CommandLineWinsForEveryRow,
                         ::testing::ValuesIn(commandLineWinsCases()), quillet_test::runCaseName);

// Makes two runs in one folder, one for each direction of the conflict, and reads list.BIN after
// each to see whether it was replaced.
TEST(CommandFile, OverwriteOfTheCommandLineWins) {
  quillet_test::TempDir dir;
  // The existing list.BIN is essential: without it the run would succeed whether overwriting is
  // allowed or not.
  quillet_test::writeFiles(dir,
                           {{"list", "a.s19\n-OV-\n"}, aFile(), {"list.BIN", kPreviousOutput}});
  quillet_test::expectRun(
      quillet_test::runQuillet(dir, {"@list", "-OV"}), 0,
      processing("list") + aLoaded() + overridden("-OV-") + aOutput("list.BIN"));
  // The old contents are gone, so the command line's -OV held against the -OV- in the file. The
  // second run has to put kPreviousOutput back for this reason; a.s19 is still there and needs no
  // rewriting.
  EXPECT_EQ(dir.read("list.BIN"), aData());

  // Switched off on the command line, an OVerwrite line cannot replace the file.
  quillet_test::writeFiles(dir, {{"list", "a.s19\n-OV\n"}, {"list.BIN", kPreviousOutput}});
  // The existing output is noticed after the inputs are loaded, so the load and overridden lines
  // come before the message that ends the run with 255.
  quillet_test::expectRun(
      quillet_test::runQuillet(dir, {"@list", "-OV-"}), 255,
      processing("list") + aLoaded() + overridden("-OV") + existsLine("list.BIN"));
  // A refused run must leave the old file as it was, not emptied or partly written.
  EXPECT_EQ(dir.read("list.BIN"), kPreviousOutput);
}

// Runs the rows of timingCases, where the place of an option line among the inputs is what decides
// the result.
class SettingsTakeEffectWhenTheirLineIsRead : public ::testing::TestWithParam<RunCase> {};

TEST_P(SettingsTakeEffectWhenTheirLineIsRead, Run) {
  runCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(CommandFile, SettingsTakeEffectWhenTheirLineIsRead,
                         ::testing::ValuesIn(timingCases()), quillet_test::runCaseName);

}  // namespace

namespace {

// A command file that is a FIFO can be read once only: its Map line still counts for the inputs
// before it, and the run takes the writer's lines whole.
TEST(CommandFile, FifoWithAMapLine) {
  quillet_test::TempDir dir;
  const std::string data = patternBytes(16, 12);
  dir.write("a.s19", s1(0x100, data) + "\n");
  // Has to succeed before the thread is started: a failed ASSERT returns from the test, and
  // destroying a thread that has not been joined would end the whole test program.
  ASSERT_EQ(mkfifo(dir.file("cmd.qlc").c_str(), 0600), 0);
  // The -M line comes after the input on purpose. With a FIFO the program cannot read the file a
  // second time to look for it.
  const std::string lines = "a.s19\n-M\n";
  // Opening a FIFO for writing blocks until someone opens it for reading, so the writer needs a
  // thread of its own while the main thread waits for the program. It holds dir and lines by
  // reference, so it must be joined before they go out of scope.
  std::thread writer([&dir, &lines] {
    int fd = open(dir.file("cmd.qlc").c_str(), O_WRONLY);
    if (fd >= 0) {
      // The few bytes fit into the pipe at once, so a single write is expected to take them all.
      // EXPECT is used so that the descriptor is still closed after a failure.
      EXPECT_EQ(write(fd, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
      // Closing the last writing end gives the reader its end of file; without it the program
      // would wait for more lines.
      close(fd);
    }
  });
  quillet_test::RunResult result = quillet_test::runQuillet(dir, {"@cmd.qlc", "-O=out.bin"});
  // Lets the writer go on if the program never opened the FIFO.
  int unblock = open(dir.file("cmd.qlc").c_str(), O_RDONLY | O_NONBLOCK);
  // Comes after the open above, since a writer still blocked in its own open would otherwise never
  // finish and the join would hang.
  writer.join();
  // Kept open until the writer is done: with no reader left, a late write would raise SIGPIPE and
  // end the test program.
  if (unblock >= 0) {
    close(unblock);
  }
  // -M is reported in its place after the load lines of a.s19, and still the map lists a.s19 with
  // $0100-$010F. The map is printed after all lines are read and before the output line.
  quillet_test::expectRun(result, 0,
                          processing("cmd.qlc") + formatLine("a.s19", kS19) +
                              summaryLine(1, "a.s19", 0x100, 0x10F) + accepted("-M") + kMapHeading +
                              mapLine(0x100, 0x10F, "a.s19") +
                              outputLine("out.bin", 16, 0x100, 0x10F));
  EXPECT_EQ(dir.read("out.bin"), data);
}

}  // namespace
