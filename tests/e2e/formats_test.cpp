// The three text formats through the real program: main paths, line ends, Ctrl-Z, every
// message of the record reader with its line number, and the format choice.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/e2e.h"

namespace {

using quillet_test::bytes;
using quillet_test::dbgLine;
using quillet_test::formatLine;
using quillet_test::hexByte;
using quillet_test::hexRecord;
using quillet_test::ihex;
using quillet_test::joinLines;
using quillet_test::kHexEnd;
using quillet_test::outputLine;
using quillet_test::patternBytes;
using quillet_test::RunCase;
using quillet_test::runCase;
using quillet_test::s1;
using quillet_test::sRecord;
using quillet_test::summaryLine;

const std::string kS19 = "S19 (Motorola)";
const std::string kHex = "HEX (Intel)";
const std::string kDbg = "DBG (Microsoft)";
const std::string kInvalid = "Invalid";
const std::string kDigitMessage = "Invalid data file - expecting HEX digit.\n";

std::string lowerDigits(const std::string& line) {
  std::string text = line;
  for (size_t i = 1; i < text.size(); ++i) {
    if (text[i] >= 'A' && text[i] <= 'F') {
      text[i] = static_cast<char>(text[i] - 'A' + 'a');
    }
  }
  return text;
}

std::string repeat(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) {
    all += text;
  }
  return all;
}

std::string checksumError(unsigned line, unsigned calculated, unsigned read) {
  return "Checksum error line " + std::to_string(line) + " (calculated $" + hexByte(calculated) +
         ", read $" + hexByte(read) + ").\n";
}

std::string formatError(const std::string& format, unsigned line) {
  return "Invalid " + format + " format at line " + std::to_string(line) + ".\n";
}

