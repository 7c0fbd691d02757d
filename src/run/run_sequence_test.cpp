/*
 * Tests whole runs of the program inside the test process, then the helper functions that choose
 * its output window and its names. The run tests write small input files into a fresh TempDir,
 * pass the command words to runWords, and compare the exit status, the complete message text and
 * the files left on disk. The expected text is built from the same pieces throughout: the banner,
 * the lines of each loaded input, then an output line or one error, so a missing, extra or
 * reordered message fails the comparison. Tests of failing disk calls or lost messages pass a
 * RunWorld that replaces part of the surroundings. The window and name tests call their functions
 * directly with tables of rows, and an outputWindow row gives the expected window as well as the
 * expected message.
 */
#include "run/run_sequence.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <string.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "image/image.h"
#include "run/run_context.h"
#include "support/faulty_disk.h"
#include "support/in_process_run.h"
#include "support/long_paths.h"
#include "support/messages.h"
#include "support/process.h"
#include "support/string_sink.h"

namespace quillet {
namespace {

using quillet_test::binaryLines;
using quillet_test::checksumOutsideLine;
using quillet_test::chunkLine;
using quillet_test::existsLine;
using quillet_test::formatLine;
using quillet_test::isAnInputLine;
using quillet_test::kBanner;
using quillet_test::kHexName;
using quillet_test::leftOutLine;
using quillet_test::namesNoFileLine;
using quillet_test::openLine;
using quillet_test::optionRefusal;
using quillet_test::Outcome;
using quillet_test::outputLine;
using quillet_test::outputNameTooLongError;
using quillet_test::runWords;
using quillet_test::shorterLine;
using quillet_test::startAboveLine;
using quillet_test::summaryLine;
using quillet_test::TempDir;
using quillet_test::windowError;
using quillet_test::wordTooLongError;
using quillet_test::writeErrorLine;
using quillet_test::writingLine;

// Input words on the command line may not begin with "/", so files in a temporary folder are
// named by their path relative to the current folder.
std::string relative(const std::string& absolute) {
  // An empty result would pass both checks below, since path[0] of an empty string is the
  // terminator; a temporary folder that has no relative path from here therefore shows up only
  // later, in the run.
  std::string path = std::filesystem::relative(absolute).string();
  EXPECT_NE(path[0], '/');
  // A word that begins with "-" would be taken as an option instead of an input.
  EXPECT_NE(path[0], '-');
  return path;
}

// The path with its extension replaced, as the default output name has it.
std::string withBin(const std::string& path) {
  // The path must have an extension in its last component. rfind searches the whole string, so for
  // "../x" it would find a dot of the folder part and cut the path there.
  return path.substr(0, path.rfind('.')) + ".BIN";
}

// Shows that a run created nothing in the folder, whatever name the file might have had.
bool isEmptyFolder(const std::string& path) {
  return std::filesystem::is_empty(std::filesystem::path(path));
}

// Intel HEX files: three bytes at 0x0000 and two at 0x0004.
const char kLowHex[] = ":03000000010203F7\n:00000001FF\n";
// The last byte of each record makes its bytes sum to zero modulo 0x100: 02+00+04+00+AA+BB is
// 0x16B, and 0x6B+0x95 is 0x100. Whoever changes a data byte must recompute it. The address 0x0004
// leaves a gap of one byte after kLowHex, which the fill test relies on.
const char kHighHex[] = ":02000400AABB95\n:00000001FF\n";

// The lines of name loaded as kLowHex or kHighHex.
std::string lowLoaded(const std::string& name) {
  // Both ends of the range are inclusive, so three bytes from 0x0000 end at 0x0002. The count 2
  // matches the two records of the file, its end record included.
  return formatLine(name, kHexName) + summaryLine(2, name, 0x0000, 0x0002);
}
// Two bytes from 0x0004 end at 0x0005. Keep these addresses in step with kHighHex.
std::string highLoaded(const std::string& name) {
  return formatLine(name, kHexName) + summaryLine(2, name, 0x0004, 0x0005);
}

// Option words are all checked before any input is read, and the first refusal ends the run. One
// folder serves all the rows because none of them may write to it; the input exists, so a run that
// went on by mistake would produce a.BIN.
TEST(RunQuillet, RefusedOptionEndsTheRunWithItsReason) {
  TempDir dir;
  const std::string input = relative(dir.file("a.hex"));
  dir.write("a.hex", kLowHex);
  // Each row spells out word 0 as well, since the run gets its words just as main would. The
  // message is the one refusal expected after the banner.
  const struct {
    const char* name;
    std::vector<std::string> words;
    std::string message;
  } cases[] = {
      {"no row", {"quillet", "-X"}, optionRefusal("-X", "Unknown option")},
      {"bad digit", {"quillet", "-S=xyz"}, optionRefusal("-S=xyz", "Bad digit")},
      {"switch given a value", {"quillet", "-OV=1"}, optionRefusal("-OV=1", "No value allowed")},
      {"first refusal only", {"quillet", "-S=xyz", "-X"}, optionRefusal("-S=xyz", "Bad digit")},
      {"later words not looked at",
       {"quillet", "-X", "-S=xyz"},
       optionRefusal("-X", "Unknown option")},
      {"no reason carries over", {"quillet", "-F=1FF"}, optionRefusal("-F=1FF", "Value too large")},
      {"help before a refused option is not shown",
       {"quillet", "-?", "-X"},
       optionRefusal("-X", "Unknown option")},
      {"help after a refused option is not shown",
       {"quillet", "-X", "-?"},
       optionRefusal("-X", "Unknown option")},
      {"version after a refused option",
       {"quillet", "-X", "--version"},
       optionRefusal("-X", "Unknown option")},
      {"accepted options before the refusal",
       {"quillet", "-S=1", "-OV", "-S=$$1"},
       optionRefusal("-S=$$1", "Bad digit")},
      {"a word after an option word is an option word",
       {"quillet", input, "-OV", input},
       optionRefusal(input, "Unknown option; inputs go before options")},
      {"an absolute path after an option word",
       {"quillet", "-OV", "/tmp/a.hex"},
       optionRefusal("/tmp/a.hex", "Unknown option")},
      {"refused before any input is read",
       {"quillet", input, "-Z"},
       optionRefusal("-Z", "Unknown option")},
      // "-" and "/" name nothing: "cat a.hex | quillet - -O=x.bin" must not succeed unwritten.
      {"dash alone", {"quillet", "-", "-O=x.bin"}, optionRefusal("-", "Unknown option")},
      {"slash alone", {"quillet", input, "/"}, optionRefusal("/", "Unknown option")},
      {"Output without its value",
       {"quillet", input, "-O"},
       optionRefusal("-O", "Expecting '=' or ':'")},
      {"Length without its value",
       {"quillet", input, "-L"},
       optionRefusal("-L", "Expecting '=' or ':'")},
      {"Fill with an empty value",
       {"quillet", input, "-F="},
       optionRefusal("-F=", "Missing value")},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    Outcome outcome = runWords(row.words);
    EXPECT_EQ(outcome.status, 255);
    // Equality with banner and refusal rules out more than a wrong message: the rows that name the
    // input would show its loading lines here had it been read, and the rows with "-?" would show
    // the help page.
    EXPECT_EQ(outcome.out, kBanner + row.message);
    EXPECT_FALSE(dir.exists("a.BIN"));
  }
}

// The golden file is the help page of this system (on Windows with quillet.txt for the manual).
TEST(RunQuillet, HelpPage) {
  const std::string page = quillet_test::helpPage("quillet");
  // With an empty page the comparison below would accept a run that prints no help at all, so the
  // test stops here and names the golden file.
  ASSERT_FALSE(page.empty()) << quillet_test::kHelpPageFile;
  Outcome outcome = runWords({"quillet", "-?"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, kBanner + page);
}

// The version request wins over the rest of the words: the last case names an input that does not
// exist, yet the run succeeds, because it ends before opening anything. The second case shows that
// the letter case of the option does not matter.
TEST(RunQuillet, VersionPrintsTheBannerAlone) {
  TempDir dir;
  const std::string missing = relative(dir.file("missing.hex"));
  const std::vector<std::vector<std::string>> cases = {
      {"quillet", "--version"},
      {"quillet", "--VERSION"},
      {"quillet", missing, "-OV", "--version"},
  };
  for (const auto& words : cases) {
    SCOPED_TRACE(words.back());
    Outcome outcome = runWords(words);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, kBanner);
    // The folder held nothing to begin with, so an output made from the missing input's name would
    // be found here.
    EXPECT_TRUE(isEmptyFolder(dir.path()));
  }
}

TEST(RunQuillet, AbsolutePathsAreInputs) {
#ifdef _WIN32
  // The skip returns from the test at once, but the statements after it are still compiled on
  // Windows and have to stay valid there.
  GTEST_SKIP() << "absolute paths begin with a drive letter on Windows";
#endif
  TempDir dir;
  dir.write("a.hex", kLowHex);
  const std::string a = dir.file("a.hex");
  // The test is about a word that begins with "/", which in the place of an option would be
  // refused; any other form of path would prove nothing here.
  ASSERT_EQ(a[0], '/');
  Outcome outcome = runWords({"quillet", a, "-F=FF"});
  EXPECT_EQ(outcome.status, 0);
  // The messages and the default output name keep the absolute path as it was typed. The fill FF
  // leaves no trace in the output because the three bytes are contiguous.
  EXPECT_EQ(outcome.out, kBanner + lowLoaded(a) + outputLine(withBin(a), 3, 0x0000, 0x0002));
  EXPECT_EQ(dir.read("a.BIN"), std::string("\x01\x02\x03", 3));
}

// A word may have 4095 characters, which with the terminator fill 4096 bytes. The check comes
// before any option takes effect, so not even an earlier "-?" gets its page printed.
TEST(RunQuillet, TooLongWordIsRefused) {
  const std::string longInput(4096, 'a');
  // The three characters "-O=" count too: 3 + 4093 makes a word of 4096, one more than is allowed.
  const std::string longOption = "-O=" + std::string(4093, 'x');
  const std::string veryLong(5000, 'b');
  const struct {
    const char* name;
    std::vector<std::string> words;
    std::string refused;  // the word the message shows
  } cases[] = {
      {"input word of 4096", {"quillet", longInput}, longInput},
      {"option word of 4096", {"quillet", "-OV", longOption}, longOption},
      {"5000 characters", {"quillet", veryLong}, veryLong},
      {"before the help page", {"quillet", "-?", longOption}, longOption},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    Outcome outcome = runWords(row.words);
    EXPECT_EQ(outcome.status, 255);
    EXPECT_EQ(outcome.out, kBanner + wordTooLongError(row.refused));
  }
}

TEST(RunQuillet, DefaultOutputNameTooLong) {
  // 4091 characters and ".BIN" fill the 4096 bytes exactly; one more does not fit.
  Outcome fits = runWords({"quillet", std::string(4091, 'n')});
  // Both runs of this test end with 255, so only the message tells them apart. Here the name stage
  // is passed and the run fails later, because no such input can be opened.
  EXPECT_EQ(fits.status, 255);
  EXPECT_EQ(fits.out, kBanner + openLine(std::string(4091, 'n')));

  Outcome tooLong = runWords({"quillet", std::string(4092, 'n')});
  EXPECT_EQ(tooLong.status, 255);
  // The word itself is short enough, but 4092 + 4 + 1 needs 4097 bytes. The error about the name
  // appears in place of the one about opening, so the default name is derived before the first
  // input is opened.
  EXPECT_EQ(tooLong.out, kBanner + outputNameTooLongError(std::string(4092, 'n')));
}

// Two inputs make one output, named after the first word and covering the range from the lowest to
// the highest loaded address.
TEST(RunQuillet, InputsInCommandLineOrderWithFill) {
  TempDir dir;
  dir.write("a.hex", kLowHex);
  dir.write("b.hex", kHighHex);
  const std::string a = relative(dir.file("a.hex"));
  const std::string b = relative(dir.file("b.hex"));
  // The gap at 0x0003 holds the fill byte.
  Outcome outcome = runWords({"quillet", a, b, "-F=EE"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out,
            kBanner + lowLoaded(a) + highLoaded(b) + outputLine(withBin(a), 6, 0x0000, 0x0005));
  // By address: 01 02 03 from the first input at 0x0000 to 0x0002, the fill EE at 0x0003, then AA
  // BB from the second at 0x0004 and 0x0005.
  EXPECT_EQ(dir.read("a.BIN"), std::string("\x01\x02\x03\xEE\xAA\xBB", 6));
  EXPECT_FALSE(dir.exists("b.BIN"));
}

// An empty word or one of blanks is passed over, while a word that gives an address or a length
// without a file name ends the run. The refusal comes when the word's turn does, so the input
// before it has already been loaded.
TEST(RunQuillet, WordsNamingNoFileAreRefusedUnlessBlank) {
  TempDir dir;
  dir.write("a.hex", kLowHex);
  const std::string a = relative(dir.file("a.hex"));
  Outcome blank = runWords({"quillet", a, "", " \t", "-OV"});
  EXPECT_EQ(blank.status, 0);
  EXPECT_EQ(blank.out, kBanner + lowLoaded(a) + outputLine(withBin(a), 3, 0x0000, 0x0002));
  EXPECT_EQ(dir.read("a.BIN"), std::string("\x01\x02\x03", 3));
  for (const std::string word : {"=100", ",5", " =5"}) {
    SCOPED_TRACE(word);
    // Takes away the output of the run with the blank words, so that the check at the end of the
    // loop speaks of this run alone. The words here have no "-OV", so a leftover file would also
    // stand in the way.
    std::filesystem::remove(dir.file("a.BIN"));
    Outcome refused = runWords({"quillet", a, word});
    EXPECT_EQ(refused.status, 255);
    EXPECT_EQ(refused.out, kBanner + lowLoaded(a) + namesNoFileLine(word));
    EXPECT_FALSE(dir.exists("a.BIN"));
  }
}

// The option's text is used as it stands: its extension and letter case are kept, no ".BIN" is
// added, and nothing is written under the default name.
TEST(RunQuillet, OutputOptionNamesTheFile) {
  TempDir dir;
  dir.write("a.hex", kLowHex);
  const std::string a = relative(dir.file("a.hex"));
  const std::string out = relative(dir.file("Out.Img"));
  Outcome outcome = runWords({"quillet", a, "-O=" + out});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, kBanner + lowLoaded(a) + outputLine(out, 3, 0x0000, 0x0002));
  EXPECT_EQ(dir.read("Out.Img"), std::string("\x01\x02\x03", 3));
  EXPECT_FALSE(dir.exists("a.BIN"));
}

// Without the overwrite option an existing output is a failure, and the old content has to survive
// it.
TEST(RunQuillet, ExistingOutputNeedsOverwrite) {
  TempDir dir;
  dir.write("a.hex", kLowHex);
  dir.write("a.BIN", "old");
  const std::string a = relative(dir.file("a.hex"));

  Outcome refused = runWords({"quillet", a});
  EXPECT_EQ(refused.status, 255);
  // The loading lines come before the refusal, so the existing file is noticed only after the
  // inputs have been read.
  EXPECT_EQ(refused.out, kBanner + lowLoaded(a) + existsLine(withBin(a)));
  EXPECT_EQ(dir.read("a.BIN"), "old");

  // The lower case spelling is deliberate: option names match in either case.
  Outcome replaced = runWords({"quillet", a, "-ov"});
  EXPECT_EQ(replaced.status, 0);
  EXPECT_EQ(replaced.out, kBanner + lowLoaded(a) + outputLine(withBin(a), 3, 0x0000, 0x0002));
  EXPECT_EQ(dir.read("a.BIN"), std::string("\x01\x02\x03", 3));
}

TEST(RunQuillet, MissingInputEndsTheRun) {
  TempDir dir;
  dir.write("b.hex", kHighHex);
  const std::string missing = relative(dir.file("missing.hex"));
  const std::string b = relative(dir.file("b.hex"));
  // The inputs before the failure are loaded, but no output is written.
  Outcome outcome = runWords({"quillet", b, missing, "-OV"});
  EXPECT_EQ(outcome.status, 255);
  // The inputs are opened in turn, so the first one has its lines printed before the second fails.
  // "-OV" is given to make sure that nothing but the missing input keeps the output from being
  // written.
  EXPECT_EQ(outcome.out, kBanner + highLoaded(b) + openLine(missing));
  EXPECT_FALSE(dir.exists("b.BIN"));
  EXPECT_FALSE(dir.exists("missing.BIN"));
}

// The summary line says that the output is complete under its name: a run that fails on the
// way to it prints its error and no summary, and leaves the old output.
TEST(RunQuillet, OutputLineOnlyForAPublishedOutput) {
  using quillet_test::DiskCall;
  // A row names one disk call to fail, the errno it fails with, and which content of the output
  // must be found afterwards.
  struct Row {
    const char* name;
    DiskCall call;
    int error;
    bool published;  // the failure came only after the output had its name
  };
  // A vector rather than an array, because two more rows are added below on systems other than
  // Windows.
  std::vector<Row> rows = {
      {"write", DiskCall::kWrite, ENOSPC, false},
      {"sync", DiskCall::kSync, EIO, false},
      {"close", DiskCall::kClose, EIO, false},
      {"rename", DiskCall::kRename, EIO, false},
  };
#ifndef _WIN32
  rows.push_back({"chmod", DiskCall::kChmod, EPERM, false});
  // The folder is synced after the rename, so at this point the new content already stands under
  // the output's name, and the run still has to report failure.
  rows.push_back({"sync of the folder", DiskCall::kSyncFolder, EIO, true});
#endif
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A new folder for each row: the folder sync row replaces a.BIN, which would spoil the "old"
    // that another row checks.
    TempDir dir;
    dir.write("a.hex", kLowHex);
    dir.write("a.BIN", "old");
    const std::string a = relative(dir.file("a.hex"));
    quillet_test::FaultyDisk faulty;
    faulty.failOnce(row.call, row.error);
    quillet_test::RunWorld world;
    // The world holds only a pointer, so faulty must live until the run has ended.
    world.disk = &faulty.disk();
    // "-V" adds the line that announces the writing, which the other runs here do not print; it
    // shows that the run got as far as the output before the fault struck.
    Outcome outcome = runWords({"quillet", a, "-OV", "-V"}, world);
    EXPECT_EQ(outcome.status, 255);
    // The reason is the text of the errno that was injected, so an error overwritten by a later
    // cleanup call would be noticed. No output line may follow.
    EXPECT_EQ(outcome.out, kBanner + lowLoaded(a) + writingLine(withBin(a), 0x0000, 0x0002) +
                               writeErrorLine(strerror(row.error)));
    // "old" means that the output was not replaced; the three new bytes are expected only where
    // the failure came after the rename.
    EXPECT_EQ(dir.read("a.BIN"), row.published ? std::string("\x01\x02\x03", 3) : "old");
  }
}

// Messages lost before the output would take its name fail the run there: the old output
// stays, and neither the summary nor anything else follows.
TEST(RunQuillet, LostMessagesKeepTheOutputFromItsName) {
  TempDir dir;
  dir.write("a.hex", kLowHex);
  dir.write("a.BIN", "old");
  const std::string a = relative(dir.file("a.hex"));
  quillet_test::RunWorld world;
  // Makes the message stream count as failed for the run, although the text is still collected in
  // the outcome and can be compared.
  world.messagesLost = true;
  Outcome outcome = runWords({"quillet", a, "-OV"}, world);
  EXPECT_EQ(outcome.status, 255);
  EXPECT_EQ(outcome.out, kBanner + lowLoaded(a));
  EXPECT_EQ(dir.read("a.BIN"), "old");
  size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    // The loop only counts; the cast keeps the compiler from warning about the unused variable.
    static_cast<void>(entry);
    ++entries;
  }
  // The two are a.hex and a.BIN. A third would be the file that the new content was written to
  // before it could take the output's name.
  EXPECT_EQ(entries, 2u) << "no temporary file is left";
}

