// The three text formats through the real program: main paths, line ends, Ctrl-Z, the format
// choice, addresses above 64 KiB, and a representative file for every message of the record
// reader with its line number. The record reader's own tests go through every field of every
// record; here each message is shown once or twice as the process prints it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/e2e.h"

namespace {

using quillet_test::binaryLines;
using quillet_test::bytes;
using quillet_test::checksumError;
using quillet_test::chunkLine;
using quillet_test::dbgLine;
using quillet_test::digitError;
using quillet_test::formatError;
using quillet_test::formatLine;
using quillet_test::hexLinearBase;
using quillet_test::hexRecord;
using quillet_test::hexSegmentBase;
using quillet_test::ihex;
using quillet_test::InputFile;
using quillet_test::invalidFormatLine;
using quillet_test::joinLines;
using quillet_test::kHexEnd;
using quillet_test::lowerCaseDigits;
using quillet_test::outputLine;
using quillet_test::patternBytes;
using quillet_test::processing;
using quillet_test::recordChecksum;
using quillet_test::recordCountError;
using quillet_test::RunCase;
using quillet_test::runCase;
using quillet_test::s1;
using quillet_test::s2;
using quillet_test::s3;
using quillet_test::s5;
using quillet_test::sCountRecord;
using quillet_test::sRecord;
using quillet_test::sRecordWithField;
using quillet_test::summaryLine;
using quillet_test::widerError;
using quillet_test::withCharacter;
using quillet_test::withChecksum;

// These are the names expected in a file's format line. The reader's error messages carry separate
// short tags, "S19", "HEX" and "DBG", which the failure rows pass as literals, so a row forced to
// another format has to change both the name and the tag.
const std::string kS19 = quillet_test::kS19Name;
const std::string kHex = quillet_test::kHexName;
const std::string kDbg = quillet_test::kDbgName;

// Files that load; each row gives the whole output and the image.
std::vector<RunCase> conversionCases() {
  // The lengths 16, 8 and 16 decide the expected ranges below: d1 at 0100 followed by d2 ends at
  // 0100 + 24 - 1 = 0117, and d1 followed by d3 fills 32 bytes. A change of length here means new
  // numbers in many summary and output lines.
  const std::string d1 = patternBytes(16, 1);
  const std::string d2 = patternBytes(8, 2);
  const std::string d3 = patternBytes(16, 3);
  // Four lines, of which two store bytes. The header stands at address 0000 and still must not
  // pull the low end of the range down from 0100, though it counts as a line in the summary.
  const std::vector<std::string> s19Lines = {sRecord('0', 0, "HDR"), s1(0x100, d1), s1(0x110, d2),
                                             sRecord('9', 0x100, "")};
  // The base, type 03 and end records count towards the five lines but store nothing, so the range
  // stays 0200 to 021F. The first record's checksum is worked out as 02 + 04 = 06, and 100 - 06 =
  // FA in hex.
  const std::vector<std::string> hexLines = {":020000040000FA", ihex(0x200, d1), ihex(0x210, d3),
                                             hexRecord(3, 0, bytes({0, 0, 0x78, 0})), kHexEnd};
  // The segment 1234 has no effect on where the bytes go. The place comes from the offset minus
  // 0100, so these two lines fill 0000 to 000F and 0010 to 001F.
  const std::vector<std::string> dbgLines = {dbgLine(0x1234, 0x100, d1),
                                             dbgLine(0x1234, 0x110, d3)};

  std::vector<RunCase> cases;
  cases.push_back(RunCase("s19 with header and end record, LF")
                      .file("a.s19", joinLines(s19Lines, "\n"))
                      .args({"a.s19"})
                      .out(formatLine("a.s19", kS19) + summaryLine(4, "a.s19", 0x100, 0x117) +
                           outputLine("a.BIN", 24, 0x100, 0x117))
                      .outputName("a.BIN")
                      .image(d1 + d2));
  // The carriage returns must change neither the line count nor the image, so the expected output
  // is the same as in the LF row.
  cases.push_back(RunCase("s19 with CR LF line ends")
                      .file("a.s19", joinLines(s19Lines, "\r\n"))
                      .args({"a.s19"})
                      .out(formatLine("a.s19", kS19) + summaryLine(4, "a.s19", 0x100, 0x117) +
                           outputLine("a.BIN", 24, 0x100, 0x117))
                      .outputName("a.BIN")
                      .image(d1 + d2));
  // The address ABC0 is chosen for its letters, so the lower-case digits are tested in the address
  // field as well as in the data. The leading S has to stay a capital: a small s is refused in the
  // failure rows.
  cases.push_back(RunCase("s19 with lower-case hex digits")
                      .file("a.s19", lowerCaseDigits(s1(0xABC0, d1)) + "\n")
                      .args({"a.s19"})
                      .out(formatLine("a.s19", kS19) + summaryLine(1, "a.s19", 0xABC0, 0xABCF) +
                           outputLine("a.BIN", 16, 0xABC0, 0xABCF))
                      .outputName("a.BIN")
                      .image(d1));
  // The header's checksum is not tested.
  cases.push_back(
      RunCase("s19 header, count and end records")
          .file("a.s19", joinLines({"S0030000FF", s1(0x20, d2), s5(1), sRecord('7', 0, ""),
                                    sRecord('8', 0, ""), sRecord('9', 0, "")},
                                   "\n"))
          .args({"a.s19"})
          .out(formatLine("a.s19", kS19) + summaryLine(6, "a.s19", 0x20, 0x27) +
               outputLine("a.BIN", 8, 0x20, 0x27))
          .outputName("a.BIN")
          .image(d2));
  // The second record is S1021000ED: its count of 2 is too small even for the address and
  // checksum, yet the sum 02 + 10 + 00 = 12 gives ED and agrees. The third has a count of 3, which
  // leaves no data. Their addresses 1000 and 0010 lie on either side of 0040 to 0047, so the range
  // would show it if either record widened it.
  cases.push_back(RunCase("s19 records with a count below 4 store nothing")
                      .file("a.s19", s1(0x40, d2) + "\n" + sRecord('1', 0x1000, "").substr(0, 2) +
                                         "021000ED\n" + sRecord('1', 0x10, "") + "\n")
                      .args({"a.s19"})
                      .out(formatLine("a.s19", kS19) + summaryLine(3, "a.s19", 0x40, 0x47) +
                           outputLine("a.BIN", 8, 0x40, 0x47))
                      .outputName("a.BIN")
                      .image(d2));
  // Wrapped to 0000, its bytes would land where its tool chain never put them.
  cases.push_back(RunCase("s19 record running past FFFF is refused")
                      .file("a.s19", s1(0xFFFE, bytes({1, 2, 3, 4})) + "\n")
                      .args({"a.s19", "-S=0", "-L=2", "-OV"})
                      .out(formatLine("a.s19", kS19) + widerError(0))
                      .status(255)
                      .outputName("a.BIN"));
  // The highest record that still fits: FFFC + 4 - 1 = FFFF. Together with the refused record at
  // FFFE this pins the limit from both sides.
  cases.push_back(RunCase("s19 record ending at FFFF")
                      .file("a.s19", s1(0xFFFC, bytes({1, 2, 3, 4})) + "\n")
                      .args({"a.s19"})
                      .out(formatLine("a.s19", kS19) + summaryLine(1, "a.s19", 0xFFFC, 0xFFFF) +
                           outputLine("a.BIN", 4, 0xFFFC, 0xFFFF))
                      .outputName("a.BIN")
                      .image(bytes({1, 2, 3, 4})));
  // The S1 record S107123401020304A8 read as S2: its first data byte is taken for the third
  // address byte, and the sums still agree.
  cases.push_back(RunCase("an s1 record with its type changed to 2 loads three bytes")
                      .file("a.s19", "S207123401020304A8\n")
                      .args({"a.s19"})
                      .out(formatLine("a.s19", kS19) + summaryLine(1, "a.s19", 0x3401, 0x3403) +
                           outputLine("a.BIN", 3, 0x3401, 0x3403))
                      .outputName("a.BIN")
                      .image(bytes({2, 3, 4})));
  // The full set of record kinds around the data. A base of 0 must leave the addresses as they
  // are, and the start address record must not store its four bytes.
  cases.push_back(RunCase("intel hex with type 04 of base 0, 03 and end records, LF")
                      .file("a.hex", joinLines(hexLines, "\n"))
                      .args({"a.hex"})
                      .out(formatLine("a.hex", kHex) + summaryLine(5, "a.hex", 0x200, 0x21F) +
                           outputLine("a.BIN", 32, 0x200, 0x21F))
                      .outputName("a.BIN")
                      .image(d1 + d3));
  cases.push_back(RunCase("intel hex with CR LF line ends")
                      .file("a.hex", joinLines(hexLines, "\r\n"))
                      .args({"a.hex"})
                      .out(formatLine("a.hex", kHex) + summaryLine(5, "a.hex", 0x200, 0x21F) +
                           outputLine("a.BIN", 32, 0x200, 0x21F))
                      .outputName("a.BIN")
                      .image(d1 + d3));
  // The three mark bytes have to be dropped before the format is chosen, because otherwise the
  // first line would not begin with the colon.
  cases.push_back(RunCase("intel hex saved by Notepad: a UTF-8 mark and CR LF")
                      .file("a.hex", "\xEF\xBB\xBF" + joinLines(hexLines, "\r\n"))
                      .args({"a.hex"})
                      .out(formatLine("a.hex", kHex) + summaryLine(5, "a.hex", 0x200, 0x21F) +
                           outputLine("a.BIN", 32, 0x200, 0x21F))
                      .outputName("a.BIN")
                      .image(d1 + d3));
  // The mark is dropped from the command file too, or its first line would not be taken for a
  // comment. The argument @b opens b.qlc, and the -O option found there names the output, so the
  // image is b.img and not a name made from the first input. In the literal the semicolon ends the
  // last hex escape, which would take in a following hex digit.
  cases.push_back(RunCase("a command file and an input saved with a UTF-8 mark")
                      .file("b.qlc", "\xEF\xBB\xBF; made on Windows\r\n-O=b.img\r\na.s19\r\n")
                      .file("a.s19", "\xEF\xBB\xBF" + joinLines(s19Lines, "\r\n"))
                      .args({"@b"})
                      .out(processing("b.qlc") + "@ file option \"-O=b.img\".\n" +
                           formatLine("a.s19", kS19) + summaryLine(4, "a.s19", 0x100, 0x117) +
                           outputLine("b.img", 24, 0x100, 0x117))
                      .outputName("b.img")
                      .image(d1 + d2));
  // BEE0 puts letters into the address field, as ABC0 does in the S-record row.
  cases.push_back(RunCase("intel hex with lower-case digits")
                      .file("a.hex", lowerCaseDigits(ihex(0xBEE0, d2)) + "\n" + kHexEnd + "\n")
                      .args({"a.hex"})
                      .out(formatLine("a.hex", kHex) + summaryLine(2, "a.hex", 0xBEE0, 0xBEE7) +
                           outputLine("a.BIN", 8, 0xBEE0, 0xBEE7))
                      .outputName("a.BIN")
                      .image(d2));
  // The empty record is complete and its checksum of 00 is right, so it counts as a line. Were its
  // address taken into the range, the low end would drop from F800 to 0000 and the image would
  // grow to more than 62 KiB.
  cases.push_back(RunCase("intel hex count-0 data record at 0000 leaves the range alone")
                      .file("a.hex", ihex(0xF800, d1) + "\n:0000000000\n")
                      .args({"a.hex"})
                      .out(formatLine("a.hex", kHex) + summaryLine(2, "a.hex", 0xF800, 0xF80F) +
                           outputLine("a.BIN", 16, 0xF800, 0xF80F))
                      .outputName("a.BIN")
                      .image(d1));
  // Offset 0100 becomes 0000 because 0100 is taken off each dump offset, so the last byte, at
  // offset 011F, lands at 001F.
  cases.push_back(RunCase("dbg dump at offset 0100 goes to 0000, LF")
                      .file("a.dbg", joinLines(dbgLines, "\n"))
                      .args({"a.dbg"})
                      .out(formatLine("a.dbg", kDbg) + summaryLine(2, "a.dbg", 0, 0x1F) +
                           outputLine("a.BIN", 32, 0, 0x1F))
                      .outputName("a.BIN")
                      .image(d1 + d3));
  cases.push_back(RunCase("dbg dump with CR LF line ends")
                      .file("a.dbg", joinLines(dbgLines, "\r\n"))
                      .args({"a.dbg"})
                      .out(formatLine("a.dbg", kDbg) + summaryLine(2, "a.dbg", 0, 0x1F) +
                           outputLine("a.BIN", 32, 0, 0x1F))
                      .outputName("a.BIN")
                      .image(d1 + d3));
  // The limit is tested after 0100 is taken off: FFFF - 0100 = FEFF, and 16 bytes end at FF0E. A
  // test on the offset as printed would refuse this line, since FFFF + 15 is past the end of the
  // area.
  cases.push_back(RunCase("dbg dump at the last offset, FFFF, goes to FEFF")
                      .file("a.dbg", dbgLine(0, 0xFFFF, d3) + "\n")
                      .args({"a.dbg"})
                      .out(formatLine("a.dbg", kDbg) + summaryLine(1, "a.dbg", 0xFEFF, 0xFF0E) +
                           outputLine("a.BIN", 16, 0xFEFF, 0xFF0E))
                      .outputName("a.BIN")
                      .image(d3));
  // A header starts the count of data records again. The first count record expects 2, and the one
  // after header B expects 1; a count kept over the whole file would be 3 there and the run would
  // fail.
  cases.push_back(RunCase("s19 files joined together, each with its header and count")
                      .file("a.s19", joinLines({sRecord('0', 0, "A"), s1(0x100, d2), s1(0x108, d2),
                                                s5(2), sRecord('0', 0, "B"), s1(0x110, d2), s5(1)},
                                               "\n"))
                      .args({"a.s19"})
                      .out(formatLine("a.s19", kS19) + summaryLine(7, "a.s19", 0x100, 0x117) +
                           outputLine("a.BIN", 24, 0x100, 0x117))
                      .outputName("a.BIN")
                      .image(d2 + d2 + d2));
  // What follows the Ctrl-Z is not read at all: the garbage gives no format error, the record at
  // 0200 is not stored, and the summary counts one line.
  cases.push_back(RunCase("ctrl-z on a line of its own ends an s19 file")
                      .file("a.s19", s1(0x100, d2) + "\n\x1A" + "garbage\n" + s1(0x200, d1) + "\n")
                      .args({"a.s19"})
                      .out(formatLine("a.s19", kS19) + summaryLine(1, "a.s19", 0x100, 0x107) +
                           outputLine("a.BIN", 8, 0x100, 0x107))
                      .outputName("a.BIN")
                      .image(d2));
  // Several Ctrl-Z characters at the end, as padding, add no line: the summary still counts the
  // data record and the end record.
  cases.push_back(RunCase("ctrl-z after the end record of a CR LF intel hex file")
                      .file("a.hex", ihex(0x100, d2) + "\r\n" + kHexEnd + "\r\n\x1A\x1A\x1A")
                      .args({"a.hex"})
                      .out(formatLine("a.hex", kHex) + summaryLine(2, "a.hex", 0x100, 0x107) +
                           outputLine("a.BIN", 8, 0x100, 0x107))
                      .outputName("a.BIN")
                      .image(d2));
  // The record before the Ctrl-Z is kept and counted as the second line. The ZZ behind it would
  // otherwise be text after a checksum, which is a format error.
  cases.push_back(RunCase("ctrl-z inside a line cuts the file there")
                      .file("a.s19", s1(0x100, d2) + "\n" + s1(0x108, d2) + "\x1A" + "ZZ\n")
                      .args({"a.s19"})
                      .out(formatLine("a.s19", kS19) + summaryLine(2, "a.s19", 0x100, 0x10F) +
                           outputLine("a.BIN", 16, 0x100, 0x10F))
                      .outputName("a.BIN")
                      .image(d2 + d2));
  // The end of the file closes the line just as a line feed would, so the record is stored and
  // counted.
  cases.push_back(RunCase("last line without a line feed")
                      .file("a.hex", ihex(0x10, d2))
                      .args({"a.hex"})
                      .out(formatLine("a.hex", kHex) + summaryLine(1, "a.hex", 0x10, 0x17) +
                           outputLine("a.BIN", 8, 0x10, 0x17))
                      .outputName("a.BIN")
                      .image(d2));
  // The second file overwrites 0102 and 0103 and adds 0104, so 1 2 3 4 becomes 1 2 AA BB CC. Each
  // summary gives the range of its own file, while the output line gives the joined range, 0100 to
  // 0104. The output takes its name from the first file.
  cases.push_back(RunCase("a later file's byte replaces an earlier one")
                      .file("a.s19", s1(0x100, bytes({1, 2, 3, 4})) + "\n")
                      .file("b.hex", ihex(0x102, bytes({0xAA, 0xBB, 0xCC})) + "\n")
                      .args({"a.s19", "b.hex"})
                      .out(formatLine("a.s19", kS19) + summaryLine(1, "a.s19", 0x100, 0x103) +
                           formatLine("b.hex", kHex) + summaryLine(1, "b.hex", 0x102, 0x104) +
                           outputLine("a.BIN", 5, 0x100, 0x104))
                      .outputName("a.BIN")
                      .image(bytes({1, 2, 0xAA, 0xBB, 0xCC})));
  // The image runs from the lowest to the highest stored byte, and gaps are filled with zeros:
  // dump at 0000 to 000F, 16 zeros, 0020 to 0027, 8 zeros, 0030 to 0037. That makes 38 hex, or 56,
  // bytes. The files come in another order than their addresses.
  cases.push_back(RunCase("three formats in one run")
                      .file("a.s19", s1(0x20, d2) + "\n")
                      .file("b.hex", ihex(0x30, d2) + "\n")
                      .file("c.dbg", dbgLine(0, 0x100, d1) + "\n")
                      .args({"a.s19", "b.hex", "c.dbg"})
                      .out(formatLine("a.s19", kS19) + summaryLine(1, "a.s19", 0x20, 0x27) +
                           formatLine("b.hex", kHex) + summaryLine(1, "b.hex", 0x30, 0x37) +
                           formatLine("c.dbg", kDbg) + summaryLine(1, "c.dbg", 0, 0xF) +
                           outputLine("a.BIN", 0x38, 0, 0x37))
                      .outputName("a.BIN")
                      .image(d1 + std::string(16, '\0') + d2 + std::string(8, '\0') + d2));
  // A range of FFFF to 0000, with the low end above the high end, is how a file that stored
  // nothing is shown. The empty file still gives the output its name, because it is the first one
  // named.
  cases.push_back(RunCase("empty file prints no format line and the run goes on")
                      .file("e.s19", "")
                      .file("a.s19", s1(0x100, d2) + "\n")
                      .args({"e.s19", "a.s19"})
                      .out(summaryLine(0, "e.s19", 0xFFFF, 0) + formatLine("a.s19", kS19) +
                           summaryLine(1, "a.s19", 0x100, 0x107) +
                           outputLine("e.BIN", 8, 0x100, 0x107))
                      .outputName("e.BIN")
                      .image(d2));
  // The text behind the Ctrl-Z would be a HEX error if it were read. The run succeeds with an
  // output of 0 bytes and the empty range FFFF to 0000.
  cases.push_back(RunCase("a file holding only a ctrl-z is empty")
                      .file("e.hex", "\x1A\n:garbage\n")
                      .args({"e.hex"})
                      .out(summaryLine(0, "e.hex", 0xFFFF, 0) + outputLine("e.BIN", 0, 0xFFFF, 0))
                      .outputName("e.BIN"));
  // The option stands behind the file name and still applies to that file. Offset 0200 minus 0100
  // gives 0100.
  cases.push_back(RunCase("-C=dbg (any case) reads a dump")
                      .file("a.txt", dbgLine(0, 0x200, d1) + "\n")
                      .args({"a.txt", "-C=dbg"})
                      .out(formatLine("a.txt", kDbg) + summaryLine(1, "a.txt", 0x100, 0x10F) +
                           outputLine("a.BIN", 16, 0x100, 0x10F))
                      .outputName("a.BIN")
                      .image(d1));
  cases.push_back(RunCase("-C=S19 then -C- goes back to the content")
                      .file("a.hex", ihex(0x100, d2) + "\n")
                      .args({"a.hex", "-C=S19", "-C-"})
                      .out(formatLine("a.hex", kHex) + summaryLine(1, "a.hex", 0x100, 0x107) +
                           outputLine("a.BIN", 8, 0x100, 0x107))
                      .outputName("a.BIN")
                      .image(d2));
  return cases;
}

// An empty fixture that gives this table its own suite name. Each RunCase row holds the input
// files, the arguments and the expected results, so a new test is a new row and needs no new code.
class Conversions : public ::testing::TestWithParam<RunCase> {};

TEST_P(Conversions, Run) {
  runCase(GetParam());
}

// GoogleTest calls the table function from InitGoogleTest, after the static objects of the program
// are built, so the rows can use kS19, kHex and kDbg. The name generator makes a test name from
// each row, and GoogleTest demands that these names be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Formats, Conversions, ::testing::ValuesIn(conversionCases()),
                         quillet_test::runCaseName);