// Files that load; each row gives the whole output and the image.
std::vector<RunCase> conversionCases() {
  const std::string d1 = patternBytes(16, 1);
  const std::string d2 = patternBytes(8, 2);
  const std::string d3 = patternBytes(16, 3);
  const std::vector<std::string> s19Lines = {sRecord('0', 0, "HDR"), s1(0x100, d1), s1(0x110, d2),
                                             sRecord('9', 0x100, "")};
  const std::vector<std::string> hexLines = {":020000040000FA", ihex(0x200, d1), ihex(0x210, d3),
                                             hexRecord(3, 0, bytes({0, 0, 0x78, 0})), kHexEnd};
  const std::vector<std::string> dbgLines = {dbgLine(0x1234, 0x100, d1),
                                             dbgLine(0x1234, 0x110, d3)};

  std::vector<RunCase> cases;
  cases.push_back({"s19 with header and end record, LF",
                   {{"a.s19", joinLines(s19Lines, "\n")}},
                   {"a.s19"},
                   formatLine("a.s19", kS19) + summaryLine(4, "a.s19", 0x100, 0x117) +
                       outputLine("a.BIN", 24, 0x100, 0x117),
                   0,
                   "a.BIN",
                   d1 + d2});
  cases.push_back({"s19 with CR LF line ends",
                   {{"a.s19", joinLines(s19Lines, "\r\n")}},
                   {"a.s19"},
                   formatLine("a.s19", kS19) + summaryLine(4, "a.s19", 0x100, 0x117) +
                       outputLine("a.BIN", 24, 0x100, 0x117),
                   0,
                   "a.BIN",
                   d1 + d2});
  cases.push_back({"s19 with lower-case hex digits",
                   {{"a.s19", lowerDigits(s1(0xABC0, d1)) + "\n"}},
                   {"a.s19"},
                   formatLine("a.s19", kS19) + summaryLine(1, "a.s19", 0xABC0, 0xABCF) +
                       outputLine("a.BIN", 16, 0xABC0, 0xABCF),
                   0,
                   "a.BIN",
                   d1});
  cases.push_back({"s19 header, count and end records are not checksum-tested",
                   {{"a.s19", "S0030000FF\n" + s1(0x20, d2) + "\nS5030001AA\nS9030000AA\n"}},
                   {"a.s19"},
                   formatLine("a.s19", kS19) + summaryLine(4, "a.s19", 0x20, 0x27) +
                       outputLine("a.BIN", 8, 0x20, 0x27),
                   0,
                   "a.BIN",
                   d2});
  cases.push_back({"s19 records with a count below 4 store nothing",
                   {{"a.s19", s1(0x40, d2) + "\n" + sRecord('1', 0x1000, "").substr(0, 2) +
                                  "021000ED\n" + sRecord('1', 0x10, "") + "\n"}},
                   {"a.s19"},
                   formatLine("a.s19", kS19) + summaryLine(3, "a.s19", 0x40, 0x47) +
                       outputLine("a.BIN", 8, 0x40, 0x47),
                   0,
                   "a.BIN",
                   d2});
  cases.push_back({"s19 record running past FFFF continues at 0000",
                   {{"a.s19", s1(0xFFFE, bytes({1, 2, 3, 4})) + "\n"}},
                   {"a.s19", "-S=0", "-L=2"},
                   formatLine("a.s19", kS19) + summaryLine(1, "a.s19", 0xFFFE, 0x0001) +
                       outputLine("a.BIN", 2, 0x0000, 0x0001),
                   0,
                   "a.BIN",
                   bytes({3, 4})});
  cases.push_back({"s19 record running past FFFF gives a range that holds nothing",
                   {{"a.s19", s1(0xFFFE, bytes({1, 2, 3, 4})) + "\n"}},
                   {"a.s19"},
                   formatLine("a.s19", kS19) + summaryLine(1, "a.s19", 0xFFFE, 0x0001) +
                       outputLine("a.BIN", 0, 0xFFFE, 0x0001),
                   0,
                   "a.BIN",
                   ""});
  cases.push_back({"intel hex with type 04, 03 and end records, LF",
                   {{"a.hex", joinLines(hexLines, "\n")}},
                   {"a.hex"},
                   formatLine("a.hex", kHex) + summaryLine(5, "a.hex", 0x200, 0x21F) +
                       outputLine("a.BIN", 32, 0x200, 0x21F),
                   0,
                   "a.BIN",
                   d1 + d3});
  cases.push_back({"intel hex with CR LF line ends",
                   {{"a.hex", joinLines(hexLines, "\r\n")}},
                   {"a.hex"},
                   formatLine("a.hex", kHex) + summaryLine(5, "a.hex", 0x200, 0x21F) +
                       outputLine("a.BIN", 32, 0x200, 0x21F),
                   0,
                   "a.BIN",
                   d1 + d3});
  cases.push_back({"intel hex with lower-case digits",
                   {{"a.hex", lowerDigits(ihex(0xBEE0, d2)) + "\n" + kHexEnd + "\n"}},
                   {"a.hex"},
                   formatLine("a.hex", kHex) + summaryLine(2, "a.hex", 0xBEE0, 0xBEE7) +
                       outputLine("a.BIN", 8, 0xBEE0, 0xBEE7),
                   0,
                   "a.BIN",
                   d2});
  cases.push_back({"intel hex count-0 data record at 0000 leaves the range alone",
                   {{"a.hex", ihex(0xF800, d1) + "\n:0000000000\n"}},
                   {"a.hex"},
                   formatLine("a.hex", kHex) + summaryLine(2, "a.hex", 0xF800, 0xF80F) +
                       outputLine("a.BIN", 16, 0xF800, 0xF80F),
                   0,
                   "a.BIN",
                   d1});
  cases.push_back({"intel hex segment and linear base records are passed over",
                   {{"a.hex", hexRecord(2, 0, bytes({0x10, 0})) + "\n" +
                                  hexRecord(4, 0, bytes({0, 1})) + "\n" + ihex(0x30, d2) + "\n"}},
                   {"a.hex"},
                   formatLine("a.hex", kHex) + summaryLine(3, "a.hex", 0x30, 0x37) +
                       outputLine("a.BIN", 8, 0x30, 0x37),
                   0,
                   "a.BIN",
                   d2});
  cases.push_back({"dbg dump at offset 0100 goes to 0000, LF",
                   {{"a.dbg", joinLines(dbgLines, "\n")}},
                   {"a.dbg"},
                   formatLine("a.dbg", kDbg) + summaryLine(2, "a.dbg", 0, 0x1F) +
                       outputLine("a.BIN", 32, 0, 0x1F),
                   0,
                   "a.BIN",
                   d1 + d3});
  cases.push_back({"dbg dump with CR LF line ends",
                   {{"a.dbg", joinLines(dbgLines, "\r\n")}},
                   {"a.dbg"},
                   formatLine("a.dbg", kDbg) + summaryLine(2, "a.dbg", 0, 0x1F) +
                       outputLine("a.BIN", 32, 0, 0x1F),
                   0,
                   "a.BIN",
                   d1 + d3});
  cases.push_back({"dbg dump at offset 0000 goes to FF00",
                   {{"a.dbg", dbgLine(0, 0, d3) + "\n"}},
                   {"a.dbg"},
                   formatLine("a.dbg", kDbg) + summaryLine(1, "a.dbg", 0xFF00, 0xFF0F) +
                       outputLine("a.BIN", 16, 0xFF00, 0xFF0F),
                   0,
                   "a.BIN",
                   d3});
  cases.push_back({"dbg line with eight bytes reads the missing ones as 0",
                   {{"a.dbg", "0000:0100  01 02 03 04 05 06 07 08\n"}},
                   {"a.dbg"},
                   formatLine("a.dbg", kDbg) + repeat(kDigitMessage, 8) +
                       summaryLine(1, "a.dbg", 0, 0xF) + outputLine("a.BIN", 16, 0, 0xF),
                   0,
                   "a.BIN",
                   bytes({1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0, 0, 0, 0, 0})});
  cases.push_back({"ctrl-z on a line of its own ends an s19 file",
                   {{"a.s19", s1(0x100, d2) + "\n\x1A" + "garbage\n" + s1(0x200, d1) + "\n"}},
                   {"a.s19"},
                   formatLine("a.s19", kS19) + summaryLine(1, "a.s19", 0x100, 0x107) +
                       outputLine("a.BIN", 8, 0x100, 0x107),
                   0,
                   "a.BIN",
                   d2});
  cases.push_back({"ctrl-z after the end record of a CR LF intel hex file",
                   {{"a.hex", ihex(0x100, d2) + "\r\n" + kHexEnd + "\r\n\x1A\x1A\x1A"}},
                   {"a.hex"},
                   formatLine("a.hex", kHex) + summaryLine(2, "a.hex", 0x100, 0x107) +
                       outputLine("a.BIN", 8, 0x100, 0x107),
                   0,
                   "a.BIN",
                   d2});
  cases.push_back({"ctrl-z inside a line cuts the file there",
                   {{"a.s19", s1(0x100, d2) + "\n" + s1(0x108, d2) + "\x1A" + "ZZ\n"}},
                   {"a.s19"},
                   formatLine("a.s19", kS19) + summaryLine(2, "a.s19", 0x100, 0x10F) +
                       outputLine("a.BIN", 16, 0x100, 0x10F),
                   0,
                   "a.BIN",
                   d2 + d2});
  cases.push_back({"last line without a line feed",
                   {{"a.hex", ihex(0x10, d2)}},
                   {"a.hex"},
                   formatLine("a.hex", kHex) + summaryLine(1, "a.hex", 0x10, 0x17) +
                       outputLine("a.BIN", 8, 0x10, 0x17),
                   0,
                   "a.BIN",
                   d2});
  cases.push_back({"a later file's byte replaces an earlier one",
                   {{"a.s19", s1(0x100, bytes({1, 2, 3, 4})) + "\n"},
                    {"b.hex", ihex(0x102, bytes({0xAA, 0xBB, 0xCC})) + "\n"}},
                   {"a.s19", "b.hex"},
                   formatLine("a.s19", kS19) + summaryLine(1, "a.s19", 0x100, 0x103) +
                       formatLine("b.hex", kHex) + summaryLine(1, "b.hex", 0x102, 0x104) +
                       outputLine("a.BIN", 5, 0x100, 0x104),
                   0,
                   "a.BIN",
                   bytes({1, 2, 0xAA, 0xBB, 0xCC})});
  cases.push_back({"three formats in one run",
                   {{"a.s19", s1(0x20, d2) + "\n"},
                    {"b.hex", ihex(0x30, d2) + "\n"},
                    {"c.dbg", dbgLine(0, 0x100, d1) + "\n"}},
                   {"a.s19", "b.hex", "c.dbg"},
                   formatLine("a.s19", kS19) + summaryLine(1, "a.s19", 0x20, 0x27) +
                       formatLine("b.hex", kHex) + summaryLine(1, "b.hex", 0x30, 0x37) +
                       formatLine("c.dbg", kDbg) + summaryLine(1, "c.dbg", 0, 0xF) +
                       outputLine("a.BIN", 0x38, 0, 0x37),
                   0,
                   "a.BIN",
                   d1 + std::string(16, '\0') + d2 + std::string(8, '\0') + d2});
  cases.push_back({"empty file prints no format line",
                   {{"e.s19", ""}},
                   {"e.s19"},
                   summaryLine(0, "e.s19", 0xFFFF, 0) + outputLine("e.BIN", 0, 0xFFFF, 0),
                   0,
                   "e.BIN",
                   ""});
  cases.push_back({"unknown first line: Invalid, lines only counted",
                   {{"t.txt", "hello\nworld\n" + s1(0x100, d2) + "\n"}},
                   {"t.txt"},
                   formatLine("t.txt", kInvalid) + summaryLine(3, "t.txt", 0xFFFF, 0) +
                       outputLine("t.BIN", 0, 0xFFFF, 0),
                   0,
                   "t.BIN",
                   ""});
  cases.push_back({"blank first line selects Invalid for the whole file",
                   {{"a.s19", "\n" + s1(0x100, d2) + "\n"}},
                   {"a.s19"},
                   formatLine("a.s19", kInvalid) + summaryLine(2, "a.s19", 0xFFFF, 0) +
                       outputLine("a.BIN", 0, 0xFFFF, 0),
                   0,
                   "a.BIN",
                   ""});
  cases.push_back({"lower-case s on the first line does not select s19",
                   {{"a.s19", lowerDigits("s" + s1(0x100, d2).substr(1)) + "\n"}},
                   {"a.s19"},
                   formatLine("a.s19", kInvalid) + summaryLine(1, "a.s19", 0xFFFF, 0) +
                       outputLine("a.BIN", 0, 0xFFFF, 0),
                   0,
                   "a.BIN",
                   ""});
  cases.push_back({"a line of 9000 characters counts as three lines",
                   {{"t.txt", std::string(9000, 'x') + "\n"}},
                   {"t.txt"},
                   formatLine("t.txt", kInvalid) + summaryLine(3, "t.txt", 0xFFFF, 0) +
                       outputLine("t.BIN", 0, 0xFFFF, 0),
                   0,
                   "t.BIN",
                   ""});
  cases.push_back({"-C=dbg (any case) reads a dump",
                   {{"a.txt", dbgLine(0, 0x200, d1) + "\n"}},
                   {"a.txt", "-C=dbg"},
                   formatLine("a.txt", kDbg) + summaryLine(1, "a.txt", 0x100, 0x10F) +
                       outputLine("a.BIN", 16, 0x100, 0x10F),
                   0,
                   "a.BIN",
                   d1});
  for (const char* text : {"xyz", "HEXA", "S1", ""}) {
    cases.push_back({std::string("-C=") + text + " reads nothing, Invalid",
                     {{"a.s19", s1(0x100, d2) + "\n" + s1(0x108, d2) + "\n"}},
                     {"a.s19", std::string("-C=") + text},
                     formatLine("a.s19", kInvalid) + summaryLine(2, "a.s19", 0xFFFF, 0) +
                         outputLine("a.BIN", 0, 0xFFFF, 0),
                     0,
                     "a.BIN",
                     ""});
  }
  cases.push_back({"-C as a switch has no text: Invalid",
                   {{"a.s19", s1(0x100, d2) + "\n"}},
                   {"a.s19", "-C"},
                   formatLine("a.s19", kInvalid) + summaryLine(1, "a.s19", 0xFFFF, 0) +
                       outputLine("a.BIN", 0, 0xFFFF, 0),
                   0,
                   "a.BIN",
                   ""});
  cases.push_back({"-C=BIN names the raw format but reads a text input as nothing",
                   {{"a.s19", s1(0x100, d2) + "\n"}},
                   {"a.s19", "-C=bin"},
                   formatLine("a.s19", "BIN (Raw Binary)") + summaryLine(1, "a.s19", 0xFFFF, 0) +
                       outputLine("a.BIN", 0, 0xFFFF, 0),
                   0,
                   "a.BIN",
                   ""});
  cases.push_back({"-C=S19 then -C- goes back to the content",
                   {{"a.hex", ihex(0x100, d2) + "\n"}},
                   {"a.hex", "-C=S19", "-C-"},
                   formatLine("a.hex", kHex) + summaryLine(1, "a.hex", 0x100, 0x107) +
                       outputLine("a.BIN", 8, 0x100, 0x107),
                   0,
                   "a.BIN",
                   d2});
  return cases;
}