// A binary input that is a device gives what the device gives: nothing, here.
TEST(RunQuillet, DeviceAsBinaryInput) {
#ifdef _WIN32
  const std::string device = "NUL";
#else
  const std::string device = "/dev/null";
#endif
  TempDir dir;
  const std::string out = relative(dir.file("out.bin"));
  // The "=100" after the name makes the word a binary input placed at address 0x100. No length is
  // given, so the run reads up to the end of the device and reports the length it found.
  Outcome whole = runWords({"quillet", device + "=100", "-O=" + out});
  EXPECT_EQ(whole.status, 0);
  // An empty output is a success. Its range is the empty one, written with the low address above
  // the high: 0xFFFF to 0x0000.
  EXPECT_EQ(whole.out, kBanner + "Length $0000\n" + binaryLines(device, 0x100, 0, 0) +
                           outputLine(out, 0, 0xFFFF, 0x0000));
  EXPECT_EQ(dir.read("out.bin"), "");
  // The second run has no "-OV" and must fail for its length alone, so the output of the first may
  // not remain.
  std::filesystem::remove(dir.file("out.bin"));
  // Numbers in words are hexadecimal: "=100,10" asks for 0x10, that is 16 bytes, at 0x100. The
  // device gives none, and an input shorter than its stated length is an error rather than a gap.
  Outcome sized = runWords({"quillet", device + "=100,10", "-O=" + out});
  EXPECT_EQ(sized.status, 255);
  EXPECT_EQ(sized.out,
            kBanner + binaryLines(device, 0x100, 0x10, 0) + chunkLine(0x10) + shorterLine(0, 0x10));
  EXPECT_FALSE(dir.exists("out.bin"));
}

