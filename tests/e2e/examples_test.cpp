// The shipped examples: copies of examples/ are converted in a temporary folder and must give
// the committed images byte for byte.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "support/e2e.h"

namespace {

using quillet_test::accepted;
using quillet_test::expectRun;
using quillet_test::formatLine;
using quillet_test::kDbgName;
using quillet_test::kHexName;
using quillet_test::kS19Name;
using quillet_test::outputLine;
using quillet_test::processing;
using quillet_test::runQuillet;
using quillet_test::summaryLine;
using quillet_test::TempDir;

// Runs the program on example inputs and compares both its messages and the bytes it writes. Each
// row of examples() becomes one EveryExample test, which copies the row's files into a fresh
// temporary folder, runs there, then checks the output file against a committed image. The
// checksum test stands apart from the table because it builds one expected image in memory. Both
// read through readExample().
const std::string kExamples = std::string(QUILLET_SOURCE_DIR) + "/examples";

// A missing file is reported as a test failure, but the read goes on and gives an empty string:
// GoogleTest's ASSERT macros cannot be used in a function that returns a value.
std::string readExample(const std::string& name) {
  // Binary mode keeps line ends and image bytes unchanged on platforms that translate text.
  std::ifstream stream(kExamples + "/" + name, std::ios::binary);
  EXPECT_TRUE(stream.good()) << "examples/" << name << " is missing";
  return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

struct Example {
  std::string name;                 // of the row
  std::vector<std::string> copies;  // files of examples/ the run needs
  std::vector<std::string> args;
  std::string out;  // after the banner line
  // Looked up in the temporary folder; without -O it is the input's name with the extension BIN.
  std::string outputName;
  std::string expected;  // the committed image in examples/
};

// The addresses in the expected lines are inclusive, so a length is last - first + 1: 0x2038 -
// 0x2000 + 1 = 57. In the build.qlc row, logo.img puts 0x20 bytes at 0x200, so the image ends at
// 0x21F and holds 544 bytes.
std::vector<Example> examples() {
  return {
      {"blink.s19",
       {"blink.s19"},
       {"blink.s19", "-O=blink.out"},
       formatLine("blink.s19", kS19Name) + summaryLine(6, "blink.s19", 0x2000, 0x2038) +
           outputLine("blink.out", 57, 0x2000, 0x2038),
       "blink.out",
       "blink.s19.bin"},
      {"blink.s19 with the default output name",
       {"blink.s19"},
       {"blink.s19"},
       formatLine("blink.s19", kS19Name) + summaryLine(6, "blink.s19", 0x2000, 0x2038) +
           outputLine("blink.BIN", 57, 0x2000, 0x2038),
       "blink.BIN",
       "blink.s19.bin"},
      {"blink.hex",
       {"blink.hex"},
       {"blink.hex", "-O=blink.out", "-OV"},
       formatLine("blink.hex", kHexName) + summaryLine(5, "blink.hex", 0, 0x103) +
           outputLine("blink.out", 260, 0, 0x103),
       "blink.out",
       "blink.hex.bin"},
      {"blink.dbg",
       {"blink.dbg"},
       {"blink.dbg", "-O=blink.out", "-OV"},
       formatLine("blink.dbg", kDbgName) + summaryLine(2, "blink.dbg", 0, 0x1F) +
           outputLine("blink.out", 32, 0, 0x1F),
       "blink.out",
       "blink.dbg.bin"},
      {"build.qlc",
       {"build.qlc", "blink.hex", "logo.img"},
       {"@build.qlc", "-F=FF"},
       processing("build.qlc") + accepted("-O=build.img") + accepted("-OV") +
           formatLine("blink.hex", kHexName) + summaryLine(5, "blink.hex", 0, 0x103) +
           quillet_test::binaryLines("logo.img", 0x200, 0x20, 0x10) + quillet_test::skipLine(0x10) +
           quillet_test::chunkLine(0x20) + accepted("-V") +
           quillet_test::writingLine("build.img", 0, 0x21F) +
           outputLine("build.img", 544, 0, 0x21F),
       "build.img",
       "build.img"},
  };
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Example.
void PrintTo(const Example& example, std::ostream* os) {
  *os << example.name;
}

class EveryExample : public ::testing::TestWithParam<Example> {};

TEST_P(EveryExample, GivesItsCommittedImage) {
  ASSERT_TRUE(std::filesystem::is_directory(kExamples)) << kExamples;
  const Example& example = GetParam();
  TempDir dir;
  for (const std::string& name : example.copies) {
    dir.write(name, readExample(name));
  }
  expectRun(runQuillet(dir, example.args), 0, example.out);
  // Stops here if there is no output, before the read below.
  ASSERT_TRUE(dir.exists(example.outputName));
  // Comparing inside EXPECT_TRUE keeps a mismatch from dumping two binary images into the log.
  EXPECT_TRUE(dir.read(example.outputName) == readExample(example.expected))
      << example.outputName << " differs from examples/" << example.expected;
}

// GoogleTest needs unique test names without the dots and spaces that the row names hold.
INSTANTIATE_TEST_SUITE_P(Examples, EveryExample, ::testing::ValuesIn(examples()),
                         quillet_test::rowName<Example>);

// The two checksum recipes of the reference page and the manual page (the README shows the
// first), with the values they show: a CRC-16 at the top of a 32 KiB ROM, and a CRC-32 printed
// for a whole image.
TEST(Examples, TheChecksumRecipes) {
  const std::string image = readExample("blink.hex.bin");
  TempDir dir;
  dir.write("blink.hex", readExample("blink.hex"));
  const std::string loaded =
      formatLine("blink.hex", kHexName) + summaryLine(5, "blink.hex", 0, 0x103);
  expectRun(
      runQuillet(dir, {"blink.hex", "-O=rom.bin", "-L=8000", "-F=FF", "-CH=CRC-16/XMODEM,7FFE,BE"}),
      0,
      loaded + "Checksum CRC-16/XMODEM of $0000-$7FFF is $FD34, stored at $7FFE big-endian.\n" +
          outputLine("rom.bin", 0x8000, 0, 0x7FFF));
  // The committed image holds 00 in its gap from $0030 to $00FF.
  const std::string rom = image.substr(0, 0x30) + std::string(0xD0, '\xFF') + image.substr(0x100) +
                          std::string(0x7FFE - image.size(), '\xFF') + "\xFD\x34";
  EXPECT_TRUE(dir.read("rom.bin") == rom);
  expectRun(runQuillet(dir, {"blink.hex", "-O=blink.bin", "-CH=CRC-32"}), 0,
            loaded + "Checksum CRC-32/ISO-HDLC of $0000-$0103 is $566FCD8E.\n" +
                outputLine("blink.bin", 260, 0, 0x103));
  // With no address given, the CRC-32 is only printed, so the output still equals the committed
  // image.
  EXPECT_TRUE(dir.read("blink.bin") == image);
}

}  // namespace