TEST(Formats, Conversions) {
  for (const RunCase& row : conversionCases()) {
    runCase(row);
  }
}

// Files that the record reader refuses: the run ends with status 255 and no output.
std::vector<RunCase> failureCases() {
  const std::string d = bytes({1, 2, 3, 4});
  const std::string good = s1(0x100, d);  // S107010001020304ED
  const std::string goodHex = ihex(0x100, d);
  const std::string dump = dbgLine(0, 0x100, patternBytes(16, 5));
  std::vector<RunCase> cases;
  auto add = [&cases](const std::string& name, const std::string& file, const std::string& bytes,
                      const std::vector<std::string>& args, const std::string& out) {
    cases.push_back({name, {{file, bytes}}, args, out, 255, "a.BIN", ""});
  };
  add("s19 line without S at line 2", "a.s19", good + "\n" + good + "\nX1070100\n", {"a.s19"},
      formatLine("a.s19", kS19) + formatError("S19", 2));
  add("s19 line with lower-case s at line 1", "a.s19", good + "\ns107010001020304ed\n", {"a.s19"},
      formatLine("a.s19", kS19) + formatError("S19", 1));
  add("s19 record type that is no digit", "a.s19", good + "\nSX07010001020304ED\n", {"a.s19"},
      formatLine("a.s19", kS19) + formatError("S19", 1));
  add("s19 first line S alone is line 0", "a.s19", "S\n" + good + "\n", {"a.s19"},
      formatLine("a.s19", kS19) + formatError("S19", 0));
  add("s19 blank last line", "a.s19", good + "\n\n", {"a.s19"},
      formatLine("a.s19", kS19) + formatError("S19", 1));
  add("s19 checksum error", "a.s19", good + "\nS107010001020304EE\n", {"a.s19"},
      formatLine("a.s19", kS19) + checksumError(1, 0xED, 0xEE));
  add("s19 data byte changed", "a.s19", "S107010001020344ED\n", {"a.s19"},
      formatLine("a.s19", kS19) + checksumError(0, 0xAD, 0xED));
  add("s19 count-2 record still tests its checksum", "a.s19", "S1020100FD\n", {"a.s19"},
      formatLine("a.s19", kS19) + checksumError(0, 0xFC, 0xFD));
  add("s19 bad second digit of a data byte", "a.s19", "S1070100010G0304ED\n", {"a.s19"},
      formatLine("a.s19", kS19) + kDigitMessage + checksumError(0, 0xEF, 0xED));
  add("s19 bad first digit shifts the bytes after it", "a.s19", "S1070100G1020304ED\n", {"a.s19"},
      formatLine("a.s19", kS19) + kDigitMessage + checksumError(0, 0x97, 0x4E));
  add("hex line without colon at line 1", "a.hex", goodHex + "\n" + good + "\n", {"a.hex"},
      formatLine("a.hex", kHex) + formatError("HEX", 1));
  add("hex count of A0 or more", "a.hex", goodHex + "\n:A0010000\n", {"a.hex"},
      formatLine("a.hex", kHex) + formatError("HEX", 1));
  add("hex blank line", "a.hex", goodHex + "\n\n" + kHexEnd + "\n", {"a.hex"},
      formatLine("a.hex", kHex) + formatError("HEX", 1));
  add("hex checksum error at line 2", "a.hex", goodHex + "\n" + goodHex + "\n:0401000001020304F3\n",
      {"a.hex"}, formatLine("a.hex", kHex) + checksumError(2, 0xF1, 0xF3));
  add("hex count-0 data record still tests its checksum", "a.hex", ":00000000FF\n", {"a.hex"},
      formatLine("a.hex", kHex) + checksumError(0, 0x00, 0xFF));
  add("hex data record too short for its count", "a.hex", ":0401000001020304\n", {"a.hex"},
      formatLine("a.hex", kHex) + kDigitMessage + checksumError(0, 0xF1, 0x00));
  add("dbg line without colon in column 4 at line 1", "a.dbg", dump + "\n0000 0110  00\n",
      {"a.dbg"}, formatLine("a.dbg", kDbg) + formatError("DBG", 1));
  add("dbg segment beginning with a letter", "a.dbg", "A000" + dump.substr(4) + "\n", {"a.dbg"},
      formatLine("a.dbg", kDbg) + formatError("DBG", 0));
  add("dbg blank line", "a.dbg", dump + "\n\n", {"a.dbg"},
      formatLine("a.dbg", kDbg) + formatError("DBG", 1));
  add("-C=HEX on an s19 file", "a.s19", good + "\n", {"a.s19", "-C=HEX"},
      formatLine("a.s19", kHex) + formatError("HEX", 0));
  add("-C=S19 on a dump", "a.dbg", dump + "\n", {"a.dbg", "-C=s19"},
      formatLine("a.dbg", kS19) + formatError("S19", 0));
  add("-C=DBG on an intel hex file", "a.hex", goodHex + "\n", {"a.hex", "-C:DBG"},
      formatLine("a.hex", kDbg) + formatError("DBG", 0));
  // A failure in a later file still leaves no output for the earlier ones.
  cases.push_back({"second file fails after the first loaded",
                   {{"a.s19", good + "\n"}, {"b.hex", goodHex + "\nbad\n"}},
                   {"a.s19", "b.hex"},
                   formatLine("a.s19", kS19) + summaryLine(1, "a.s19", 0x100, 0x103) +
                       formatLine("b.hex", kHex) + formatError("HEX", 1),
                   255,
                   "a.BIN",
                   ""});
  return cases;
}