#ifdef _WIN32

// An input is never the output, whatever length of name either goes by: an output named by a
// path past MAX_PATH that leads to a short-named input, and a long-named input named so again.
TEST(RunQuillet, LongNamesOfAnInputAreNoOutput) {
  TempDir dir;
  quillet_test::LongFolder folder(dir.path(), 300);
  // Stops here if the deep folder could not be made; the rest would otherwise fail for reasons
  // that have nothing to do with names.
  ASSERT_TRUE(folder.made());
  dir.write("a.hex", kLowHex);
  ASSERT_TRUE(quillet_test::writeLongFile(folder.file("b.hex"), kLowHex));
  std::string detour = dir.path();
  // Each step goes into "x" and straight back out, so the path still leads to dir. No folder "x"
  // is needed, as Windows cancels the pair in the text of the path. Every step adds 5 characters,
  // 80 of them 400.
  for (int i = 0; i < 80; ++i) {
    detour += "\\x\\..";
  }
  detour += "\\a.hex";
  // Checks that the detour really passes 260 characters, counted from the full form of the
  // folder's path; the steps and "\a.hex" alone add 406.
  ASSERT_GT(quillet_test::fullLength(dir.path()) + detour.size() - dir.path().size(), 260u);
  const std::string a = relative(dir.file("a.hex"));
  // "-OV" is given so that the refusal cannot be the one for an existing file: even with
  // overwriting allowed, an input is protected.
  Outcome shortInput = runWords({"quillet", a, "-O=" + detour, "-OV"});
  EXPECT_EQ(shortInput.status, 255);
  EXPECT_EQ(shortInput.out, kBanner + lowLoaded(a) + isAnInputLine(detour));
  EXPECT_EQ(dir.read("a.hex"), kLowHex);

  const std::string b = folder.file("b.hex");
  Outcome longInput = runWords({"quillet", b, "-O=" + b, "-OV"});
  EXPECT_EQ(longInput.status, 255);
  EXPECT_EQ(longInput.out, kBanner + lowLoaded(b) + isAnInputLine(b));
  EXPECT_EQ(quillet_test::readLongFile(b), kLowHex);
  // The only name left is the input's own, so the refused run has left no temporary file beside
  // it.
  EXPECT_EQ(quillet_test::namesInLongFolder(folder.path()), std::vector<std::string>{"b.hex"});
}

