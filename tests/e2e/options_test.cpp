// Option words on the command line: the help page, the version, the program name in the
// banner, the forms an option may take, and refusals, which end the run before any input is
// read.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/e2e.h"

namespace {

using quillet_test::banner;
using quillet_test::expectRun;
using quillet_test::formatLine;
using quillet_test::helpPage;
using quillet_test::kHelpPageFile;
using quillet_test::kPreviousOutput;
using quillet_test::kS19Name;
using quillet_test::leftOutLine;
using quillet_test::optionRefusal;
using quillet_test::outputLine;
using quillet_test::patternBytes;
using quillet_test::RunCase;
using quillet_test::runCase;
using quillet_test::runProgram;
using quillet_test::runQuillet;
using quillet_test::s1;
using quillet_test::summaryLine;
using quillet_test::TempDir;
using quillet_test::writingLine;

// Sixteen pattern bytes shared by the runs below as the content of a.s19. Expected images are cut
// from or padded around this same string, so a change of its length means changing the addresses
// and counts in the rows too.
std::string data() {
  return patternBytes(16, 31);
}
// One S1 record that puts the 16 bytes at 0x100, so the loaded range is 0x100 to 0x10F. The gap
// below 0x100 leaves room for rows that move the start address down and check the fill bytes.
std::string aS19() {
  return s1(0x100, data()) + "\n";
}
// The lines a run prints once a.s19 has been read. Accepted runs expect them first; the help,
// version and refusal cases leave them out, which is how those cases show that reading never
// began.
std::string aLoaded() {
  return formatLine("a.s19", kS19Name) + summaryLine(1, "a.s19", 0x100, 0x10F);
}

// Runs that end with success without reading an input or creating a file.
std::vector<RunCase> helpAndVersionCases() {
  // An empty string here means the page could not be had. The rows are built outside a test body,
  // so the check for that waits until the test itself runs.
  const std::string page = helpPage("quillet");
  struct Row {
    std::string name;
    std::vector<std::string> args;
    // Decides between two expectations only: when a row holds both a help word and a version word,
    // the help page wins in either order, so it is true there.
    bool help;  // the help page after the banner, or the banner alone
  };
  // Several rows name missing.s19 or @missing, which are never created. They pass only if the
  // program settles on help or version before it opens what its words name.
  const std::vector<Row> rows = {
      {"no words at all", {}, true},
      {"-? alone", {"-?"}, true},
      {"-? after input words", {"a.s19", "missing.s19", "-?"}, true},
      {"help among other options", {"a.s19", "-OV", "-?", "-F=FF"}, true},
      {"help after other options", {"a.s19", "-OV", "-F=FF", "-?"}, true},
      // Not an input word placed after the options, which would be refused.
      {"? after an option word is an option", {"a.s19", "-OV", "?"}, true},
      // 4095 characters, the longest word there may be.
      {"a 4095-character option word before -?",
       {"a.s19", "-O=" + std::string(4092, 'x'), "-?"},
       true},
      {"/? form", {"/?"}, true},
      {"-h", {"a.s19", "-h"}, true},
      {"-H", {"a.s19", "-H"}, true},
      {"--help", {"a.s19", "--help"}, true},
      {"--help in any case", {"--HeLp"}, true},
      {"--h is read as -h", {"a.s19", "--h"}, true},
      {"-help", {"a.s19", "-help"}, true},
      {"-HELP in any case", {"a.s19", "-HELP"}, true},
      {"/help", {"a.s19", "/help"}, true},
      {"/h", {"a.s19", "/h"}, true},
      {"/H", {"/H"}, true},
      {"--help with an input that is not there", {"missing.s19", "--help"}, true},
      {"-OV alone: no input word and no Output", {"-OV"}, true},
      {"options without an input word or Output", {"-F=FF", "-S=0", "-L=10", "-V"}, true},
      {"-O- leaves no Output option", {"-O=x.bin", "-O-"}, true},
      {"--version with -? shows the help page", {"a.s19", "--version", "-?"}, true},
      {"-h before --version shows the help page", {"-h", "--version"}, true},
      {"--version", {"--version"}, false},
      {"---version is read as --version", {"a.s19", "---version"}, false},
      {"---help is read as --help", {"a.s19", "---help"}, true},
      {"--version in any case", {"--VERSION"}, false},
      {"-version", {"a.s19", "-version"}, false},
      {"/version", {"a.s19", "/Version"}, false},
      {"--version after an input word", {"a.s19", "--version"}, false},
      {"--version with an input that is not there", {"missing.s19", "--Version"}, false},
      {"--version among other options", {"a.s19", "-OV", "--version", "-F=FF"}, false},
      {"--version does not read a command file", {"@missing", "--version"}, false},
  };
  std::vector<RunCase> cases;
  for (const Row& row : rows) {
    // a.BIN is the name the output of a.s19 gets by default, and it starts with old content, so a
    // run that wrongly went on to convert would run into it. The text given to out() follows the
    // banner, hence the empty string for a version row.
    cases.push_back(RunCase(row.name)
                        .file("a.s19", aS19())
                        .file("a.BIN", kPreviousOutput)
                        .args(row.args)
                        .out(row.help ? page : ""));
  }
  return cases;
}

class HelpPageAndVersion : public ::testing::TestWithParam<RunCase> {};

TEST_P(HelpPageAndVersion, Run) {
  // With an empty page the help rows would expect the banner alone, the same as the version rows,
  // and could no longer tell the two apart. Stopping here names the real cause.
  ASSERT_FALSE(helpPage("quillet").empty()) << kHelpPageFile << " is missing or has no usage line";
  runCase(GetParam());
}

// GoogleTest takes only letters, digits and underscores in these names and rejects duplicates, so
// the name of a new row must still be distinct after conversion.
INSTANTIATE_TEST_SUITE_P(Options, HelpPageAndVersion, ::testing::ValuesIn(helpAndVersionCases()),
                         quillet_test::runCaseWordName);

// The program's name, word 0's last path component without its extension, in the banner and
// in the help page's usage line.
struct ProgramNameRow {
  // What the program is told it is called, not the file that gets started, so the path need not
  // exist.
  std::string argv0;
  std::string programName;
};

// GoogleTest calls this to show the parameter. The cut at 40 characters keeps the row with a
// 10005-character word 0 from flooding the report.
void PrintTo(const ProgramNameRow& row, std::ostream* os) {
  *os << row.argv0.substr(0, 40);
}

// The rows pin down where the name is cut. Only the last extension goes, so qc.v2.exe gives qc.v2;
// a dot in a folder name, as in tools.d, does not count; a backslash separates folders as a slash
// does; and letter case is kept.
std::vector<ProgramNameRow> programNameRows() {
  return {
      {"./quillet", "quillet"},
      {"../tools.d/quillet", "quillet"},
      {"/opt/quillet-2.0/bin/quillet", "quillet"},
      {"/opt/quillet-2.0/bin/quillet.exe", "quillet"},
      {"C:\\TOOLS\\QUILLET.EXE", "QUILLET"},
      {"/opt/bin/qc.v2.exe", "qc.v2"},
      {"bare", "bare"},
      // Longer than any message buffer: the banner and the help page still come whole.
      {"/opt/" + std::string(10000, 'q'), std::string(10000, 'q')},
  };
}

class ProgramNameInBannerAndHelp : public ::testing::TestWithParam<ProgramNameRow> {};

TEST_P(ProgramNameInBannerAndHelp, Run) {
  if (!quillet_test::wrapperWords().empty()) {
    GTEST_SKIP() << "a wrapper such as valgrind starts the program under its own word 0";
  }
  const ProgramNameRow& row = GetParam();
  TempDir dir;
  // QUILLET_EXE is what runs, while argv0 is only the word 0 it sees. The empty argument list
  // makes the program print its help page, so one run shows the name in both places.
  auto result = runProgram(QUILLET_EXE, {}, dir.path(), row.argv0);
  const std::string page = helpPage(row.programName);
  ASSERT_FALSE(page.empty()) << kHelpPageFile << " is missing or has no usage line";
  EXPECT_EQ(result.out, banner(row.programName) + page);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  // Nothing was written to the new folder beforehand, so whatever is in it now must come from the
  // run.
  EXPECT_TRUE(quillet_test::folderContents(dir).empty()) << "the run created a file";
}

// Rows are named by the first 40 characters of word 0.
INSTANTIATE_TEST_SUITE_P(Options, ProgramNameInBannerAndHelp,
                         ::testing::ValuesIn(programNameRows()),
                         [](const ::testing::TestParamInfo<ProgramNameRow>& info) {
                           // Rows must differ within their first 40 characters, or two tests would
                           // get the same name.
                           return quillet_test::wordName(info.param.argv0.substr(0, 40));
                         });

// Accepted words, each shown by what it does to the output.
std::vector<RunCase> acceptedCases() {
  const std::string d = data();
  std::vector<RunCase> cases;
  // Adds a run over a folder that holds a.s19 but no earlier output, so no overwrite option is
  // needed. The caller gives the expected text, the name of the output file and its exact bytes.
  auto add = [&cases](const std::string& name, const std::vector<std::string>& args,
                      const std::string& out, const std::string& outputName,
                      const std::string& image) {
    cases.push_back(RunCase(name)
                        .file("a.s19", aS19())
                        .args(args)
                        .out(out)
                        .outputName(outputName)
                        .image(image));
  };
  // A start address of 0x104 drops the four bytes at 0x100 to 0x103 and leaves 16 - 4 = 12, which
  // is why the image is d.substr(4).
  const std::string from104 =
      aLoaded() + leftOutLine(0x100, 0x103) + outputLine("a.BIN", 12, 0x104, 0x10F);
  // All these spellings must give the same result as -S=104. Among them, the bare S=104 counts as
  // an option only because -V- comes before it, and -S=200 is overridden by the later -S=104.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"a.s19", "-S=104"},
           {"a.s19", "-S:104"},
           {"a.s19", "-Startaddr=104"},
           {"a.s19", "-sTaRt=104"},
           {"a.s19", "/S=104"},
           {"a.s19", "-V-", "S=104"},
           {"a.s19", "-S=00000104"},
           {"a.s19", "-S=200", "-S=104"},
           {"a.s19", "--S=104"},
           {"a.s19", "--startaddr:104"},
           {"a.s19", "-S=$104"},
           {"a.s19", "-S=104h"},
           {"a.s19", "-S:$0104H"},
       }) {
    // The input word is the same in each row, so the name is made from the words after it.
    add("start address by " +
            quillet_test::joinWords(std::vector<std::string>(args.begin() + 1, args.end())),
        args, from104, "a.BIN", d.substr(4));
  }
  // Zero is a real address and not the same as no start address: the image grows to 0x100 fill
  // bytes plus 16 data bytes, 0x110 in all.
  add("-S=0 sets the start address 0", {"a.s19", "-S=104", "-S=0"},
      aLoaded() + outputLine("a.BIN", 0x110, 0, 0x10F), "a.BIN", std::string(0x100, '\0') + d);
  // Without a start address the image begins at the lowest loaded address, 0x100, and so holds
  // just the 16 data bytes.
  add("-S- switches the start address off", {"a.s19", "-S=104", "-S-"},
      aLoaded() + outputLine("a.BIN", 16, 0x100, 0x10F), "a.BIN", d);
  // The value is hexadecimal, so 10000 is 65536 bytes, the largest length accepted. The image adds
  // up as 0x100 fill bytes, 0x10 data bytes and 0xFEF0 fill bytes, 0x10000 together.
  add("-L=10000 from 0 is the whole image", {"a.s19", "-S=0", "-L=10000"},
      aLoaded() + outputLine("a.BIN", 65536, 0, 0xFFFF), "a.BIN",
      std::string(0x100, '\0') + d + std::string(0xFEF0, '\0'));
  // The limit applies to the value and not to the number of digits, so seven digits pass here
  // while -L=10001 is refused.
  add("-L=0010000 with leading zeros", {"a.s19", "-S=0", "-L=0010000"},
      aLoaded() + outputLine("a.BIN", 65536, 0, 0xFFFF), "a.BIN",
      std::string(0x100, '\0') + d + std::string(0xFEF0, '\0'));
  // Hexadecimal a is 10 bytes, 0x100 to 0x109; the six bytes from 0x10A on are reported as left
  // out.
  add("-length:a with a lower-case digit", {"a.s19", "-length:a"},
      aLoaded() + leftOutLine(0x10A, 0x10F) + outputLine("a.BIN", 10, 0x100, 0x109), "a.BIN",
      d.substr(0, 10));
  // Starting at 0xF8 puts 8 fill bytes before the data at 0x100, 8 + 16 = 24 in all. Without them
  // the fill value would not show in the image.
  add("-F=00FF with leading zeros fills FF", {"a.s19", "-F=00FF", "-S=F8"},
      aLoaded() + outputLine("a.BIN", 24, 0xF8, 0x10F), "a.BIN", std::string(8, '\xFF') + d);
  add("--fill=FF is -fill=FF", {"a.s19", "--fill=FF", "-S=F8"},
      aLoaded() + outputLine("a.BIN", 24, 0xF8, 0x10F), "a.BIN", std::string(8, '\xFF') + d);
  add("-F=$FFh fills FF", {"a.s19", "-F=$FFh", "-S=F8"},
      aLoaded() + outputLine("a.BIN", 24, 0xF8, 0x10F), "a.BIN", std::string(8, '\xFF') + d);
  // Switching the option off brings back the default fill of 00 and does not keep the FF set
  // before it.
  add("-F- fills 00 again", {"a.s19", "-F=FF", "-F-", "-S=F8"},
      aLoaded() + outputLine("a.BIN", 24, 0xF8, 0x10F), "a.BIN", std::string(8, '\0') + d);
  add("-F- and -F=EE: the last word wins", {"a.s19", "-F=FF", "-F-", "-F=EE", "-S=F8"},
      aLoaded() + outputLine("a.BIN", 24, 0xF8, 0x10F), "a.BIN", std::string(8, '\xEE') + d);
  // The A is the only digit; the dollar sign and the h merely mark it as hexadecimal, so the
  // length is again 10.
  add("-L=$Ah with a dollar sign and a suffix", {"a.s19", "-L=$Ah"},
      aLoaded() + leftOutLine(0x10A, 0x10F) + outputLine("a.BIN", 10, 0x100, 0x109), "a.BIN",
      d.substr(0, 10));
  add("-V- switches Verbose off", {"a.s19", "-V", "-V-"},
      aLoaded() + outputLine("a.BIN", 16, 0x100, 0x10F), "a.BIN", d);
  // Verbose shows as one extra line, printed before the output line. The rows that switch it off
  // check that this line is gone.
  add("-Verbose", {"a.s19", "-Verbose"},
      aLoaded() + writingLine("a.BIN", 0x100, 0x10F) + outputLine("a.BIN", 16, 0x100, 0x10F),
      "a.BIN", d);
  add("--V is -V", {"a.s19", "--V"},
      aLoaded() + writingLine("a.BIN", 0x100, 0x10F) + outputLine("a.BIN", 16, 0x100, 0x10F),
      "a.BIN", d);
  add("--V- switches Verbose off", {"a.s19", "-V", "--V-"},
      aLoaded() + outputLine("a.BIN", 16, 0x100, 0x10F), "a.BIN", d);
  // A lone double dash is accepted and ignored, whereas a lone single dash is refused as unknown.
  add("-- alone changes nothing", {"a.s19", "--"},
      aLoaded() + outputLine("a.BIN", 16, 0x100, 0x10F), "a.BIN", d);
  // The second letter decides between the two options that begin with O. A name given this way is
  // used as it stands, without the default .BIN extension.
  add("-Ou is Output, not OVerwrite", {"a.s19", "-Ou=o.bin"},
      aLoaded() + outputLine("o.bin", 16, 0x100, 0x10F), "o.bin", d);
  add("--output=o.bin is -output=o.bin", {"a.s19", "--output=o.bin"},
      aLoaded() + outputLine("o.bin", 16, 0x100, 0x10F), "o.bin", d);
  // Switching Output off forgets o.bin, and the name made from the input comes back.
  add("-Out- is Output switched off", {"a.s19", "-O=o.bin", "-Out-"},
      aLoaded() + outputLine("a.BIN", 16, 0x100, 0x10F), "a.BIN", d);
  // A length of 0 does not mean an empty image: it runs to 0xFFFF, as -L=10000 does. With no
  // length at all, the image from 0 would end at the last data byte, 0x10F.
  add("-L=0 from 0 is the whole image", {"a.s19", "-S=0", "-L=0"},
      aLoaded() + outputLine("a.BIN", 65536, 0, 0xFFFF), "a.BIN",
      std::string(0x100, '\0') + d + std::string(0xFEF0, '\0'));
  add("-C=S19 reads an s19 file", {"a.s19", "-convert=s19"},
      aLoaded() + outputLine("a.BIN", 16, 0x100, 0x10F), "a.BIN", d);
  add("-C:s19 in lower case", {"a.s19", "-C:s19"},
      aLoaded() + outputLine("a.BIN", 16, 0x100, 0x10F), "a.BIN", d);
  return cases;
}

