// Option words on the command line: the help page, the program name in the banner, the forms
// an option may take, and refusals, which end the run before any input is read.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/e2e.h"

namespace {

using quillet_test::existsLine;
using quillet_test::expectRun;
using quillet_test::formatLine;
using quillet_test::kPreviousOutput;
using quillet_test::outputLine;
using quillet_test::patternBytes;
using quillet_test::RunCase;
using quillet_test::runCase;
using quillet_test::runProgram;
using quillet_test::runQuillet;
using quillet_test::s1;
using quillet_test::summaryLine;
using quillet_test::TempDir;

std::string helpPage(const std::string& programName) {
  return "\n"
         "Usage: " +
         programName +
         " infile [file ..] -[option[=parameter] ... ]\n"
         "\n"
         " Options:  case is unimportant, uppercase letters indicate minimum required.\n"
         "\n"
         "  Binary              First file in list is of binary format.\n"
         "  Convert=<type>      Convert from S19, HEX or DBG file, default is S19.\n"
         "  Fill=<char>         Hex fill character for uninitialised data, default $00.\n"
         "  Length=<length>     Length of output data, default length from input file.\n"
         "  Output=<file>       Name of binary file produced, default <infile>.BIN.\n"
         "  OVerwrite           Overwrite output file if it already exists.\n"
         "  Startaddr=<addr>    Start address for output data, default from input file.\n"
         "  ?                   Show this help page.\n"
         "\n"
         " Use @infile to process the command file infile (default extension \".QLC\").\n"
         " Binary file's optional parameters:  infile=loadaddress,datalength,dataffset\n"
         "\n"
         " See the README and the manual page quillet(1) for the full description.\n";
}

std::string data() {
  return patternBytes(16, 31);
}
std::string aS19() {
  return s1(0x100, data()) + "\n";
}
std::string aLoaded() {
  return formatLine("a.s19", "S19 (Motorola)") + summaryLine(1, "a.s19", 0x100, 0x10F);
}

TEST(Options, HelpPage) {
  struct Row {
    std::string name;
    std::vector<std::string> args;
  };
  const std::vector<Row> rows = {
      {"no words at all", {}},
      {"-? after input words", {"a.s19", "missing.s19", "-?"}},
      {"- alone is the help switch", {"a.s19", "-"}},
      {"help among other options", {"a.s19", "-OV", "-?", "-F=FF"}},
      {"/? form", {"/?"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    dir.write("a.s19", aS19());
    expectRun(runQuillet(dir, row.args), 0, helpPage("quillet"));
    EXPECT_FALSE(dir.exists("a.BIN"));
    EXPECT_FALSE(dir.exists("-?.BIN"));
    EXPECT_FALSE(dir.exists("/?.BIN"));
  }
}

TEST(Options, ProgramNameInBannerAndHelp) {
  if (!quillet_test::wrapperWords().empty()) {
    GTEST_SKIP() << "a wrapper such as valgrind starts the program under its own word 0";
  }
  struct Row {
    std::string argv0;
    std::string programName;
  };
  const std::vector<Row> rows = {
      {"./quillet", "quillet"},
      {"../tools.d/quillet", "quillet"},
      {"C:\\TOOLS\\QUILLET.EXE", "QUILLET"},
      {"/opt/bin/qc.v2.exe", "qc.v2"},
      {"bare", "bare"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.argv0);
    TempDir dir;
    auto result = runProgram(QUILLET_EXE, {}, dir.path(), row.argv0);
    EXPECT_EQ(result.out, row.programName +
                              " - Quillet v2.00, S19, Intel HEX and DBG to binary image "
                              "converter\n" +
                              helpPage(row.programName));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
  }
}

// Accepted words, each shown by what it does to the output.
std::vector<RunCase> acceptedCases() {
  const std::string d = data();
  std::vector<RunCase> cases;
  auto add = [&cases](const std::string& name, const std::vector<std::string>& args,
                      const std::string& out, const std::string& outputName,
                      const std::string& image) {
    cases.push_back({name, {{"a.s19", aS19()}}, args, out, 0, outputName, image});
  };
  const std::string from104 = aLoaded() + outputLine("a.BIN", 12, 0x104, 0x10F);
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"a.s19", "-S=104"},
           {"a.s19", "-S:104"},
           {"a.s19", "-Startaddr=104"},
           {"a.s19", "-sTaRt=104"},
           {"a.s19", "/S=104"},
           {"a.s19", "-V-", "S=104"},
           {"a.s19", "-S=10104"},
           {"a.s19", "-S=200", "-S=104"},
       }) {
    add("start address by " + args.back(), args, from104, "a.BIN", d.substr(4));
  }
  add("-S switch keeps the start address 0", {"a.s19", "-S"},
      aLoaded() + outputLine("a.BIN", 0x110, 0, 0x10F), "a.BIN", std::string(0x100, '\0') + d);
  add("-S= sets the start address 0", {"a.s19", "-S=104", "-S="},
      aLoaded() + outputLine("a.BIN", 0x110, 0, 0x10F), "a.BIN", std::string(0x100, '\0') + d);
  add("-S- switches the start address off", {"a.s19", "-S=104", "-S-"},
      aLoaded() + outputLine("a.BIN", 16, 0x100, 0x10F), "a.BIN", d);
  add("-S+ keeps the earlier start address", {"a.s19", "-S=104", "-S+"}, from104, "a.BIN",
      d.substr(4));
  add("-L=10000 keeps the low 16 bits: 0", {"a.s19", "-S=0", "-L=10000"},
      aLoaded() + outputLine("a.BIN", 65536, 0, 0xFFFF), "a.BIN",
      std::string(0x100, '\0') + d + std::string(0xFEF0, '\0'));
  add("-length:a with a lower-case digit", {"a.s19", "-length:a"},
      aLoaded() + outputLine("a.BIN", 10, 0x100, 0x109), "a.BIN", d.substr(0, 10));
  add("-V-xyz is taken and switches Verbose off", {"a.s19", "-V", "-V-xyz"},
      aLoaded() + outputLine("a.BIN", 16, 0x100, 0x10F), "a.BIN", d);
  add("-Verbose", {"a.s19", "-Verbose"},
      aLoaded() + "Writing \"a.BIN\" - low address = $0100, high address = $010F\n" +
          outputLine("a.BIN", 16, 0x100, 0x10F),
      "a.BIN", d);
  add("--V turns help on and off again", {"a.s19", "--V"},
      aLoaded() + outputLine("a.BIN", 16, 0x100, 0x10F), "a.BIN", d);
  add("-Ou is Output, not OVerwrite", {"a.s19", "-Ou=o.bin"},
      aLoaded() + outputLine("o.bin", 16, 0x100, 0x10F), "o.bin", d);
  add("-Out-put is Output switched off", {"a.s19", "-O=o.bin", "-Out-put"},
      aLoaded() + outputLine("a.BIN", 16, 0x100, 0x10F), "a.BIN", d);
  add("-B=x is taken", {"a.s19", "-B-", "-B=x", "-B-"},
      aLoaded() + outputLine("a.BIN", 16, 0x100, 0x10F), "a.BIN", d);
  add("-C=S19 reads an s19 file", {"a.s19", "-convert=s19"},
      aLoaded() + outputLine("a.BIN", 16, 0x100, 0x10F), "a.BIN", d);
  return cases;
}

