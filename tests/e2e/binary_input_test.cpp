// Raw binary inputs: parameters, the length taken from the file, name-only .BIN files, the
// Binary option, bytes that a text file would drop, and every refusal.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/e2e.h"

namespace {

using quillet_test::binaryLines;
using quillet_test::chunkLine;
using quillet_test::chunkLines;
using quillet_test::expectFailure;
using quillet_test::formatLine;
using quillet_test::ihex;
using quillet_test::InputFile;
using quillet_test::kHexName;
using quillet_test::kS19Name;
using quillet_test::lengthLine;
using quillet_test::openLine;
using quillet_test::outputLine;
using quillet_test::parameterError;
using quillet_test::patternBytes;
using quillet_test::processing;
using quillet_test::RunCase;
using quillet_test::runCase;
using quillet_test::s1;
using quillet_test::shorterLine;
using quillet_test::shorterThanStartLine;
using quillet_test::skipLine;
using quillet_test::summaryLine;
using quillet_test::TempDir;
using quillet_test::wrapError;

// Builds the runs that load their inputs and end with an output line. A word such as
// rom.img=100,8,4 gives load address, length and offset into the file, all in hexadecimal. The
// expected text follows the order of a run: the length line when a load address came without a
// length, the lines for the parameters, then skips, chunks and the output line.
std::vector<RunCase> loadCases() {
  const std::string hexData = patternBytes(16, 41);
  // The end record is a line of its own, so the summary of this file expects 2 where hex texts
  // without such a record expect 1.
  const std::string hexFile = ihex(0, hexData) + "\n:00000001FF\n";
  const std::string hexLoaded = formatLine("a.hex", kHexName) + summaryLine(2, "a.hex", 0, 0xF);
  const std::string logo = patternBytes(16, 42);
  const std::string file64 = patternBytes(64, 43);
  const std::string big = patternBytes(0x2345, 44);
  const std::string full = patternBytes(0x10000, 45);
  const std::string s19Text = s1(0x100, patternBytes(8, 46)) + "\n";
  // Sixteen bytes that mix CR, LF, 0x1A and NUL with the beginnings of S-record and hex lines. The
  // middle piece needs its explicit length of 3, as a string made from the bare literal would end
  // at its leading NUL.
  const std::string textBytes = "\r\n\x1A\r\r\n\x1A" + std::string("\0\x1A\n", 3) + "S1\r\n:0";

  std::vector<RunCase> cases;
  // The hex bytes take 00 to 0F and the logo 20 to 2F, so the 16 bytes from 10 to 1F are the gap
  // that -F=FF fills. The image is 0x30 bytes in all.
  cases.push_back(RunCase("hex file and binary file with fill between them")
                      .file("a.hex", hexFile)
                      .file("logo.img", logo)
                      .args({"a.hex", "logo.img=20,10", "-F=FF"})
                      .out(hexLoaded + binaryLines("logo.img", 0x20, 0x10, 0) + chunkLine(0x10) +
                           outputLine("a.BIN", 0x30, 0, 0x2F))
                      .outputName("a.BIN")
                      .image(hexData + std::string(16, '\xFF') + logo));
  // The later input lies lower, so the image starts at 10, its own lowest address, and not at 0 or
  // at the first input. The logo ends at 1F and the hex data begins at 40, which leaves 0x20 bytes
  // of gap, 00 without an -F option.
  cases.push_back(RunCase("binary file below a hex file, gap 00")
                      .file("a.hex", ihex(0x40, hexData) + "\n")
                      .file("logo.img", logo)
                      .args({"a.hex", "logo.img=$10,$10"})
                      .out(formatLine("a.hex", kHexName) + summaryLine(1, "a.hex", 0x40, 0x4F) +
                           binaryLines("logo.img", 0x10, 0x10, 0) + chunkLine(0x10) +
                           outputLine("a.BIN", 0x40, 0x10, 0x4F))
                      .outputName("a.BIN")
                      .image(logo + std::string(0x20, '\0') + hexData));
  // Offset 4 and length 8 pick bytes 4 to 11 of the file, which land at 0100 to 0107. The offset
  // moves only the place in the file, not the load address.
  cases.push_back(RunCase("binary input with load, length and offset")
                      .file("rom.img", file64)
                      .args({"rom.img=100,8,4"})
                      .out(binaryLines("rom.img", 0x100, 8, 4) + skipLine(4) + chunkLine(8) +
                           outputLine("rom.BIN", 8, 0x100, 0x107))
                      .outputName("rom.BIN")
                      .image(file64.substr(4, 8)));
  // Offset 3C is 60, so the last four bytes of the 64-byte file replace addresses 4 to 7. The
  // range stays 0 to F, and the hex bytes on both sides must come through unchanged.
  cases.push_back(RunCase("a later binary input replaces hex bytes")
                      .file("a.hex", hexFile)
                      .file("rom.img", file64)
                      .args({"a.hex", "rom.img=4,4,3C"})
                      .out(hexLoaded + binaryLines("rom.img", 4, 4, 0x3C) + skipLine(0x3C) +
                           chunkLine(4) + outputLine("a.BIN", 16, 0, 0xF))
                      .outputName("a.BIN")
                      .image(hexData.substr(0, 4) + file64.substr(0x3C) + hexData.substr(8)));
  // No length line is expected here, in contrast to a word that gives a load address and leaves
  // the length out.
  cases.push_back(RunCase("name-only .bin loads the whole file at 0")
                      .file("boot.bin", file64)
                      .args({"boot.bin"})
                      .out(binaryLines("boot.bin", 0, 64, 0) + chunkLine(64) +
                           outputLine("boot.BIN", 64, 0, 0x3F))
                      .outputName("boot.BIN")
                      .image(file64));
  // The binary file covers 00 to 3F and the hex data 80 to 8F. Between them lie 0x40 zero bytes,
  // which makes 0x90 bytes in the image.
  cases.push_back(RunCase("name-only .Bin in any case")
                      .file("a.hex", ihex(0x80, hexData) + "\n")
                      .file("x.Bin", file64)
                      .args({"a.hex", "x.Bin"})
                      .out(formatLine("a.hex", kHexName) + summaryLine(1, "a.hex", 0x80, 0x8F) +
                           binaryLines("x.Bin", 0, 64, 0) + chunkLine(64) +
                           outputLine("a.BIN", 0x90, 0, 0x8F))
                      .outputName("a.BIN")
                      .image(file64 + std::string(0x40, '\0') + hexData));
  // The largest file that fits: 0x10000 bytes from 0 end exactly at FFFF. One byte more is among
  // the refusals.
  cases.push_back(RunCase("name-only .bin of exactly 64 KiB")
                      .file("full.bin", full)
                      .args({"full.bin", "-O=out.bin"})
                      .out(binaryLines("full.bin", 0, 0x10000, 0) + chunkLines(0x10000) +
                           outputLine("out.bin", 65536, 0, 0xFFFF))
                      .outputName("out.bin")
                      .image(full));
  // With nothing loaded the range stays inverted, from FFFF down to 0, and the size is 0. An empty
  // input is no failure in itself.
  cases.push_back(RunCase("empty name-only .bin loads nothing")
                      .file("e.bin", "")
                      .args({"e.bin"})
                      .out(binaryLines("e.bin", 0, 0, 0) + outputLine("e.BIN", 0, 0xFFFF, 0))
                      .outputName("e.BIN"));
  // The length line comes before the parameter lines, as the length has to be known before they
  // can show it.
  cases.push_back(RunCase("without a length the rest of the file is loaded")
                      .file("logo.img", logo)
                      .args({"logo.img=8000"})
                      .out(lengthLine(0x10) + binaryLines("logo.img", 0x8000, 0x10, 0) +
                           chunkLine(0x10) + outputLine("logo.BIN", 16, 0x8000, 0x800F))
                      .outputName("logo.BIN")
                      .image(logo));
  cases.push_back(RunCase("an h after the load address: 8000h")
                      .file("logo.img", logo)
                      .args({"logo.img=8000h"})
                      .out(lengthLine(0x10) + binaryLines("logo.img", 0x8000, 0x10, 0) +
                           chunkLine(0x10) + outputLine("logo.BIN", 16, 0x8000, 0x800F))
                      .outputName("logo.BIN")
                      .image(logo));
  // An empty length field counts as no length, so the offset still applies: 64 bytes less 8 leave
  // 0x38, and the last address is 0100 + 38 - 1 = 0137.
  cases.push_back(RunCase("without a length, from the offset on")
                      .file("rom.img", file64)
                      .args({"rom.img=100,,8"})
                      .out(lengthLine(0x38) + binaryLines("rom.img", 0x100, 0x38, 8) + skipLine(8) +
                           chunkLine(0x38) + outputLine("rom.BIN", 0x38, 0x100, 0x137))
                      .outputName("rom.BIN")
                      .image(file64.substr(8)));
  // F000 + 1000 is 10000, so the last byte sits at FFFF. The sum may reach 10000 but not pass it.
  cases.push_back(RunCase("a file that fills the image up to FFFF")
                      .file("rom.img", patternBytes(0x1000, 47))
                      .args({"rom.img=F000"})
                      .out(lengthLine(0x1000) + binaryLines("rom.img", 0xF000, 0x1000, 0) +
                           chunkLine(0x1000) + outputLine("rom.BIN", 0x1000, 0xF000, 0xFFFF))
                      .outputName("rom.BIN")
                      .image(patternBytes(0x1000, 47)));
  // A given 0 acts like a missing length, the length line included, and does not ask for zero
  // bytes. The 16 bytes then end at FFFF.
  cases.push_back(RunCase("length 0 means the rest of the file")
                      .file("rom.img", patternBytes(0x10, 48))
                      .args({"rom.img=FFF0,0"})
                      .out(lengthLine(0x10) + binaryLines("rom.img", 0xFFF0, 0x10, 0) +
                           chunkLine(0x10) + outputLine("rom.BIN", 16, 0xFFF0, 0xFFFF))
                      .outputName("rom.BIN")
                      .image(patternBytes(0x10, 48)));
  // The file has 0x10004 bytes, more than an image can hold, but the 4 skipped bytes do not count.
  // It is the remainder, exactly 0x10000, that has to fit.
  cases.push_back(RunCase("a remainder of 64 KiB from 0")
                      .file("rom.img", "head" + full)
                      .args({"rom.img=0,,4"})
                      .out(lengthLine(0x10000) + binaryLines("rom.img", 0, 0x10000, 4) +
                           skipLine(4) + chunkLines(0x10000) +
                           outputLine("rom.BIN", 65536, 0, 0xFFFF))
                      .outputName("rom.BIN")
                      .image(full));
  // Offset 40 is the size of the file, so everything is skipped and no chunk line follows. An
  // offset at the very end is accepted; one beyond it is refused.
  cases.push_back(RunCase("an empty remainder loads nothing")
                      .file("rom.img", file64)
                      .args({"rom.img=100,,40"})
                      .out(lengthLine(0) + binaryLines("rom.img", 0x100, 0, 0x40) + skipLine(0x40) +
                           outputLine("rom.BIN", 0, 0xFFFF, 0))
                      .outputName("rom.BIN"));
  // 10000 is accepted as a length, while the same digits as a load address or an offset are
  // refused.
  cases.push_back(RunCase("the whole image as a given length")
                      .file("rom.img", full)
                      .args({"rom.img=0,10000"})
                      .out(binaryLines("rom.img", 0, 0x10000, 0) + chunkLines(0x10000) +
                           outputLine("rom.BIN", 65536, 0, 0xFFFF))
                      .outputName("rom.BIN")
                      .image(full));
  cases.push_back(
      RunCase("an empty load address field is 0")
          .file("rom.img", "WXYZ")
          .args({"rom.img=,4"})
          .out(binaryLines("rom.img", 0, 4, 0) + chunkLine(4) + outputLine("rom.BIN", 4, 0, 3))
          .outputName("rom.BIN")
          .image("WXYZ"));
  // 0x2345 bytes come as two chunks of 0x1000 and a last one of 0x345. The comparison with the
  // image would show a chunk that is lost, repeated or put at the wrong address.
  cases.push_back(RunCase("reads in chunks of 4096")
                      .file("big.img", big)
                      .args({"big.img=0,2345"})
                      .out(binaryLines("big.img", 0, 0x2345, 0) + chunkLines(0x2345) +
                           outputLine("big.BIN", 0x2345, 0, 0x2344))
                      .outputName("big.BIN")
                      .image(big));
  // The skip is cut into pieces as reading is: 0x1800 becomes 0x1000 and 0x800, each with a line
  // of its own, before the first chunk is read.
  cases.push_back(RunCase("skips in chunks of 4096")
                      .file("big.img", big)
                      .args({"big.img=0,10,1800"})
                      .out(binaryLines("big.img", 0, 0x10, 0x1800) + skipLine(0x1000) +
                           skipLine(0x800) + chunkLine(0x10) + outputLine("big.BIN", 16, 0, 0xF))
                      .outputName("big.BIN")
                      .image(big.substr(0x1800, 0x10)));
  // A final skip of one byte, alone and after a whole chunk.
  cases.push_back(RunCase("offset 1")
                      .file("rom.img", file64)
                      .args({"rom.img=100,8,1"})
                      .out(binaryLines("rom.img", 0x100, 8, 1) + skipLine(1) + chunkLine(8) +
                           outputLine("rom.BIN", 8, 0x100, 0x107))
                      .outputName("rom.BIN")
                      .image(file64.substr(1, 8)));
  // Skipping and reading both cross a chunk border here. 0x2345 - 0x1001 leaves 0x1344 bytes, and
  // the skip is one whole chunk followed by a single byte.
  cases.push_back(RunCase("offset 0x1001 without a length")
                      .file("big.img", big)
                      .args({"big.img=0,,1001"})
                      .out(lengthLine(0x1344) + binaryLines("big.img", 0, 0x1344, 0x1001) +
                           skipLine(0x1000) + skipLine(1) + chunkLines(0x1344) +
                           outputLine("big.BIN", 0x1344, 0, 0x1343))
                      .outputName("big.BIN")
                      .image(big.substr(0x1001)));
  // The 16 bytes must arrive as they are, at 0040 to 004F. A CR dropped before an LF, or an end of
  // file taken from 0x1A, would change both the length line and the image.
  cases.push_back(
      RunCase("CR, LF and 0x1A bytes, length from the file")
          .file("raw.img", textBytes)
          .args({"raw.img=40"})
          .out(lengthLine(textBytes.size()) + binaryLines("raw.img", 0x40, textBytes.size(), 0) +
               chunkLine(textBytes.size()) +
               outputLine("raw.BIN", textBytes.size(), 0x40, 0x40 + textBytes.size() - 1))
          .outputName("raw.BIN")
          .image(textBytes));
  // The characters of the S-record text are loaded themselves, from address 0, instead of the
  // bytes they encode. The second input is still read as text, and its two bytes replace those at
  // 10 and 11. The text reaches past 11, so the size of the image does not change.
  cases.push_back(RunCase("-B makes the first input binary whatever its name")
                      .file("prog.s19", s19Text)
                      .file("b.s19", s1(0x10, "AB") + "\n")
                      .args({"prog.s19", "b.s19", "-B"})
                      .out(binaryLines("prog.s19", 0, s19Text.size(), 0) +
                           chunkLine(s19Text.size()) + formatLine("b.s19", kS19Name) +
                           summaryLine(1, "b.s19", 0x10, 0x11) +
                           outputLine("prog.BIN", s19Text.size(), 0, s19Text.size() - 1))
                      .outputName("prog.BIN")
                      .image(s19Text.substr(0, 0x10) + "AB" + s19Text.substr(0x12)));
  // The later word wins, so the record is decoded again: its 8 bytes go to 0100, the address it
  // names.
  cases.push_back(RunCase("-B- leaves the first input a text file")
                      .file("prog.s19", s19Text)
                      .args({"prog.s19", "-B", "-B-"})
                      .out(formatLine("prog.s19", kS19Name) +
                           summaryLine(1, "prog.s19", 0x100, 0x107) +
                           outputLine("prog.BIN", 8, 0x100, 0x107))
                      .outputName("prog.BIN")
                      .image(patternBytes(8, 46)));
  // The first input is the first line that names one, after a comment line and an empty line that
  // must not use up the option. The output takes its name from the command file and not from that
  // input.
  cases.push_back(RunCase("-B and the first line of a command file")
                      .file("list", "; first input\n\nprog.s19\nb.s19\n")
                      .file("prog.s19", s19Text)
                      .file("b.s19", s1(0x10, "AB") + "\n")
                      .args({"@list", "-B"})
                      .out(processing("list") + binaryLines("prog.s19", 0, s19Text.size(), 0) +
                           chunkLine(s19Text.size()) + formatLine("b.s19", kS19Name) +
                           summaryLine(1, "b.s19", 0x10, 0x11) +
                           outputLine("list.BIN", s19Text.size(), 0, s19Text.size() - 1))
                      .outputName("list.BIN")
                      .image(s19Text.substr(0, 0x10) + "AB" + s19Text.substr(0x12)));
  return cases;
}

// The class is empty because a row holds all that a run needs. gtest registers the tests under the
// name of the class, so each table has a class of its own.
class Loads : public ::testing::TestWithParam<RunCase> {};

TEST_P(Loads, Run) {
  runCase(GetParam());
}

// Each row becomes a separate test, and one that fails leaves the others to run. gtest demands
// names that are unique within a suite and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(BinaryInput, Loads, ::testing::ValuesIn(loadCases()),
                         quillet_test::runCaseName);

