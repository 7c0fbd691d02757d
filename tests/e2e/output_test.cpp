// The output file: its range under Startaddr, Length and Fill, a window past the end of the
// image, the empty image, the Verbose line, the existence test, the output name and absolute
// paths, and inputs that cannot be opened.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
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

// Format names as they stand in the expected format lines: kS19 for the S-record inputs, kHex for
// the .hex ones.
const std::string kS19 = quillet_test::kS19Name;
const std::string kHex = quillet_test::kHexName;

// a.s19 with the 16 bytes of data() at 0x0100 to 0x010F.
std::string data() {
  // Called anew for the input record and for the expected image, so the tests rely on patternBytes
  // giving the same bytes for the same arguments.
  return patternBytes(16, 7);
}
// A single record, which is why the summary line expected for this file counts 1. A second record
// here would change that count, the address range and the sizes in nearly every table below.
std::string aS19() {
  return s1(0x100, data()) + "\n";
}
// What a run prints while it loads a.s19: the format line, then the summary with the lowest and
// highest address, 0x100 and 0x100 + 16 - 1 = 0x10F. Tests put it in front of the lines they are
// really about.
std::string aLoaded() {
  return formatLine("a.s19", kS19) + summaryLine(1, "a.s19", 0x100, 0x10F);
}

// 256 bytes at 0x0000 and 256 at 0x0200, as 16-byte records.
std::string twoBlocksHex(std::string* low, std::string* high) {
  *low = patternBytes(256, 11);
  *high = patternBytes(256, 12);
  // Low and high are handed back through the pointers, so that a caller can put together the
  // expected image with a filling of its own between them.
  std::string text;
  for (unsigned i = 0; i < 256; i += 16) {
    // Sixteen records for each block, 32 in all, the count the summary line of b.hex must show.
    text += ihex(i, low->substr(i, 16)) + "\n";
  }
  // The second block starts at 0x200 and not at 0x100, which leaves the 256 addresses 0x0100 to
  // 0x01FF unwritten. That gap is what the fill rows look at.
  for (unsigned i = 0; i < 256; i += 16) {
    text += ihex(0x200 + i, high->substr(i, 16)) + "\n";
  }
  return text;
}