class AcceptedForms : public ::testing::TestWithParam<RunCase> {};

TEST_P(AcceptedForms, Run) {
  runCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Options, AcceptedForms, ::testing::ValuesIn(acceptedCases()),
                         quillet_test::runCaseWordName);

class OverwriteSpellings : public ::testing::TestWithParam<std::string> {};

// The old a.BIN makes the spelling matter: without the overwrite option the run would stop because
// the output exists.
TEST_P(OverwriteSpellings, ReplaceTheOutput) {
  const std::string& word = GetParam();
  TempDir dir;
  dir.write("a.s19", aS19());
  dir.write("a.BIN", kPreviousOutput);
  // "OV" without a leading "-" is an option word only after the first option word.
  expectRun(runQuillet(dir, {"a.s19", "-V-", word}), 0,
            aLoaded() + outputLine("a.BIN", 16, 0x100, 0x10F));
  // The printed lines alone would not prove that the old content was replaced, so the bytes are
  // compared as well.
  EXPECT_EQ(dir.read("a.BIN"), data());
}

INSTANTIATE_TEST_SUITE_P(Options, OverwriteSpellings,
                         ::testing::Values("-OV", "-Ov", "-oVeRwRiTe", "-OVERWRITE", "/OV", "OV",
                                           "--overwrite", "--OV"),
                         quillet_test::wordParamName);