// The forms a parameter field may take: digits, a "$" before them, an "h" after them, blanks
// around them, nothing at all, and on a command-file line after a ";" a comment. Each row loads
// the four bytes WXYZ at 0100.
std::vector<RunCase> parameterFieldCases() {
  struct Row {
    std::string name;
    std::vector<std::string> args;
    std::string list;  // a command file's text, for the words a command line cannot give
  };
  // However they are written, the fields must come out as load address 100, length 4 and offset 0.
  // The file has just four bytes, so an offset picked up by mistake would leave too few to load.
  // In "100,4;5,6" the semicolon stops the fields before the 5, and an empty offset or fourth
  // field changes nothing.
  const std::vector<Row> rows = {
      {"plain digits", {"rom.img=100,4"}, ""},
      {"a dollar sign", {"rom.img=$100,$4"}, ""},
      {"an h suffix", {"rom.img=100h,4H"}, ""},
      {"leading zeros", {"rom.img=000100,00004"}, ""},
      {"an empty offset field", {"rom.img=100,4,"}, ""},
      {"a dollar sign and an h suffix", {"rom.img=$100h,$4h"}, ""},
      {"a semicolon ends the parameters", {"@list"}, "rom.img=100,4;5,6\n"},
      {"a semicolon after a suffix and spaces", {"@list"}, "rom.img=100,4h ;,5\n"},
      {"blanks around the fields in a word", {"rom.img= 100\t, 4 "}, ""},
      {"separators around the fields", {"@list"}, "rom.img = 100 , 4\n"},
      {"a comment after a field", {"@list"}, "rom.img=100,4 ; logo, four bytes\n"},
      {"a tab before the comma", {"@list"}, "rom.img=100\t,4\t\n"},
      {"an empty fourth field", {"rom.img=100,4,,"}, ""},
      {"a comma and an equals sign", {"rom.img , = 100,4"}, ""},
      {"CR LF after the fields", {"@list"}, "rom.img=100h,4h\r\n"},
  };
  std::vector<RunCase> cases;
  for (const Row& row : rows) {
    RunCase run(row.name);
    run.file("rom.img", "WXYZ");
    // Rows without command-file text put the word on the command line and need no list file.
    if (!row.list.empty()) {
      run.file("list", row.list);
    }
    // The name is fixed because the default would differ between the two kinds of row, by the
    // input in one and by the command file in the other. The row is const, so the words are copied
    // before one is added.
    std::vector<std::string> args = row.args;
    args.push_back("-O=out.bin");
    // Only the processing line tells the two kinds of row apart; everything after it must be the
    // same.
    cases.push_back(run.args(args)
                        .out((row.list.empty() ? "" : processing("list")) +
                             binaryLines("rom.img", 0x100, 4, 0) + chunkLine(4) +
                             outputLine("out.bin", 4, 0x100, 0x103))
                        .outputName("out.bin")
                        .image("WXYZ"));
  }
  return cases;
}