// Each row gives the files, the command line, the full expected output and the expected image.
// Option values are hexadecimal, so -L=20 is 32 bytes, while the sizes in outputLine are C++
// numbers and mostly decimal.
std::vector<RunCase> rangeCases() {
  std::string low;
  std::string high;
  const std::string blocks = twoBlocksHex(&low, &high);
  const std::string blocksLoaded = formatLine("b.hex", kHex) + summaryLine(32, "b.hex", 0, 0x2FF);
  // 1025 is 0x401, one byte more than 1 KiB, so the highest address is 0x400.
  const std::string big = patternBytes(1025, 13);
  std::string bigHex;
  // The last pass has i = 1024, where substr stops at the end of the string and gives one byte.
  // That makes 64 full records and one short one, the 65 in the summary line.
  for (unsigned i = 0; i < 1025; i += 16) {
    bigHex += ihex(i, big.substr(i, 16)) + "\n";
  }

  std::vector<RunCase> cases;
  // The size follows from the range with both ends counted: 0x10F - 0x100 + 1 = 16. No -O is
  // given, so the name comes from the input, with .BIN for its extension.
  cases.push_back(RunCase("range from the lowest to the highest address written")
                      .file("a.s19", aS19())
                      .args({"a.s19"})
                      .out(aLoaded() + outputLine("a.BIN", 16, 0x100, 0x10F))
                      .outputName("a.BIN")
                      .image(data()));
  // 768 bytes are 256 of low, 256 of fill and 256 of high, the range 0 to 0x2FF without a break.
  cases.push_back(RunCase("-F=FF fills the gap between two inputs")
                      .file("b.hex", blocks)
                      .args({"b.hex", "-F=FF"})
                      .out(blocksLoaded + outputLine("b.BIN", 768, 0, 0x2FF))
                      .outputName("b.BIN")
                      .image(low + std::string(256, '\xFF') + high));
  // Same input and range as the row before; just the filling differs, which shows that the fill
  // has no part in the range.
  cases.push_back(RunCase("without -F the gap holds 00")
                      .file("b.hex", blocks)
                      .args({"b.hex"})
                      .out(blocksLoaded + outputLine("b.BIN", 768, 0, 0x2FF))
                      .outputName("b.BIN")
                      .image(low + std::string(256, '\0') + high));
  cases.push_back(RunCase("-F=A5 fills with A5")
                      .file("b.hex", blocks)
                      .args({"b.hex", "-F=A5"})
                      .out(blocksLoaded + outputLine("b.BIN", 768, 0, 0x2FF))
                      .outputName("b.BIN")
                      .image(low + std::string(256, '\xA5') + high));
  // Guards the upper end of the range against being cut at a round size: the 1025th byte sits
  // alone at 0x400 and must be in the image.
  cases.push_back(RunCase("1025 bytes: the last one, at 0400, is in the file")
                      .file("c.hex", bigHex)
                      .args({"c.hex"})
                      .out(formatLine("c.hex", kHex) + summaryLine(65, "c.hex", 0, 0x400) +
                           outputLine("c.BIN", 1025, 0, 0x400))
                      .outputName("c.BIN")
                      .image(big));
  // From 0xF8 to 0xFF are 8 addresses without data, so 8 fill bytes come before the 16 data bytes:
  // 24 in all.
  cases.push_back(RunCase("-S below the data widens the range with fill")
                      .file("a.s19", aS19())
                      .args({"a.s19", "-S=F8", "-F=EE"})
                      .out(aLoaded() + outputLine("a.BIN", 24, 0xF8, 0x10F))
                      .outputName("a.BIN")
                      .image(std::string(8, '\xEE') + data()));
  // Addresses 0x100 to 0x10B hold 12 bytes that fall before the start; they are reported as left
  // out, and the image is the 4 bytes from offset 12 on.
  cases.push_back(
      RunCase("-S inside the data cuts its start")
          .file("a.s19", aS19())
          .args({"a.s19", "-S=10C"})
          .out(aLoaded() + leftOutLine(0x100, 0x10B) + outputLine("a.BIN", 4, 0x10C, 0x10F))
          .outputName("a.BIN")
          .image(data().substr(12)));
  // An empty output is no image of the data.
  cases.push_back(RunCase("-S above the highest address is refused")
                      .file("a.s19", aS19())
                      .args({"a.s19", "-S=200"})
                      .out(aLoaded() + startAboveLine(0x200, 0x10F))
                      .status(255)
                      .outputName("a.BIN"));
  // 0x110 is one past the highest address, the closest start that is refused. OVerwrite is given
  // too and makes no difference to the refusal.
  cases.push_back(RunCase("-S just above the highest address is refused")
                      .file("a.s19", aS19())
                      .args({"a.s19", "-S=110", "-OV"})
                      .out(aLoaded() + startAboveLine(0x110, 0x10F))
                      .status(255)
                      .outputName("a.BIN"));
  // The other side of the same boundary: at 0x10F one byte remains, the one at offset 15, and the
  // 15 before it are reported as left out.
  cases.push_back(
      RunCase("-S at the highest address writes its byte")
          .file("a.s19", aS19())
          .args({"a.s19", "-S=10F"})
          .out(aLoaded() + leftOutLine(0x100, 0x10E) + outputLine("a.BIN", 1, 0x10F, 0x10F))
          .outputName("a.BIN")
          .image(data().substr(15)));
  // With a Length the window is fixed at 0x200 to 0x203, so a start above the data is no error
  // here. The whole loaded range lies outside it and is named as left out, and the 4 bytes are
  // pure fill.
  cases.push_back(
      RunCase("-S above the data with -L writes the window and names the data")
          .file("a.s19", aS19())
          .args({"a.s19", "-S=200", "-L=4", "-F=77"})
          .out(aLoaded() + leftOutLine(0x100, 0x10F) + outputLine("a.BIN", 4, 0x200, 0x203))
          .outputName("a.BIN")
          .image(std::string(4, '\x77')));
  // Without data and without a Length the output is the empty image, wherever Startaddr is.
  cases.push_back(RunCase("-S with nothing loaded and no Length writes nothing")
                      .file("e.hex", ":00000001FF\n")
                      .args({"e.hex", "-S=200"})
                      .out(formatLine("e.hex", kHex) + summaryLine(1, "e.hex", 0xFFFF, 0) +
                           outputLine("e.BIN", 0, 0xFFFF, 0))
                      .outputName("e.BIN"));
  // There is no input word, so the output name has to come from -O. The pair 0xFFFF and 0, a low
  // address above the high one, is how an empty range is shown.
  cases.push_back(RunCase("-S=0 with nothing loaded writes nothing either")
                      .args({"-S=0", "-O=blank.bin"})
                      .out(outputLine("blank.bin", 0, 0xFFFF, 0))
                      .outputName("blank.bin"));
  // The window starts at the lowest loaded address, 0x100, and ends at 0x100 + 4 - 1 = 0x103. The
  // 12 bytes from 0x104 on are reported as left out.
  cases.push_back(
      RunCase("-L counts from the lowest address")
          .file("a.s19", aS19())
          .args({"a.s19", "-L=4"})
          .out(aLoaded() + leftOutLine(0x104, 0x10F) + outputLine("a.BIN", 4, 0x100, 0x103))
          .outputName("a.BIN")
          .image(data().substr(0, 4)));
  // Smallest window over data: low and high address are the same, 0x100, and the other 15 bytes
  // are reported.
  cases.push_back(
      RunCase("-L=1 writes one byte")
          .file("a.s19", aS19())
          .args({"a.s19", "-L=1"})
          .out(aLoaded() + leftOutLine(0x101, 0x10F) + outputLine("a.BIN", 1, 0x100, 0x100))
          .outputName("a.BIN")
          .image(data().substr(0, 1)));
  // Hexadecimal 20 is 32 bytes, up to 0x11F; the data fills the first 16 and the fill the other
  // 16. Nothing is cut, so no left-out line is expected.
  cases.push_back(RunCase("-L past the data pads with fill")
                      .file("a.s19", aS19())
                      .args({"a.s19", "-L=20", "-F=55"})
                      .out(aLoaded() + outputLine("a.BIN", 32, 0x100, 0x11F))
                      .outputName("a.BIN")
                      .image(data() + std::string(16, '\x55')));
  // A Length makes an output even without any input: 0x10 bytes from 0x8000 end at 0x800F.
  cases.push_back(RunCase("-S and -L with nothing loaded write fill bytes")
                      .args({"-S=8000", "-L=10", "-F=C3", "-O=blank.bin"})
                      .out(outputLine("blank.bin", 16, 0x8000, 0x800F))
                      .outputName("blank.bin")
                      .image(std::string(16, '\xC3')));
  // Differs from the -S=0 row without a Length, which writes nothing: here -L=10 asks for 16
  // bytes, and without -F they are 00.
  cases.push_back(RunCase("-S=0 -L=10 and Output alone write 16 bytes of the default fill")
                      .args({"-S=0", "-L=10", "-O=blank.bin"})
                      .out(outputLine("blank.bin", 16, 0, 0xF))
                      .outputName("blank.bin")
                      .image(std::string(16, '\0')));
  // The three parts add up to 65536 bytes: 0x100 zeros below the data, 0x10 of data, and 0x10000 -
  // 0x110 zeros above it.
  cases.push_back(
      RunCase("-S=0 -L=0 writes the whole image")
          .file("a.s19", aS19())
          .args({"a.s19", "-S=0", "-L=0"})
          .out(aLoaded() + outputLine("a.BIN", 65536, 0, 0xFFFF))
          .outputName("a.BIN")
          .image(std::string(0x100, '\0') + data() + std::string(0x10000 - 0x110, '\0')));
  // A Length of 0 is the whole 64 KiB, which fits only from 0000.
  cases.push_back(RunCase("-L=0 above 0000 runs past FFFF")
                      .file("a.s19", aS19())
                      .args({"a.s19", "-L=0"})
                      .out(aLoaded() + windowError(0x10000, 0x100))
                      .status(255)
                      .outputName("a.BIN"));
  // 0xFFF0 + 0x10 is 0x10000, so the last byte lands on 0xFFFF and the window just fits. The
  // single digit of -F=9 gives the byte 09.
  cases.push_back(
      RunCase("a length ending exactly at FFFF is written")
          .file("a.s19", aS19())
          .args({"a.s19", "-S=FFF0", "-L=10", "-F=9"})
          .out(aLoaded() + leftOutLine(0x100, 0x10F) + outputLine("a.BIN", 16, 0xFFF0, 0xFFFF))
          .outputName("a.BIN")
          .image(std::string(16, '\x09')));
  // The window 0x104 to 0x10B cuts the data on both sides, which gives two left-out lines, the
  // lower one first. They come before the Verbose line, and that line shows the range as cut, not
  // as loaded.
  cases.push_back(RunCase("-V shows the range after -S and -L")
                      .file("a.s19", aS19())
                      .args({"a.s19", "-V", "-S=104", "-L=8"})
                      .out(aLoaded() + leftOutLine(0x100, 0x103) + leftOutLine(0x10C, 0x10F) +
                           writingLine("a.BIN", 0x104, 0x10B) +
                           outputLine("a.BIN", 8, 0x104, 0x10B))
                      .outputName("a.BIN")
                      .image(data().substr(4, 8)));
  // The Verbose line is printed for an empty image too, with the same 0xFFFF and 0 as the output
  // line.
  cases.push_back(
      RunCase("-V with an empty image")
          .args({"-V", "-O=empty.bin"})
          .out(writingLine("empty.bin", 0xFFFF, 0) + outputLine("empty.bin", 0, 0xFFFF, 0))
          .outputName("empty.bin"));
  // -F has no gap to fill and -OV nothing to replace; neither makes the output any longer than
  // empty.
  cases.push_back(RunCase("option words with Output and no input: an empty output")
                      .args({"-F=11", "-O=empty.bin", "-OV"})
                      .out(outputLine("empty.bin", 0, 0xFFFF, 0))
                      .outputName("empty.bin"));
  // The file holds just an Intel HEX end record. It counts as a record in the summary, but it
  // writes no address, so the range stays empty.
  cases.push_back(RunCase("an input that loads nothing gives an empty output")
                      .file("e.hex", ":00000001FF\n")
                      .args({"e.hex"})
                      .out(formatLine("e.hex", kHex) + summaryLine(1, "e.hex", 0xFFFF, 0) +
                           outputLine("e.BIN", 0, 0xFFFF, 0))
                      .outputName("e.BIN"));
  return cases;
}