TEST(Options, AcceptedForms) {
  for (const RunCase& row : acceptedCases()) {
    runCase(row);
  }
}

TEST(Options, OverwriteSpellings) {
  for (const char* word : {"-OV", "-Ov", "-oVeRwRiTe", "-OVERWRITE", "/OV", "OV"}) {
    SCOPED_TRACE(word);
    TempDir dir;
    dir.write("a.s19", aS19());
    dir.write("a.BIN", kPreviousOutput);
    // "OV" without a leading "-" is an option word only after the first option word.
    expectRun(runQuillet(dir, {"a.s19", "-V-", word}), 0,
              aLoaded() + outputLine("a.BIN", 16, 0x100, 0x10F));
    EXPECT_EQ(dir.read("a.BIN"), data());
  }
}

TEST(Options, RefusedWordEndsTheRunBeforeAnyInput) {
  struct Row {
    std::vector<std::string> args;
    std::string message;  // printed without a line end
  };
  const std::vector<Row> rows = {
      {{"a.s19", "-X"}, "Option \"-X\" incorrect ()"},
      {{"a.s19", "-S=$100"}, "Option \"-S=$100\" incorrect (Bad digit)"},
      {{"a.s19", "-S=0x100"}, "Option \"-S=0x100\" incorrect (Bad digit)"},
      {{"a.s19", "-S==100"}, "Option \"-S==100\" incorrect (Bad digit)"},
      {{"a.s19", "-F=G"}, "Option \"-F=G\" incorrect (Bad digit)"},
      {{"a.s19", "-L=-1"}, "Option \"-L=-1\" incorrect (Bad digit)"},
      {{"a.s19", "-OV=1"}, "Option \"-OV=1\" incorrect ()"},
      {{"a.s19", "-OVERWRITES"}, "Option \"-OVERWRITES\" incorrect ()"},
      {{"a.s19", "-OVX"}, "Option \"-OVX\" incorrect ()"},
      {{"a.s19", "-V=1"}, "Option \"-V=1\" incorrect ()"},
      {{"a.s19", "-=x"}, "Option \"-=x\" incorrect ()"},
      {{"a.s19", "-Startaddress=1"}, "Option \"-Startaddress=1\" incorrect ()"},
      {{"a.s19", "-OV", "b.s19"}, "Option \"b.s19\" incorrect ()"},
      {{"a.s19", "-S=xyz", "-X"}, "Option \"-S=xyz\" incorrect (Bad digit)"},
      {{"a.s19", "-X", "-?"}, "Option \"-X\" incorrect ()"},
      {{"a.s19", "-?", "-X"}, "Option \"-X\" incorrect ()"},
      {{"a.s19", "-S=1", "-Q", "-S=zz"}, "Option \"-Q\" incorrect ()"},
      {{"-F=FF", "-Z"}, "Option \"-Z\" incorrect ()"},
  };
  for (const Row& row : rows) {
    RunCase run;
    run.name = row.message;
    run.files = {{"a.s19", aS19()}};
    run.args = row.args;
    run.out = row.message;
    run.status = 255;
    run.outputName = row.args[0][0] == '-' ? row.args[0] + ".BIN" : "a.BIN";
    runCase(run);
  }
}

TEST(Options, ReasonOfAnEarlierRefusalIsNotPrintedForALaterOne) {
  // Only the first refused word is looked at; the run ends there.
  TempDir dir;
  dir.write("a.s19", aS19());
  dir.write("a.BIN", kPreviousOutput);
  expectRun(runQuillet(dir, {"a.s19", "-OV", "-S=g"}), 255,
            "Option \"-S=g\" incorrect (Bad digit)");
  EXPECT_EQ(dir.read("a.BIN"), kPreviousOutput);
  expectRun(runQuillet(dir, {"a.s19"}), 255, aLoaded() + existsLine("a.BIN"));
}

}  // namespace