class ParameterFields : public ::testing::TestWithParam<RunCase> {};

TEST_P(ParameterFields, Run) {
  runCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(BinaryInput, ParameterFields, ::testing::ValuesIn(parameterFieldCases()),
                         quillet_test::runCaseName);

std::vector<RunCase> refusalCases() {
  // Three bytes at 10 to 12, for the rows in which an earlier input has been loaded before the
  // refusal. The lines of that input must still appear.
  const std::string hexFile = ihex(0x10, "xyz") + "\n";
  const std::string loaded =
      formatLine("rom.hex", kHexName) + summaryLine(1, "rom.hex", 0x10, 0x12);
  std::vector<RunCase> cases;
  // Every row added here expects status 255 and the output name rom.BIN, so its first input has to
  // be named rom with some extension. A run that starts from a command file takes its name from
  // there and is added without this helper.
  auto add = [&cases](const std::string& name, const std::vector<InputFile>& files,
                      const std::vector<std::string>& args, const std::string& out) {
    cases.push_back(
        RunCase(name).files(files).args(args).out(out).status(255).outputName("rom.BIN"));
  };
  const std::vector<InputFile> rom = {{"rom.img", patternBytes(0x100, 1)}};
  // 8001 + 8000 is 10001, one past the end of the image. The file is long enough for the length,
  // so the range alone is at fault.
  add("load and length past 10000", {{"rom.img", patternBytes(0x10000, 1)}}, {"rom.img=8001,8000"},
      wrapError(0x8000, "rom.img"));
  add("two bytes at FFFF", {{"rom.img", "ab"}}, {"rom.img=FFFF,2"}, wrapError(2, "rom.img"));
  // The file holds only 0x100 bytes, yet the message is about the range and not about a short
  // file. The given length is checked against the load address before anything is read.
  add("the whole image from 1", rom, {"rom.img=1,10000"}, wrapError(0x10000, "rom.img"));
  // FFFE + 3 is 10001. The lines of rom.hex come first, as the inputs are taken in order and the
  // second is judged only when its turn comes.
  add("wrap-around after a loaded input", {{"rom.hex", hexFile}, {"x.img", "ab"}},
      {"rom.hex", "x.img=FFFE,3"}, loaded + wrapError(3, "x.img"));
  // Without a given length the file's own size counts: 8001 bytes from 8000 would end one past the
  // image. The refusal comes in place of the length line and not after it.
  add("a file longer than the room from its load address", {{"rom.img", patternBytes(0x8001, 2)}},
      {"rom.img=8000"}, wrapError(0x8001, "rom.img"));
  add("a file over 64 KiB without a length", {{"rom.img", patternBytes(0x10001, 3)}}, {"rom.img=0"},
      wrapError(0x10001, "rom.img"));
  // The message shows the remainder, 0x20 - 8 = 0x18, rather than the size of the file. From FFF0
  // only 0x10 bytes have room.
  add("a remainder too long after a loaded input",
      {{"rom.hex", hexFile}, {"x.img", patternBytes(0x20, 4)}}, {"rom.hex", "x.img=FFF0,,8"},
      loaded + wrapError(0x18, "x.img"));
  // Skip lines show what was asked for, not what the file had. The second skip asks for 0x1000
  // when only 0x800 are left, and the last line then gives the real size, 1800, against the
  // offset, 2800.
  add("file shorter than its start offset", {{"rom.img", patternBytes(0x1800, 2)}},
      {"rom.img=0,10,2800"},
      binaryLines("rom.img", 0, 0x10, 0x2800) + skipLine(0x1000) + skipLine(0x1000) +
          shorterThanStartLine(0x1800, 0x2800));
  // Offset 80 plus length 200 needs 0x280 bytes, and the file has 0x100. The chunk line shows all
  // 0x200 that were asked for, and the shortfall is reported after it.
  add("file shorter than offset and length", rom, {"rom.img=100,200,80"},
      binaryLines("rom.img", 0x100, 0x200, 0x80) + skipLine(0x80) + chunkLine(0x200) +
          shorterLine(0x0100, 0x0280));
  // The remainder of a file shorter than the offset is 0 and not a negative or wrapped number. The
  // run still goes on to the skip, and that is where the file turns out too short.
  add("no length and a file shorter than the offset", rom, {"rom.img=0,,200"},
      lengthLine(0) + binaryLines("rom.img", 0, 0, 0x200) + skipLine(0x200) +
          shorterThanStartLine(0x0100, 0x0200));
  add("name-only .bin over 64 KiB", {{"rom.bin", patternBytes(0x10001, 6)}}, {"rom.bin"},
      wrapError(0x10001, "rom.bin"));
  add("-B on a file over 64 KiB", {{"rom.s19", patternBytes(0x10001, 7)}}, {"rom.s19", "-B"},
      wrapError(0x10001, "rom.s19"));
  // 5000 is 0x1388. The skip and the first chunk use up 0x1100 bytes, so the second chunk finds
  // only 0x288. Loading ends there, and no line appears for the last 0x100 bytes of the length.
  // The 2200 in the message is offset plus length.
  add("a 5000-byte file read as 0,2100,100", {{"rom.img", patternBytes(5000, 8)}},
      {"rom.img=0,2100,100"},
      binaryLines("rom.img", 0, 0x2100, 0x100) + skipLine(0x100) + chunkLine(0x1000) +
          chunkLine(0x1000) + shorterLine(0x1388, 0x2200));
  // The field holds a letter O in place of a zero. The message shows it without the blanks and
  // without the comment behind the semicolon, after the lines of the input loaded from the line
  // above.
  cases.push_back(RunCase("an invalid field on a command-file line")
                      .file("list", "rom.hex\nrom.img = 1O00 , 4 ; logo\n")
                      .file("rom.hex", hexFile)
                      .file(rom[0])
                      .args({"@list"})
                      .out(processing("list") + loaded + parameterError("1O00", "rom.img"))
                      .status(255)
                      .outputName("list.BIN"));
  add("missing binary file", {}, {"rom.img=100,10"}, openLine("rom.img"));
  // No length line can come first, since the length would have to be taken from the file that
  // fails to open.
  add("missing binary file without a length", {}, {"rom.img=100"}, openLine("rom.img"));
  return cases;
}

class BinaryRefusals : public ::testing::TestWithParam<RunCase> {};

TEST_P(BinaryRefusals, Run) {
  runCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(BinaryInput, BinaryRefusals, ::testing::ValuesIn(refusalCases()),
                         quillet_test::runCaseName);

// A field that is not a number of its range refuses the word before its file is opened; the
// message shows the field up to the next comma or semicolon, without the blanks around it.
std::vector<RunCase> invalidParameterCases() {
  struct Row {
    std::string word;
    // What the message must quote, which is one field and not the whole word.
    std::string field;
  };
  // The limits differ by field: the load address and the offset end at FFFF, while the length may
  // be 10000 but not 10001. A fourth field is refused once it holds something, as zz does. Marks
  // count once each, so both "$$10" and "8000hh" fail. A semicolon is reported before a bad field
  // to its left: "zz;x" gives ";x" and not "zz".
  const std::vector<Row> rows = {
      {"rom.img=1O00", "1O00"},
      {"rom.img=0x100", "0x100"},
      {"rom.img=$$10", "$$10"},
      {"rom.img=100,12G", "12G"},
      {"rom.img=100,12G,4", "12G"},
      {"rom.img=100,4x", "4x"},
      {"rom.img=10000", "10000"},
      {"rom.img=12345,4", "12345"},
      {"rom.img=0,10001", "10001"},
      {"rom.img=0,4,10000", "10000"},
      {"rom.img=8000hh", "8000hh"},
      {"rom.img=8000h5,4", "8000h5"},
      {"rom.img=-1", "-1"},
      {"rom.img=1O00 ,4", "1O00"},
      {"rom.img= 12G", "12G"},
      {"rom.img=30 00", "30 00"},
      {"rom.img=1,2,3,zz", "zz"},
      {"rom.img=100 xyz,4", "100 xyz"},
      {"rom.img,100", "100"},
      // "$" and "h" hold no number without their digits.
      {"rom.img=$,4", "$"},
      {"rom.img=100,h", "h"},
      {"rom.img=$h", "$h"},
      {"rom.img=100,4,$", "$"},
      // A command line has no comments: the ";" and what follows it are refused.
      {"rom.img=100,4;5,6", ";5,6"},
      {"rom.img=100,4h ;,5", ";,5"},
      {"rom.img;x", ";x"},
      {"rom.img=zz;x", ";x"},
  };
  std::vector<RunCase> cases;
  for (const Row& row : rows) {
    // Each word is run with and without its file and must give the same message both times. If the
    // file were opened first, the second run would report that it is missing instead.
    for (bool present : {true, false}) {
      RunCase run(row.word + (present ? "" : " without its file"));
      if (present) {
        run.file("rom.img", patternBytes(0x100, 9));
      }
      cases.push_back(run.args({row.word})
                          .out(parameterError(row.field, "rom.img"))
                          .status(255)
                          .outputName("rom.BIN"));
    }
  }
  return cases;
}

class InvalidParameters : public ::testing::TestWithParam<RunCase> {};

TEST_P(InvalidParameters, Run) {
  runCase(GetParam());
}

// Many of these words differ only in punctuation, as "$,4" and "100,4,$" show. gtest takes neither
// punctuation nor duplicates in test names, so the naming function must keep such rows apart in
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(BinaryInput, InvalidParameters,
                         ::testing::ValuesIn(invalidParameterCases()),
                         quillet_test::runCaseWordName);

// A stream that cannot be sized is read to its end for its length.
TEST(BinaryInput, PipeWithoutALength) {
  quillet_test::TempDir dir;
  ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0600), 0);
  const std::string data = patternBytes(100, 10);
  // Opening a FIFO for writing blocks until a reader opens it, so the writer needs its own thread
  // while the main one runs the program.
  std::thread writer([&dir, &data] {
    int fd = open(dir.file("pipe").c_str(), O_WRONLY);
    if (fd >= 0) {
      // 100 bytes are below the size up to which a pipe write is atomic, so a single call hands
      // over all of them.
      EXPECT_EQ(write(fd, data.data(), data.size()), static_cast<ssize_t>(data.size()));
      // Closing is what gives the reader its end of file. With the descriptor left open, a program
      // that reads to the end would wait on.
      close(fd);
    }
  });
  quillet_test::RunResult result = quillet_test::runQuillet(dir, {"pipe=100", "-O=out.bin"});
  // Lets the writer go on if the program never opened the pipe.
  int unblock = open(dir.file("pipe").c_str(), O_RDONLY | O_NONBLOCK);
  // The extra reading end stays open until the writer is done. Closed earlier, it could leave a
  // late writer without a reader, and its write would raise SIGPIPE.
  writer.join();
  if (unblock >= 0) {
    close(unblock);
  }
  // 100 decimal is 0x64, so the bytes end at 0100 + 64 - 1 = 0163.
  quillet_test::expectRun(result, 0,
                          lengthLine(100) + binaryLines("pipe", 0x100, 100, 0) + chunkLine(100) +
                              outputLine("out.bin", 100, 0x100, 0x163));
  EXPECT_EQ(dir.read("out.bin"), data);
}