// Empty fixture that ties the table to its test; a class of its own lets each table be selected by
// its suite name.
class RangeRules : public ::testing::TestWithParam<RunCase> {};

// The row carries its files, arguments and expectations itself, so the body has nothing to add.
TEST_P(RangeRules, Run) {
  runCase(GetParam());
}

// GoogleTest accepts only letters, digits and underscores in test names, so the row descriptions
// go through runCaseName. Two rows of one table must not end up with the same name, because
// GoogleTest rejects duplicates.
INSTANTIATE_TEST_SUITE_P(Output, RangeRules, ::testing::ValuesIn(rangeCases()),
                         quillet_test::runCaseName);

// A Length that would take the output past FFFF ends the run once the inputs are loaded, before
// the output is looked for; one that ends at FFFF is written.
std::vector<RunCase> windowCases() {
  // The whole image with zero fill: 0x100 + 0x10 + 0xFEF0 = 0x10000 bytes.
  const std::string whole = std::string(0x100, '\0') + data() + std::string(0xFEF0, '\0');
  std::vector<RunCase> cases;
  // Rows for windows that do not fit: status 255, and an expected output that ends with the window
  // error, with no output line after it.
  auto refuse = [&cases](const std::string& name, const std::vector<InputFile>& files,
                         const std::vector<std::string>& args, const std::string& out,
                         const std::string& outputName) {
    // No image is set, since a refused run has none to compare.
    cases.push_back(
        RunCase(name).files(files).args(args).out(out).status(255).outputName(outputName));
  };
  // 0xFFF0 + 0x20 = 0x10010, 16 bytes past the end. The error names the length and the start it
  // was counted from.
  refuse("16 bytes from FFF0 with 32", {{"a.s19", aS19()}}, {"a.s19", "-S=FFF0", "-L=20"},
         aLoaded() + windowError(0x20, 0xFFF0), "a.BIN");
  // Without -S the window starts at the lowest loaded address, 0x100, so a length of 0x10000 ends
  // 0x100 bytes too far.
  refuse("the whole image from the loaded low address 0100", {{"a.s19", aS19()}},
         {"a.s19", "-L=10000"}, aLoaded() + windowError(0x10000, 0x100), "a.BIN");
  // 0xFFFF + 2 = 0x10001: the first byte would still fit, yet nothing is written in part.
  refuse("two bytes from FFFF", {{"a.s19", aS19()}}, {"a.s19", "-S=FFFF", "-L=2"},
         aLoaded() + windowError(2, 0xFFFF), "a.BIN");
  // From 0x100 the longest length that fits is 0xFF00; 0xFF01 is one more and is refused.
  refuse("one byte too many", {{"a.s19", aS19()}}, {"a.s19", "-L=FF01"},
         aLoaded() + windowError(0xFF01, 0x100), "a.BIN");
  // A window over nothing starts at Startaddr, and is checked from there.
  refuse("nothing loaded: from Startaddr F000 past FFFF", {}, {"-S=F000", "-L=2000", "-O=x.bin"},
         windowError(0x2000, 0xF000), "x.bin");
  // A Length of 0 shows up in the message as 0x10000, the length it stands for.
  refuse("nothing loaded: the whole image from Startaddr 0100", {}, {"-S=100", "-L=0", "-O=x.bin"},
         windowError(0x10000, 0x100), "x.bin");
  // Fixes the order of the checks: -V is on, but the window is refused before the writing line
  // would be printed.
  refuse("no Verbose line before the refusal", {{"a.s19", aS19()}},
         {"a.s19", "-V", "-S=FFF0", "-L=20"}, aLoaded() + windowError(0x20, 0xFFF0), "a.BIN");
  // OVerwrite allows replacing a file, not a window that does not fit; the error is the same as
  // without it.
  refuse("with -OV an existing output stays too", {{"a.s19", aS19()}},
         {"a.s19", "-S=FFF0", "-L=20", "-OV"}, aLoaded() + windowError(0x20, 0xFFF0), "a.BIN");
  // The check waits until both inputs are loaded. The window is counted from the lowest address of
  // the two, 0x100 of a.s19, and not from the 0x8000 of the input loaded last.
  refuse("after the last of two inputs", {{"a.s19", aS19()}, {"b.hex", ihex(0x8000, "xy") + "\n"}},
         {"a.s19", "b.hex", "-L=FF01"},
         aLoaded() + formatLine("b.hex", kHex) + summaryLine(1, "b.hex", 0x8000, 0x8001) +
             windowError(0xFF01, 0x100),
         "a.BIN");
  // The output follows the lines of the command file: a.s19 is loaded first, then the option is
  // accepted, and the window is checked after both. The default name comes from the command file,
  // hence list.BIN.
  refuse("Length given in a command file", {{"list", "a.s19\n-L=FF01\n"}, {"a.s19", aS19()}},
         {"@list"},
         processing("list") + aLoaded() + accepted("-L=FF01") + windowError(0xFF01, 0x100),
         "list.BIN");
  // Counterpart of the first refused row: the same start with 0x10 in place of 0x20 ends exactly
  // at 0xFFFF.
  cases.push_back(
      RunCase("16 bytes from FFF0 end at FFFF")
          .file("a.s19", aS19())
          .args({"a.s19", "-S=FFF0", "-L=10", "-F=9"})
          .out(aLoaded() + leftOutLine(0x100, 0x10F) + outputLine("a.BIN", 16, 0xFFF0, 0xFFFF))
          .outputName("a.BIN")
          .image(std::string(16, '\x09')));
  // -L=10000 is 65536 bytes and fits because the start is 0, the one address from which it can.
  cases.push_back(RunCase("the whole image from 0")
                      .file("a.s19", aS19())
                      .args({"a.s19", "-S=0", "-L=10000"})
                      .out(aLoaded() + outputLine("a.BIN", 65536, 0, 0xFFFF))
                      .outputName("a.BIN")
                      .image(whole));
  // A window over nothing starts at 0000 without a Startaddr.
  cases.push_back(RunCase("nothing loaded: a blank 32 KiB image of FF")
                      .args({"-O=blank.bin", "-L=8000", "-F=FF"})
                      .out(outputLine("blank.bin", 0x8000, 0, 0x7FFF))
                      .outputName("blank.bin")
                      .image(std::string(0x8000, '\xFF')));
  // 'Z' is 0x5A, the byte given with -F.
  cases.push_back(RunCase("nothing loaded: 16 fill bytes from Startaddr 0100")
                      .args({"-S=100", "-L=10", "-F=5A", "-O=x.bin"})
                      .out(outputLine("x.bin", 16, 0x100, 0x10F))
                      .outputName("x.bin")
                      .image(std::string(16, 'Z')));
  // Low and high address are both 0, which is one byte. An empty range would show 0xFFFF and 0
  // instead.
  cases.push_back(RunCase("nothing loaded: -L=1 is the byte at 0000")
                      .args({"-L=1", "-F=5A", "-O=one.bin"})
                      .out(outputLine("one.bin", 1, 0, 0))
                      .outputName("one.bin")
                      .image("Z"));
  // 0xFFFF + 1 = 0x10000 still fits; the refused row with -L=2 is one byte longer.
  cases.push_back(RunCase("nothing loaded: one byte from FFFF fits")
                      .args({"-S=FFFF", "-L=1", "-F=5A", "-O=one.bin"})
                      .out(outputLine("one.bin", 1, 0xFFFF, 0xFFFF))
                      .outputName("one.bin")
                      .image("Z"));
  // With no input a Length of 0 still asks for the 64 KiB, in contrast to no Length at all, which
  // gives an empty output.
  cases.push_back(RunCase("nothing loaded: -L=0 is the whole image")
                      .args({"-L=0", "-F=5A", "-O=all.bin"})
                      .out(outputLine("all.bin", 0x10000, 0, 0xFFFF))
                      .outputName("all.bin")
                      .image(std::string(0x10000, 'Z')));
  // A file of no bytes gives no format line, just a summary that counts 0. It still names the
  // output, and the two bytes of the window are default fill at addresses 0 and 1.
  cases.push_back(RunCase("an empty input loads nothing: the Length counts from 0000")
                      .file("e.s19", "")
                      .args({"e.s19", "-L=2"})
                      .out(summaryLine(0, "e.s19", 0xFFFF, 0) + outputLine("e.BIN", 2, 0, 1))
                      .outputName("e.BIN")
                      .image(std::string(2, '\0')));
  // Gives the same result as the row with -L=10000: 0 and 0x10000 ask for the same 65536 bytes.
  cases.push_back(RunCase("-L=0 is no window: from 0 the whole image")
                      .file("a.s19", aS19())
                      .args({"a.s19", "-S=0", "-L=0"})
                      .out(aLoaded() + outputLine("a.BIN", 65536, 0, 0xFFFF))
                      .outputName("a.BIN")
                      .image(whole));
  return cases;
}