TEST(Formats, ReaderFailures) {
  for (const RunCase& row : failureCases()) {
    runCase(row);
  }
}

// One field of a valid record changed, its checksum repaired so that only the change speaks.
// Base records: S1071234010203 04A8 and :0412340001020304AC.
std::vector<RunCase> mutationCases() {
  std::vector<RunCase> cases;
  auto add = [&cases](const std::string& name, const std::string& file, const std::string& line,
                      const std::string& out, int status, const std::string& image) {
    cases.push_back({name, {{file, line + "\n"}}, {file}, out, status, "a.BIN", image});
  };
  const std::string d = bytes({1, 2, 3, 4});
  const std::string nothing = outputLine("a.BIN", 0, 0xFFFF, 0);
  add("s19 unchanged", "a.s19", "S107123401020304A8",
      formatLine("a.s19", kS19) + summaryLine(1, "a.s19", 0x1234, 0x1237) +
          outputLine("a.BIN", 4, 0x1234, 0x1237),
      0, d);
  add("s19 address changed", "a.s19", s1(0x2000, d),
      formatLine("a.s19", kS19) + summaryLine(1, "a.s19", 0x2000, 0x2003) +
          outputLine("a.BIN", 4, 0x2000, 0x2003),
      0, d);
  // The count decides where the checksum is read: the last data byte takes its place.
  add("s19 count one less", "a.s19", "S106123401020304A9",
      formatLine("a.s19", kS19) + checksumError(0, 0xAD, 0x04), 255, "");
  // The repaired checksum is read as a fifth data byte, the missing checksum as 0: the sums
  // agree, so the record loads with one digit message.
  add("s19 count one more", "a.s19", "S108123401020304A7",
      formatLine("a.s19", kS19) + kDigitMessage + summaryLine(1, "a.s19", 0x1234, 0x1238) +
          outputLine("a.BIN", 5, 0x1234, 0x1238),
      0, bytes({1, 2, 3, 4, 0xA7}));
  add("s19 type 1 changed to 9", "a.s19", "S907123401020304A8",
      formatLine("a.s19", kS19) + summaryLine(1, "a.s19", 0xFFFF, 0) + nothing, 0, "");
  add("s19 type 1 changed to 2", "a.s19", "S207123401020304A8",
      formatLine("a.s19", kS19) + summaryLine(1, "a.s19", 0xFFFF, 0) + nothing, 0, "");
  add("s19 data byte changed", "a.s19", "S107123401020344A8",
      formatLine("a.s19", kS19) + checksumError(0, 0x68, 0xA8), 255, "");
  add("hex unchanged", "a.hex", ":0412340001020304AC",
      formatLine("a.hex", kHex) + summaryLine(1, "a.hex", 0x1234, 0x1237) +
          outputLine("a.BIN", 4, 0x1234, 0x1237),
      0, d);
  add("hex address changed", "a.hex", ihex(0x3000, d),
      formatLine("a.hex", kHex) + summaryLine(1, "a.hex", 0x3000, 0x3003) +
          outputLine("a.BIN", 4, 0x3000, 0x3003),
      0, d);
  add("hex type 00 changed to 01", "a.hex", ":0412340101020304AB",
      formatLine("a.hex", kHex) + summaryLine(1, "a.hex", 0xFFFF, 0) + nothing, 0, "");
  add("hex type 00 changed to 04", "a.hex", ":0412340401020304A8",
      formatLine("a.hex", kHex) + summaryLine(1, "a.hex", 0xFFFF, 0) + nothing, 0, "");
  add("hex count one less", "a.hex", ":0312340001020304AD",
      formatLine("a.hex", kHex) + checksumError(0, 0xB1, 0x04), 255, "");
  add("hex count one more", "a.hex", ":0512340001020304AB",
      formatLine("a.hex", kHex) + kDigitMessage + summaryLine(1, "a.hex", 0x1234, 0x1238) +
          outputLine("a.BIN", 5, 0x1234, 0x1238),
      0, bytes({1, 2, 3, 4, 0xAB}));
  add("hex count A4", "a.hex", ":A412340001020304AC",
      formatLine("a.hex", kHex) + formatError("HEX", 0), 255, "");
  add("hex data byte changed", "a.hex", ":0412340001020344AC",
      formatLine("a.hex", kHex) + checksumError(0, 0x6C, 0xAC), 255, "");
  return cases;
}