// Files that the record reader refuses: the run ends with status 255 and no output.
std::vector<RunCase> failureCases() {
  // Four bytes keep the sums easy to work out by hand. For good, 07 + 01 + 00 + 01 + 02 + 03 + 04
  // = 12 in hex, whose complement is ED; for goodHex, 04 + 01 + 0A = 0F, and 100 - 0F = F1.
  const std::string d = bytes({1, 2, 3, 4});
  const std::string good = s1(0x100, d);  // S107010001020304ED
  const std::string goodHex = ihex(0x100, d);
  const std::string dump = dbgLine(0, 0x100, patternBytes(16, 5));
  std::vector<RunCase> cases;
  // Adds a row with one input file that must end with status 255. The expected text is the format
  // line and the error alone, because a file that fails gets no summary line. Inside the lambda
  // the parameter bytes hides the helper function of the same name.
  auto add = [&cases](const std::string& name, const std::string& file, const std::string& bytes,
                      const std::vector<std::string>& args, const std::string& out) {
    cases.push_back(
        RunCase(name).file(file, bytes).args(args).out(out).status(255).outputName("a.BIN"));
  };
  add("s19 line without S at line 2", "a.s19", good + "\n" + good + "\nX1070100\n", {"a.s19"},
      formatLine("a.s19", kS19) + formatError("S19", 2));
  // The same small s on the first line ends in another message, the one for an unknown format; see
  // the row in noFormatCases. Here the format is already chosen, so the reader reports the line.
  add("s19 line with lower-case s at line 1", "a.s19", good + "\ns107010001020304ed\n", {"a.s19"},
      formatLine("a.s19", kS19) + formatError("S19", 1));
  add("s19 record type that is no digit", "a.s19", good + "\nSX07010001020304ED\n", {"a.s19"},
      formatLine("a.s19", kS19) + formatError("S19", 1));
  // A single S is enough to choose the format, so the failure comes from the reader and not from
  // the format choice.
  add("s19 first line S alone is line 0", "a.s19", "S\n" + good + "\n", {"a.s19"},
      formatLine("a.s19", kS19) + formatError("S19", 0));
  add("s19 blank last line", "a.s19", good + "\n\n", {"a.s19"},
      formatLine("a.s19", kS19) + formatError("S19", 1));
  // The arguments are the line, the checksum worked out from the record, and the checksum found in
  // it.
  add("s19 checksum error", "a.s19", good + "\nS107010001020304EE\n", {"a.s19"},
      formatLine("a.s19", kS19) + checksumError(1, 0xED, 0xEE));
  // The changed byte moves the sum: 07 + 01 + 00 + 01 + 02 + 03 + 44 = 52, whose complement is AD,
  // while the line still holds ED.
  add("s19 data byte changed", "a.s19", "S107010001020344ED\n", {"a.s19"},
      formatLine("a.s19", kS19) + checksumError(0, 0xAD, 0xED));
  // Both address bytes are summed although the count of 2 does not cover them and the checksum: 02
  // + 01 + 00 = 03, whose complement is FC. The digits after the address are then read as the
  // checksum, FD.
  add("s19 count-2 record still tests its checksum", "a.s19", "S1020100FD\n", {"a.s19"},
      formatLine("a.s19", kS19) + checksumError(0, 0xFC, 0xFD));
  // The count decides where the checksum is read: the last data byte takes its place.
  add("s19 count one less", "a.s19", "S106123401020304A9\n", {"a.s19"},
      formatLine("a.s19", kS19) + checksumError(0, 0xAD, 0x04));
  // With a count of 8 the reader wants five data bytes, so it takes A7 as the fifth and finds
  // nothing where the checksum should be. That is a missing digit, not a wrong sum.
  add("s19 count one more: the checksum is missing", "a.s19", "S108123401020304A7\n", {"a.s19"},
      formatLine("a.s19", kS19) + digitError(0));
  add("hex line without colon at line 1", "a.hex", goodHex + "\n" + good + "\n", {"a.hex"},
      formatLine("a.hex", kHex) + formatError("HEX", 1));
  // The line is also far too short for the 160 data bytes that A0 asks for, so the row shows that
  // this count is refused as a format error before missing digits are looked at.
  add("hex count of A0 or more", "a.hex", goodHex + "\n:A0010000\n", {"a.hex"},
      formatLine("a.hex", kHex) + formatError("HEX", 1));
  add("hex blank line", "a.hex", goodHex + "\n\n" + kHexEnd + "\n", {"a.hex"},
      formatLine("a.hex", kHex) + formatError("HEX", 1));
  // The checksum agrees with the changed type: 04 + 12 + 34 + 04 + 0A = 58, and 100 - 58 = A8.
  // What gives the record away is its count, since a base record has to hold two bytes.
  add("hex type 00 changed to 04: a base record of count 4", "a.hex", ":0412340401020304A8\n",
      {"a.hex"}, formatLine("a.hex", kHex) + formatError("HEX", 0));
  add("hex checksum error at line 2", "a.hex", goodHex + "\n" + goodHex + "\n:0401000001020304F3\n",
      {"a.hex"}, formatLine("a.hex", kHex) + checksumError(2, 0xF1, 0xF3));
  // The sum of a record of zeros is 00. The empty record stores nothing, but that does not excuse
  // it from the test.
  add("hex count-0 data record still tests its checksum", "a.hex", ":00000000FF\n", {"a.hex"},
      formatLine("a.hex", kHex) + checksumError(0, 0x00, 0xFF));
  // The count of 3 ends the data after 03, so 04 is read as the checksum. The sum is 03 + 12 + 34
  // + 00 + 01 + 02 + 03 = 4F, and 100 - 4F = B1.
  add("hex count one less", "a.hex", ":0312340001020304AD\n", {"a.hex"},
      formatLine("a.hex", kHex) + checksumError(0, 0xB1, 0x04));
  // The last checksum is cut off and nothing stands in its place, so the message is about a
  // missing digit and not about the sum.
  add("hex data record too short for its count", "a.hex", ":0401000001020304\n", {"a.hex"},
      formatLine("a.hex", kHex) + digitError(0));
  // The first line makes the file a dump. The second has a blank where the colon belongs, and this
  // is reported before its short data.
  add("dbg line without colon in column 4 at line 1", "a.dbg", dump + "\n0000 0110  00\n",
      {"a.dbg"}, formatLine("a.dbg", kDbg) + formatError("DBG", 1));
  // The line is still recognised as a dump, so the format line is printed, and then the reader
  // refuses it. The first column has to be a digit; the other three segment columns are not
  // tested, as a row in digitCases shows.
  add("dbg segment beginning with a letter", "a.dbg", "A000" + dump.substr(4) + "\n", {"a.dbg"},
      formatLine("a.dbg", kDbg) + formatError("DBG", 0));
  add("dbg blank line", "a.dbg", dump + "\n\n", {"a.dbg"},
      formatLine("a.dbg", kDbg) + formatError("DBG", 1));
  // Its bytes would go below 0000.
  add("dbg dump at offset 0000", "a.dbg", dump + "\n" + dbgLine(0, 0, patternBytes(16, 6)) + "\n",
      {"a.dbg"}, formatLine("a.dbg", kDbg) + widerError(1));
  // A deleted data record, or one whose type digit was damaged, is caught by the count record.
  add("s19 record count error", "a.s19", good + "\n" + good + "\n" + s5(3) + "\n", {"a.s19"},
      formatLine("a.s19", kS19) + recordCountError(2, 2, 3));
  add("s19 data record damaged into a header", "a.s19",
      joinLines({good, "S0" + good.substr(2), good, s5(3)}, "\n"), {"a.s19"},
      formatLine("a.s19", kS19) + recordCountError(3, 1, 3));
  // The type digit is not part of the sum, so the checksum ED still agrees. The count of 7 betrays
  // the record: an end record holds an address and no data.
  add("s19 data record damaged into an end record", "a.s19",
      good + "\n" + withCharacter(good, 1, '9') + "\n", {"a.s19"},
      formatLine("a.s19", kS19) + formatError("S19", 1));
  // An end record starts the count again just as a header does, so 1 record is found where 2 are
  // named. The count record's number is read in its longer form as well.
  add("s19 count record in four bytes, after an end record", "a.s19",
      joinLines({good, sRecord('9', 0, ""), good, sCountRecord('5', 4, 2)}, "\n"), {"a.s19"},
      formatLine("a.s19", kS19) + recordCountError(3, 1, 2));
  add("s19 end record of a wrong count", "a.s19",
      good + "\n" + sRecordWithField('8', 3, 2, 0, "") + "\n", {"a.s19"},
      formatLine("a.s19", kS19) + formatError("S19", 1));
  // Unlike the header's, an end record's checksum is tested: 03 gives FC, and the line holds FF.
  add("s19 end record checksum error", "a.s19", good + "\nS9030000FF\n", {"a.s19"},
      formatLine("a.s19", kS19) + checksumError(1, 0xFC, 0xFF));
  // The checksum is right, 01 + 01 = 02 and 100 - 02 = FE, so the count alone is at fault. The
  // next two rows work the same way: their checksums agree, and the count or the address field
  // breaks the rule for the type.
  add("hex end record of count 1", "a.hex", goodHex + "\n:0100000100FE\n", {"a.hex"},
      formatLine("a.hex", kHex) + formatError("HEX", 1));
  add("hex start address record of count 0", "a.hex", ":00000003FD\n" + goodHex + "\n", {"a.hex"},
      formatLine("a.hex", kHex) + formatError("HEX", 0));
  add("hex base record at address 0001", "a.hex", ":020001020000FB\n" + goodHex + "\n", {"a.hex"},
      formatLine("a.hex", kHex) + formatError("HEX", 0));
  // The format line shows the forced format and not the one the content suggests, and the reader
  // then fails on the first line. The two rows below do the same for the other formats, with a
  // lower-case value and with a colon in place of the equals sign.
  add("-C=HEX on an s19 file", "a.s19", good + "\n", {"a.s19", "-C=HEX"},
      formatLine("a.s19", kHex) + formatError("HEX", 0));
  add("-C=S19 on a dump", "a.dbg", dump + "\n", {"a.dbg", "-C=s19"},
      formatLine("a.dbg", kS19) + formatError("S19", 0));
  add("-C=DBG on an intel hex file", "a.hex", goodHex + "\n", {"a.hex", "-C:DBG"},
      formatLine("a.hex", kDbg) + formatError("DBG", 0));
  // A failure in a later file still leaves no output for the earlier ones.
  cases.push_back(RunCase("second file fails after the first loaded")
                      .file("a.s19", good + "\n")
                      .file("b.hex", goodHex + "\nbad\n")
                      .args({"a.s19", "b.hex"})
                      .out(formatLine("a.s19", kS19) + summaryLine(1, "a.s19", 0x100, 0x103) +
                           formatLine("b.hex", kHex) + formatError("HEX", 1))
                      .status(255)
                      .outputName("a.BIN"));
  return cases;
}