class WindowPastTheEndOfTheImage : public ::testing::TestWithParam<RunCase> {};

TEST_P(WindowPastTheEndOfTheImage, Run) {
  runCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Output, WindowPastTheEndOfTheImage, ::testing::ValuesIn(windowCases()),
                         quillet_test::runCaseName);

// In these rows the data stays the same and the names change, so a failure points at how the
// output name is made.
std::vector<RunCase> nameCases() {
  std::vector<RunCase> cases;
  // Builds a row around one input with the content of a.s19 under the given name. The name goes
  // into both the loading lines and the output line, so the printed names are checked along with
  // the file.
  auto add = [&cases](const std::string& name, const std::string& input,
                      const std::vector<std::string>& args, const std::string& outputName) {
    std::string out = formatLine(input, kS19) + summaryLine(1, input, 0x100, 0x10F) +
                      outputLine(outputName, 16, 0x100, 0x10F);
    // sub/ is there for outputs named into it.
    cases.push_back(RunCase(name)
                        .file(input, aS19())
                        .file("sub/keep", "")
                        .args(args)
                        .out(out)
                        .outputName(outputName)
                        .image(data()));
  };
  add("extension replaced by .BIN", "prog.s19", {"prog.s19"}, "prog.BIN");
  add("no extension: .BIN appended", "prog", {"prog"}, "prog.BIN");
  // The name is cut at its last dot, so prog.v1.s19 keeps its .v1 and becomes prog.v1.BIN.
  add("only the last extension goes", "prog.v1.s19", {"prog.v1.s19"}, "prog.v1.BIN");
  // The only dot here stands before the slash. Cutting there would give d.BIN, so the search for
  // an extension has to stop at the folder part.
  add("a dot in a folder part is no extension", "d.d/prog", {"d.d/prog"}, "d.d/prog.BIN");
  add("folder and extension", "src/prog.s19", {"src/prog.s19"}, "src/prog.BIN");
  // A name given with -O is taken as it is, extension included; no .BIN is put on it.
  add("-O=name", "a.s19", {"a.s19", "-O=rom.img"}, "rom.img");
  // The option is recognised in its longer spelling as well, and the capitals in Out.Img have to
  // survive the reading of the option word.
  add("-O keeps the case of its text", "a.s19", {"a.s19", "-Output=Out.Img"}, "Out.Img");
  // A colon separates the option from its text just as = does. The folder sub is there because the
  // row writes sub/keep.
  add("-O into a folder", "a.s19", {"a.s19", "-O:sub/x.bin"}, "sub/x.bin");
  add("the last -O wins", "a.s19", {"a.s19", "-O=one.bin", "-O=two.bin"}, "two.bin");
  // After -O- the earlier one.bin is forgotten, and the name is made from the input a.s19 again.
  add("-O- turns the option off: default name", "a.s19", {"a.s19", "-O=one.bin", "-O-"}, "a.BIN");
  return cases;
}