// Besides the reasons, the rows fix which word is reported. It is the first bad one in order, so
// -X is named before or after -?, and -Z is named ahead of a later -S=zz. A refusal also beats
// help and version wherever they stand.
std::vector<RunCase> refusedWordCases() {
  struct Row {
    std::vector<std::string> args;
    std::string word;  // the refused word
    std::string reason;
  };
  const std::string unknown = "Unknown option";
  // Used for a word without a leading dash or slash that follows an option word and is no option
  // itself. A path such as /home/me/app.hex starts with a slash, so it is read as an option and
  // gets the plain reason.
  const std::string inputsFirst = "Unknown option; inputs go before options";
  const std::string noValue = "No value allowed";
  // Also given when a wrong digit stands in a number that is already too long, as in -S=1000G0:
  // the digits are judged before the size.
  const std::string badDigit = "Bad digit";
  // The limits differ by option: FFFF for the start address, 10000 for the length and FF for the
  // fill. So -S=10000 is refused although -L=10000 is accepted.
  const std::string tooLarge = "Value too large";
  const std::string format = "Unknown format";
  const std::vector<Row> rows = {
      {{"a.s19", "-X"}, "-X", unknown},
      {{"a.s19", "-OVERWRITES"}, "-OVERWRITES", unknown},
      {{"a.s19", "-OVX"}, "-OVX", unknown},
      {{"a.s19", "-Startaddress=1"}, "-Startaddress=1", unknown},
      {{"a.s19", "-OV", "b.s19"}, "b.s19", inputsFirst},
      {{"-V", "a.s19"}, "a.s19", inputsFirst},
      {{"a.s19", "-V", "OVX"}, "OVX", inputsFirst},
      {{"a.s19", "-X", "-?"}, "-X", unknown},
      {{"a.s19", "-?", "-X"}, "-X", unknown},
      {{"a.s19", "-S=1", "-Z", "-S=zz"}, "-Z", unknown},
      {{"-F=FF", "-Z"}, "-Z", unknown},
      {{"a.s19", "--no-overlap"}, "--no-overlap", unknown},
      {{"a.s19", "--V-xyz"}, "--V-xyz", unknown},
      {{"a.s19", "-X", "--version"}, "-X", unknown},
      {{"a.s19", "--version", "-X"}, "-X", unknown},
      {{"a.s19", "-OV", "/home/me/app.hex"}, "/home/me/app.hex", unknown},
      {{"a.s19", "/a.s19"}, "/a.s19", unknown},
      {{"a.s19", "-OV=1"}, "-OV=1", noValue},
      {{"a.s19", "-V=1"}, "-V=1", noValue},
      {{"a.s19", "-=x"}, "-=x", unknown},
      {{"a.s19", "-+"}, "-+", unknown},
      {{"a.s19", "-?", "-+"}, "-+", unknown},
      {{"a.s19", "/+"}, "/+", unknown},
      {{"a.s19", "----version"}, "----version", unknown},
      {{"a.s19", "-?:1"}, "-?:1", noValue},
      {{"a.s19", "--overwrite=yes"}, "--overwrite=yes", noValue},
      {{"a.s19", "-S=$$100"}, "-S=$$100", badDigit},
      {{"a.s19", "-S=100hh"}, "-S=100hh", badDigit},
      {{"a.s19", "-S=1h0"}, "-S=1h0", badDigit},
      {{"a.s19", "-S=0x100"}, "-S=0x100", badDigit},
      {{"a.s19", "-S==100"}, "-S==100", badDigit},
      {{"a.s19", "-F=G"}, "-F=G", badDigit},
      {{"a.s19", "-L=-1"}, "-L=-1", badDigit},
      {{"a.s19", "-S=xyz", "-X"}, "-S=xyz", badDigit},
      {{"a.s19", "-S=1000G0"}, "-S=1000G0", badDigit},
      {{"a.s19", "--fill=FG"}, "--fill=FG", badDigit},
      {{"a.s19", "-S=10000"}, "-S=10000", tooLarge},
      {{"a.s19", "-S=10104"}, "-S=10104", tooLarge},
      {{"a.s19", "-S=000010000"}, "-S=000010000", tooLarge},
      {{"a.s19", "-L=10001"}, "-L=10001", tooLarge},
      {{"a.s19", "-L=12345"}, "-L=12345", tooLarge},
      {{"a.s19", "-F=100"}, "-F=100", tooLarge},
      {{"a.s19", "-F=1FF"}, "-F=1FF", tooLarge},
      {{"a.s19", "-Fill=FFFF"}, "-Fill=FFFF", tooLarge},
      {{"a.s19", "-C=BIN"}, "-C=BIN", format},
      {{"a.s19", "-C=bin"}, "-C=bin", format},

      {{"a.s19", "-C=S1"}, "-C=S1", format},
      {{"a.s19", "-C=HEXA"}, "-C=HEXA", format},
      {{"a.s19", "-C=xyz"}, "-C=xyz", format},
      {{"a.s19", "-Convert:S19x"}, "-Convert:S19x", format},
      {{"a.s19", "-C=HEX DBG"}, "-C=HEX DBG", format},
      // A value option is switched on only with its value.
      {{"a.s19", "-L"}, "-L", "Expecting '=' or ':'"},
      {{"a.s19", "-L+"}, "-L+", "Expecting '=' or ':'"},
      {{"a.s19", "-F"}, "-F", "Expecting '=' or ':'"},
      {{"a.s19", "-S"}, "-S", "Expecting '=' or ':'"},
      {{"a.s19", "-Convert"}, "-Convert", "Expecting '=' or ':'"},
      {{"a.s19", "-O"}, "-O", "Expecting '=' or ':'"},
      {{"a.s19", "-S=104", "-S+"}, "-S+", "Expecting '=' or ':'"},
      {{"a.s19", "-F="}, "-F=", "Missing value"},
      {{"a.s19", "-S:"}, "-S:", "Missing value"},
      {{"a.s19", "-L="}, "-L=", "Missing value"},
      {{"a.s19", "-O="}, "-O=", "Missing value"},
      {{"a.s19", "-C="}, "-C=", "Missing value"},
      {{"a.s19", "-C:"}, "-C:", "Missing value"},
      {{"a.s19", "-S=$"}, "-S=$", "Missing value"},
      {{"a.s19", "-L=h"}, "-L=h", "Missing value"},
      {{"a.s19", "-F=$H"}, "-F=$H", "Missing value"},
      {{"a.s19", "-S=$10000"}, "-S=$10000", tooLarge},
      {{"a.s19", "-B=8000"}, "-B=8000", noValue},
      // A switch ends its word.
      {{"a.s19", "-no-overlap"}, "-no-overlap", unknown},
      {{"a.s19", "-over-write"}, "-over-write", unknown},
      {{"a.s19", "-V-xyz"}, "-V-xyz", unknown},
      {{"a.s19", "-Q+x"}, "-Q+x", unknown},
      {{"a.s19", "-Out-put"}, "-Out-put", unknown},
      {{"a.s19", "-"}, "-", unknown},
      {{"a.s19", "/"}, "/", unknown},
      {{"-", "-O=x.bin"}, "-", unknown},
  };
  std::vector<RunCase> cases;
  for (const Row& row : rows) {
    // The expected text is the refusal alone, without the lines for a loaded a.s19, though that
    // file is there to be read. The output name follows the first word, so the row starting with
    // -V gets -V.BIN. Looking at args[0][0] requires each row to have a first word that is not
    // empty.
    cases.push_back(RunCase(quillet_test::joinWords(row.args))
                        .file("a.s19", aS19())
                        .args(row.args)
                        .out(optionRefusal(row.word, row.reason))
                        .status(255)
                        .outputName(row.args[0][0] == '-' ? row.args[0] + ".BIN" : "a.BIN"));
  }
  return cases;
}

class RefusedWordEndsTheRunBeforeAnyInput : public ::testing::TestWithParam<RunCase> {};

TEST_P(RefusedWordEndsTheRunBeforeAnyInput, Run) {
  runCase(GetParam());
}

// Many of these rows differ only in punctuation or letter case, such as -L, -L+ and -L=, or -C=BIN
// and -C=bin, so the naming function has to keep them apart.
INSTANTIATE_TEST_SUITE_P(Options, RefusedWordEndsTheRunBeforeAnyInput,
                         ::testing::ValuesIn(refusedWordCases()), quillet_test::runCaseWordName);

}  // namespace