// A suite of its own, so that the refused files can be run with a filter apart from those that
// load.
class ReaderFailures : public ::testing::TestWithParam<RunCase> {};

TEST_P(ReaderFailures, Run) {
  runCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Formats, ReaderFailures, ::testing::ValuesIn(failureCases()),
                         quillet_test::runCaseName);

// A file whose format comes out as none fails with its format line; an empty file is no such
// file.
std::vector<RunCase> noFormatCases() {
  // The record is good and ends its own line, so it can be placed behind a bad first line. That
  // way a row fails because of its first line and not for want of data.
  const std::string record = s1(0x100, patternBytes(8, 6)) + "\n";
  // The text for a file that loaded before the bad one. It must still appear, since the files are
  // handled in turn and the earlier lines are already printed.
  const std::string loaded = formatLine("a.s19", kS19) + summaryLine(1, "a.s19", 0x100, 0x107);
  std::vector<RunCase> cases;
  // Expects status 255 and an output name of t.BIN, so the files given to this helper are named t
  // with some extension. Rows whose first input has another name are built by hand below.
  auto add = [&cases](const std::string& name, const std::vector<InputFile>& files,
                      const std::vector<std::string>& args, const std::string& out) {
    cases.push_back(RunCase(name).files(files).args(args).out(out).status(255).outputName("t.BIN"));
  };
  // The good record on the third line does not help, because the first line decides the format.
  add("first line of no format", {{"t.txt", "hello\nworld\n" + record}}, {"t.txt"},
      invalidFormatLine("t.txt"));
  // A blank first line is not skipped in search of a record.
  add("blank first line", {{"t.s19", "\n" + record}}, {"t.s19"}, invalidFormatLine("t.s19"));
  // This file has one line, which is blank, so it fails; a file of 0 bytes has no line and loads
  // as empty.
  add("a file of one CR LF", {{"t.hex", "\r\n"}}, {"t.hex"}, invalidFormatLine("t.hex"));
  add("lower-case s on the first line", {{"t.s19", lowerCaseDigits("s" + record.substr(1))}},
      {"t.s19"}, invalidFormatLine("t.s19"));
  // An S-record has at most 514 characters, as its count is one byte: 2 + 2 + 2 * 255. A line far
  // longer than that must still lead to the normal message.
  add("a first line of 9000 characters", {{"t.txt", std::string(9000, 'x') + "\n"}}, {"t.txt"},
      invalidFormatLine("t.txt"));
  // The first file's format and summary lines stay in the output, but there is no output line,
  // since the run fails before the image is written.
  cases.push_back(RunCase("after a file that loaded")
                      .file("a.s19", record)
                      .file("t.txt", "; a listing\n" + record)
                      .args({"a.s19", "t.txt"})
                      .out(loaded + invalidFormatLine("t.txt"))
                      .status(255)
                      .outputName("a.BIN"));
  // PowerShell 5's ">" writes UTF-16 with a mark: the message says what to do instead.
  cases.push_back(RunCase("UTF-16 text input")
                      .file("a.s19", record)
                      .file("u.hex", std::string("\xFF\xFE:\0000\0", 6))
                      .args({"a.s19", "u.hex"})
                      .out(loaded + quillet_test::utf16Line("u.hex"))
                      .status(255)
                      .outputName("a.BIN"));
  // The length of 12 is passed because the text holds zero bytes, at which a plain literal would
  // end. It spells a.s19 with the high byte first. An octal escape takes up to three digits, so
  // the zeros before 1 and 9 are written out in full as \000; a shorter form would swallow the
  // digit.
  cases.push_back(RunCase("UTF-16 command file")
                      .file("list", std::string("\xFE\xFF\0a\0.\0s\0001\0009", 12))
                      .file("a.s19", record)
                      .args({"@list"})
                      .out(processing("list") + quillet_test::utf16Line("list"))
                      .status(255)
                      .outputName("list.BIN"));
  // The text ends at the message for t.txt. The second a.s19 in the list is not reached, so its
  // lines appear once. The output is named after the command file.
  cases.push_back(RunCase("named in a command file")
                      .file("list", "a.s19\nt.txt\na.s19\n")
                      .file("a.s19", record)
                      .file("t.txt", "xyz\n")
                      .args({"@list"})
                      .out(processing("list") + loaded + invalidFormatLine("t.txt"))
                      .status(255)
                      .outputName("list.BIN"));
  return cases;
}