class Names : public ::testing::TestWithParam<RunCase> {};

TEST_P(Names, Run) {
  runCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Output, Names, ::testing::ValuesIn(nameCases()),
                         quillet_test::runCaseName);

// The default output name comes from the name alone of the first input word that names a file:
// neither its parameters nor a blank word before it make it. Without one, the first option word
// makes it.
std::vector<RunCase> defaultNameCases() {
  // Four bytes, loaded as a binary file in the rows that give an address and a length, as in
  // =100,4.
  const std::string logo = "WXYZ";
  // Output expected for loading these bytes with =100,4: address 0x100, 4 bytes, in one chunk.
  auto logoLoaded = [&logo](const std::string& name) {
    return binaryLines(name, 0x100, 4, 0) + chunkLine(4);
  };
  // Output line for the data of a.s19 alone, where the rows differ just in the file name.
  auto aOut = [](const std::string& output) { return outputLine(output, 16, 0x100, 0x10F); };
  // Command file that loads a.s19. Its own name, not that of the input inside it, makes the output
  // name build.BIN.
  const InputFile list{"build", "a.s19\n"};
  // In the row with a word of blanks, logo puts 4 bytes at 0 and a.s19 16 bytes at 0x100, so the
  // image is 4 + 0xFC + 16 = 0x110 bytes. In the last row -O- switches the given name off and no
  // file is named, so the first option word, -O=x.img, is itself treated as a name and its
  // extension replaced: -O=x.BIN.
  const std::vector<RunCase> cases = {
      RunCase("an extension before the parameters")
          .file("logo.img", logo)
          .args({"logo.img=100,4"})
          .out(logoLoaded("logo.img") + outputLine("logo.BIN", 4, 0x100, 0x103))
          .outputName("logo.BIN")
          .image(logo),
      RunCase("the parameters are no part of it")
          .file("logo", logo)
          .args({"logo=100,4"})
          .out(logoLoaded("logo") + outputLine("logo.BIN", 4, 0x100, 0x103))
          .outputName("logo.BIN")
          .image(logo),
      RunCase("nor are the blanks and the comma around the name")
          .file("logo.img", logo)
          .args({" logo.img ,=100,4"})
          .out(logoLoaded("logo.img") + outputLine("logo.BIN", 4, 0x100, 0x103))
          .outputName("logo.BIN")
          .image(logo),
      RunCase("a folder with a dot and parameters")
          .file("d.d/logo", logo)
          .args({"d.d/logo=100,4"})
          .out(logoLoaded("d.d/logo") + outputLine("d.d/logo.BIN", 4, 0x100, 0x103))
          .outputName("d.d/logo.BIN")
          .image(logo),
      RunCase("an empty word names no file")
          .file("a.s19", aS19())
          .args({"", "a.s19"})
          .out(aLoaded() + aOut("a.BIN"))
          .outputName("a.BIN")
          .image(data()),
      RunCase("nor does a word of blanks")
          .file("a.s19", aS19())
          .file("logo", logo)
          .args({" \t", "a.s19", "logo=0,4"})
          .out(aLoaded() + binaryLines("logo", 0, 4, 0) + chunkLine(4) +
               outputLine("a.BIN", 0x110, 0, 0x10F))
          .outputName("a.BIN")
          .image(logo + std::string(0xFC, '\0') + data()),
      RunCase("a command file, by its name after the @")
          .file("a.s19", aS19())
          .file(list)
          .args({"@build"})
          .out(processing("build") + aLoaded() + aOut("build.BIN"))
          .outputName("build.BIN")
          .image(data()),
      RunCase("a command file after an empty word")
          .file("a.s19", aS19())
          .file(list)
          .args({"", "@build", "-OV"})
          .out(processing("build") + aLoaded() + aOut("build.BIN"))
          .outputName("build.BIN")
          .image(data()),
      RunCase("an empty word and option words: the first of them")
          .args({"", "-O=x.img", "-O-"})
          .out(outputLine("-O=x.BIN", 0, 0xFFFF, 0x0000))
          .outputName("-O=x.BIN"),
  };
  return cases;
}

class DefaultNameFromTheFirstFileNamed : public ::testing::TestWithParam<RunCase> {};

TEST_P(DefaultNameFromTheFirstFileNamed, Run) {
  runCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Output, DefaultNameFromTheFirstFileNamed,
                         ::testing::ValuesIn(defaultNameCases()), quillet_test::runCaseName);

// A first word that begins with "/" and holds a second "/" before any "=" or ":" is an input:
// the paths that build systems pass.
// A row of absolute paths, made for the folder it runs in.
struct AbsolutePathCase {
  // Shown as the test name, since the cases that make builds carry none of their own.
  std::string name;
  // The absolute paths depend on a temporary folder that exists only once the test runs. The table
  // therefore holds a function that builds the case from the folder's path.
  std::function<RunCase(const std::string& folder)> make;
};

// GoogleTest finds this overload by the type of the row and prints the name; without it a failure
// would show the raw bytes of the object. It has to stay in the same namespace as the type.
void PrintTo(const AbsolutePathCase& row, std::ostream* os) {
  *os << row.name;
}