TEST(Formats, OneFieldChanged) {
  for (const RunCase& row : mutationCases()) {
    runCase(row);
  }
}

// What a truncated record gives: every byte that the line no longer holds reads as 0 with one
// digit message, and the checksum test decides. fields are the record's bytes in line order
// (count first, checksum last); present is the number of hex digits left of them.
struct Truncation {
  unsigned messages = 0;
  unsigned calculated = 0;
  unsigned read = 0;
  unsigned address = 0;
  std::string stored;
};

Truncation truncate(const std::vector<unsigned>& fields, size_t present, bool intel) {
  const size_t whole = present / 2;
  auto value = [&](size_t i) { return i < whole ? fields[i] : 0u; };
  Truncation t;
  unsigned sum = 0;
  size_t next = 0;
  auto take = [&]() {
    unsigned v = value(next);
    if (next >= whole) {
      ++t.messages;
    }
    sum += v;
    ++next;
    return v;
  };
  unsigned count = take();
  t.address = take() << 8;
  t.address |= take();
  unsigned dataCount = count;
  if (intel) {
    take();  // the record type reads as 00 when it is gone
  } else {
    dataCount = count >= 3 ? count - 3 : 0;
  }
  for (unsigned i = 0; i < dataCount; ++i) {
    t.stored += static_cast<char>(take());
  }
  t.calculated = intel ? (0x100 - (sum & 0xFF)) & 0xFF : ~sum & 0xFF;
  t.read = next < whole ? fields[next] : 0;
  if (next >= whole) {
    ++t.messages;
  }
  return t;
}