// cmd passes "*" and "?" on as typed: the input words that hold them stand for the files that
// match, in the order of their names, so that the later of two overlapping inputs is known.
TEST(RunQuillet, WildcardsInInputWords) {
  TempDir dir;
  // Each writes its own byte at 0x0000; the last one read is the output's.
  const struct {
    const char* name;
    const char* record;
  } files[] = {
      {"b.hex", ":0100000002FD\n"},  {"A.hex", ":0100000001FE\n"}, {"_x.hex", ":0100000005FA\n"},
      {"a2.hex", ":0100000003FC\n"}, {"c.s19", "S10400000AF1\n"},  {"B1.hex", ":0100000004FB\n"},
  };
  for (const auto& file : files) {
    dir.write(file.name, file.record);
  }
  // A folder whose name matches "s*", for the row that shows that matches are not limited to
  // files.
  std::filesystem::create_directory(dir.file("sub.dir"));
  // The separator is part of the prefix because the expanded names keep the folder just as it was
  // typed, and the expected messages are put together the same way.
  const std::string folder = relative(dir.path()) + "\\";
  // Each file holds a single record with one byte at 0x0000, hence the count 1 and a range that
  // begins and ends at 0.
  auto loaded = [&](const std::string& name, const std::string& format) {
    return formatLine(folder + name, format) + summaryLine(1, folder + name, 0, 0);
  };
  const std::string out = relative(dir.file("out.bin"));
  // Names sort without regard to case, as if in capitals: "_" (0x5F) comes after "B" (0x42),
  // though it would come before "b" (0x62). So "?*.hex" reads A, a2, b, B1, _x, and the byte 05 of
  // _x stays. A pattern is expanded in the place of its word: in the second row c.s19 comes first
  // and B1 last, giving 04. The option row keeps its "?" and fails, since Windows allows no such
  // character in a file name.
  const struct {
    const char* row;
    std::vector<std::string> words;
    std::string messages;
    int status;
    std::string image;
  } rows[] = {
      {"every HEX file, by name",
       {folder + "?*.hex", "-O=" + out, "-OV"},
       loaded("A.hex", kHexName) + loaded("a2.hex", kHexName) + loaded("b.hex", kHexName) +
           loaded("B1.hex", kHexName) + loaded("_x.hex", kHexName) + outputLine(out, 1, 0, 0),
       0,
       "\x05"},
      {"a word without wildcards among them",
       {folder + "c.s19", folder + "b*.hex", "-O=" + out, "-OV"},
       loaded("c.s19", quillet_test::kS19Name) + loaded("b.hex", kHexName) +
           loaded("B1.hex", kHexName) + outputLine(out, 1, 0, 0),
       0,
       "\x04"},
      {"? is one character",
       {folder + "?.hex", "-O=" + out, "-OV"},
       loaded("A.hex", kHexName) + loaded("b.hex", kHexName) + outputLine(out, 1, 0, 0),
       0,
       "\x02"},
      {"a folder that matches is an input like any other",
       {folder + "s*", "-O=" + out, "-OV"},
       openLine(folder + "sub.dir"),
       255,
       "old"},
      {"no match: the word stays, and fails as a missing file",
       {folder + "*.dbg", "-O=" + out, "-OV"},
       openLine(folder + "*.dbg"),
       255,
       "old"},
      {"an option word is never expanded",
       {folder + "A.hex", "-O=" + folder + "?.hex", "-OV"},
       loaded("A.hex", kHexName) + quillet_test::createLine(folder + "?.hex"),
       255,
       "old"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.row);
    // Put back before every row: rows that fail must leave "old", and rows that succeed must
    // replace it.
    dir.write("out.bin", "old");
    std::vector<std::string> words = {"quillet"};
    words.insert(words.end(), row.words.begin(), row.words.end());
    Outcome outcome = runWords(words);
    EXPECT_EQ(outcome.status, row.status);
    EXPECT_EQ(outcome.out, kBanner + row.messages);
    EXPECT_EQ(dir.read("out.bin"), row.image);
  }
}