std::vector<AbsolutePathCase> absolutePathCases() {
  // The lambdas capture this string by value, because they are called long after this function has
  // returned.
  const std::string logo = "WXYZ";
  return {
      {"input; the default output keeps its folders",
       [](const std::string& p) {
         // The printed lines carry the full path, while outputName is relative to the folder of
         // the run; both mean the same file.
         return RunCase()
             .file("a.s19", aS19())
             .args({p + "/a.s19"})
             .out(formatLine(p + "/a.s19", kS19) + summaryLine(1, p + "/a.s19", 0x100, 0x10F) +
                  outputLine(p + "/a.BIN", 16, 0x100, 0x10F))
             .outputName("a.BIN")
             .image(data());
       }},
      {"binary input with parameters",
       [logo](const std::string& p) {
         // The parameters after = are cut off first, and then the extension, so p/logo.img=100,4
         // gives p/logo.BIN.
         return RunCase()
             .file("logo.img", logo)
             .args({p + "/logo.img=100,4"})
             .out(binaryLines(p + "/logo.img", 0x100, 4, 0) + chunkLine(4) +
                  outputLine(p + "/logo.BIN", 4, 0x100, 0x103))
             .outputName("logo.BIN")
             .image(logo);
       }},
      {"after a relative input",
       [](const std::string& p) {
         // The first input is 8 bytes at 0xF8 to 0xFF, right below the data at 0x100, so the image
         // has 24 bytes and no gap. The output name is made from b.s19, so it stays relative
         // although the second input is absolute.
         return RunCase()
             .file("b.s19", s1(0xF8, "12345678") + "\n")
             .file("src/a.s19", aS19())
             .args({"b.s19", p + "/src/a.s19"})
             .out(formatLine("b.s19", kS19) + summaryLine(1, "b.s19", 0xF8, 0xFF) +
                  formatLine(p + "/src/a.s19", kS19) +
                  summaryLine(1, p + "/src/a.s19", 0x100, 0x10F) +
                  outputLine("b.BIN", 24, 0xF8, 0x10F))
             .outputName("b.BIN")
             .image("12345678" + data());
       }},
      {"/O=sub/x.bin stays an option",
       [](const std::string& p) {
         // The second slash stands after the =, so the word is read as the Output option and not
         // as a path.
         return RunCase()
             .file("a.s19", aS19())
             .file("sub/keep", "")
             .args({p + "/a.s19", "/O=sub/x.bin"})
             .out(formatLine(p + "/a.s19", kS19) + summaryLine(1, p + "/a.s19", 0x100, 0x10F) +
                  outputLine("sub/x.bin", 16, 0x100, 0x10F))
             .outputName("sub/x.bin")
             .image(data());
       }},
      {"/O: with an absolute output stays an option",
       [](const std::string& p) {
         // Here the text after the colon is a full path with many slashes; what counts is that
         // none of them stands before the colon.
         return RunCase()
             .file("a.s19", aS19())
             .file("sub/keep", "")
             .args({p + "/a.s19", "/O:" + p + "/sub/y.bin"})
             .out(formatLine(p + "/a.s19", kS19) + summaryLine(1, p + "/a.s19", 0x100, 0x10F) +
                  outputLine(p + "/sub/y.bin", 16, 0x100, 0x10F))
             .outputName("sub/y.bin")
             .image(data());
       }},
      {"/OV after an absolute input replaces the output",
       [](const std::string& p) {
         // The word has a single slash, so it is an option. The file already at a.BIN makes the
         // run depend on it: without OVerwrite the existing output would be refused.
         return RunCase()
             .file("a.s19", aS19())
             .file("a.BIN", kPreviousOutput)
             .args({p + "/a.s19", "/OV"})
             .out(formatLine(p + "/a.s19", kS19) + summaryLine(1, p + "/a.s19", 0x100, 0x10F) +
                  outputLine(p + "/a.BIN", 16, 0x100, 0x10F))
             .outputName("a.BIN")
             .image(data());
       }},
      {"command file named by an absolute path",
       [](const std::string& p) {
         // The word names build without an extension, and build.qlc is the file found and shown.
         // The output sits beside it under the full path, while the a.s19 listed inside is shown
         // by its relative name as written.
         return RunCase()
             .file("build.qlc", "a.s19\n")
             .file("a.s19", aS19())
             .args({"@" + p + "/build"})
             .out(processing(p + "/build.qlc") + aLoaded() +
                  outputLine(p + "/build.BIN", 16, 0x100, 0x10F))
             .outputName("build.BIN")
             .image(data());
       }},
      {"after an option word it is an option word",
       [](const std::string& p) {
         // The position of the word decides: behind -OV a path with a leading slash is no longer
         // an input. The refusal is the whole expected output, without loading lines, so the words
         // are checked before the first input is opened.
         return RunCase()
             .file("a.s19", aS19())
             .file("b.s19", aS19())
             .args({p + "/a.s19", "-OV", p + "/b.s19"})
             .out(optionRefusal(p + "/b.s19", "Unknown option"))
             .status(255)
             .outputName("a.BIN");
       }},
      {"with parameters after an option word it is an option word", [logo](const std::string& p) {
         // Same rule with a binary input. The first word is relative here, which shows that the
         // way the first input is written does not matter.
         return RunCase()
             .file("a.s19", aS19())
             .file("logo.img", logo)
             .args({"a.s19", "-OV", p + "/logo.img=100,4"})
             .out(optionRefusal(p + "/logo.img=100,4", "Unknown option"))
             .status(255)
             .outputName("a.BIN");
       }}};
}

// Takes an AbsolutePathCase and not a RunCase, as the case is built inside the test.
class AbsolutePaths : public ::testing::TestWithParam<AbsolutePathCase> {};

TEST_P(AbsolutePaths, Run) {
  // The folder comes first, because the case is made from its path.
  TempDir dir;
  // The rows put "/a.s19" and the like behind this path and count on the result being absolute. A
  // relative temporary folder would make them test something else, so the test stops here.
  ASSERT_EQ(dir.path().substr(0, 1), "/") << "the temporary folder " << dir.path();
  RunCase row = GetParam().make(dir.path());
  // The case has to run in the very folder its paths were made for, hence runCaseIn with dir.
  runCaseIn(dir, row.name(GetParam().name));
}

INSTANTIATE_TEST_SUITE_P(Output, AbsolutePaths, ::testing::ValuesIn(absolutePathCases()),
                         quillet_test::rowName<AbsolutePathCase>);

// Three runs share one folder, and each must end with 255 and leave the old bytes in place. The
// loading lines come first: the existence test is made after the inputs are read.
TEST(Output, ExistingOutputIsNotTouchedWithoutOverwrite) {
  TempDir dir;
  dir.write("a.s19", aS19());
  dir.write("a.BIN", kPreviousOutput);
  expectRun(runQuillet(dir, {"a.s19"}), 255, aLoaded() + existsLine("a.BIN"));
  EXPECT_EQ(dir.read("a.BIN"), kPreviousOutput);

  // The same protection for a name given with -O, not just for the default one.
  dir.write("rom.img", kPreviousOutput);
  expectRun(runQuillet(dir, {"a.s19", "-O=rom.img"}), 255, aLoaded() + existsLine("rom.img"));
  EXPECT_EQ(dir.read("rom.img"), kPreviousOutput);

  // -OV- switches overwriting off again.
  expectRun(runQuillet(dir, {"a.s19", "-OV", "-OV-"}), 255, aLoaded() + existsLine("a.BIN"));
  // The later word wins, so a.BIN must still hold the bytes written before the first run.
  EXPECT_EQ(dir.read("a.BIN"), kPreviousOutput);
}

