// The Checksum option: every kind stored at every kind of place in a whole image and checked
// against a computation of its own, every refusal with its message, and where the slot stands
// in the output window, the memory map, command files and quiet runs.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "support/checksum_model.h"
#include "support/e2e.h"

namespace {

using quillet_test::accepted;
using quillet_test::binaryLines;
using quillet_test::checksumByteLine;
using quillet_test::checksumMapLine;
using quillet_test::checksumOutsideLine;
using quillet_test::checksumPrintedLine;
using quillet_test::checksumReplacesLine;
using quillet_test::checksumStoredLine;
using quillet_test::chunkLines;
using quillet_test::fillLine;
using quillet_test::formatLine;
using quillet_test::ihex;
using quillet_test::InputFile;
using quillet_test::kBanner;
using quillet_test::kHexEnd;
using quillet_test::kHexName;
using quillet_test::kMapHeading;
using quillet_test::kS19Name;
using quillet_test::leftOutLine;
using quillet_test::mapLine;
using quillet_test::modelChecksum;
using quillet_test::ModelKind;
using quillet_test::modelKinds;
using quillet_test::optionRefusal;
using quillet_test::outputLine;
using quillet_test::overlapLine;
using quillet_test::overridden;
using quillet_test::patternBytes;
using quillet_test::processing;
using quillet_test::refused;
using quillet_test::RunCase;
using quillet_test::runCase;
using quillet_test::runWholeOutputCase;
using quillet_test::s1;
using quillet_test::storedBytes;
using quillet_test::summaryLine;
using quillet_test::writingLine;

// The Checksum line of kind for the window low-high: stored at slot in the given order, or, for
// a slot below 0, printed.
std::string checksumLine(const ModelKind& kind, unsigned low, unsigned high, uint32_t value,
                         int slot, bool bigEndian) {
  // Address 0 is a valid slot, used by the cases that store at the start of the image, so "no
  // slot" has to be a negative number. That is why slot is an int here while the other addresses
  // are unsigned.
  if (slot < 0) {
    return checksumPrintedLine(kind.name, low, high, value, kind.widthBytes);
  }
  // The cast is needed only past the negative test above; a slot of -1 turned into unsigned would
  // become a huge address.
  const unsigned at = static_cast<unsigned>(slot);
  // One byte has no byte order, so bigEndian is ignored here and the expected line is built
  // without one.
  if (kind.widthBytes == 1) {
    return checksumByteLine(kind.name, low, high, value, at);
  }
  return checksumStoredLine(kind.name, low, high, value, kind.widthBytes, at,
                            bigEndian ? "big-endian" : "little-endian");
}

// image with the checksum of kind over all of it but the slot stored there.
std::string withChecksum(const ModelKind& kind, std::string image, unsigned slot, bool bigEndian,
                         uint32_t* value) {
  // The slot's own bytes are cut out before the checksum is taken, not counted as zero or fill, so
  // the value does not depend on what lay there. With a two-byte kind at 0xFFFE in a 64 KiB image,
  // the first 0xFFFE bytes are covered and the tail is empty. The slot must end within the image:
  // substr throws when its start lies past the end of the string.
  const std::string covered =
      image.substr(0, slot) + image.substr(slot + kind.widthBytes, std::string::npos);
  *value = modelChecksum(kind, covered);
  // Exactly as many bytes go in as are taken out, so the image keeps its length and the bytes
  // behind the slot keep their addresses. image is a copy, so the caller's string stays as the
  // input file needs it.
  image.replace(slot, kind.widthBytes, storedBytes(*value, kind.widthBytes, bigEndian));
  return image;
}

// The bytes depend only on the two arguments, so a case can call this for its input file and
// compare against the same data later.
std::string wholeImage() {
  return patternBytes(0x10000, 28);
}

// The expected output of each whole.bin case starts with these lines. The notes about the checksum
// follow them, since the slot is dealt with after the input has been read.
std::string wholeLoaded() {
  return binaryLines("whole.bin", 0, 0x10000, 0) + chunkLines(0x10000);
}

// 4 KiB of code from $0000 as an Intel HEX file of 16-byte records.
std::string romData() {
  return patternBytes(0x1000, 29);
}
// 0x1000 bytes in records of 16 make 256 data lines, and the end record makes 257, the count the
// ROM case expects in its summary line. A change to the record length or the ROM size has to be
// carried over to that number.
InputFile romFile() {
  std::string text;
  for (unsigned address = 0; address < 0x1000; address += 16) {
    text += ihex(address, romData().substr(address, 16)) + "\n";
  }
  return {"rom.hex", text + kHexEnd + "\n"};
}

// A whole image and a ROM for each kind, by each of its names: stored at the image's end over
// its data, big-endian; at its start, little-endian; at the end of a window of fill behind the
// ROM's code; and printed for the whole image. A row is made when its test runs, since each
// computes a checksum of up to 64 KiB and the table is listed by every run of the tests.
struct KindCase {
  // Kept apart from the RunCase so that the test can be named and listed without building the
  // case.
  std::string name;
  // Called in the test body, after kindCases() has returned, so whatever it captures must still be
  // valid then.
  std::function<RunCase()> make;
};

// GoogleTest finds this overload by argument-dependent lookup when it prints a parameter. Without
// it a row would show up as a dump of the object's bytes.
void PrintTo(const KindCase& row, std::ostream* os) {
  *os << row.name;
}

// Goes through the kinds and, for each, its own name followed by its aliases. The alias rows
// expect the kind's own name in the output, because checksumLine prints kind.name whichever name
// the command line used.
std::vector<KindCase> kindCases() {
  std::vector<KindCase> cases;
  for (const ModelKind& kind : modelKinds()) {
    std::vector<std::string> names = {kind.name};
    names.insert(names.end(), kind.aliases.begin(), kind.aliases.end());
    for (const std::string& name : names) {
      const unsigned w = kind.widthBytes;
      // The closures keep this pointer and run long after the loop, so modelKinds() must hand out
      // a list that stays in place for the whole test run. The name is captured by value because
      // names dies at the end of each pass.
      const ModelKind* k = &kind;
      cases.push_back({name + " at the end of the image, big-endian", [k, name, w] {
                         const std::string whole = wholeImage();
                         // The slot ends on the last byte: a two-byte kind gets 0xFFFE and a
                         // four-byte kind 0xFFFC, so in both cases the slot reaches 0xFFFF
                         // exactly.
                         const unsigned slot = 0x10000 - w;
                         uint32_t value = 0;
                         // This has to come before the RunCase is put together, since it also
                         // fills in value, which the expected Checksum line shows.
                         const std::string image = withChecksum(*k, whole, slot, true, &value);
                         return RunCase()
                             .file("whole.bin", whole)
                             .args({"whole.bin",
                                    "-CH=" + name + "," + quillet_test::hexWord(slot) + ",BE",
                                    "-O=out.bin"})
                             .out(wholeLoaded() + checksumReplacesLine(slot, 0xFFFF, "whole.bin") +
                                  checksumLine(*k, 0, 0xFFFF, value, static_cast<int>(slot), true) +
                                  outputLine("out.bin", 0x10000, 0, 0xFFFF))
                             .outputName("out.bin")
                             .image(image);
                       }});
      // An alias is tried only in the first case, which is enough to show that it selects the
      // right kind. The three cases below run once per kind, under its own name.
      if (name != kind.name) {
        continue;
      }
      cases.push_back({name + " at the start of the image, little-endian", [k, name, w] {
                         const std::string whole = wholeImage();
                         uint32_t value = 0;
                         // Here the slot is the first thing in the image, so the covered bytes
                         // begin at w. The lower-case "le" in the arguments also shows that the
                         // byte order is read without regard to case.
                         const std::string image = withChecksum(*k, whole, 0, false, &value);
                         return RunCase()
                             .file("whole.bin", whole)
                             .args({"whole.bin", "-CH=" + name + ",0,le", "-O=out.bin"})
                             .out(wholeLoaded() + checksumReplacesLine(0, w - 1, "whole.bin") +
                                  checksumLine(*k, 0, 0xFFFF, value, 0, false) +
                                  outputLine("out.bin", 0x10000, 0, 0xFFFF))
                             .outputName("out.bin")
                             .image(image);
                       }});
      cases.push_back(
          {name + " behind the code of a ROM, in fill", [k, name, w] {
             // Length 2000 is hexadecimal, so the window is $0000-$1FFF and a two-byte slot stands
             // at 0x1FFE. The ROM's data end at 0x0FFF, so the slot covers nothing but fill and no
             // line about replaced data is expected.
             const unsigned slot = 0x2000 - w;
             // The fill up to the slot counts in the checksum just as data do, so the model needs
             // the full 0x2000 bytes: 0x1000 of code followed by 0x1000 of $FF.
             const std::string rom = romData() + std::string(0x1000, '\xFF');
             uint32_t value = 0;
             const std::string image = withChecksum(*k, rom, slot, false, &value);
             return RunCase()
                 .file(romFile())
                 .args({"rom.hex", "-L=2000", "-F=FF",
                        "-CH=" + name + "," + quillet_test::hexWord(slot) + ",LE"})
                 .out(formatLine("rom.hex", kHexName) + summaryLine(257, "rom.hex", 0, 0xFFF) +
                      checksumLine(*k, 0, 0x1FFF, value, static_cast<int>(slot), false) +
                      outputLine("rom.BIN", 0x2000, 0, 0x1FFF))
                 .outputName("rom.BIN")
                 .image(image);
           }});
      // With no slot given, the checksum covers all 0x10000 bytes and the output must equal the
      // input. The -1 makes checksumLine build the printed form, where the byte order argument has
      // no effect.
      cases.push_back({name + " printed for the whole image", [k, name] {
                         const std::string whole = wholeImage();
                         return RunCase()
                             .file("whole.bin", whole)
                             .args({"whole.bin", "-CH=" + name, "-O=out.bin"})
                             .out(wholeLoaded() +
                                  checksumLine(*k, 0, 0xFFFF, modelChecksum(*k, whole), -1, false) +
                                  outputLine("out.bin", 0x10000, 0, 0xFFFF))
                             .outputName("out.bin")
                             .image(whole);
                       }});
    }
  }
  return cases;
}

class EveryKindInAWholeImage : public ::testing::TestWithParam<KindCase> {};

TEST_P(EveryKindInAWholeImage, Run) {
  // The checksum is computed here, inside the test. The RunCase comes back without a name, so the
  // row's name is put in before it runs.
  RunCase row = GetParam().make();
  runCase(row.name(GetParam().name));
}

INSTANTIATE_TEST_SUITE_P(Checksum, EveryKindInAWholeImage, ::testing::ValuesIn(kindCases()),
                         quillet_test::rowName<KindCase>);

// Every refusal, with its reason, on the command line and in a command file; either ends the
// run before anything is written.
std::vector<RunCase> refusalCases() {
  // The last two address rows test the end of the slot, not its start: CRC-16/XMODEM at FFFF would
  // need a second byte at 0x10000, and CRC-32 at FFFD would end there too. FFFC is the highest
  // slot for four bytes, so the row with MSB can fail on its byte order alone. SUM8,0,XX shows
  // that a wrong order is refused even for a one-byte kind, which needs none.
  const struct {
    const char* word;
    const char* reason;
  } rows[] = {
      {"-CH", "Expecting '=' or ':'"},
      {"-CH+", "Expecting '=' or ':'"},
      {"-CH=", "Missing value"},
      {"-CH=CRC-16", "Unknown checksum"},
      {"-CH=CRC32", "Unknown checksum"},
      {"-CH=SUM8,XYZ", "Bad digit"},
      {"-CH=SUM8,0x100", "Bad digit"},
      {"-CH=SUM8,10000", "Value too large"},
      {"-CH=CRC-32,FFFC,MSB", "Unknown byte order"},
      {"-CH=SUM8,0,XX", "Unknown byte order"},
      {"-CH=CRC-16/XMODEM,7FFE", "Byte order needed"},
      {"-CH=CRC-16/XMODEM,FFFF,BE", "Value too large"},
      {"-CH=CRC-32,FFFD,LE", "Value too large"},
  };
  const InputFile a{"a.s19", s1(0x100, patternBytes(16, 81)) + "\n"};
  std::vector<RunCase> cases;
  // Each row gives two cases, and they differ in what comes before the message. On the command
  // line the refusal comes before a.s19 is loaded, so it stands alone.
  for (const auto& row : rows) {
    cases.push_back(RunCase(std::string(row.word) + " on the command line")
                        .file(a)
                        .args({"a.s19", row.word})
                        .out(optionRefusal(row.word, row.reason))
                        .status(255)
                        .outputName("a.BIN"));
    // A command file is worked through line by line, so a.s19 on the first line has already been
    // loaded and reported when the second line is refused. The message quotes the option without
    // the comment behind the semicolon. The output name now follows the command file: list.BIN,
    // not a.BIN.
    cases.push_back(RunCase(std::string(row.word) + " in a command file")
                        .file(a)
                        .file("list", std::string("a.s19\n") + row.word + " ; the checksum\n")
                        .args({"@list"})
                        .out(processing("list") + formatLine("a.s19", kS19Name) +
                             summaryLine(1, "a.s19", 0x100, 0x10F) + refused(row.word, row.reason))
                        .status(255)
                        .outputName("list.BIN"));
  }
  return cases;
}

class Refusals : public ::testing::TestWithParam<RunCase> {};

TEST_P(Refusals, Run) {
  runCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Checksum, Refusals, ::testing::ValuesIn(refusalCases()),
                         quillet_test::runCaseWordName);

// a.s19 writes $0100-$010F, b.s19 $0108-$0117 over a's second half, c.s19 $0120-$012F.
std::string aData() {
  return patternBytes(16, 81);
}
std::string bData() {
  return patternBytes(16, 82);
}
std::string cData() {
  return patternBytes(16, 83);
}
// All three inputs are supplied to each case, but a run reads only those its arguments or its
// command file name. A non-empty list adds a command file called "list"; the default leaves it
// out.
std::vector<InputFile> files(const std::string& list = "") {
  std::vector<InputFile> all = {{"a.s19", s1(0x100, aData()) + "\n"},
                                {"b.s19", s1(0x108, bData()) + "\n"},
                                {"c.s19", s1(0x120, cData()) + "\n"}};
  if (!list.empty()) {
    all.push_back({"list", list});
  }
  return all;
}
// Valid only for inputs of a single record with 16 bytes, as a, b and c are: the record count of 1
// and the end at low + 15 are fixed here. a.s19 at 0x100 thus gives $0100-$010F.
std::string loaded(const std::string& name, unsigned low) {
  return formatLine(name, kS19Name) + summaryLine(1, name, low, low + 15);
}
// Looks only at a kind's own name, not at its aliases, so the cases below ask for
// "CRC-32/ISO-HDLC" even where the command line says CRC-32. An unknown name records a failure and
// returns the first kind, because a reference has to refer to something.
const ModelKind& kind(const std::string& name) {
  for (const ModelKind& k : modelKinds()) {
    if (k.name == name) {
      return k;
    }
  }
  ADD_FAILURE() << "no kind " << name;
  return modelKinds().front();
}
uint32_t value(const std::string& name, const std::string& bytes) {
  return modelChecksum(kind(name), bytes);
}

std::vector<RunCase> slotCases() {
  const std::string a = aData();
  const std::string b = bData();
  // What memory holds after a.s19 and then b.s19: 8 bytes of a at $0100-$0107, then all 16 of b at
  // $0108-$0117, 24 bytes in total. An index into ab is the address less 0x100.
  const std::string ab = a.substr(0, 8) + b;
  const std::string aLoaded = loaded("a.s19", 0x100);
  const std::string bLoaded = loaded("b.s19", 0x108);
  const std::string cLoaded = loaded("c.s19", 0x120);
  // Length 8000 alone sets the window $0000-$7FFF, with no input at all. The two-byte slot takes
  // 0x7FFE and 0x7FFF, which leaves 0x7FFE bytes of fill to be covered.
  const std::string blank(0x7FFE, '\xFF');
  const uint32_t blankCrc = value("CRC-16/XMODEM", blank);
  std::vector<RunCase> cases;
  cases.push_back(
      RunCase("a blank ROM that its boot code accepts")
          .args({"-O=blank.bin", "-L=8000", "-F=FF", "-CH=CRC-16/XMODEM,7FFE,BE"})
          .out(checksumStoredLine("CRC-16/XMODEM", 0, 0x7FFF, blankCrc, 2, 0x7FFE, "big-endian") +
               outputLine("blank.bin", 0x8000, 0, 0x7FFF))
          .outputName("blank.bin")
          .image(blank + storedBytes(blankCrc, 2, true)));
  // a's first 15 bytes are $0100-$010E; the sixteenth, at $010F, gives way to the sum. The two
  // command file cases further down store at the same place and use this value again.
  const uint32_t sum = value("SUM8", a.substr(0, 15));
  cases.push_back(RunCase("at the window's end, over the input's last byte")
                      .files(files())
                      .args({"a.s19", "-CH=SUM8,10F"})
                      .out(aLoaded + checksumReplacesLine(0x10F, 0x10F, "a.s19") +
                           checksumByteLine("SUM8", 0x100, 0x10F, sum, 0x10F) +
                           outputLine("a.BIN", 16, 0x100, 0x10F))
                      .outputName("a.BIN")
                      .image(a.substr(0, 15) + static_cast<char>(sum)));
  // The data end at 0x10F and the slot is 0x120-0x121, so 16 bytes of fill lie between and are
  // covered. The window becomes $0100-$0121: 16 + 16 + 2 = 0x22 bytes.
  const std::string above = a + std::string(0x10, '\xFF');
  cases.push_back(RunCase("above the data, which it widens the window to as data would")
                      .files(files())
                      .args({"a.s19", "-CH=SUM16,120,LE", "-F=FF"})
                      .out(aLoaded +
                           checksumStoredLine("SUM16", 0x100, 0x121, value("SUM16", above), 2,
                                              0x120, "little-endian") +
                           outputLine("a.BIN", 0x22, 0x100, 0x121))
                      .outputName("a.BIN")
                      .image(above + storedBytes(value("SUM16", above), 2, false)));
  // The slot at 0xF0 pulls the window's start down from 0x100. The fill behind it, 0xF1-0xFF, is
  // 15 bytes, and they are zero because no -F is given. With the slot and a's 16 bytes that makes
  // 0x20.
  const std::string below = std::string(15, '\0') + a;
  cases.push_back(RunCase("below the data")
                      .files(files())
                      .args({"a.s19", "-CH=XOR8,F0"})
                      .out(aLoaded +
                           checksumByteLine("XOR8", 0xF0, 0x10F, value("XOR8", below), 0xF0) +
                           outputLine("a.BIN", 0x20, 0xF0, 0x10F))
                      .outputName("a.BIN")
                      .image(std::string(1, static_cast<char>(value("XOR8", below))) + below));
  // Bytes 4 and 5 are the slot at 0x104-0x105. They are missing here, and the two pieces on either
  // side are summed as if they adjoined, 14 bytes in all.
  const std::string inside = a.substr(0, 4) + a.substr(6);
  cases.push_back(
      RunCase("inside the data")
          .files(files())
          .args({"a.s19", "-CH=CRC-16/ARC,104,BE"})
          .out(aLoaded + checksumReplacesLine(0x104, 0x105, "a.s19") +
               checksumStoredLine("CRC-16/ARC", 0x100, 0x10F, value("CRC-16/ARC", inside), 2, 0x104,
                                  "big-endian") +
               outputLine("a.BIN", 16, 0x100, 0x10F))
          .outputName("a.BIN")
          .image(a.substr(0, 4) + storedBytes(value("CRC-16/ARC", inside), 2, true) + a.substr(6)));
  // The gap between the inputs is 0x110-0x11F, 16 bytes, of which the slot takes 0x114-0x117. That
  // leaves 4 bytes of fill before it and 8 behind it, so 44 of the window's 48 bytes are covered.
  const std::string gap = a + std::string(4, '\xFF') + std::string(8, '\xFF') + cData();
  const uint32_t crc = value("CRC-32/ISO-HDLC", gap);
  cases.push_back(
      RunCase("in the fill between two inputs")
          .files(files())
          .args({"a.s19", "c.s19", "-CH=CRC-32,114,LE", "-F=FF"})
          .out(aLoaded + cLoaded +
               checksumStoredLine("CRC-32/ISO-HDLC", 0x100, 0x12F, crc, 4, 0x114, "little-endian") +
               outputLine("a.BIN", 0x30, 0x100, 0x12F))
          .outputName("a.BIN")
          .image(a + std::string(4, '\xFF') + storedBytes(crc, 4, false) + std::string(8, '\xFF') +
                 cData()));
  // The replaced data are named by the last writer of the slot's first byte that an input
  // wrote.
  const struct {
    const char* name;
    unsigned slot;
    // For the slot at 0xFE, the bytes 0xFE and 0xFF have no writer, so 0x100 decides and a.s19 is
    // named, although the slot's own first address belongs to no input.
    const char* writer;
  } writers[] = {
      {"a slot across two inputs names the first", 0x106, "a.s19"},
      {"a slot where the second overwrote the first names the second", 0x10C, "b.s19"},
      {"a slot that begins in fill names the writer behind it", 0xFE, "a.s19"},
      {"a slot that ends in fill", 0x116, "b.s19"},
  };
  for (const auto& row : writers) {
    // The window grows to take in the slot. For 0xFE it starts there instead of at 0x100; for
    // 0x116 it ends at 0x119 instead of 0x117. Either way two zero bytes of fill are added to the
    // 24 of ab, on the side where the slot sticks out.
    const unsigned low = row.slot < 0x100 ? row.slot : 0x100;
    const unsigned high = row.slot + 3 > 0x117 ? row.slot + 3 : 0x117;
    std::string image = std::string(0x100 - low, '\0') + ab + std::string(high - 0x117, '\0');
    uint32_t v = 0;
    // withChecksum takes a position in the string, not an address, so low is taken off: slot 0x106
    // becomes 6, and slot 0xFE becomes 0.
    image = withChecksum(kind("CRC-32/ISO-HDLC"), image, row.slot - low, true, &v);
    cases.push_back(
        RunCase(row.name)
            .files(files())
            .args({"a.s19", "b.s19", "-CH=CRC-32," + quillet_test::hexWord(row.slot) + ",BE"})
            .out(aLoaded + bLoaded + checksumReplacesLine(row.slot, row.slot + 3, row.writer) +
                 checksumStoredLine("CRC-32/ISO-HDLC", low, high, v, 4, row.slot, "big-endian") +
                 outputLine("a.BIN", high - low + 1, low, high))
            .outputName("a.BIN")
            .image(image));
  }
  // Startaddr 104 and Length C give $0104-$010F, which is ab from 4 to 15. The slot at 0x10A takes
  // 10 and 11, leaving 6 bytes before it and 4 behind it. Data outside the window do not count in
  // the checksum; they are reported in the left-out lines.
  const std::string window = ab.substr(4, 6) + ab.substr(12, 4);
  cases.push_back(RunCase("the order of the lines after the last input")
                      .files(files())
                      .args({"a.s19", "b.s19", "-S=104", "-L=C", "-CH=SUM16,10A,BE", "-V"})
                      .out(aLoaded + bLoaded + leftOutLine(0x100, 0x103) +
                           leftOutLine(0x110, 0x117) + checksumReplacesLine(0x10A, 0x10B, "b.s19") +
                           checksumStoredLine("SUM16", 0x104, 0x10F, value("SUM16", window), 2,
                                              0x10A, "big-endian") +
                           writingLine("a.BIN", 0x104, 0x10F) +
                           outputLine("a.BIN", 12, 0x104, 0x10F))
                      .outputName("a.BIN")
                      .image(ab.substr(4, 6) + storedBytes(value("SUM16", window), 2, true) +
                             ab.substr(12, 4)));
  // With a Length the window is fixed at $0108-$010B and the slot cannot widen it. The data that
  // the window leaves out would normally be reported, but the failure comes first, so no such line
  // is expected.
  cases.push_back(RunCase("outside the window, which fails before the notes")
                      .files(files())
                      .args({"a.s19", "-S=108", "-L=4", "-CH=SUM8,100"})
                      .out(aLoaded + checksumOutsideLine(0x100, 0x100, 0x108, 0x10B))
                      .status(255)
                      .outputName("a.BIN"));
  // Length 10 is 16 bytes, so the window ends at 0x10F while the slot runs to 0x111. A slot with
  // just two of its four bytes inside is refused like one that lies wholly outside.
  cases.push_back(RunCase("partly outside the window")
                      .files(files())
                      .args({"a.s19", "-L=10", "-CH=CRC-32,10E,LE"})
                      .out(aLoaded + checksumOutsideLine(0x10E, 0x111, 0x100, 0x10F))
                      .status(255)
                      .outputName("a.BIN"));
  // The slot at 0x10E-0x10F replaces b's bytes 6 and 7, so they are skipped: 8 + 6 + 8 = 22
  // covered bytes, with the slot going in at index 14. In the map the slot splits b's range in
  // two, yet the overlap line still runs through to 0x10F, as it would without a checksum.
  const std::string mapped = a.substr(0, 8) + b.substr(0, 6) + b.substr(8);
  const uint32_t kermit = value("CRC-16/KERMIT", mapped);
  cases.push_back(
      RunCase("the map shows the slot, which takes part in no overlap")
          .files(files())
          .args({"a.s19", "b.s19", "-M", "-CH=CRC-16/KERMIT,10E,LE"})
          .out(
              aLoaded + bLoaded + kMapHeading + mapLine(0x100, 0x107, "a.s19") +
              mapLine(0x108, 0x10D, "b.s19") + checksumMapLine(0x10E, 0x10F) +
              mapLine(0x110, 0x117, "b.s19") + overlapLine(0x108, 0x10F, "a.s19", "b.s19") +
              checksumReplacesLine(0x10E, 0x10F, "b.s19") +
              checksumStoredLine("CRC-16/KERMIT", 0x100, 0x117, kermit, 2, 0x10E, "little-endian") +
              outputLine("a.BIN", 0x18, 0x100, 0x117))
          .outputName("a.BIN")
          .image(mapped.substr(0, 14) + storedBytes(kermit, 2, false) + mapped.substr(14)));
  // Fill at 0x110-0x11E is 15 bytes, and the slot at 0x11F is the sixteenth. The slot lies on no
  // data, so the map gives it a line of its own after the fill and no replacement is reported.
  const std::string toSlot = a + std::string(15, '\xFF');
  cases.push_back(
      RunCase("the map shows a slot above the data behind fill")
          .files(files())
          .args({"a.s19", "-Map", "-CH=SUM8-2C,11F", "-F=FF"})
          .out(aLoaded + kMapHeading + mapLine(0x100, 0x10F, "a.s19") +
               fillLine(0x110, 0x11E, 0xFF) + checksumMapLine(0x11F, 0x11F) +
               checksumByteLine("SUM8-2C", 0x100, 0x11F, value("SUM8-2C", toSlot), 0x11F) +
               outputLine("a.BIN", 0x20, 0x100, 0x11F))
          .outputName("a.BIN")
          .image(toSlot + static_cast<char>(value("SUM8-2C", toSlot))));
  // The slot at 0x100 would be valid, so the missing checksum lines show that the run ends at the
  // overlap, before the checksum is reached.
  cases.push_back(RunCase("an overlap that fails the run comes before the checksum")
                      .files(files())
                      .args({"a.s19", "b.s19", "-NO", "-CH=SUM8,100"})
                      .out(aLoaded + bLoaded + overlapLine(0x108, 0x10F, "a.s19", "b.s19") +
                           quillet_test::kNoOverlapRefused)
                      .status(255)
                      .outputName("a.BIN"));
  // A command file may give the option anywhere, even behind the inputs whose data it replaces.
  cases.push_back(RunCase("in a command file behind the inputs")
                      .files(files("a.s19\n-CH=SUM8,10F\n"))
                      .args({"@list"})
                      .out(processing("list") + aLoaded + accepted("-CH=SUM8,10F") +
                           checksumReplacesLine(0x10F, 0x10F, "a.s19") +
                           checksumByteLine("SUM8", 0x100, 0x10F, sum, 0x10F) +
                           outputLine("list.BIN", 16, 0x100, 0x10F))
                      .outputName("list.BIN")
                      .image(a.substr(0, 15) + static_cast<char>(sum)));
  // The same image as in the case before. Only the line that accepts the option moves ahead of the
  // one for the input, which shows that the sum is taken once all inputs are in.
  cases.push_back(RunCase("in a command file before the inputs")
                      .files(files("-CH=SUM8,10F\na.s19\n"))
                      .args({"@list"})
                      .out(processing("list") + accepted("-CH=SUM8,10F") + aLoaded +
                           checksumReplacesLine(0x10F, 0x10F, "a.s19") +
                           checksumByteLine("SUM8", 0x100, 0x10F, sum, 0x10F) +
                           outputLine("list.BIN", 16, 0x100, 0x10F))
                      .outputName("list.BIN")
                      .image(a.substr(0, 15) + static_cast<char>(sum)));
  // The option is replaced as a whole: the slot 10F from the command file does not carry over to
  // XOR8. The new value is therefore printed, covers all 16 bytes, and leaves the image equal to
  // a.
  cases.push_back(RunCase("the command line wins over a command file")
                      .files(files("-CH=SUM8,10F\na.s19\n"))
                      .args({"@list", "-CH=XOR8"})
                      .out(processing("list") + overridden("-CH=SUM8,10F") + aLoaded +
                           checksumPrintedLine("XOR8", 0x100, 0x10F, value("XOR8", a), 1) +
                           outputLine("list.BIN", 16, 0x100, 0x10F))
                      .outputName("list.BIN")
                      .image(a));
  // Both lines are accepted in turn and the later one holds, so no checksum is reported and a's
  // last byte survives.
  cases.push_back(RunCase("-CH- in a command file switches it off")
                      .files(files("-CH=SUM8,10F\n-CH-\na.s19\n"))
                      .args({"@list"})
                      .out(processing("list") + accepted("-CH=SUM8,10F") + accepted("-CH-") +
                           aLoaded + outputLine("list.BIN", 16, 0x100, 0x10F))
                      .outputName("list.BIN")
                      .image(a));
  // a's bytes 4 to 7 stand at $0104-$0107. The checksum covers the window that is written, not all
  // that was loaded, even though -S and -L come after -CH here.
  const std::string cut = a.substr(4, 4);
  cases.push_back(
      RunCase("printed for a window that Startaddr and Length cut")
          .files(files())
          .args({"a.s19", "-CH=CRC-32/MPEG-2", "-S=104", "-L=4"})
          .out(aLoaded + leftOutLine(0x100, 0x103) + leftOutLine(0x108, 0x10F) +
               checksumPrintedLine("CRC-32/MPEG-2", 0x104, 0x107, value("CRC-32/MPEG-2", cut), 4) +
               outputLine("a.BIN", 4, 0x104, 0x107))
          .outputName("a.BIN")
          .image(cut));
  // An empty window is shown as low 0xFFFF and high 0. The expected value is written out instead
  // of modelled: with no bytes to process, this CRC keeps its initial value, 0xFFFF.
  cases.push_back(RunCase("printed for an empty window: the checksum of no bytes")
                      .file("empty.s19", "")
                      .args({"empty.s19", "-CH=CRC-16/IBM-3740"})
                      .out(summaryLine(0, "empty.s19", 0xFFFF, 0) +
                           checksumPrintedLine("CRC-16/IBM-3740", 0xFFFF, 0, 0xFFFF, 2) +
                           outputLine("empty.BIN", 0, 0xFFFF, 0))
                      .outputName("empty.BIN"));
  // A slot widens a window that data have opened but does not open one by itself, and -S without a
  // Length does not either. The window is still the empty 0xFFFF-0, so the slot at 0x10-0x11
  // fails, unlike in the blank ROM above, where the Length provides the window.
  cases.push_back(RunCase("a slot alone lies outside the empty output of a run without a Length")
                      .args({"-O=slot.bin", "-CH=SUM16,10,BE", "-S=0"})
                      .out(checksumOutsideLine(0x10, 0x11, 0xFFFF, 0))
                      .status(255)
                      .outputName("slot.bin"));
  return cases;
}

class TheSlotInTheWindow : public ::testing::TestWithParam<RunCase> {};

TEST_P(TheSlotInTheWindow, Run) {
  runCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Checksum, TheSlotInTheWindow, ::testing::ValuesIn(slotCases()),
                         quillet_test::runCaseName);

// Under Quiet the lines of a checksum are notes: a success prints nothing, a failure its
// message alone.
std::vector<RunCase> quietCases() {
  std::vector<RunCase> cases;
  const std::string a = aData();
  const uint32_t sum = value("SUM8", a.substr(0, 15));
  // The sum must still reach the image; Quiet takes away the lines, not the work.
  cases.push_back(RunCase("stored over data")
                      .files(files())
                      .args({"a.s19", "-Q", "-CH=SUM8,10F"})
                      .outputName("a.BIN")
                      .image(a.substr(0, 15) + static_cast<char>(sum)));
  // -Q stands behind -CH here and before it in the other rows, so the order of the two must not
  // matter.
  cases.push_back(RunCase("printed")
                      .files(files())
                      .args({"a.s19", "-CH=CRC-32", "-Q"})
                      .outputName("a.BIN")
                      .image(a));
  // The window is $0100-$0103, and neither the load of a.s19 nor the data cut off by the Length is
  // mentioned before the message.
  cases.push_back(RunCase("outside the window")
                      .files(files())
                      .args({"a.s19", "-Q", "-L=4", "-CH=SUM8,10F"})
                      .out(checksumOutsideLine(0x10F, 0x10F, 0x100, 0x103))
                      .status(255)
                      .outputName("a.BIN"));
  cases.push_back(RunCase("a refusal")
                      .files(files())
                      .args({"a.s19", "-Q", "-CH=SUM9"})
                      .out(optionRefusal("-CH=SUM9", "Unknown checksum"))
                      .status(255)
                      .outputName("a.BIN"));
  return cases;
}

class QuietRuns : public ::testing::TestWithParam<RunCase> {};

TEST_P(QuietRuns, Run) {
  runWholeOutputCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Checksum, QuietRuns, ::testing::ValuesIn(quietCases()),
                         quillet_test::runCaseName);

}  // namespace