class NoKnownFormatFailsTheRun : public ::testing::TestWithParam<RunCase> {};

TEST_P(NoKnownFormatFailsTheRun, Run) {
  runCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Formats, NoKnownFormatFailsTheRun, ::testing::ValuesIn(noFormatCases()),
                         quillet_test::runCaseName);

// Every hex digit a record needs must be there; a character that is not one, or the end of
// the line, fails the file at that line. What a record does not need is not looked at.
std::vector<RunCase> digitCases() {
  // Sixteen bytes fill a dump line; the S-record and Intel HEX rows use the first four. The
  // character positions in the rows below depend on these lengths.
  const std::string d = patternBytes(16, 8);
  const std::string s19 = s1(0x100, d.substr(0, 4));    // S1 07 0100 dddddddd cc
  const std::string hex = ihex(0x100, d.substr(0, 4));  // : 04 0100 00 dddddddd cc
  const std::string dump = dbgLine(0, 0x100, d);
  const std::string lead = s1(0x200, d.substr(0, 2)) + "\n" + s1(0x202, d.substr(2, 2)) + "\n";
  const std::string hexLead =
      ihex(0x200, d.substr(0, 2)) + "\n" + ihex(0x202, d.substr(2, 2)) + "\n";
  std::vector<RunCase> cases;
  // Builds a row for a file that fails on a missing or wrong digit. The file name serves as the
  // one argument too, and the format name is passed because the format line is printed before the
  // reader fails.
  auto fail = [&cases](const std::string& name, const std::string& file, const std::string& text,
                       const std::string& format, unsigned line) {
    cases.push_back(RunCase(name)
                        .file(file, text)
                        .args({file})
                        .out(formatLine(file, format) + digitError(line))
                        .status(255)
                        .outputName("a.BIN"));
  };
  // Character 9 is the second digit of the first data byte: S1 and the count take 0 to 3, the
  // address 4 to 7. A blank there does not pass for a digit.
  fail("s19 data", "a.s19", lead + withCharacter(s19, 9, ' ') + "\n", kS19, 2);
  // Six characters leave two of the four address digits.
  fail("s19 cut inside its address", "a.s19", s19.substr(0, 6) + "\n", kS19, 0);
  // The address of an S2 record takes characters 4 to 9, so 8 is its fifth digit. In the S3 row
  // below, the address reaches to 11, and 14 is the first digit of the second data byte.
  fail("s2 address", "a.s19", withCharacter(s2(0x10000, d), 8, 'Z') + "\n", kS19, 0);
  fail("s3 data", "a.s19", withCharacter(s3(0x10000, d), 14, '.') + "\n", kS19, 0);
  // In an Intel HEX line the count is at 1 and 2, the address at 3 to 6, the type at 7 and 8, and
  // the data starts at 9. Character 4 is the second address digit, and 8 in the next row is the
  // last type digit.
  fail("hex address", "a.hex", hexLead + withCharacter(hex, 4, 'x') + "\n", kHex, 2);
  fail("hex type", "a.hex", withCharacter(hex, 8, 'x') + "\n", kHex, 0);
  fail("hex checksum cut to one digit", "a.hex", hex.substr(0, hex.size() - 1) + "\n", kHex, 0);
  fail("hex linear base value", "a.hex", withCharacter(hexLinearBase(1), 10, 'x') + "\n", kHex, 0);
  // Thirteen characters hold the colon, count, address, type and the two base bytes, and end just
  // where the checksum would begin.
  fail("hex segment base without its checksum", "a.hex",
       hexSegmentBase(0x1000).substr(0, 13) + "\n", kHex, 0);
  fail("dbg offset", "a.dbg", withCharacter(dump, 6, 'x') + "\n", kDbg, 0);
  // Byte k of a dump line starts at column 11 + 3k, so the last one, k = 15, takes columns 56 and
  // 57. The line therefore needs 58 characters, and one of 57 fails in the next row.
  fail("dbg last digit of the last byte", "a.dbg", withCharacter(dump, 57, 'x') + "\n", kDbg, 0);
  fail("dbg line of 57 characters", "a.dbg", dump + "\n" + dump.substr(0, 57) + "\n", kDbg, 1);
  // A dump line must hold 16 bytes; a shorter last line is refused and not stored in part.
  fail("dbg line with eight bytes", "a.dbg", "0000:0100  01 02 03 04 05 06 07 08\n", kDbg, 0);
  // Every record type is read whole, its checksum included.
  fail("hex: an end record without its checksum", "a.hex", hex + "\n:00000001\n", kHex, 1);
  // The start address is not used for the image, yet its digits are tested like those of a data
  // record.
  fail("hex: the fields of a type 03 record", "a.hex", ":04000003zzzz\n" + hex + "\n", kHex, 0);

  // A record is its whole line: only blanks may follow the checksum.
  auto failFormat = [&cases](const std::string& name, const std::string& file,
                             const std::string& text, const std::string& format,
                             const std::string& kind, unsigned line) {
    cases.push_back(RunCase(name)
                        .file(file, text)
                        .args({file})
                        .out(formatLine(file, format) + formatError(kind, line))
                        .status(255)
                        .outputName("a.BIN"));
  };
  // Two blanks are let through, but the first other character behind them makes the line a format
  // error.
  failFormat("s19: a comment behind the checksum", "a.s19", s19 + "  ; reset vector\n", kS19, "S19",
             0);
  failFormat("hex: text behind the checksum", "a.hex", hex + "xyz\n", kHex, "HEX", 0);
  // The second record is not lost silently: its colon stands where nothing but blanks may follow.
  failFormat("hex: two records run together", "a.hex", hexLead + hex + hex + "\n", kHex, "HEX", 2);
  failFormat("s19: carriage returns alone as line ends", "a.s19", s19 + "\r" + s19 + "\r", kS19,
             "S19", 0);
  failFormat("hex: a record type above 05", "a.hex", hexRecord(6, 0, d.substr(0, 2)) + "\n", kHex,
             "HEX", 0);
  failFormat("s19: an S4 record", "a.s19", lead + sRecord('4', 0x100, "") + "\n", kS19, "S19", 2);
  // Column 13 lies between the first byte, at 11 and 12, and the second, at 14.
  failFormat("dbg: a letter where a separator belongs", "a.dbg",
             withCharacter(dump, 13, 'x') + "\n", kDbg, "DBG", 0);
  // The digit in column 13 is a format error, found before the lack of bytes matters. The eight
  // bytes with blanks between them, tested above, fail as a missing digit instead.
  failFormat("dbg: a dump without its separator columns", "a.dbg", "0000:0100  0102030405060708\n",
             kDbg, "DBG", 0);

  // Builds a row that must load, with the whole text and the image given, so a reader that became
  // too strict would also be noticed.
  auto load = [&cases](const std::string& name, const std::string& file, const std::string& text,
                       const std::string& out, const std::string& image) {
    cases.push_back(
        RunCase(name).file(file, text).args({file}).out(out).outputName("a.BIN").image(image));
  };
  load("s19: blanks follow the checksum", "a.s19", s19 + "  \t \n",
       formatLine("a.s19", kS19) + summaryLine(1, "a.s19", 0x100, 0x103) +
           outputLine("a.BIN", 4, 0x100, 0x103),
       d.substr(0, 4));
  // The start address and end records count as lines two and three but leave the range at 0100 to
  // 0103. A tab behind the end record's checksum is accepted.
  load("hex: start address and end records read whole", "a.hex",
       hex + "\n" + hexRecord(5, 0, d.substr(0, 4)) + "\n" + kHexEnd + "\t\n",
       formatLine("a.hex", kHex) + summaryLine(3, "a.hex", 0x100, 0x103) +
           outputLine("a.BIN", 4, 0x100, 0x103),
       d.substr(0, 4));
  // The replaced front part is 11 characters long, the same as in a normal line, so the bytes stay
  // in their columns. It has letters that are no hex digits in the segment, and a tab and a dash
  // where the two blanks after the offset stand.
  load(
      "dbg: segment, blanks, separators and the character column", "a.dbg",
      "0zzz:0100\t-" +
          [&] {
            std::string line = dump.substr(11);
            // Within the cut line byte k stands at 3k and 3k + 1, so 2 + 3k is the separator after
            // it. There are 15 separators between 16 bytes, the last at 44, and they take a tab, a
            // dash and a blank in turn.
            for (size_t k = 0; k < 15; ++k) {
              line[2 + 3 * k] = "\t- "[k % 3];
            }
            // The character column is replaced by nothing readable: two control characters follow
            // what is left of the line, and they must not disturb the load.
            return line + "\x7F\x01";
          }() +
          "\n",
      formatLine("a.dbg", kDbg) + summaryLine(1, "a.dbg", 0, 0xF) + outputLine("a.BIN", 16, 0, 0xF),
      d);
  // Columns 0 to 57 reach to the last digit of byte 15, so the character column may be missing
  // altogether. One character less fails in a row above.
  load(
      "dbg: a line of 58 characters", "a.dbg", dump.substr(0, 58) + "\n",
      formatLine("a.dbg", kDbg) + summaryLine(1, "a.dbg", 0, 0xF) + outputLine("a.BIN", 16, 0, 0xF),
      d);
  return cases;
}