// The parameter is one spelling of the OVerwrite option.
class OverwriteReplacesAnExistingOutput : public ::testing::TestWithParam<std::string> {};

TEST_P(OverwriteReplacesAnExistingOutput, Run) {
  TempDir dir;
  dir.write("a.s19", aS19());
  // Longer than the 16 bytes of the new image on purpose of the check below: if the old file were
  // written into without being cut, 84 of these bytes would remain at its end.
  dir.write("a.BIN", std::string(100, 'x'));
  expectRun(runQuillet(dir, {"a.s19", GetParam()}), 0,
            aLoaded() + outputLine("a.BIN", 16, 0x100, 0x10F));
  EXPECT_EQ(dir.read("a.BIN"), data());
}

// Covers the short and the long word, lower and mixed case, the slash as option sign, and a
// trailing + for on.
INSTANTIATE_TEST_SUITE_P(Output, OverwriteReplacesAnExistingOutput,
                         ::testing::Values("-OV", "-overwrite", "/Ov", "-OV+"),
                         quillet_test::wordParamName);

// The output is never written over a file the run read, by whatever name it is reached, and
// whether or not OVerwrite is given.
struct InputAsOutputRow {
  std::string name;
  std::vector<std::string> args;
  // What the run prints before the refusal, which shows how far it came.
  std::string out;
  std::string output;  // the name the message shows
};

void PrintTo(const InputAsOutputRow& row, std::ostream* os) {
  *os << row.name;
}

