// Raw binary inputs: parameters, name-only .BIN files, the Binary option, bytes that a text
// file would drop, and every refusal.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/e2e.h"

namespace {

using quillet_test::formatLine;
using quillet_test::ihex;
using quillet_test::outputLine;
using quillet_test::patternBytes;
using quillet_test::RunCase;
using quillet_test::runCase;
using quillet_test::s1;
using quillet_test::summaryLine;

std::string hex4(unsigned long value) {
  char text[16];
  snprintf(text, sizeof text, "%04lX", value);
  return text;
}

// The two lines every binary input starts with.
std::string binaryLines(const std::string& name, unsigned load, unsigned long length,
                        unsigned offset) {
  return "File \"" + name + "\" is BINary, load = $" + hex4(load) + ", (length = $" + hex4(length) +
         ", offset = $" + hex4(offset) + ").\n--> inBinMAxAddr =  $" + hex4(load + length) + ".\n";
}

std::string skipLine(unsigned chunk) {
  return "BIN skip of $" + hex4(chunk) + ".\n";
}
std::string readLine(unsigned chunk) {
  return "BIN read of $" + hex4(chunk) + ".\n";
}

std::vector<RunCase> loadCases() {
  const std::string hexData = patternBytes(16, 41);
  const std::string hexFile = ihex(0, hexData) + "\n:00000001FF\n";
  const std::string hexLoaded =
      formatLine("a.hex", "HEX (Intel)") + summaryLine(2, "a.hex", 0, 0xF);
  const std::string logo = patternBytes(16, 42);
  const std::string file64 = patternBytes(64, 43);
  const std::string big = patternBytes(0x2345, 44);
  const std::string full = patternBytes(0x10000, 45);
  const std::string s19Text = s1(0x100, patternBytes(8, 46)) + "\n";
  const std::string textBytes = "\r\n\x1A\r\r\n\x1A" + std::string("\0\x1A\n", 3) + "S1\r\n:0";

  std::vector<RunCase> cases;
  cases.push_back({"hex file and binary file with fill between them",
                   {{"a.hex", hexFile}, {"logo.img", logo}},
                   {"a.hex", "logo.img=20,10", "-F=FF"},
                   hexLoaded + binaryLines("logo.img", 0x20, 0x10, 0) + readLine(0x10) +
                       outputLine("a.BIN", 0x30, 0, 0x2F),
                   0,
                   "a.BIN",
                   hexData + std::string(16, '\xFF') + logo});
  cases.push_back({"binary file below a hex file, gap 00",
                   {{"a.hex", ihex(0x40, hexData) + "\n"}, {"logo.img", logo}},
                   {"a.hex", "logo.img=$10,$10"},
                   formatLine("a.hex", "HEX (Intel)") + summaryLine(1, "a.hex", 0x40, 0x4F) +
                       binaryLines("logo.img", 0x10, 0x10, 0) + readLine(0x10) +
                       outputLine("a.BIN", 0x40, 0x10, 0x4F),
                   0,
                   "a.BIN",
                   logo + std::string(0x20, '\0') + hexData});
  cases.push_back({"binary input with load, length and offset",
                   {{"rom.img", file64}},
                   {"rom.img=100,8,4"},
                   binaryLines("rom.img", 0x100, 8, 4) + skipLine(4) + readLine(8) +
                       outputLine("rom.BIN", 8, 0x100, 0x107),
                   0,
                   "rom.BIN",
                   file64.substr(4, 8)});
  cases.push_back({"a later binary input replaces hex bytes",
                   {{"a.hex", hexFile}, {"rom.img", file64}},
                   {"a.hex", "rom.img=4,4,3C"},
                   hexLoaded + binaryLines("rom.img", 4, 4, 0x3C) + skipLine(0x3C) + readLine(4) +
                       outputLine("a.BIN", 16, 0, 0xF),
                   0,
                   "a.BIN",
                   hexData.substr(0, 4) + file64.substr(0x3C) + hexData.substr(8)});
  cases.push_back(
      {"name-only .bin loads the whole file at 0",
       {{"boot.bin", file64}},
       {"boot.bin"},
       binaryLines("boot.bin", 0, 64, 0) + readLine(64) + outputLine("boot.BIN", 64, 0, 0x3F),
       0,
       "boot.BIN",
       file64});
  cases.push_back({"name-only .Bin in any case",
                   {{"a.hex", ihex(0x80, hexData) + "\n"}, {"x.Bin", file64}},
                   {"a.hex", "x.Bin"},
                   formatLine("a.hex", "HEX (Intel)") + summaryLine(1, "a.hex", 0x80, 0x8F) +
                       binaryLines("x.Bin", 0, 64, 0) + readLine(64) +
                       outputLine("a.BIN", 0x90, 0, 0x8F),
                   0,
                   "a.BIN",
                   file64 + std::string(0x40, '\0') + hexData});
  cases.push_back({"name-only .bin of exactly 64 KiB",
                   {{"full.bin", full}},
                   {"full.bin", "-O=out.bin"},
                   binaryLines("full.bin", 0, 0x10000, 0) +
                       [] {
                         std::string lines;
                         for (int i = 0; i < 16; ++i) {
                           lines += "BIN read of $1000.\n";
                         }
                         return lines;
                       }() +
                       outputLine("out.bin", 65536, 0, 0xFFFF),
                   0,
                   "out.bin",
                   full});
  cases.push_back({"empty name-only .bin loads nothing",
                   {{"e.bin", ""}},
                   {"e.bin"},
                   binaryLines("e.bin", 0, 0, 0) + outputLine("e.BIN", 0, 0xFFFF, 0),
                   0,
                   "e.BIN",
                   ""});
  cases.push_back({"default length runs to the end of the address space",
                   {{"rom.img", patternBytes(0x1000, 47)}},
                   {"rom.img=F000"},
                   "Length $1000\n" + binaryLines("rom.img", 0xF000, 0x1000, 0) + readLine(0x1000) +
                       outputLine("rom.BIN", 0x1000, 0xF000, 0xFFFF),
                   0,
                   "rom.BIN",
                   patternBytes(0x1000, 47)});
  cases.push_back({"length 0 means the default length",
                   {{"rom.img", patternBytes(0x10, 48)}},
                   {"rom.img=FFF0,0"},
                   "Length $0010\n" + binaryLines("rom.img", 0xFFF0, 0x10, 0) + readLine(0x10) +
                       outputLine("rom.BIN", 16, 0xFFF0, 0xFFFF),
                   0,
                   "rom.BIN",
                   patternBytes(0x10, 48)});
  cases.push_back({"reads in chunks of 4096",
                   {{"big.img", big}},
                   {"big.img=0,2345"},
                   binaryLines("big.img", 0, 0x2345, 0) + readLine(0x1000) + readLine(0x1000) +
                       readLine(0x345) + outputLine("big.BIN", 0x2345, 0, 0x2344),
                   0,
                   "big.BIN",
                   big});
  cases.push_back({"skips in chunks of 4096",
                   {{"big.img", big}},
                   {"big.img=0,10,1800"},
                   binaryLines("big.img", 0, 0x10, 0x1800) + skipLine(0x1000) + skipLine(0x800) +
                       readLine(0x10) + outputLine("big.BIN", 16, 0, 0xF),
                   0,
                   "big.BIN",
                   big.substr(0x1800, 0x10)});
  cases.push_back({"a default length longer than the file fails at its first chunk",
                   {{"raw.img", textBytes}},
                   {"raw.img=40"},
                   "Length $FFC0\n" + binaryLines("raw.img", 0x40, 0xFFC0, 0) + readLine(0x1000) +
                       "Binary file is shorter ($1000) than specified offset ($0000).\n",
                   255,
                   "raw.BIN",
                   ""});
  cases.push_back({"CR, LF and 0x1A bytes of an exact length",
                   {{"raw.img", textBytes}},
                   {"raw.img=40," + hex4(textBytes.size())},
                   binaryLines("raw.img", 0x40, textBytes.size(), 0) + readLine(textBytes.size()) +
                       outputLine("raw.BIN", textBytes.size(), 0x40, 0x40 + textBytes.size() - 1),
                   0,
                   "raw.BIN",
                   textBytes});
  cases.push_back({"-B makes the first input binary whatever its name",
                   {{"prog.s19", s19Text}, {"b.s19", s1(0x10, "AB") + "\n"}},
                   {"prog.s19", "b.s19", "-B"},
                   binaryLines("prog.s19", 0, s19Text.size(), 0) + readLine(s19Text.size()) +
                       formatLine("b.s19", "S19 (Motorola)") + summaryLine(1, "b.s19", 0x10, 0x11) +
                       outputLine("prog.BIN", s19Text.size(), 0, s19Text.size() - 1),
                   0,
                   "prog.BIN",
                   s19Text.substr(0, 0x10) + "AB" + s19Text.substr(0x12)});
  cases.push_back({"-B- leaves the first input a text file",
                   {{"prog.s19", s19Text}},
                   {"prog.s19", "-B", "-B-"},
                   formatLine("prog.s19", "S19 (Motorola)") +
                       summaryLine(1, "prog.s19", 0x100, 0x107) +
                       outputLine("prog.BIN", 8, 0x100, 0x107),
                   0,
                   "prog.BIN",
                   patternBytes(8, 46)});
  cases.push_back({"-B and the first line of a command file",
                   {{"list", "; first input\n\nprog.s19\nb.s19\n"},
                    {"prog.s19", s19Text},
                    {"b.s19", s1(0x10, "AB") + "\n"}},
                   {"@list", "-B"},
                   "Processing indirect file \"list\".\n" +
                       binaryLines("prog.s19", 0, s19Text.size(), 0) + readLine(s19Text.size()) +
                       formatLine("b.s19", "S19 (Motorola)") + summaryLine(1, "b.s19", 0x10, 0x11) +
                       outputLine("list.BIN", s19Text.size(), 0, s19Text.size() - 1),
                   0,
                   "list.BIN",
                   s19Text.substr(0, 0x10) + "AB" + s19Text.substr(0x12)});
  return cases;
}

TEST(BinaryInput, Loads) {
  for (const RunCase& row : loadCases()) {
    runCase(row);
  }
}

std::vector<RunCase> refusalCases() {
  const std::string hexFile = ihex(0x10, "xyz") + "\n";
  std::vector<RunCase> cases;
  auto add = [&cases](const std::string& name, const std::vector<quillet_test::InputFile>& files,
                      const std::vector<std::string>& args, const std::string& out) {
    cases.push_back({name, files, args, out, 255, "rom.BIN", ""});
  };
  add("load and length past 10000", {{"rom.img", patternBytes(0x10000, 1)}}, {"rom.img=8001,8000"},
      "Length $8000 (file \"rom.img\"), would cause buffer wrap around.\n");
  add("two bytes at FFFF", {{"rom.img", "ab"}}, {"rom.img=FFFF,2"},
      "Length $0002 (file \"rom.img\"), would cause buffer wrap around.\n");
  add("wrap-around after a loaded input", {{"rom.hex", hexFile}, {"x.img", "ab"}},
      {"rom.hex", "x.img=FFFE,3"},
      formatLine("rom.hex", "HEX (Intel)") + summaryLine(1, "rom.hex", 0x10, 0x12) +
          "Length $0003 (file \"x.img\"), would cause buffer wrap around.\n");
  add("file shorter than its start offset", {{"rom.img", patternBytes(0x1800, 2)}},
      {"rom.img=0,10,2800"},
      binaryLines("rom.img", 0, 0x10, 0x2800) + skipLine(0x1000) + skipLine(0x1000) +
          "Binary file is shorter ($2000) than specified start offset ($2800).\n");
  add("file shorter than offset and length", {{"rom.img", patternBytes(0x100, 3)}},
      {"rom.img=100,200,80"},
      binaryLines("rom.img", 0x100, 0x200, 0x80) + skipLine(0x80) + readLine(0x200) +
          "Binary file is shorter ($0280) than specified offset ($0080).\n");
  add("file shorter than the default length", {{"rom.img", patternBytes(0x2345, 4)}}, {"rom.img="},
      "Length $10000\n" + binaryLines("rom.img", 0, 0x10000, 0) + readLine(0x1000) +
          readLine(0x1000) + readLine(0x1000) +
          "Binary file is shorter ($3000) than specified offset ($0000).\n");
  add(
      "short read reaching 10000 shows 0000", {{"rom.img", patternBytes(0xFFFF, 5)}},
      {"rom.img=0"}, "Length $10000\n" + binaryLines("rom.img", 0, 0x10000, 0) + [] {
        std::string lines;
        for (int i = 0; i < 16; ++i) {
          lines += "BIN read of $1000.\n";
        }
        return lines;
      }() + "Binary file is shorter ($0000) than specified offset ($0000).\n");
  add("name-only .bin over 64 KiB", {{"rom.bin", patternBytes(0x10001, 6)}}, {"rom.bin"},
      "Length $10001 (file \"rom.bin\"), would cause buffer wrap around.\n");
  add("-B on a file over 64 KiB", {{"rom.s19", patternBytes(0x10001, 7)}}, {"rom.s19", "-B"},
      "Length $10001 (file \"rom.s19\"), would cause buffer wrap around.\n");
  add("missing binary file", {}, {"rom.img=100,10"}, "Cannot open input file \"rom.img\".\n");
  return cases;
}

TEST(BinaryInput, Refusals) {
  for (const RunCase& row : refusalCases()) {
    runCase(row);
  }
}

}  // namespace