// A command file's word is its name: "@*.qlc" looks for a file of that name.
TEST(RunQuillet, CommandFileWordsAreNotExpanded) {
  TempDir dir;
  dir.write("build.qlc", "-OV\n");
  const std::string word = relative(dir.path()) + "\\*.qlc";
  Outcome outcome = runWords({"quillet", "@" + word});
  EXPECT_EQ(outcome.status, 255);
  EXPECT_EQ(outcome.out, kBanner + quillet_test::notFoundLine(word));
}

// A whole run on names past MAX_PATH: a command file and an input read, the default output
// written beside the first word and replaced.
TEST(RunQuillet, LongNamesEndToEnd) {
  TempDir dir;
  quillet_test::LongFolder folder(dir.path(), 400);
  ASSERT_TRUE(folder.made());
  const std::string input = folder.file("a.hex");
  const std::string commands = folder.file("build.qlc");
  ASSERT_TRUE(quillet_test::writeLongFile(input, kLowHex));
  // The option and the input both come from the command file, one on each line, with the line ends
  // that Windows editors write.
  ASSERT_TRUE(quillet_test::writeLongFile(commands, "-OV\r\n" + input + "\r\n"));
  // The default name follows the first word, the command file's, and not the input listed in it:
  // build.BIN and not a.BIN.
  const std::string output = folder.file("build.BIN");
  // The second round finds the output of the first in its place and succeeds only because of the
  // "-OV" in the command file.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "a new output" : "replacing it");
    Outcome outcome = runWords({"quillet", "@" + folder.file("build")});
    EXPECT_EQ(outcome.status, 0);
    // File names ignore case: ".QLC", tried first, opens build.qlc.
    EXPECT_EQ(outcome.out, kBanner + "Processing indirect file \"" + folder.file("build.QLC") +
                               "\".\n" + "@ file option \"-OV\".\n" + lowLoaded(input) +
                               outputLine(output, 3, 0x0000, 0x0002));
    EXPECT_EQ(quillet_test::readLongFile(output), std::string("\x01\x02\x03", 3));
    // The listing has to be the same after both rounds, so no temporary file stays behind whether
    // the output is new or replaced.
    EXPECT_EQ(quillet_test::namesInLongFolder(folder.path()),
              (std::vector<std::string>{"a.hex", "build.BIN", "build.qlc"}));
  }
}

#endif