// A device that never ends behind a .bin name: the run ends as soon as more has arrived than
// any load address could take, with the wrap-around line.
TEST(BinaryInput, EndlessDeviceIsRefusedAfter64KiB) {
  TempDir dir;
  std::error_code error;
  // The overload with an error code does not throw, so a system that refuses the link leads to a
  // skipped test and not to a failed one.
  std::filesystem::create_symlink("/dev/zero", dir.file("z.bin"), error);
  if (error) {
    GTEST_SKIP() << "no symbolic link to /dev/zero: " << error.message();
  }
  // Both runs report 0x10001 bytes, the first count that no load address could take. In the
  // second, 8001 would already be too many from 8000, but the limit while reading does not depend
  // on the load address.
  expectFailure(dir, {"z.bin", "-OV"}, wrapError(0x10001, "z.bin"), "z.BIN");
  expectFailure(dir, {"z.bin=8000", "-OV"}, wrapError(0x10001, "z.bin"), "z.BIN");
}

// Files under /proc report a size of 0 whatever they hold; the length is taken from what the
// file gives. The program's own command line is a file whose bytes the test knows.
TEST(BinaryInput, SizeZeroIsNotTrusted) {
  if (!quillet_test::wrapperWords().empty()) {
    GTEST_SKIP() << "under a wrapper /proc/self is the wrapper's";
  }
  if (!std::filesystem::exists("/proc/self/cmdline")) {
    GTEST_SKIP() << "no /proc on this system";
  }
  const std::string word = "/proc/self/cmdline=100";
  // The kernel ends each argument with a NUL, the last one included. The bytes therefore depend on
  // the exact words and their order, which must match the arguments given to the run below.
  const std::string cmdline = std::string(QUILLET_EXE) + '\0' + word + '\0' + "-O=out.bin" + '\0';
  // The last address is 0100 + size - 1, written here as FF + size. A length taken from the
  // reported size would be 0 and load nothing.
  runCase(RunCase("the program's own command line")
              .args({word, "-O=out.bin"})
              .out(lengthLine(cmdline.size()) +
                   binaryLines("/proc/self/cmdline", 0x100, cmdline.size(), 0) +
                   chunkLine(cmdline.size()) +
                   outputLine("out.bin", cmdline.size(), 0x100, 0xFF + cmdline.size()))
              .outputName("out.bin")
              .image(cmdline));
}

}  // namespace