TEST(Formats, EveryTruncatedPrefix) {
  struct Record {
    std::string file;
    std::string format;
    std::string line;
    size_t headLength;  // characters before the first hex byte
    std::vector<unsigned> fields;
    bool intel;
  };
  const std::vector<Record> records = {
      {"a.s19", kS19, "S107123401020304A8", 2, {0x07, 0x12, 0x34, 1, 2, 3, 4, 0xA8}, false},
      {"a.hex", kHex, ":0412340001020304AC", 1, {0x04, 0x12, 0x34, 0, 1, 2, 3, 4, 0xAC}, true},
  };
  for (const Record& record : records) {
    for (size_t length = 1; length < record.line.size(); ++length) {
      std::string prefix = record.line.substr(0, length);
      RunCase row;
      row.name = record.format + " prefix " + prefix;
      row.files = {{record.file, prefix + "\n"}};
      row.args = {record.file};
      row.outputName = "a.BIN";
      row.out = formatLine(record.file, record.format);
      // The type digit (S19) or the first count digit (Intel HEX) must be there.
      if (length < 2) {
        row.status = 255;
        row.out += formatError(record.intel ? "HEX" : "S19", 0);
        runCase(row);
        continue;
      }
      Truncation t = truncate(record.fields, length - record.headLength, record.intel);
      row.out += repeat(kDigitMessage, static_cast<int>(t.messages));
      if (t.calculated != t.read) {
        row.status = 255;
        row.out += checksumError(0, t.calculated, t.read);
      } else if (t.stored.empty()) {
        row.out += summaryLine(1, record.file, 0xFFFF, 0) + outputLine("a.BIN", 0, 0xFFFF, 0);
      } else {
        unsigned high = (t.address + static_cast<unsigned>(t.stored.size()) - 1) & 0xFFFF;
        row.out += summaryLine(1, record.file, t.address, high) +
                   outputLine("a.BIN", t.stored.size(), t.address, high);
        row.image = t.stored;
      }
      runCase(row);
    }
  }
}

}  // namespace