class HexDigits : public ::testing::TestWithParam<RunCase> {};

TEST_P(HexDigits, Run) {
  runCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Formats, HexDigits, ::testing::ValuesIn(digitCases()),
                         quillet_test::runCaseName);

// The image is one 64 KiB area of a wider address space: S2 and S3 records and Intel HEX
// extended address records place bytes in areas, and a run takes the area of its first
// stored byte.
std::vector<RunCase> areaCases() {
  // Sixteen and 8 bytes, so a record of d1 followed by one of d2 ends 17 hex above its start.
  const std::string d1 = patternBytes(16, 21);
  const std::string d2 = patternBytes(8, 22);
  std::vector<RunCase> cases;
  auto load = [&cases](const std::string& name, const std::vector<InputFile>& files,
                       const std::vector<std::string>& args, const std::string& out,
                       const std::string& image) {
    cases.push_back(
        RunCase(name).files(files).args(args).out(out).outputName("a.BIN").image(image));
  };
  // Makes the argument list from the files in the order given, which matters here: the file named
  // first is the one that can set the area.
  auto fail = [&cases](const std::string& name, const std::vector<InputFile>& files,
                       const std::string& out) {
    std::vector<std::string> args;
    for (const InputFile& file : files) {
      args.push_back(file.name);
    }
    cases.push_back(RunCase(name).files(files).args(args).out(out).status(255).outputName("a.BIN"));
  };
  // Address 12000 is split into area 1 and 2000 within it. The summary and output lines show the
  // part within the area, so they read 2000 to 2017.
  load("s2 records above 64 KiB give their area's image",
       {{"a.s19", joinLines({sRecord('0', 0, "HDR"), s2(0x12000, d1), s2(0x12010, d2),
                             sRecord('8', 0x12000, "")},
                            "\n")}},
       {"a.s19"},
       formatLine("a.s19", kS19) + summaryLine(4, "a.s19", 0x2000, 0x2017) +
           outputLine("a.BIN", 24, 0x2000, 0x2017),
       d1 + d2);
  // The upper half, 8001, is the area, and the lower half, 0000, is the place in the image. No
  // earlier record has set another area, so a high one is accepted.
  load(
      "s3 records and their end record",
      {{"a.s19", joinLines({s3(0x80010000, d1), sRecord('7', 0x80010000, "")}, "\r\n")}}, {"a.s19"},
      formatLine("a.s19", kS19) + summaryLine(2, "a.s19", 0, 0xF) + outputLine("a.BIN", 16, 0, 0xF),
      d1);
  // 000108 in an S2 record lies in area 0, the same as for S1 records. The record type alone does
  // not set the area.
  load("s1 and s2 records of the low area together",
       {{"a.s19", s1(0x100, d2) + "\n" + s2(0x108, d2) + "\n"}}, {"a.s19"},
       formatLine("a.s19", kS19) + summaryLine(2, "a.s19", 0x100, 0x10F) +
           outputLine("a.BIN", 16, 0x100, 0x10F),
       d2 + d2);
  load("a linear base of 0800 alone",
       {{"a.hex",
         joinLines({hexLinearBase(0x0800), ihex(0x100, d1), ihex(0x110, d2), kHexEnd}, "\n")}},
       {"a.hex"},
       formatLine("a.hex", kHex) + summaryLine(4, "a.hex", 0x100, 0x117) +
           outputLine("a.BIN", 24, 0x100, 0x117),
       d1 + d2);
  // A segment base counts in units of 16 bytes: 1000 * 10 + 4000 = 14000 in hex, which is 4000 in
  // area 1.
  load("a segment base of 1000 alone",
       {{"a.hex", hexSegmentBase(0x1000) + "\n" + ihex(0x4000, d1) + "\n"}}, {"a.hex"},
       formatLine("a.hex", kHex) + summaryLine(2, "a.hex", 0x4000, 0x400F) +
           outputLine("a.BIN", 16, 0x4000, 0x400F),
       d1);
  // 0800 * 10 = 8000, and 8000 + 1000 = 9000. A segment base can thus move a record inside its
  // area, which a linear base cannot.
  load("a segment base of 0800 moves the records by 8000",
       {{"a.hex", hexSegmentBase(0x0800) + "\n" + ihex(0x1000, d1) + "\n"}}, {"a.hex"},
       formatLine("a.hex", kHex) + summaryLine(2, "a.hex", 0x9000, 0x900F) +
           outputLine("a.BIN", 16, 0x9000, 0x900F),
       d1);
  // 0FFF0 + 0010 = 10000, so the record lies wholly in area 1 and is stored at 0000. Reaching the
  // next area is allowed when the whole record does so.
  load("a segment base of 0FFF takes address 0010 to 0000 of the next area",
       {{"a.hex", hexSegmentBase(0x0FFF) + "\n" + ihex(0x10, d2) + "\n"}}, {"a.hex"},
       formatLine("a.hex", kHex) + summaryLine(2, "a.hex", 0, 7) + outputLine("a.BIN", 8, 0, 7),
       d2);
  load("segment and linear bases that name the same area",
       {{"a.hex", hexRecord(2, 0, bytes({0x10, 0})) + "\n" + hexRecord(4, 0, bytes({0, 1})) + "\n" +
                      ihex(0x30, d2) + "\n"}},
       {"a.hex"},
       formatLine("a.hex", kHex) + summaryLine(3, "a.hex", 0x30, 0x37) +
           outputLine("a.BIN", 8, 0x30, 0x37),
       d2);
  // The last byte goes to 2FFFF, the end of area 2. One address further would be refused, as the
  // row with FFFE below shows.
  load("a record under a base ending at the end of its area",
       {{"a.hex", hexLinearBase(2) + "\n" + ihex(0xFFFC, bytes({1, 2, 3, 4})) + "\n"}}, {"a.hex"},
       formatLine("a.hex", kHex) + summaryLine(2, "a.hex", 0xFFFC, 0xFFFF) +
           outputLine("a.BIN", 4, 0xFFFC, 0xFFFF),
       bytes({1, 2, 3, 4}));
  load("bases of 0 change nothing",
       {{"a.hex", hexLinearBase(0) + "\n" + hexSegmentBase(0) + "\n" + ihex(0x100, d2) + "\n"},
        {"b.s19", s1(0x108, d2) + "\n"}},
       {"a.hex", "b.s19"},
       formatLine("a.hex", kHex) + summaryLine(3, "a.hex", 0x100, 0x107) +
           formatLine("b.s19", kS19) + summaryLine(1, "b.s19", 0x108, 0x10F) +
           outputLine("a.BIN", 16, 0x100, 0x10F),
       d2 + d2);
  // The area lasts for the whole run, not for one file: 10100 from the first file and 10108 from
  // the second meet in area 1 and join without a gap.
  load("two files of the same area",
       {{"a.hex", hexLinearBase(1) + "\n" + ihex(0x100, d2) + "\n"},
        {"b.s19", s2(0x10108, d2) + "\n"}},
       {"a.hex", "b.s19"},
       formatLine("a.hex", kHex) + summaryLine(2, "a.hex", 0x100, 0x107) +
           formatLine("b.s19", kS19) + summaryLine(1, "b.s19", 0x108, 0x10F) +
           outputLine("a.BIN", 16, 0x100, 0x10F),
       d2 + d2);
  // The area is set when a byte is stored and not when a base is read. The first file stores
  // nothing, hence its range of FFFF to 0000, and the second can still take area 0.
  load("a base record without data sets no area",
       {{"a.hex", hexLinearBase(5) + "\n" + kHexEnd + "\n"}, {"b.s19", s1(0x100, d2) + "\n"}},
       {"a.hex", "b.s19"},
       formatLine("a.hex", kHex) + summaryLine(2, "a.hex", 0xFFFF, 0) + formatLine("b.s19", kS19) +
           summaryLine(1, "b.s19", 0x100, 0x107) + outputLine("a.BIN", 8, 0x100, 0x107),
       d2);
  // The records lie in area 1, and the binary file is placed by its offset in the image, at 0100
  // to 0103. Twelve zeros fill 0104 to 010F, and the record follows at 0110.
  load("binary inputs are not part of the area rule",
       {{"a.s19", s2(0x10110, d2) + "\n"}, {"logo.img", "WXYZ"}}, {"a.s19", "logo.img=100,4"},
       formatLine("a.s19", kS19) + summaryLine(1, "a.s19", 0x110, 0x117) +
           binaryLines("logo.img", 0x100, 4, 0) + chunkLine(4) +
           outputLine("a.BIN", 24, 0x100, 0x117),
       "WXYZ" + std::string(12, '\0') + d2);

  fail("a base does not carry over to the next file",
       {{"a.hex", hexLinearBase(1) + "\n" + ihex(0x100, d2) + "\n"},
        {"b.hex", ihex(0x200, d2) + "\n"}},
       formatLine("a.hex", kHex) + summaryLine(2, "a.hex", 0x100, 0x107) +
           formatLine("b.hex", kHex) + widerError(0));
  fail("s2 records above 64 KiB after an s1 file",
       {{"a.s19", s1(0x100, d2) + "\n"},
        {"b.s19", sRecord('0', 0, "HDR") + "\n" + s2(0x10100, d2) + "\n"}},
       formatLine("a.s19", kS19) + summaryLine(1, "a.s19", 0x100, 0x107) +
           formatLine("b.s19", kS19) + widerError(1));
  fail("two linear bases in one file",
       {{"a.hex",
         joinLines({hexLinearBase(1), ihex(0x100, d2), hexLinearBase(2), ihex(0x100, d2)}, "\n")}},
       formatLine("a.hex", kHex) + widerError(3));
  // The four bytes would reach from 2FFFE to 30001, so two of them would fall in the next area.
  fail("a record under a base may not run past the end of its 64 KiB",
       {{"a.hex", hexLinearBase(2) + "\n" + ihex(0xFFFE, bytes({1, 2, 3, 4})) + "\n"}},
       formatLine("a.hex", kHex) + widerError(1));
  fail("an s2 record running past FFFF does not wrap",
       {{"a.s19", s2(0xFFFE, bytes({1, 2, 3, 4})) + "\n"}},
       formatLine("a.s19", kS19) + widerError(0));
  // The start is 8000 + 7FF8 = FFF8, and 16 bytes end at 10007. The test has to use the address
  // after the base is added, because 7FF8 by itself would fit.
  fail("a segment base whose record runs into the next area",
       {{"a.hex", hexSegmentBase(0x0800) + "\n" + ihex(0x7FF8, d1) + "\n"}},
       formatLine("a.hex", kHex) + widerError(1));
  // A dump has no way to name an area and counts as area 0, so it cannot follow records of area 1.
  fail("a dbg dump after a file above 64 KiB",
       {{"a.hex", hexLinearBase(1) + "\n" + ihex(0x100, d2) + "\n"},
        {"c.dbg", dbgLine(0, 0x100, d1) + "\n"}},
       formatLine("a.hex", kHex) + summaryLine(2, "a.hex", 0x100, 0x107) +
           formatLine("c.dbg", kDbg) + widerError(0));
  // This record breaks two rules in the row below: it lies in area 1 after a file of area 0, and
  // its checksum is wrong. Changing the sum with a nonzero value by exclusive or gives a different
  // checksum whatever the right one is. The checksum message must win.
  const std::string farRecord = s2(0x10100, d2);
  const unsigned farSum = recordChecksum(farRecord);
  fail("the checksum is tested before the area",
       {{"a.s19", s1(0x100, d2) + "\n"}, {"b.s19", withChecksum(farRecord, farSum ^ 0x5A) + "\n"}},
       formatLine("a.s19", kS19) + summaryLine(1, "a.s19", 0x100, 0x107) +
           formatLine("b.s19", kS19) + checksumError(0, farSum, farSum ^ 0x5A));
  // A base record must hold two bytes. This and the next two rows try 4, 1 and 0, and the error is
  // about the format although the record is otherwise well formed.
  fail("a linear base of count 4", {{"a.hex", hexRecord(4, 0, bytes({0, 1, 0, 0})) + "\n"}},
       formatLine("a.hex", kHex) + formatError("HEX", 0));
  fail("a segment base of count 1",
       {{"a.hex", ihex(0x100, d2) + "\n" + hexRecord(2, 0, bytes({0x10})) + "\n"}},
       formatLine("a.hex", kHex) + formatError("HEX", 1));
  fail("a linear base of count 0", {{"a.hex", hexRecord(4, 0, "") + "\n"}},
       formatLine("a.hex", kHex) + formatError("HEX", 0));
  // The right checksum is F9, from 02 + 04 + 01 = 07, so 00 is wrong. A damaged base would move
  // the data records that follow it, which is why its sum matters as much as theirs.
  const std::string base = hexLinearBase(1);
  fail("the checksum of a base record is tested", {{"a.hex", withChecksum(base, 0) + "\n"}},
       formatLine("a.hex", kHex) + checksumError(0, recordChecksum(base), 0));
  return cases;
}

// Its own suite for the area rule, run through the same runCase path as the other tables.
class AddressesAbove64KiB : public ::testing::TestWithParam<RunCase> {};

TEST_P(AddressesAbove64KiB, Run) {
  runCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Formats, AddressesAbove64KiB, ::testing::ValuesIn(areaCases()),
                         quillet_test::runCaseName);

}  // namespace