std::vector<InputAsOutputRow> inputAsOutputRows() {
  // x.BIN is both the first input and the default output name.
  const std::string loaded = binaryLines("x.BIN", 0, 8, 0) + chunkLine(8);
  // The message shows the output name as it was given, for example ./sub/../a.s19, although it is
  // the file behind the name that is compared. The first row has no OVerwrite and still expects
  // this message and not the one about an existing output, so the test for an input comes first.
  return {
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
}

class OutputIsNeverAnInput : public ::testing::TestWithParam<InputAsOutputRow> {};

TEST_P(OutputIsNeverAnInput, Run) {
  const InputAsOutputRow& row = GetParam();
  TempDir dir;
  // Each row gets the same set of files, whether it uses them or not. The folder sub must exist
  // for ./sub/../a.s19 to lead back to a.s19.
  writeFiles(dir, {{"x.BIN", patternBytes(8, 21)},
                   {"a.s19", aS19()},
                   {"sub/keep", ""},
                   {"list", "a.s19\n"},
                   {"list.qlc", "a.s19\n-O=list.qlc\n"}});
  // Made after a.s19 is written, as a hard link needs an existing file.
  std::filesystem::create_hard_link(dir.file("a.s19"), dir.file("hard.s19"));
  // The target of a symbolic link is looked up from the folder of the link, so the bare name a.s19
  // is enough.
  std::filesystem::create_symlink("a.s19", dir.file("soft.s19"));
  // Taken once the links are in place, so that any later difference comes from the run itself.
  const auto before = quillet_test::folderContents(dir);
  expectRun(runQuillet(dir, row.args), 255, row.out + isAnInputLine(row.output));
  // Comparing the whole folder catches a changed input as well as a stray new file, such as a
  // default output.
  EXPECT_TRUE(quillet_test::folderContents(dir) == before) << "a file was changed";
}

INSTANTIATE_TEST_SUITE_P(Output, OutputIsNeverAnInput, ::testing::ValuesIn(inputAsOutputRows()),
                         quillet_test::rowName<InputAsOutputRow>);

// A copy is another file, and it is replaced.
TEST(Output, OutputOverACopyOfAnInputIsReplaced) {
  // The copy holds the same bytes as the input, so a test that compared contents instead of file
  // identity would refuse it.
  TempDir dir;
  writeFiles(dir, {{"a.s19", aS19()}, {"copy.s19", aS19()}});
  expectRun(runQuillet(dir, {"a.s19", "-O=copy.s19", "-OV"}), 0,
            aLoaded() + outputLine("copy.s19", 16, 0x100, 0x10F));
  // The text of the S-record is gone and the file holds the 16 raw bytes.
  EXPECT_EQ(dir.read("copy.s19"), data());
}

struct UncreatableRow {
  std::string name;
  std::vector<std::string> args;
  // The output name as the message has to show it, the text given with -O.
  std::string shownName;
};

void PrintTo(const UncreatableRow& row, std::ostream* os) {
  *os << row.name;
}

// The third row has no input; -S=0 -L=10 gives it 16 bytes to write, so it fails on the folder and
// not for want of an image.
std::vector<UncreatableRow> uncreatableRows() {
  return {
      {"folder that does not exist", {"a.s19", "-O=nowhere/x.bin"}, "nowhere/x.bin"},
      {"a folder as output", {"a.s19", "-O=sub", "-OV"}, "sub"},
      {"a folder as output without an input word", {"-S=0", "-L=10", "-O=sub", "-OV"}, "sub"},
  };
}

class OutputThatCannotBeCreated : public ::testing::TestWithParam<UncreatableRow> {};

TEST_P(OutputThatCannotBeCreated, Run) {
  const UncreatableRow& row = GetParam();
  TempDir dir;
  // The content k lets the test see that the file inside the folder survived.
  writeFiles(dir, {{"a.s19", aS19()}, {"sub/keep", "k"}});
  // The loading lines are expected only when the first word is a.s19. A new row that loads
  // something else, or names a.s19 later, needs a different condition here.
  expectRun(runQuillet(dir, row.args), 255,
            (row.args[0] == "a.s19" ? aLoaded() : "") + createLine(row.shownName));
  // A run that cannot create the named output must not fall back to the default name.
  EXPECT_FALSE(dir.exists("a.BIN"));
  // The missing folder is not made on the way either.
  EXPECT_FALSE(dir.exists("nowhere"));
  EXPECT_EQ(dir.read("sub/keep"), "k");
}

INSTANTIATE_TEST_SUITE_P(Output, OutputThatCannotBeCreated, ::testing::ValuesIn(uncreatableRows()),
                         quillet_test::rowName<UncreatableRow>);

// One input that cannot be opened fails the run with 255, even after others have loaded.
std::vector<RunCase> unopenedInputCases() {
  // The message names the file without its parameters: gone.img=100 is reported as gone.img. The
  // inputs before the missing one still print their loading lines, but no output line follows.
  const std::vector<RunCase> cases = {
      RunCase("missing first input")
          .args({"missing.s19"})
          .out(openLine("missing.s19"))
          .status(255)
          .outputName("missing.BIN"),
      RunCase("missing second input after a loaded one")
          .file("a.s19", aS19())
          .args({"a.s19", "missing.hex", "-OV"})
          .out(aLoaded() + openLine("missing.hex"))
          .status(255)
          .outputName("a.BIN"),
      RunCase("missing binary input")
          .file("a.s19", aS19())
          .args({"a.s19", "gone.img=100"})
          .out(aLoaded() + openLine("gone.img"))
          .status(255)
          .outputName("a.BIN"),
      RunCase("missing input in a folder")
          .file("a.s19", aS19())
          .args({"a.s19", "sub/none.s19"})
          .out(aLoaded() + openLine("sub/none.s19"))
          .status(255)
          .outputName("a.BIN"),
  };
  return cases;
}

class InputsThatCannotBeOpened : public ::testing::TestWithParam<RunCase> {};

TEST_P(InputsThatCannotBeOpened, Run) {
  runCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Output, InputsThatCannotBeOpened,
                         ::testing::ValuesIn(unopenedInputCases()), quillet_test::runCaseName);

// A word that holds only blanks is passed over; one that holds more but no name is refused.
TEST(Output, InputWordsOfBlanksArePassedOver) {
  // The empty word and the one of blanks and a tab leave no trace in the output: the lines are
  // those of a run with a.s19 alone.
  TempDir dir;
  dir.write("a.s19", aS19());
  expectRun(runQuillet(dir, {"a.s19", "", " \t "}), 0,
            aLoaded() + outputLine("a.BIN", 16, 0x100, 0x10F));
  EXPECT_EQ(dir.read("a.BIN"), data());
}

// The parameter is an input word that has parameters or a comma but no name in front of them.
class InputWordsWithoutName : public ::testing::TestWithParam<std::string> {};

TEST_P(InputWordsWithoutName, AreRefused) {
  const std::string& word = GetParam();
  TempDir dir;
  dir.write("a.s19", aS19());
  // The bad word is reported after a.s19 has been loaded, and the message repeats it as given.
  expectFailure(dir, {"a.s19", word, "-OV"}, aLoaded() + namesNoFileLine(word), "a.BIN");
}

// The third word starts with a blank, which does not count as a name.
INSTANTIATE_TEST_SUITE_P(Output, InputWordsWithoutName, ::testing::Values("=100", ",x", " =5"),
                         quillet_test::wordParamName);

// One name per input word: blanks inside belong to the name, blanks around it do not.
TEST(Output, InputWordsAreWholeNames) {
  // Two runs in one folder: the first for the blanks around a name, the second for the blank
  // inside it.
  TempDir dir;
  dir.write("fw v2.s19", aS19());
  expectConversion(dir, {"  fw v2.s19 \t", "-O=out.bin"},
                   formatLine("fw v2.s19", kS19) + summaryLine(1, "fw v2.s19", 0x100, 0x10F) +
                       outputLine("out.bin", 16, 0x100, 0x10F),
                   "out.bin", data());
  // A file named fw now exists, so a word cut at its blank would load and succeed. The run has to
  // fail instead, and its message has to show the whole name.
  dir.write("fw", aS19());
  expectFailure(dir, {"fw v3.s19"}, openLine("fw v3.s19"), "fw v3.BIN");
}

// A command line has no comments: what a command-file line would take as one fails the word,
// before any file is opened, so that the input is never loaded as if the rest were not there.
struct CommentWordRow {
  // The word on the command line, also used as a line of the command file in the second half of
  // the test.
  std::string word;
  // The part the message quotes, from the semicolon to the end of the word.
  std::string shown;
  // The file name the message gives: the text before the semicolon, without parameters or blanks
  // at its end.
  std::string name;
};

void PrintTo(const CommentWordRow& row, std::ostream* os) {
  *os << row.word;
}

// The semicolon stands in turn inside the name, behind a blank, and in the parameters. In
// logo.img=100,4 ;,2 the parameters before it are complete, yet the word fails all the same.
std::vector<CommentWordRow> commentWordRows() {
  return {
      {"a.s19;x", ";x", "a.s19"},           {"a.s19 ; main program", "; main program", "a.s19"},
      {"logo.img=100;4", ";4", "logo.img"}, {"logo.img=100,4 ;,2", ";,2", "logo.img"},
      {"a;b.s19", ";b.s19", "a"},
  };
}

class CommandLineWordsHaveNoComments : public ::testing::TestWithParam<CommentWordRow> {};

TEST_P(CommandLineWordsHaveNoComments, Run) {
  const CommentWordRow& row = GetParam();
  TempDir dir;
  dir.write("a.s19", aS19());
  // Together with a.s19 and logo.img this gives each row an existing file for the part before the
  // semicolon. Were the rest dropped, the run would succeed and the test would notice.
  dir.write("a", aS19());
  dir.write("logo.img", "WXYZ");
  // No loading lines are expected in front of the error, so the word is refused before its file is
  // read.
  expectFailure(dir, {row.word, "-O=out.bin"}, quillet_test::parameterError(row.shown, row.name),
                "out.bin");
  // The same text on a command-file line is a name and a comment.
  dir.write("list", row.word + "\n");
  // Just the status is checked, as the output differs from row to row; it is printed when the
  // check fails.
  auto result = runQuillet(dir, {"@list", "-O=out.bin", "-OV"});
  EXPECT_EQ(result.status, 0) << result.out;
}

INSTANTIATE_TEST_SUITE_P(Output, CommandLineWordsHaveNoComments,
                         ::testing::ValuesIn(commentWordRows()),
                         [](const ::testing::TestParamInfo<CommentWordRow>& info) {
                           // The rows are told apart by their word, which holds characters
                           // GoogleTest does not allow in a test name, so wordName turns it into
                           // one.
                           return quillet_test::wordName(info.param.word);
                         });

}  // namespace