TEST(OutputWindow, StartaddrAndLength) {
  // start and length tell whether each option is on; the number beside it counts only then, as the
  // last row shows with an outputLength of 0x20000 that is ignored. Lengths go up to 0x10000,
  // which 16 bits could not hold. Both ends of a window are inclusive, and window is not looked at
  // in a row that is refused.
  struct Row {
    const char* name;
    AddressRange range;
    bool start;
    uint32_t startAddress;
    bool length;
    uint32_t outputLength;
    AddressRange window;
    std::string message;  // the notes of a window taken, or the refusal
    bool taken = true;
  };
  // A window with a Length ends at its start + Length - 1: 0x0180 with 0x10 ends at 0x018F, and of
  // the data 0x0100 to 0x01FF the parts 0x0100-0x017F and 0x0190-0x01FF are noted as left out.
  // Length 0 stands for 0x10000, so it fits only from address 0. From 0xF000 a Length of 0x1000
  // ends exactly at 0xFFFF and is taken, while 0x2000 is refused. A Startaddr above the data is
  // refused only when no Length goes with it.
  const Row rows[] = {
      {"the range as loaded", {0x0100, 0x01FF}, false, 0, false, 0, {0x0100, 0x01FF}, ""},
      {"nothing loaded", {0xFFFF, 0x0000}, false, 0, false, 0, {0xFFFF, 0x0000}, ""},
      // An output that holds nothing of the data is no image of them.
      {"Startaddr above the highest address",
       {0x0100, 0x01FF},
       true,
       0x300,
       false,
       0,
       {},
       startAboveLine(0x0300, 0x01FF),
       false},
      {"Startaddr just above the highest address",
       {0x0100, 0x01FF},
       true,
       0x200,
       false,
       0,
       {},
       startAboveLine(0x0200, 0x01FF),
       false},
      {"Startaddr at the highest address",
       {0x0100, 0x01FF},
       true,
       0x1FF,
       false,
       0,
       {0x01FF, 0x01FF},
       leftOutLine(0x0100, 0x01FE)},
      {"Startaddr above the highest address with a Length",
       {0x0100, 0x01FF},
       true,
       0x300,
       true,
       0x10,
       {0x0300, 0x030F},
       leftOutLine(0x0100, 0x01FF)},
      // Without a Length nothing is written, wherever Startaddr is: the empty image's window.
      {"Startaddr above nothing loaded",
       {0xFFFF, 0x0000},
       true,
       0x300,
       false,
       0,
       {0xFFFF, 0x0000},
       ""},
      {"Startaddr 0 with nothing loaded",
       {0xFFFF, 0x0000},
       true,
       0,
       false,
       0,
       {0xFFFF, 0x0000},
       ""},
      {"Startaddr FFFF with nothing loaded",
       {0xFFFF, 0x0000},
       true,
       0xFFFF,
       false,
       0,
       {0xFFFF, 0x0000},
       ""},
      {"Startaddr below the lowest address",
       {0x0100, 0x01FF},
       true,
       0x80,
       false,
       0,
       {0x0080, 0x01FF},
       ""},
      {"Startaddr and Length with nothing loaded",
       {0xFFFF, 0x0000},
       true,
       0x1000,
       true,
       0x10,
       {0x1000, 0x100F},
       ""},
      {"Length alone",
       {0x0100, 0x01FF},
       false,
       0,
       true,
       0x10,
       {0x0100, 0x010F},
       leftOutLine(0x0110, 0x01FF)},
      {"a window inside the data leaves out both sides",
       {0x0100, 0x01FF},
       true,
       0x180,
       true,
       0x10,
       {0x0180, 0x018F},
       leftOutLine(0x0100, 0x017F) + leftOutLine(0x0190, 0x01FF)},
      {"a window below the data",
       {0x0100, 0x01FF},
       true,
       0x0,
       true,
       0x10,
       {0x0000, 0x000F},
       leftOutLine(0x0100, 0x01FF)},
      {"Length beyond the loaded range",
       {0x0100, 0x01FF},
       false,
       0,
       true,
       0x300,
       {0x0100, 0x03FF},
       ""},
      {"Length 1",
       {0x0100, 0x01FF},
       false,
       0,
       true,
       1,
       {0x0100, 0x0100},
       leftOutLine(0x0101, 0x01FF)},
      {"Length 0 from address 0", {0x0000, 0x0010}, false, 0, true, 0, {0x0000, 0xFFFF}, ""},
      {"Length 0 from elsewhere",
       {0x0100, 0x01FF},
       false,
       0,
       true,
       0,
       {},
       windowError(0x10000, 0x0100),
       false},
      {"Length 0 from a Startaddr of 0", {0x0100, 0x01FF}, true, 0, true, 0, {0x0000, 0xFFFF}, ""},
      {"Length up to FFFF",
       {0x0000, 0x0000},
       true,
       0xF000,
       true,
       0x1000,
       {0xF000, 0xFFFF},
       leftOutLine(0x0000, 0x0000)},
      {"Length 10000 from 0", {0x0100, 0x0200}, true, 0, true, 0x10000, {0x0000, 0xFFFF}, ""},
      // A window over nothing starts at Startaddr, or at 0000 without it.
      {"Length 1 with nothing loaded", {0xFFFF, 0x0000}, false, 0, true, 1, {0x0000, 0x0000}, ""},
      {"Length 8000 with nothing loaded",
       {0xFFFF, 0x0000},
       false,
       0,
       true,
       0x8000,
       {0x0000, 0x7FFF},
       ""},
      {"Length 0 with nothing loaded is the whole image",
       {0xFFFF, 0x0000},
       false,
       0,
       true,
       0,
       {0x0000, 0xFFFF},
       ""},
      {"Length 1 at FFFF with nothing loaded",
       {0xFFFF, 0x0000},
       true,
       0xFFFF,
       true,
       1,
       {0xFFFF, 0xFFFF},
       ""},
      {"Startaddr 100 and Length 10 with nothing loaded",
       {0xFFFF, 0x0000},
       true,
       0x100,
       true,
       0x10,
       {0x0100, 0x010F},
       ""},
      {"Length past FFFF",
       {0x0000, 0x0000},
       true,
       0xF000,
       true,
       0x2000,
       {},
       windowError(0x2000, 0xF000),
       false},
      {"Length 10000 from 1",
       {0x0001, 0x0002},
       false,
       0,
       true,
       0x10000,
       {},
       windowError(0x10000, 0x0001),
       false},
      {"Length past FFFF from Startaddr with nothing loaded",
       {0xFFFF, 0x0000},
       true,
       0xF000,
       true,
       0x2000,
       {},
       windowError(0x2000, 0xF000),
       false},
      {"Length 0 from Startaddr 100 with nothing loaded",
       {0xFFFF, 0x0000},
       true,
       0x100,
       true,
       0,
       {},
       windowError(0x10000, 0x0100),
       false},
      {"Length 10000 with nothing loaded",
       {0xFFFF, 0x0000},
       false,
       0,
       true,
       0x10000,
       {0x0000, 0xFFFF},
       ""},
      {"Length switched off", {0x0100, 0x01FF}, false, 0, false, 0x20000, {0x0100, 0x01FF}, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RunSettings settings;
    settings.start = row.start;
    settings.startAddress = row.startAddress;
    settings.length = row.length;
    settings.outputLength = row.outputLength;
    StringSink out;
    Sink sink = out.sink();
    // Values that no row expects, so that a window reported as taken but never filled in is
    // noticed.
    AddressRange window{0x1234, 0x5678};
    // The default AddressRange is the empty one and stands for no checksum; rows with a slot are
    // in the next test.
    bool taken = outputWindow(settings, row.range, AddressRange{}, &window, sink);
    EXPECT_EQ(taken, row.taken);
    // Compared for refused rows as well: a refusal has to be the only text, without notes about
    // data left out.
    EXPECT_EQ(out.text, row.message);
    // After a refusal the content of window is not part of what the function promises, so it is
    // not compared.
    if (taken) {
      EXPECT_EQ(window.lowAddress, row.window.lowAddress);
      EXPECT_EQ(window.highAddress, row.window.highAddress);
    }
  }
}

// The checksum's slot counts as written: it widens the range as an input's bytes would, and it
// must lie wholly inside the window that Startaddr and Length cut.
TEST(OutputWindow, ChecksumSlot) {
  // The low address above the high one marks an empty range, the form in which a run that wrote no
  // byte hands it over.
  const AddressRange nothing{0xFFFF, 0x0000};
  // As in the test above, with the slot's first and last address added. An empty slot, {}, means
  // that no checksum is stored.
  struct Row {
    const char* name;
    AddressRange range;
    AddressRange slot;
    bool start;
    uint32_t startAddress;
    bool length;
    uint32_t outputLength;
    AddressRange window;
    std::string message;
    bool taken = true;
  };
  // The slot 0x7FFE-0x7FFF widens 0x0100-0x01FF to 0x0100-0x7FFF, and a Startaddr is then held
  // against 0x7FFF: 0x4000 is taken, 0x8000 refused. If nothing was loaded the slot widens
  // nothing: without a Length the window stays empty and the slot lies outside, while Length
  // 0x8000 from 0 gives 0x0000-0x7FFF, which holds it. A Length past 0xFFFF is reported before a
  // slot outside, and that before any note. Notes cover loaded data only: with Startaddr 0x4000
  // they name 0x0100-0x01FF, not the unused space up to the slot.
  const Row rows[] = {
      {"inside the data",
       {0x0100, 0x01FF},
       {0x01FC, 0x01FF},
       false,
       0,
       false,
       0,
       {0x0100, 0x01FF},
       ""},
      {"above the data",
       {0x0100, 0x01FF},
       {0x7FFE, 0x7FFF},
       false,
       0,
       false,
       0,
       {0x0100, 0x7FFF},
       ""},
      {"below the data",
       {0x0100, 0x01FF},
       {0x0000, 0x0000},
       false,
       0,
       false,
       0,
       {0x0000, 0x01FF},
       ""},
      {"at the top of the image",
       {0x0100, 0x01FF},
       {0xFFFC, 0xFFFF},
       false,
       0,
       false,
       0,
       {0x0100, 0xFFFF},
       ""},
      // Without a Length a run that loaded nothing has an empty output, whatever Startaddr says.
      {"alone",
       nothing,
       {0x7FFE, 0x7FFF},
       false,
       0,
       false,
       0,
       {},
       checksumOutsideLine(0x7FFE, 0x7FFF, 0xFFFF, 0x0000),
       false},
      {"alone with a Startaddr",
       nothing,
       {0x7FFE, 0x7FFF},
       true,
       0,
       false,
       0,
       {},
       checksumOutsideLine(0x7FFE, 0x7FFF, 0xFFFF, 0x0000),
       false},
      {"alone with a Length: a blank ROM from $0000",
       nothing,
       {0x7FFE, 0x7FFF},
       false,
       0,
       true,
       0x8000,
       {0x0000, 0x7FFF},
       ""},
      {"alone with Startaddr and Length",
       nothing,
       {0x010E, 0x010F},
       true,
       0x100,
       true,
       0x10,
       {0x0100, 0x010F},
       ""},
      {"alone, and the window from Startaddr leaves it out",
       nothing,
       {0x7FFE, 0x7FFF},
       true,
       0x8000,
       true,
       0x8000,
       {},
       checksumOutsideLine(0x7FFE, 0x7FFF, 0x8000, 0xFFFF),
       false},
      {"with a Length from the data, which starts the window",
       {0x0100, 0x01FF},
       {0x7FFE, 0x7FFF},
       false,
       0,
       true,
       0x8000,
       {0x0100, 0x80FF},
       ""},
      {"cut off by a Length before it, which fails before the notes",
       {0x0100, 0x01FF},
       {0x01FE, 0x01FF},
       false,
       0,
       true,
       0x10,
       {},
       checksumOutsideLine(0x01FE, 0x01FF, 0x0100, 0x010F),
       false},
      {"partly outside the window",
       {0x0100, 0x01FF},
       {0x010E, 0x0111},
       false,
       0,
       true,
       0x10,
       {},
       checksumOutsideLine(0x010E, 0x0111, 0x0100, 0x010F),
       false},
      {"below a Startaddr with a Length",
       {0x0100, 0x01FF},
       {0x0100, 0x0100},
       true,
       0x180,
       true,
       0x80,
       {},
       checksumOutsideLine(0x0100, 0x0100, 0x0180, 0x01FF),
       false},
      {"a Startaddr above the slot above the data",
       {0x0100, 0x01FF},
       {0x7FFE, 0x7FFF},
       true,
       0x8000,
       false,
       0,
       {},
       startAboveLine(0x8000, 0x7FFF),
       false},
      {"a Startaddr between data and slot",
       {0x0100, 0x01FF},
       {0x7FFE, 0x7FFF},
       true,
       0x4000,
       false,
       0,
       {0x4000, 0x7FFF},
       leftOutLine(0x0100, 0x01FF)},
      {"a Length past FFFF fails first",
       {0x0100, 0x01FF},
       {0xFFFF, 0xFFFF},
       true,
       0xF000,
       true,
       0x2000,
       {},
       windowError(0x2000, 0xF000),
       false},
      {"inside a window that leaves out data on both sides",
       {0x0000, 0x01FF},
       {0x0100, 0x0101},
       true,
       0x100,
       true,
       0x10,
       {0x0100, 0x010F},
       leftOutLine(0x0000, 0x00FF) + leftOutLine(0x0110, 0x01FF)},
      {"no slot",
       {0x0100, 0x01FF},
       {},
       true,
       0x100,
       true,
       0x10,
       {0x0100, 0x010F},
       leftOutLine(0x0110, 0x01FF)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RunSettings settings;
    settings.start = row.start;
    settings.startAddress = row.startAddress;
    settings.length = row.length;
    settings.outputLength = row.outputLength;
    StringSink out;
    Sink sink = out.sink();
    // The same unexpected start values as in the test before, for the same reason.
    AddressRange window{0x1234, 0x5678};
    bool taken = outputWindow(settings, row.range, row.slot, &window, sink);
    EXPECT_EQ(taken, row.taken);
    // For a slot cut off by the window this also proves the order: the data left out by the same
    // window are not mentioned ahead of the refusal.
    EXPECT_EQ(out.text, row.message);
    if (taken) {
      EXPECT_EQ(window.lowAddress, row.window.lowAddress);
      EXPECT_EQ(window.highAddress, row.window.highAddress);
    }
  }
}

// Both separators count on every system, and the last of either kind ends the directory: "a/b\c.d"
// gives "c" at offset 4. Only the last extension goes, so "x.y.exe" keeps "x.y", and a dot in a
// directory, as in "a.b/quillet", is no extension. A path that ends in a separator has an empty
// name at its terminator.
TEST(DeriveProgramName, DropsDirectoryAndExtension) {
  const struct {
    const char* path;
    size_t start;
    int length;
  } cases[] = {
      {"/usr/bin/quillet", 9, 7},
      {"C:\\TOOLS\\QUILLET.EXE", 9, 7},
      {"./quillet", 2, 7},
      {"quillet", 0, 7},
      {"a.b/quillet", 4, 7},
      {"x.y.exe", 0, 3},
      {"a/b\\c.d", 4, 1},
      {"C:\\q.exe", 3, 1},
      {"dir/", 4, 0},
      {"/opt/quillet-2.0/bin/quillet", 21, 7},
      {"", 0, 0},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.path);
    // No name has this length, so a call that leaves it unset is noticed.
    int length = -1;
    const char* name = deriveProgramName(row.path, &length);
    // Compares the pointers and not the text: the name must lie inside the path that was passed,
    // so it is valid only as long as that path is.
    EXPECT_EQ(name, row.path + row.start);
    EXPECT_EQ(length, row.length);
  }
}

// The name is plain text to the function: option words such as "-OV" and the empty name get their
// ".BIN" like others. A dot that ends the name counts as an empty extension, so "app." does not
// become "app..BIN", and dots before the last separator, "/" or "\", are left alone.
TEST(DeriveDefaultOutputName, Table) {
  const struct {
    const char* name;
    const char* expected;
  } cases[] = {
      {"app.hex", "app.BIN"},
      {"app", "app.BIN"},
      {"app.", "app.BIN"},
      {"app.BIN", "app.BIN"},
      {"a.b.c", "a.b.BIN"},
      {"dir.x\\app", "dir.x\\app.BIN"},
      {"dir.x/app", "dir.x/app.BIN"},
      {"dir.x\\app.s19", "dir.x\\app.BIN"},
      {"dir.x/app.s19", "dir.x/app.BIN"},
      {"./app", "./app.BIN"},
      {"../app", "../app.BIN"},
      {"@x", "@x.BIN"},
      {"", ".BIN"},
      {"-OV", "-OV.BIN"},
      {"-O=out.img", "-O=out.BIN"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    char buffer[kWordBufferSize];
    // Stops the test on a refusal, since the buffer has no content yet and must not be read.
    ASSERT_TRUE(deriveDefaultOutputName(viewOf(row.name), buffer, sizeof buffer));
    EXPECT_STREQ(buffer, row.expected);
  }
}

// The limit applies to the finished name and not to the given one: 4091 characters with ".hex"
// have 4095, lose 4 and gain 4, and fit, though 4092 without an extension do not.
TEST(DeriveDefaultOutputName, LimitOf4095Characters) {
  const struct {
    const char* name;
    std::string word;
    bool result;
    std::string expected;
  } cases[] = {
      {"4091 and .BIN fit", std::string(4091, 'n'), true, std::string(4091, 'n') + ".BIN"},
      {"4092 do not fit", std::string(4092, 'n'), false, ""},
      {"extension cut first", std::string(4091, 'n') + ".hex", true,
       std::string(4091, 'n') + ".BIN"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    // Filled with a byte other than zero, so that the end of the string read below must have been
    // written by the call and was not there by chance.
    std::vector<char> buffer(kWordBufferSize, '\x7F');
    ASSERT_EQ(deriveDefaultOutputName(viewOf(row.word.c_str()), buffer.data(), buffer.size()),
              row.result);
    // A refused row has no name to compare; its expected text is only a placeholder.
    if (row.result) {
      EXPECT_EQ(std::string(buffer.data()), row.expected);
    }
  }
  // The size given is what counts, terminator included.
  char small[8];
  // "abc.BIN" has 7 characters and with the terminator takes exactly the 8 bytes; "abcd.BIN" would
  // need 9.
  EXPECT_TRUE(deriveDefaultOutputName(viewOf("abc"), small, sizeof small));
  EXPECT_STREQ(small, "abc.BIN");
  EXPECT_FALSE(deriveDefaultOutputName(viewOf("abcd"), small, sizeof small));
}

}  // namespace
}  // namespace quillet
