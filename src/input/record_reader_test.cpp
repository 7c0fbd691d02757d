/*
 * Runs readTextInput over texts held in memory and compares what a run shows: messages, stored
 * bytes, address range, area, chosen format and logged writes. readRunOnce performs one run at one
 * block size; readRun repeats it at the other sizes and returns the first outcome, once the rest
 * have been held against it. The test tables pair a text with an Expect built by loads, inArea or
 * fails, and check compares the two. An expectation must follow from the same Conditions that the
 * run was given, so tests that change them pass them to both calls.
 */
#include "input/record_reader.h"

#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "image/image.h"
#include "input/byte_source.h"
#include "input/text_reader.h"
#include "support/messages.h"
#include "support/records.h"
#include "support/string_sink.h"

namespace quillet {
namespace {

using quillet_test::bytes;
using quillet_test::cannotReadLine;
using quillet_test::checksumError;
using quillet_test::dbgLine;
using quillet_test::digitError;
using quillet_test::formatError;
using quillet_test::formatLine;
using quillet_test::hexByte;
using quillet_test::hexLinearBase;
using quillet_test::hexRecord;
using quillet_test::hexRecordWithCount;
using quillet_test::hexSegmentBase;
using quillet_test::hexWord;
using quillet_test::ihex;
using quillet_test::invalidFormatLine;
using quillet_test::kHexEnd;
using quillet_test::kMapHeading;
using quillet_test::lowerCaseDigits;
using quillet_test::mapLine;
using quillet_test::overlapLine;
using quillet_test::patternBytes;
using quillet_test::recordChecksum;
using quillet_test::recordCountError;
using quillet_test::rewriteLine;
using quillet_test::s1;
using quillet_test::s2;
using quillet_test::s3;
using quillet_test::s5;
using quillet_test::sameBytesLine;
using quillet_test::sameRewriteLine;
using quillet_test::sCountRecord;
using quillet_test::sRecord;
using quillet_test::sRecordWithCount;
using quillet_test::sRecordWithField;
using quillet_test::summaryLine;
using quillet_test::utf16Line;
using quillet_test::widerError;
using quillet_test::withCharacter;
using quillet_test::withChecksum;

// Addresses that no record writes keep this value, so that a stored 0 is told from "untouched".
constexpr uint8_t kUntouched = 0xEE;
// The largest size_t, a position that no text held in memory reaches, so a source left at this
// value delivers its whole input.
constexpr size_t kNoFailure = static_cast<size_t>(-1);
// What *chosen holds when the reader chose no format.
const FormatId kNotChosen = static_cast<FormatId>(0xEE);

// The program reads text inputs through a 64 KiB block. The reader takes records straight from
// the block and a line whole only where the block cuts it, so the small sizes put every line,
// line end and record end on each side of a block boundary, make lines longer than the block,
// and (4095, 4096) bring block ends and 4095-character pieces together.
const size_t kBlockSizes[] = {65536, 1, 2, 3, 5, 7, 13, 61, 64, 4095, 4096};

// These names go into the expected format lines, while the error builders take the separate short
// kinds "S19", "HEX" and "DBG". Some tests also compare these strings to tell the formats apart,
// so the three must differ from one another.
const std::string kS19 = quillet_test::kS19Name;
const std::string kHex = quillet_test::kHexName;
const std::string kDbg = quillet_test::kDbgName;

// Builds long inputs out of one line, such as 70000 equal records. The text must bring its own
// line feed, because nothing is put between the copies; a count of 0 gives an empty string.
std::string repeat(const std::string& text, size_t times) {
  std::string all;
  for (size_t i = 0; i < times; ++i) {
    all += text;
  }
  return all;
}

// --- Reading ---------------------------------------------------------------------------------

struct InputFile {
  // Appears in the expected messages and in the map lines. RewritesAreToldByTheBytesTheyReplace
  // also picks a file's padding line by the ".s19" or ".hex" in it, so a name there is more than a
  // label.
  std::string name;
  // The raw bytes of the file, which may include NUL, Ctrl-Z and byte-order marks. A literal with
  // a NUL inside must be turned into a string with an explicit length, since the conversion from a
  // plain literal stops at the first NUL.
  std::string text;
};

// The state a run hands the reader, and how the source behaves.
struct Conditions {
  // Left at its default, the format is chosen from the text's first line; the rows without a
  // forced format rely on that.
  FormatChoice choice;
  // The run's range before its first file. The empty range is 0xFFFF to 0x0000, with the low end
  // above the high end, so that the first address offered can replace both.
  AddressRange range;
  // The 64 KiB area the run is already tied to, if known is set. Its value is the part of an
  // address above the low 16 bits: 0x012000 lies in area 1 at 0x2000.
  AddressArea area;
  // For the last file of the run: reads that reach this position fail.
  size_t failAt = kNoFailure;
};

// All that one run leaves behind, held by value so that runs at different block sizes can be
// compared after their buffers are gone.
struct Outcome {
  bool ok = false;
  // Counts the file that failed as well, because it is raised before the file is read. A run of
  // three files whose second one fails gives 2.
  size_t filesRead = 0;
  // The text of all files in the order it was written. A file that loads adds its format line and
  // its summary; one without any text adds a summary alone.
  std::string messages;
  AddressRange range;
  AddressArea area;
  // Of the last file read.
  FormatId chosen = kNotChosen;
  // A copy of the whole image, taken because the ImageBuffer is local to readRunOnce. For a failed
  // run it may hold part of the failing file, so neither readRun nor check looks at it then.
  std::vector<uint8_t> image;
  // The memory map and the overlaps of the files read, for a run that loaded them all.
  std::string writes;
};

// Reads the files in order into one image, range and area, through one block and one line
// buffer, as a run does; stops at the first file that fails.
Outcome readRunOnce(const std::vector<InputFile>& files, const Conditions& setup,
                    size_t blockSize) {
  StringSink out;
  Sink sink = out.sink();
  ImageBuffer image = allocateImage("test", sink);
  // The fill must come before the first file is read and must not be repeated between files, since
  // later files are meant to lie over the bytes of earlier ones.
  fillImage(image, kUntouched);
  // Bytes the reader never delivered read as hex digits, so that using them shows as wrong
  // data and not only as a failure the text might have caused anyway.
  std::vector<uint8_t> block(blockSize, '7');
  // Being static, the buffer keeps its content from one call to the next. The memset below wipes
  // what the previous run left, so a stale line cannot pass for data of this run.
  static char lineBuffer[kLineBufferSize];
  memset(lineBuffer, '7', sizeof lineBuffer);
  Outcome outcome;
  outcome.ok = true;
  // The starting range and area must be in place before the target is built and the first file is
  // read, as the reader goes on from them.
  outcome.range = setup.range;
  outcome.area = setup.area;
  WriteLog log;
  // The target works directly on outcome.range and outcome.area: nothing copies them back after
  // the loop, so what the reader changes is what the tests see.
  LoadTarget target{image, log, outcome.range, outcome.area};
  for (size_t i = 0; i < files.size(); ++i) {
    // Exactly sized, so that a sanitizer sees any read past the input.
    std::vector<uint8_t> data(files[i].text.begin(), files[i].text.end());
    // The source reads out of data, which lives for this pass of the loop. Source and reader are
    // therefore made anew for each file, while block, line buffer, image and log go on through the
    // run.
    ByteSource source = memorySource(data.data(), data.size());
    // The read failure is meant for the last file alone. In a run of several files the earlier
    // ones are read undisturbed, so their results stand before the fault is met.
    if (i + 1 == files.size()) {
      source.failAt = setup.failAt;
    }
    TextReader reader = textReader(source, block.data(), block.size());
    // Reset before each file so that the value tells about this file. Without it a file that
    // chooses no format, such as an empty one behind an S19 file, would show the format of the
    // file before.
    outcome.chosen = kNotChosen;
    ++outcome.filesRead;
    // Must come before the read: the writes logged from here on belong to this file's name, which
    // is how the map and the overlap lines can name the file.
    beginInput(log, files[i].name.c_str());
    if (!readTextInput(reader, files[i].name.c_str(), setup.choice, target, lineBuffer, sink,
                       &outcome.chosen)) {
      outcome.ok = false;
      break;
    }
  }
  outcome.messages = out.text;
  // A failed run leaves writes empty. Its log may hold a different part of the failing file at
  // each block size, so there is nothing in it that the runs must agree on.
  if (outcome.ok) {
    StringSink writes;
    Sink writesSink = writes.sink();
    // Built from the finished log, behind the last file and before the two print calls, so that
    // the lines show the state after all files and not one in between.
    EXPECT_TRUE(buildWriterTable(log));
    printMemoryMap(log, 0, 0, 0, writesSink);
    printOverlaps(log, false, writesSink);
    outcome.writes = writes.text;
  }
  outcome.image.assign(image.bytes, image.bytes + kImageSize);
  return outcome;
}

// Gives the text for a failed comparison of two images, with the first address at which they part.
// It expects images that differ: for two equal ones the loop finds nothing and the last line would
// speak of sizes. Its caller streams it into EXPECT_TRUE, which evaluates it when the comparison
// has failed.
std::string firstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  // Runs over the common length, so that images of different size can be compared without reading
  // past the shorter one.
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i] != b[i]) {
      return "image differs first at $" + hexWord(static_cast<unsigned>(i)) + ": $" +
             hexByte(a[i]) + " against $" + hexByte(b[i]);
    }
  }
  return "images differ in size";
}

// Reads the run at every block size; all of them must give the same outcome.
Outcome readRun(const std::vector<InputFile>& files, const Conditions& setup = Conditions()) {
  // The size 65536 is the reference, and the other ten sizes are compared with it. Tests look at
  // this outcome alone, yet a slip at a small block still fails them, because the expectations
  // below belong to the same test.
  Outcome first = readRunOnce(files, setup, kBlockSizes[0]);
  for (size_t blockSize : kBlockSizes) {
    if (blockSize == kBlockSizes[0]) {
      continue;
    }
    // Names the pair of sizes in each failure message; the row's own trace, set by the caller, is
    // printed along with it.
    SCOPED_TRACE("block size " + std::to_string(blockSize) + " against " +
                 std::to_string(kBlockSizes[0]));
    Outcome other = readRunOnce(files, setup, blockSize);
    // EXPECT and not ASSERT, so that one run shows all the differences of a block size and the
    // loop goes on to the next size. ASSERT could not be used here anyway, as it returns from the
    // function without a value.
    EXPECT_EQ(other.ok, first.ok);
    EXPECT_EQ(other.filesRead, first.filesRead);
    EXPECT_EQ(other.messages, first.messages);
    EXPECT_EQ(other.range.lowAddress, first.range.lowAddress);
    EXPECT_EQ(other.range.highAddress, first.range.highAddress);
    // The casts give gtest a number to print. A run that chose no format compares as kNotChosen,
    // so it is told from one that chose a format at another block size.
    EXPECT_EQ(static_cast<int>(other.chosen), static_cast<int>(first.chosen));
    // A failed file ends the run without an output, so what it left in the image and the area
    // shows nowhere: a record may be decoded in part before it fails, and one read from the
    // block may be stored before a read error cuts its line.
    if (first.ok) {
      EXPECT_EQ(other.area.known, first.area.known);
      EXPECT_EQ(other.area.value, first.area.value);
      EXPECT_TRUE(other.image == first.image) << firstDifference(other.image, first.image);
      // Whether a rewrite changed a byte, too, however the block cut the records.
      EXPECT_EQ(other.writes, first.writes);
    }
  }
  return first;
}

// The file is named "in", so the expected messages of tests that come through here must be built
// with that name.
Outcome readFile(const std::string& text, const Conditions& setup = Conditions()) {
  return readRun({{"in", text}}, setup);
}

// --- Expectations ----------------------------------------------------------------------------

// The bytes of one record each: every other address must be untouched.
using Stores = std::vector<std::pair<unsigned, std::string>>;

// Moves each end on its own, after cutting both addresses to 16 bits. Against the empty range
// 0xFFFF to 0x0000 a byte at 0x4000 moves both ends to 0x4000. An empty range offered as low and
// high changes nothing, since 0xFFFF is below no low end and 0 is above no high end. check relies
// on that for files that store nothing.
void widen(AddressRange& range, unsigned low, unsigned high) {
  // The strict comparison is enough even at the edges: a first byte at 0xFFFF leaves the low end
  // at 0xFFFF, which is already right, and the high end is moved by the second test.
  if ((low & 0xFFFF) < range.lowAddress) {
    range.lowAddress = static_cast<uint16_t>(low);
  }
  if ((high & 0xFFFF) > range.highAddress) {
    range.highAddress = static_cast<uint16_t>(high);
  }
}

// Each record offers its first and its last address, wrapped to 16 bits.
AddressRange rangeOf(const Stores& stores) {
  AddressRange range;
  for (const auto& run : stores) {
    // An empty run must be skipped, because its last address would come out one below its first:
    // an empty record at 0x1234 would offer 0x1233.
    if (!run.second.empty()) {
      // The last address is the first plus the size less one: 16 bytes at 0x1000 end at 0x100F.
      widen(range, run.first, run.first + static_cast<unsigned>(run.second.size()) - 1);
    }
  }
  return range;
}

// Appends b behind a. The order counts where runs overlap, since expectImage writes them in turn
// and the later run wins, as the later record does in the image.
Stores join(Stores a, const Stores& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Builds the whole expected image and compares all of it, so that a byte written where no record
// put one fails as surely as a missing byte. Runs are written in the order of the list, so a list
// must follow the order of the records in the files.
void expectImage(const Outcome& outcome, const Stores& stores) {
  std::vector<uint8_t> expected(kImageSize, kUntouched);
  for (const auto& run : stores) {
    for (size_t i = 0; i < run.second.size(); ++i) {
      // The mask keeps the index inside the 64 KiB image whatever the run's address. The cast
      // brings a char that may be negative back to the byte it stands for, such as 0xDE.
      expected[(run.first + i) & 0xFFFF] = static_cast<uint8_t>(run.second[i]);
    }
  }
  if (outcome.image == expected) {
    return;
  }
  // Stops after eight differences, since a record stored at the wrong place or not at all could
  // otherwise print thousands of lines.
  int reported = 0;
  for (unsigned address = 0; address < kImageSize && reported < 8; ++address) {
    if (outcome.image[address] != expected[address]) {
      ++reported;
      ADD_FAILURE() << "address $" << hexWord(address) << ": expected $"
                    << hexByte(expected[address]) << ", got $" << hexByte(outcome.image[address]);
    }
  }
}

// Compares the addresses as hex text, so that a failure prints them in the form the tables use and
// not as decimal numbers.
void expectRange(const AddressRange& range, const AddressRange& want) {
  EXPECT_EQ(hexWord(range.lowAddress), hexWord(want.lowAddress));
  EXPECT_EQ(hexWord(range.highAddress), hexWord(want.highAddress));
}

// What a read must give. A file that loads must show its bytes, and its range must widen the
// run's; one that fails leaves the run's range as it was (the image is not looked at then: the
// run ends, and no output shows what a failed file left in it).
struct Expect {
  // The complete text, format line and summary or error included. It is compared as a whole, so an
  // additional message fails the test just as a missing one does.
  std::string messages;
  // False until loads sets it, which is why fails needs to fill in nothing but the messages.
  bool ok = false;
  Stores stores;
  // The range of this file alone, which is also what its summary shows. check widens the starting
  // range by it to get the run's range.
  AddressRange fileRange;
  // Whether the file fixes an area in a run that had none. check looks at this and at areaValue
  // for such runs; in the others the area from the Conditions must still stand.
  bool areaKnown = false;
  uint64_t areaValue = 0;
};

// A file of one format that loads; its records store their bytes in area 0.
Expect loads(const std::string& name, const std::string& format, unsigned lines,
             const Stores& stores) {
  // Derives messages, range and area from the list of stores. For 16 bytes at 0x1000 and 4 bytes
  // at 0x1010 the summary names 0x1000 to 0x1013. The count of lines is not derived: header,
  // count, base and end records are lines too, so the caller must include them.
  Expect want;
  want.fileRange = rangeOf(stores);
  want.messages = formatLine(name, format) +
                  summaryLine(lines, name, want.fileRange.lowAddress, want.fileRange.highAddress);
  want.ok = true;
  want.stores = stores;
  // One stored byte is enough to fix the area, and an empty run does not. The value stays 0; rows
  // whose data lies elsewhere wrap the result in inArea.
  for (const auto& run : stores) {
    want.areaKnown = want.areaKnown || !run.second.empty();
  }
  return want;
}

// Moves the expectation to another area. The stores keep their 16-bit addresses, because image,
// range and summary show just those. It sets the area as known even for a list without stores.
Expect inArea(Expect want, uint64_t area) {
  want.areaKnown = true;
  want.areaValue = area;
  return want;
}

// Leaves ok false and the stores empty; check then compares messages and range and looks at
// nothing else. The messages must include the format line if the failure comes after the format
// was chosen.
Expect fails(const std::string& messages) {
  Expect want;
  want.messages = messages;
  return want;
}

// The setup must be the one the run was given. With the default in its place, a run that started
// from another range or area would be compared with the wrong start.
void check(const Outcome& outcome, const Expect& want, const Conditions& setup = Conditions()) {
  EXPECT_EQ(outcome.messages, want.messages);
  EXPECT_EQ(outcome.ok, want.ok);
  // After a failure the range must be the one the run began with, even if earlier lines of the
  // file had stored bytes: a file's range joins the run's when the file has loaded.
  if (!want.ok) {
    expectRange(outcome.range, setup.range);
    return;
  }
  AddressRange range = setup.range;
  // Goes through widen, so a file without data, whose range is empty, leaves the starting range as
  // it was.
  widen(range, want.fileRange.lowAddress, want.fileRange.highAddress);
  expectRange(outcome.range, range);
  expectImage(outcome, want.stores);
  // A run without an area takes the one of the first stored byte, or none if nothing was stored. A
  // run that had one must keep its value, since data of any other area fails the file.
  if (!setup.area.known) {
    EXPECT_EQ(outcome.area.known, want.areaKnown);
    if (want.areaKnown) {
      EXPECT_EQ(outcome.area.value, want.areaValue);
    }
  } else {
    EXPECT_TRUE(outcome.area.known);
    EXPECT_EQ(outcome.area.value, setup.area.value);
  }
}

// The two fields go together: with forced false the reader ignores the named format, as a row of
// ForcedFormatWhateverTheContent shows.
Conditions forced(FormatId format) {
  Conditions setup;
  setup.choice.forced = true;
  setup.choice.format = format;
  return setup;
}

// --- Each format's main path -----------------------------------------------------------------

TEST(ReadTextInput, EachFormatStoresItsDataRecords) {
  const std::string a = patternBytes(16, 1);
  const std::string b = bytes({0xDE, 0xAD, 0xBE, 0xEF});
  const std::string c = patternBytes(16, 3);
  // The addresses in the rows are already split. S2 at 0x013000 and S3 at 0x00012FFC lie in area 1
  // at 0x3000 and 0x2FFC, so the file's range runs from 0x2FFC to 0x300F although the higher
  // record comes first. A dump's offset loses 0x0100: 0xFFF0 stores at 0xFEF0.
  struct Row {
    const char* name;
    std::string text;
    FormatId chosen;
    Expect want;
  } rows[] = {
      // The header carries a wrong checksum, which is not tested.
      {"S19: header, S1 records, count and end records",
       "S00600004844521C\n" + s1(0x1000, a) + "\n" + s1(0x1010, b) + "\nS5030002FA\nS9030000FC\n",
       FormatId::kS19, loads("in", kS19, 5, {{0x1000, a}, {0x1010, b}})},
      {"S19: S7 and S8 end records store nothing, like S9",
       s1(0x2000, b) + "\n" + sRecord('8', 0x123456, "") + "\n" + sRecord('7', 0x12345678, "") +
           "\n",
       FormatId::kS19, loads("in", kS19, 3, {{0x2000, b}})},
      {"S19: S2 and S3 records in one area above 64 KiB",
       s2(0x013000, a) + "\n" + s3(0x00012FFC, b) + "\n" + sRecord('8', 0x013000, "") + "\n",
       FormatId::kS19, inArea(loads("in", kS19, 3, {{0x3000, a}, {0x2FFC, b}}), 1)},
      {"HEX: data records in either case and the end record",
       ihex(0x0100, a) + "\n" + lowerCaseDigits(ihex(0x0080, bytes({0x12, 0xAB}))) + "\n" +
           kHexEnd + "\n",
       FormatId::kHex, loads("in", kHex, 3, {{0x0100, a}, {0x0080, bytes({0x12, 0xAB})}})},
      // Their bytes are addresses, not data: nothing of them reaches the image.
      {"HEX: start address and end records are read and store nothing",
       ihex(0x0100, b) + "\n" + hexRecord(3, 0, b) + "\n" + hexRecord(5, 0, b) + "\n" + kHexEnd +
           "\n",
       FormatId::kHex, loads("in", kHex, 4, {{0x0100, b}})},
      {"HEX: a base of 0 changes nothing",
       hexLinearBase(0) + "\n" + ihex(0x4000, b) + "\n" + hexSegmentBase(0) + "\n" +
           ihex(0x4010, a) + "\n",
       FormatId::kHex, inArea(loads("in", kHex, 4, {{0x4000, b}, {0x4010, a}}), 0)},
      // The segment is not looked at; offset 0100 is address 0000.
      {"DBG: bytes at the offset minus 0100",
       dbgLine(0x0F00, 0x0100, a) + "\n" + dbgLine(0x9ABC, 0xFFF0, c) + "\n" +
           dbgLine(0x1234, 0x0110, c) + "\n",
       FormatId::kDbg, loads("in", kDbg, 3, {{0x0000, a}, {0xFEF0, c}, {0x0010, c}})},
      {"DBG: last line without a line feed",
       dbgLine(0x0000, 0x0200, a) + "\n" + dbgLine(0x0000, 0x0210, c), FormatId::kDbg,
       loads("in", kDbg, 2, {{0x0100, a}, {0x0110, c}})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Outcome outcome = readFile(row.text);
    check(outcome, row.want);
    // The format line already names the format; this tests the value handed back through the last
    // parameter, which a caller gets apart from the messages.
    EXPECT_EQ(static_cast<int>(outcome.chosen), static_cast<int>(row.chosen));
  }
}

// The segment is examined at its first digit only, and a dump may separate its columns with
// spaces, tabs or hyphens.
TEST(ReadTextInput, DbgSegmentTailAndAnyBlankOrHyphenAsSeparator) {
  const std::string data = patternBytes(16, 7);
  // A dump line has the segment in columns 0 to 3, the colon in 4 and the offset in 5 to 8.
  // Columns 9 and 10 are separators, and byte k has its digits at 11 + 3k and 12 + 3k. The last
  // byte ends at column 57.
  std::string line = dbgLine(0x0000, 0x0200, data);
  // Columns 1 to 3 get characters that are no hex digits. Column 0 keeps its digit, since that one
  // is tested.
  line[1] = 'Z';
  line[2] = '#';
  line[3] = 'q';
  line[9] = '\t';
  line[10] = '-';
  // Fifteen separators stand between sixteen bytes, at columns 13 to 55. The index k % 3 deals out
  // hyphen, space and tab in turn, so each of them stands at five places.
  for (size_t k = 0; k < 15; ++k) {
    line[13 + 3 * k] = "- \t"[k % 3];
  }
  // The line is given twice because the first one also serves for choosing the format. Both store
  // the same bytes at 0x0200 - 0x0100 = 0x0100.
  check(readFile(line + "\n" + line + "\n"), loads("in", kDbg, 2, {{0x0100, data}}));
}

// A text in which no character is left to read loads without a format, even if one was forced,
// kInvalid included. Its output is one summary of 0 lines with the empty range 0xFFFF to 0x0000
// and no format line. A Ctrl-Z in front makes a text empty although a good record follows it.
TEST(ReadTextInput, EmptyFileChoosesNoFormatAndLeavesRangeAndArea) {
  struct Row {
    const char* name;
    std::string text;
    Conditions setup;
  } rows[] = {
      {"nothing, by content", "", Conditions()},
      {"nothing, S19 forced", "", forced(FormatId::kS19)},
      {"nothing, Invalid forced", "", forced(FormatId::kInvalid)},
      {"carriage returns only", "\r\r\r", Conditions()},
      {"Ctrl-Z first", "\x1A" + s1(0x0100, "x") + "\n", Conditions()},
  };
  for (Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Range and area start from values other than the defaults, so that a reader which reset them,
    // or widened the range by the empty one wrongly, would be seen.
    row.setup.range = {0x1000, 0x2000};
    row.setup.area = {true, 3};
    Outcome outcome = readFile(row.text, row.setup);
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.messages, summaryLine(0, "in", 0xFFFF, 0x0000));
    expectRange(outcome.range, {0x1000, 0x2000});
    EXPECT_TRUE(outcome.area.known);
    EXPECT_EQ(outcome.area.value, 3u);
    EXPECT_EQ(static_cast<int>(outcome.chosen), static_cast<int>(kNotChosen));
    expectImage(outcome, {});
  }
}

// The two records overlap in one byte. The first file puts 0xAA at 0x0100 and 0x0101, the second
// 0xBB at 0x00FF and 0x0100, so the image ends as BB BB AA. The second summary still names its own
// range, 0x00FF to 0x0100, while the run's range has grown to 0x00FF to 0x0101.
TEST(ReadTextInput, LaterFileReplacesBytesAndRangeOnlyGrows) {
  Outcome outcome = readRun({{"a.s19", s1(0x0100, bytes({0xAA, 0xAA})) + "\n"},
                             {"b.hex", ihex(0x00FF, bytes({0xBB, 0xBB})) + "\n"}});
  EXPECT_TRUE(outcome.ok);
  EXPECT_EQ(outcome.messages, formatLine("a.s19", kS19) + summaryLine(1, "a.s19", 0x0100, 0x0101) +
                                  formatLine("b.hex", kHex) +
                                  summaryLine(1, "b.hex", 0x00FF, 0x0100));
  // The stores stand in file order: swapped, the list would ask for 0xAA at 0x0100.
  expectImage(outcome, {{0x0100, bytes({0xAA, 0xAA})}, {0x00FF, bytes({0xBB, 0xBB})}});
  expectRange(outcome.range, {0x00FF, 0x0101});
}

// The memory map and the overlaps of a run tell rewrites that change bytes from those that store
// the bytes there, at every block size: a record that a block cuts is decoded once, from its
// whole line, so the bytes it replaced are the ones an earlier record put there.
TEST(ReadTextInput, RewritesAreToldByTheBytesTheyReplace) {
  const std::string a = patternBytes(32, 121);
  const std::string b = patternBytes(16, 122);
  const std::string dump = patternBytes(16, 123);
  // The map shows the last writer of each address, the lines behind it what was written over. In
  // the row of two files b.hex takes 0x0110 to 0x011F. Its first eight bytes equal those of a.s19
  // and the next eight differ, so that stretch is reported in two lines, split at 0x0118.
  const struct {
    const char* name;
    std::vector<InputFile> files;
    std::string writes;  // the map's lines and the overlaps
  } rows[] = {
      {"a file that writes a record twice",
       {{"a.hex", ihex(0x0100, a) + "\n" + ihex(0x0100, a) + "\n"}},
       mapLine(0x0100, 0x011F, "a.hex") + sameRewriteLine(0x0100, 0x011F, "a.hex")},
      {"a file that writes other bytes over its own",
       {{"a.s19", s1(0x0100, a) + "\n" + s1(0x0108, b) + "\n"}},
       mapLine(0x0100, 0x011F, "a.s19") + rewriteLine(0x0108, 0x0117, "a.s19")},
      {"records that go on from one another, then one back over them",
       {{"a.hex", ihex(0x0100, a.substr(0, 16)) + "\n" + ihex(0x0110, a.substr(16)) + "\n" +
                      ihex(0x0108, a.substr(8, 16)) + "\n"}},
       mapLine(0x0100, 0x011F, "a.hex") + sameRewriteLine(0x0108, 0x0117, "a.hex")},
      {"a second file over part of the first, the same bytes, then others",
       {{"a.s19", s1(0x0100, a) + "\n"},
        {"b.hex", ihex(0x0110, a.substr(16, 8)) + "\n" + ihex(0x0118, b.substr(0, 8)) + "\n"}},
       mapLine(0x0100, 0x010F, "a.s19") + mapLine(0x0110, 0x011F, "b.hex") +
           sameBytesLine(0x0110, 0x0117, "a.s19", "b.hex") +
           overlapLine(0x0118, 0x011F, "a.s19", "b.hex")},
      {"a dump over an Intel HEX file's bytes",
       {{"a.hex", ihex(0x0000, dump) + "\n"}, {"b.dbg", dbgLine(0, 0x0100, dump) + "\n"}},
       mapLine(0x0000, 0x000F, "b.dbg") + sameBytesLine(0x0000, 0x000F, "a.hex", "b.dbg")},
  };
  for (const auto& row : rows) {
    // A first line that stores nothing, padded where the format does not look, puts every
    // record at every place of a block.
    for (size_t pad = 0; pad <= 90; ++pad) {
      SCOPED_TRACE(std::string(row.name) + ", padding " + std::to_string(pad));
      // A copy for each padding, because the head line is put in front of the text and must not
      // pile up from one pass to the next.
      std::vector<InputFile> files = row.files;
      for (InputFile& file : files) {
        const std::string& name = file.name;
        // The head is a line its format reads without storing: a header for S19, an end record for
        // HEX. Records behind a HEX end record are still read, so it can stand first. A dump gets
        // no head, since each of its lines stores bytes.
        const std::string head = name.find(".s19") != std::string::npos   ? "S0030000FC"
                                 : name.find(".hex") != std::string::npos ? kHexEnd
                                                                          : "";
        if (!head.empty()) {
          file.text = head + std::string(pad, ' ') + "\n" + file.text;
        }
      }
      const Outcome outcome = readRun(files);
      EXPECT_TRUE(outcome.ok);
      // The expected text holds no trace of the padding, as the head line writes nothing. readRun
      // has compared the same text at the other block sizes, so this one comparison covers them
      // too.
      EXPECT_EQ(outcome.writes, kMapHeading + row.writes);
    }
  }
}

// The wanted end range is written out in the rows and not computed, because check gets its
// expectation from the test's own widen, and a mistake in that helper should not go unseen.
TEST(ReadTextInput, FileRangeWidensEachEndOfTheRunsRangeOnItsOwn) {
  const std::string one = "\x01";
  const std::string four = bytes({1, 2, 3, 4});
  struct Row {
    const char* name;
    std::string text;
    AddressRange before;
    Stores stores;
    AddressRange after;
  } rows[] = {
      {"inside", s1(0x2800, four) + "\n", {0x2000, 0x3000}, {{0x2800, four}}, {0x2000, 0x3000}},
      {"below", s1(0x1000, four) + "\n", {0x2000, 0x3000}, {{0x1000, four}}, {0x1000, 0x3000}},
      {"above", s1(0x4000, one) + "\n", {0x2000, 0x3000}, {{0x4000, one}}, {0x2000, 0x4000}},
      {"both sides",
       s1(0x1000, one) + "\n" + s1(0x4000, one) + "\n",
       {0x2000, 0x3000},
       {{0x1000, one}, {0x4000, one}},
       {0x1000, 0x4000}},
      {"record ending at FFFF",
       s1(0xFFFC, four) + "\n",
       {0x2000, 0x3000},
       {{0xFFFC, four}},
       {0x2000, 0xFFFF}},
      {"into nothing", s1(0x4000, one) + "\n", {0xFFFF, 0x0000}, {{0x4000, one}}, {0x4000, 0x4000}},
      {"nothing written", "S9030000FC\n", {0x2000, 0x3000}, {}, {0x2000, 0x3000}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Conditions setup;
    setup.range = row.before;
    Outcome outcome = readFile(row.text, setup);
    // The texts hold one line per record, except for the row without stores, whose single line is
    // an end record.
    const unsigned lines = static_cast<unsigned>(row.stores.empty() ? 1 : row.stores.size());
    check(outcome, loads("in", kS19, lines, row.stores), setup);
    // For the row "both sides" the file's own range is 0x1000 to 0x4000, which replaces both ends
    // of 0x2000 to 0x3000. For "inside", 0x2800 to 0x2803 replaces neither.
    expectRange(outcome.range, row.after);
  }
}

// --- Format choice ---------------------------------------------------------------------------

TEST(ReadTextInput, FirstLineChoosesTheFormat) {
  const std::string noFormat = invalidFormatLine("in");
  // Columns count from 0. The first character S or colon, or a colon in column 4, settles the
  // format; whether the line is a good record is decided afterwards. That is why "SX0000" and
  // "A000:0100" print a format line before their error, while a text of no format gives a single
  // message and no line number.
  struct Row {
    const char* name;
    std::string text;
    FormatId chosen;
    Expect want;
  } rows[] = {
      {"S selects S19", s1(0, "\x01") + "\n", FormatId::kS19, loads("in", kS19, 1, {{0, "\x01"}})},
      {"colon selects HEX", ihex(0, "\x01") + "\n", FormatId::kHex,
       loads("in", kHex, 1, {{0, "\x01"}})},
      {"colon in column 4 selects DBG", dbgLine(0, 0x100, std::string(16, '\x02')) + "\n",
       FormatId::kDbg, loads("in", kDbg, 1, {{0, std::string(16, '\x02')}})},
      {"S without digit is an S19 error at line 0", "SX0000\n", FormatId::kS19,
       fails(formatLine("in", kS19) + formatError("S19", 0))},
      {"colon and letter is a HEX error at line 0", ":A0000000\n", FormatId::kHex,
       fails(formatLine("in", kHex) + formatError("HEX", 0))},
      {"segment starting with a letter is a DBG error at line 0", "A000:0100  00\n", FormatId::kDbg,
       fails(formatLine("in", kDbg) + formatError("DBG", 0))},
      {"lower-case s is no format", "s" + s1(0, "\x01").substr(1) + "\n", FormatId::kInvalid,
       fails(noFormat)},
      {"blank first line is no format", "\n" + s1(0, "\x01") + "\n", FormatId::kInvalid,
       fails(noFormat)},
      {"four characters have no column 4", "0000\n0000:0100\n", FormatId::kInvalid,
       fails(noFormat)},
      {"colon in column 3 is not DBG", "000:0100  00\n", FormatId::kInvalid, fails(noFormat)},
      {"plain text", "hello\n" + s1(0, "\x01") + "\n", FormatId::kInvalid, fails(noFormat)},
      {"a NUL first", std::string(1, '\0') + s1(0, "\x01") + "\n", FormatId::kInvalid,
       fails(noFormat)},
      // The NUL ends the line's text before its column 4.
      {"a NUL before column 4", "000" + std::string(1, '\0') + ":0100\n", FormatId::kInvalid,
       fails(noFormat)},
      {"a line of one character", "S", FormatId::kS19,
       fails(formatLine("in", kS19) + formatError("S19", 0))},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Outcome outcome = readFile(row.text);
    check(outcome, row.want);
    EXPECT_EQ(static_cast<int>(outcome.chosen), static_cast<int>(row.chosen));
    // The failing rows all fail in their first line, before any byte is stored, so no area may
    // have been fixed.
    if (!row.want.ok) {
      EXPECT_FALSE(outcome.area.known);
    }
  }
}

// Windows editors put a byte-order mark before the first line. A UTF-8 one is passed over, so
// the format is chosen from what follows and the line is still line 0; a UTF-16 text fails
// before any format is chosen, whatever Convert says.
TEST(ReadTextInput, ByteOrderMarks) {
  // These three bytes take part neither in the choice nor in the columns: the S or colon behind
  // them counts as column 0. A dump is the sharpest case, since its colon would otherwise stand in
  // column 7.
  const std::string utf8 = "\xEF\xBB\xBF";
  const std::string s19File = s1(0x0200, bytes({1, 2, 3})) + "\r\nS9030000FC\r\n";
  const Stores stores = {{0x0200, bytes({1, 2, 3})}};
  // The UTF-16 texts hold NUL bytes and are built with explicit lengths. In the first, the octal
  // escape takes three zeros and the digit 1 stands alone, which makes FF FE 53 00 31 00, six
  // bytes. No format line is expected, as kNotChosen says, even where a format is forced.
  struct Row {
    const char* name;
    std::string text;
    FormatChoice choice;
    FormatId chosen;
    Expect want;
  } rows[] = {
      {"UTF-8 mark before S19", utf8 + s19File, {}, FormatId::kS19, loads("in", kS19, 2, stores)},
      {"UTF-8 mark before HEX",
       utf8 + ihex(0x0200, bytes({1, 2, 3})) + "\n" + kHexEnd + "\n",
       {},
       FormatId::kHex,
       loads("in", kHex, 2, stores)},
      {"UTF-8 mark before DBG",
       utf8 + dbgLine(0, 0x300, patternBytes(16, 5)) + "\n",
       {},
       FormatId::kDbg,
       loads("in", kDbg, 1, {{0x0200, patternBytes(16, 5)}})},
      {"UTF-8 mark, forced format",
       utf8 + s19File,
       {true, FormatId::kS19},
       FormatId::kS19,
       loads("in", kS19, 2, stores)},
      {"an error behind the mark is at line 0",
       utf8 + "SX0000\n",
       {},
       FormatId::kS19,
       fails(formatLine("in", kS19) + formatError("S19", 0))},
      {"UTF-8 mark before a blank line",
       utf8 + "\n" + s19File,
       {},
       FormatId::kInvalid,
       fails(invalidFormatLine("in"))},
      {"UTF-8 mark alone", utf8, {}, kNotChosen, loads("in", kS19, 0, {})},
      {"UTF-16 little-endian",
       std::string("\xFF\xFES\0001\0", 6),
       {},
       kNotChosen,
       fails(utf16Line("in"))},
      {"UTF-16 big-endian",
       std::string("\xFE\xFF\0:\0000", 6),
       {},
       kNotChosen,
       fails(utf16Line("in"))},
      {"UTF-16, forced format",
       std::string("\xFF\xFE:\0", 4),
       {true, FormatId::kHex},
       kNotChosen,
       fails(utf16Line("in"))},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Conditions setup;
    setup.choice = row.choice;
    // Copied because the row is const and the row of the mark alone needs another message: loads
    // puts a format line first, and a text without a line has none.
    Expect want = row.want;
    if (row.text == utf8) {
      // An empty text: no format line, and the summary of nothing.
      want.messages = summaryLine(0, "in", 0xFFFF, 0x0000);
    }
    Outcome outcome = readFile(row.text, setup);
    check(outcome, want, setup);
    EXPECT_EQ(static_cast<int>(outcome.chosen), static_cast<int>(row.chosen));
  }
}

TEST(ReadTextInput, ForcedFormatWhateverTheContent) {
  const std::string s19File = s1(0x0200, bytes({1, 2, 3})) + "\nS9030000FC\n";
  const std::string hexFile = ihex(0x0200, bytes({1, 2, 3})) + "\n" + kHexEnd + "\n";
  const std::string dbgFile = dbgLine(0x0000, 0x0300, patternBytes(16, 5)) + "\n";
  const Stores s19Stores = {{0x0200, bytes({1, 2, 3})}};
  struct Row {
    const char* name;
    FormatChoice choice;
    std::string text;
    FormatId chosen;
    Expect want;
  } rows[] = {
      {"HEX on an S19 file",
       {true, FormatId::kHex},
       s19File,
       FormatId::kHex,
       fails(formatLine("in", kHex) + formatError("HEX", 0))},
      {"S19 on a HEX file",
       {true, FormatId::kS19},
       hexFile,
       FormatId::kS19,
       fails(formatLine("in", kS19) + formatError("S19", 0))},
      {"DBG on an S19 file",
       {true, FormatId::kDbg},
       s19File,
       FormatId::kDbg,
       fails(formatLine("in", kDbg) + formatError("DBG", 0))},
      {"HEX on a DBG file",
       {true, FormatId::kHex},
       dbgFile,
       FormatId::kHex,
       fails(formatLine("in", kHex) + formatError("HEX", 0))},
      {"S19 on an S19 file",
       {true, FormatId::kS19},
       s19File,
       FormatId::kS19,
       loads("in", kS19, 2, s19Stores)},
      {"HEX on a HEX file",
       {true, FormatId::kHex},
       hexFile,
       FormatId::kHex,
       loads("in", kHex, 2, s19Stores)},
      {"DBG on a DBG file",
       {true, FormatId::kDbg},
       dbgFile,
       FormatId::kDbg,
       loads("in", kDbg, 1, {{0x0200, patternBytes(16, 5)}})},
      // A format named but not forced plays no part.
      {"HEX named but not forced",
       {false, FormatId::kHex},
       s19File,
       FormatId::kS19,
       loads("in", kS19, 2, s19Stores)},
      // A text of no known format would load nothing: that is a mistake, not an image.
      {"Invalid on an S19 file",
       {true, FormatId::kInvalid},
       s19File,
       FormatId::kInvalid,
       fails(invalidFormatLine("in"))},
      {"Invalid on a HEX file",
       {true, FormatId::kInvalid},
       hexFile,
       FormatId::kInvalid,
       fails(invalidFormatLine("in"))},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Conditions setup;
    setup.choice = row.choice;
    // A start away from the files' addresses shows both results: a file that loads at 0x0200 moves
    // the low end down and keeps 0x4000 as the high end, and one that fails leaves both at 0x4000.
    setup.range = {0x4000, 0x4000};
    Outcome outcome = readFile(row.text, setup);
    check(outcome, row.want, setup);
    EXPECT_EQ(static_cast<int>(outcome.chosen), static_cast<int>(row.chosen));
  }
}

// --- Line errors -----------------------------------------------------------------------------

TEST(ReadTextInput, FormatErrorsNameTheirLine) {
  const std::string s0 = s1(0x0000, "\x11") + "\n";
  const std::string h0 = ihex(0x0000, "\x11") + "\n";
  const std::string d0 = dbgLine(0x0000, 0x0100, patternBytes(16, 2)) + "\n";
  const std::string two = bytes({0x00, 0x01});
  // The rows put one or two good lines in front and damage the next, with lines counted from 0.
  // The good lines fix the format, so that the damaged one is tested as a record and not as a
  // first line. A leading S with a letter behind it, for example, is still an S19 format error.
  struct Row {
    const char* name;
    std::string text;
    std::string message;
  } rows[] = {
      {"S19 blank line", s0 + "\n" + s0, formatError("S19", 1)},
      {"S19 empty last line", s0 + s0 + "\n", formatError("S19", 2)},
      {"S19 lower-case s", s0 + s0 + "s" + s0.substr(1), formatError("S19", 2)},
      {"S19 letter as type", s0 + "SA" + s0.substr(2), formatError("S19", 1)},
      {"S19 only the S", s0 + "S", formatError("S19", 1)},
      {"S19 S and line feed", s0 + "S\n", formatError("S19", 1)},
      {"S19 leading space", s0 + " " + s0, formatError("S19", 1)},
      {"S19 HEX record inside", s0 + h0, formatError("S19", 1)},
      {"HEX blank line", h0 + "\n", formatError("HEX", 1)},
      {"HEX count A0", h0 + ihex(0x0000, patternBytes(0xA0, 1)) + "\n", formatError("HEX", 1)},
      {"HEX count F0", h0 + h0 + ":F0" + h0.substr(3), formatError("HEX", 2)},
      {"HEX colon alone", h0 + ":\n", formatError("HEX", 1)},
      {"HEX colon at the file end", h0 + ":", formatError("HEX", 1)},
      {"HEX S19 record inside", h0 + s0, formatError("HEX", 1)},
      {"HEX 04 record of count 0", h0 + hexRecordWithCount(0, 4, 0, "") + "\n",
       formatError("HEX", 1)},
      {"HEX 04 record of count 1", h0 + hexRecordWithCount(1, 4, 0, two) + "\n",
       formatError("HEX", 1)},
      {"HEX 04 record of count 4", h0 + hexRecord(4, 0, two + two) + "\n", formatError("HEX", 1)},
      {"HEX 02 record of count 3", h0 + hexRecord(2, 0, two + "\x01") + "\n",
       formatError("HEX", 1)},
      // The count is refused before the line's length matters.
      {"HEX 02 record of count 1, cut", h0 + h0 + ":01000002\n", formatError("HEX", 2)},
      {"DBG blank line", d0 + "\n", formatError("DBG", 1)},
      {"DBG segment A000", d0 + "A" + d0.substr(1), formatError("DBG", 1)},
      {"DBG segment F000", d0 + d0 + "F" + d0.substr(1), formatError("DBG", 2)},
      {"DBG no colon in column 4", d0 + "0000-0100  00\n", formatError("DBG", 1)},
      {"DBG four characters", d0 + "0000\n", formatError("DBG", 1)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Conditions setup;
    // The good lines in front have stored bytes near 0x0000 by the time the error is met. The
    // range must still be 0x4000 to 0x4000 afterwards.
    setup.range = {0x4000, 0x4000};
    const std::string format = row.text[0] == 'S' ? kS19 : row.text[0] == ':' ? kHex : kDbg;
    check(readFile(row.text, setup), fails(formatLine("in", format) + row.message), setup);
  }
}

// How a column of a record is read, for the table below.
enum Column : char {
  kFormatColumn = 'F',  // tested before the record: any other character is a format error
  // Must hold a hex digit of either case; anything else there, a NUL included, is a digit error.
  kDigitColumn = 'D',
  kFreeColumn = '-',  // not examined
  // Behind an S-record or Intel HEX record: only spaces and tabs may stand there.
  kBlankColumn = 'b',
  // DBG: not examined, but a NUL there ends the line's text before column 4.
  kFreeBeforeColonColumn = 'n',
  // DBG: a space, tab or hyphen; a NUL there ends the line's text before column 58.
  kSeparatorColumn = 's',
};

// An S-record or Intel HEX record of length characters, all of them digits but the first two.
std::string recordColumns(size_t length) {
  // Needs a length of at least 2, or the subtraction would wrap around. The first two characters
  // are S and the type, or the colon and the first digit of the count, where a letter is refused
  // with a format error as well.
  return std::string(2, kFormatColumn) + std::string(length - 2, kDigitColumn);
}

// Gives the 58 columns that are examined: 11 up to the first byte, then 15 bytes of two digits and
// a separator, and the last byte without one, so 11 + 45 + 2. The character column behind them is
// filled in by the caller.
std::string dbgColumns() {
  std::string columns = "FnnnFDDDDss";
  for (int k = 0; k < 16; ++k) {
    columns += k < 15 ? "DDs" : "DD";
  }
  return columns;
}

TEST(ReadTextInput, EveryBadCharacterInEveryColumnOfARecord) {
  // Neighbours of the digit ranges, blanks, NUL, and bytes that are digits but for their high bit.
  const char kBad[] = {'/', ':', '@', 'G', '`', 'g', ' ', '\0', '\x80', '\xB0', '\xC1', '\xE6'};
  const std::string data20 = patternBytes(20, 11);
  const std::string data17 = patternBytes(17, 12);
  const std::string data16 = patternBytes(16, 13);
  struct Row {
    const char* name;
    std::string record;  // line 2 of its file
    Stores stores;
  } rows[] = {
      // Sixteen bytes and more are decoded sixteen at a time, the rest one at a time.
      {"S1 of 20 bytes", s1(0x1234, data20), {{0x1234, data20}}},
      {"S2 of 17 bytes", s2(0x002345, data17), {{0x2345, data17}}},
      {"S3 of 17 bytes", s3(0x00003456, data17), {{0x3456, data17}}},
      {"HEX 00 of 17 bytes", ihex(0x4567, data17), {{0x4567, data17}}},
      {"HEX 02 of base 0", hexSegmentBase(0), {}},
      {"HEX 04 of base 0", hexLinearBase(0), {}},
      {"DBG", dbgLine(0, 0x5778, data16), {{0x5678, data16}}},
  };
  const std::string one(1, '\x01');
  const std::string two(1, '\x02');
  for (const Row& row : rows) {
    const std::string format = row.record[0] == 'S' ? kS19 : row.record[0] == ':' ? kHex : kDbg;
    // The error messages use this short kind, the format line uses the name in format; both follow
    // from the record's first character.
    const char* kind = row.record[0] == 'S' ? "S19" : row.record[0] == ':' ? "HEX" : "DBG";
    std::string before;
    Stores beforeStores;
    // The good lines are of the record's own format and lie away from its addresses, so that the
    // bytes of all three lines can be told apart in the image.
    if (format == kS19) {
      before = s1(0x0100, one) + "\n" + s1(0x0101, two) + "\n";
      beforeStores = {{0x0100, one}, {0x0101, two}};
    } else if (format == kHex) {
      before = ihex(0x0100, one) + "\n" + ihex(0x0101, two) + "\n";
      beforeStores = {{0x0100, one}, {0x0101, two}};
    } else {
      before = dbgLine(0, 0x0200, std::string(16, '\x01')) + "\n" +
               dbgLine(0, 0x0210, std::string(16, '\x02')) + "\n";
      beforeStores = {{0x0100, std::string(16, '\x01')}, {0x0110, std::string(16, '\x02')}};
    }
    // Blanks may follow a record; the character column of a dump is not examined.
    const std::string line = row.record + (format == kDbg ? " ;x" : " \t ");
    std::string columns = format == kDbg ? dbgColumns() : recordColumns(row.record.size());
    // The map must be as long as the line: the characters added behind the record are blanks for
    // S19 and HEX, and unexamined text for a dump.
    columns +=
        std::string(line.size() - columns.size(), format == kDbg ? kFreeColumn : kBlankColumn);
    for (size_t column = 0; column < line.size(); ++column) {
      for (char bad : kBad) {
        // Putting a character where it already stands changes nothing, so the line would load and
        // the expected error would be wrong. The colon of a HEX record is such a case.
        if (line[column] == bad) {
          continue;
        }
        SCOPED_TRACE(std::string(row.name) + ", column " + std::to_string(column) +
                     ", character $" + hexByte(static_cast<uint8_t>(bad)));
        std::string message;
        // An empty message means that the line still loads.
        switch (columns[column]) {
          case kFormatColumn:
            message = formatError(kind, 2);
            break;
          case kDigitColumn:
            message = digitError(2);
            break;
          case kBlankColumn:
            // A space may replace a tab or another space behind the record. A NUL may not: it is
            // neither of the two, so it counts as text behind the record.
            message = bad == ' ' ? "" : formatError(kind, 2);
            break;
          case kFreeBeforeColonColumn:
            // A NUL in columns 1 to 3 of a dump ends the text before the colon, so the line is no
            // dump line. Other characters there pass unseen.
            message = bad == '\0' ? formatError(kind, 2) : "";
            break;
          case kSeparatorColumn:
            // The same NUL gives another error here: the colon has been found, and it is the
            // digits behind the separator that are missing.
            message = bad == '\0' ? digitError(2) : bad == ' ' ? "" : formatError(kind, 2);
            break;
          default:
            break;
        }
        Outcome outcome = readFile(before + withCharacter(line, column, bad) + "\n");
        if (message.empty()) {
          check(outcome, loads("in", format, 3, join(beforeStores, row.stores)));
        } else {
          check(outcome, fails(formatLine("in", format) + message));
        }
      }
    }
  }
}

// Each record is given three wrong checksums, and the message must show the computed sum before
// the one read. Some records would also fail for another reason, such as 40 bytes from 0xFFFE,
// which run past 0xFFFF. They show that the checksum is tested before the address.
TEST(ReadTextInput, ChecksumErrorsShowBothSums) {
  const std::string four = bytes({0x0A, 0x0B, 0x0C, 0x0D});
  const std::string records[] = {
      s1(0x1234, four),
      s1(0xFFFE, patternBytes(40, 3)),
      sRecordWithCount('1', 0x03, 0x1234, ""),
      // Counts below 3 carry no data, but their checksum still covers count and address.
      sRecordWithCount('1', 0x02, 0x1234, ""),
      sRecordWithCount('1', 0x00, 0x1234, ""),
      s2(0x001234, four),
      sRecordWithCount('2', 0x01, 0x123456, ""),
      s3(0x00001234, four),
      ihex(0x1234, four),
      ihex(0x1234, patternBytes(0x9F, 4)),
      ihex(0x1234, ""),
      hexSegmentBase(0x0000),
      hexLinearBase(0x0000),
      hexSegmentBase(0x1234),
      hexLinearBase(0xFEDC),
      // Every record type is tested, so that a changed type byte cannot hide a data record;
      // only the header's checksum is not.
      sRecord('5', 0x0001, ""),
      sCountRecord('5', 4, 1),
      sCountRecord('6', 3, 1),
      sRecord('7', 0x12345678, ""),
      sRecord('8', 0x123456, ""),
      sRecord('9', 0x1234, ""),
      kHexEnd,
      hexRecord(1, 0x1234, ""),
      hexRecord(3, 0x0000, four),
      hexRecord(5, 0x0000, four),
  };
  for (const std::string& record : records) {
    const unsigned right = recordChecksum(record);
    // One flips the lowest bit, one the highest, one adds 0x10 and stays in a byte. For a right
    // sum of 0x84 they are 0x85, 0x04 and 0x94. None of them can equal the right one.
    for (unsigned wrong : {right ^ 0x01u, right ^ 0x80u, (right + 0x10u) & 0xFFu}) {
      SCOPED_TRACE(record + " read as $" + hexByte(wrong));
      const bool s19 = record[0] == 'S';
      const std::string line0 = s19 ? s1(0x0800, "\x55") : ihex(0x0800, "\x55");
      const std::string format = s19 ? kS19 : kHex;
      check(readFile(line0 + "\n" + withChecksum(record, wrong) + "\n" + line0 + "\n"),
            fails(formatLine("in", format) + checksumError(1, right, wrong)));
    }
  }
}

TEST(ReadTextInput, LineNumbersAreNotCutToSixteenBits) {
  const std::string record = s1(0x2000, "\x5A") + "\n";
  check(readFile(repeat(record, 70000)), loads("in", kS19, 70000, {{0x2000, "\x5A"}}));
  check(readFile(repeat(record, 70000) + "\n" + record),
        fails(formatLine("in", kS19) + formatError("S19", 70000)));
  check(readFile(repeat(record, 65537) + "S1032000FF\n"),
        fails(formatLine("in", kS19) +
              checksumError(65537, recordChecksum(sRecordWithCount('1', 3, 0x2000, "")), 0xFF)));
  check(readFile(repeat(record, 65536) + "S1042000\n"),
        fails(formatLine("in", kS19) + digitError(65536)));
}

// --- Record mutations ------------------------------------------------------------------------

// Line 1 is a changed record; line 0 stores 0x55 at 0x0800, so that a row's range shows what
// line 1 added.
struct Mutation {
  const char* name;
  // Without a line feed; checkMutations adds it.
  std::string line;
  std::string error;  // the message; none when the file loads
  Stores stores;      // line 1's bytes when it loads
};

// Reads line0 and the row's line as a file of two lines. The rows give errors without the format
// line, which is put in front here. line0 must be a good record of the given format, since it is
// the line that decides the format.
void checkMutations(const std::string& line0, const Stores& line0Stores, const std::string& format,
                    const std::vector<Mutation>& rows) {
  for (const Mutation& row : rows) {
    SCOPED_TRACE(std::string(row.name) + ": " + row.line);
    Outcome outcome = readFile(line0 + "\n" + row.line + "\n");
    if (row.error.empty()) {
      check(outcome, loads("in", format, 2, join(line0Stores, row.stores)));
    } else {
      check(outcome, fails(formatLine("in", format) + row.error));
    }
  }
}

TEST(ReadTextInput, S19RecordMutations) {
  const std::string data = bytes({0x0A, 0x0B, 0x0C, 0x0D});
  // The count 07 covers two address bytes, four data bytes and the checksum. The bytes 07 12 34 0A
  // 0B 0C 0D add up to 0x7B, and the checksum is its complement, 0x84. The type digit is no part
  // of the sum.
  const std::string base = s1(0x1234, data);
  ASSERT_EQ(base, "S10712340A0B0C0D84");
  const std::string changed = bytes({0x0A, 0xFF, 0x0C, 0x0D});
  // The old checksum, 0x84, put on records with one field changed. With address 0x1235 the sum
  // becomes 0x7C, so the reader computes 0x83 and finds 0x84.
  const unsigned kept = recordChecksum(base);
  checkMutations(
      s1(0x0800, "\x55"), {{0x0800, "\x55"}}, kS19,
      {
          {"unchanged", base, "", {{0x1234, data}}},
          {"address changed, checksum repaired", s1(0x0432, data), "", {{0x0432, data}}},
          {"address changed, checksum kept",
           withChecksum(s1(0x1235, data), kept),
           checksumError(1, recordChecksum(s1(0x1235, data)), kept),
           {}},
          {"data byte changed, checksum repaired", s1(0x1234, changed), "", {{0x1234, changed}}},
          {"data byte changed, checksum kept",
           withChecksum(s1(0x1234, changed), kept),
           checksumError(1, recordChecksum(s1(0x1234, changed)), kept),
           {}},
          {"checksum changed", withChecksum(base, 0x85), checksumError(1, 0x84, 0x85), {}},
          {"count lowered, checksum repaired, old tail left behind",
           sRecordWithCount('1', 0x06, 0x1234, data.substr(0, 3)) + "0D84",
           formatError("S19", 1),
           {}},
          {"count lowered, checksum repaired, blanks behind",
           sRecordWithCount('1', 0x06, 0x1234, data.substr(0, 3)) + " \t",
           "",
           {{0x1234, data.substr(0, 3)}}},
          // The fourth data byte is now read as the checksum.
          {"count lowered, checksum kept",
           "S10612340A0B0C0D84",
           checksumError(1, recordChecksum(sRecordWithCount('1', 6, 0x1234, data.substr(0, 3))),
                         0x0D),
           {}},
          // The record now needs two more digits than its line holds.
          {"count raised, checksum kept", "S10812340A0B0C0D84", digitError(1), {}},
          {"count raised, checksum repaired",
           sRecordWithCount('1', 0x08, 0x1234, data),
           digitError(1),
           {}},
          {"count raised into the old checksum, checksum repaired",
           sRecordWithCount('1', 0x08, 0x1234, data + "\x84"),
           "",
           {{0x1234, data + "\x84"}}},
          {"count 3, checksum repaired", sRecordWithCount('1', 0x03, 0x1234, ""), "", {}},
          {"count 0, checksum repaired", sRecordWithCount('1', 0x00, 0x1234, ""), "", {}},
          // The same digits as an S2 record: address 12340A, three data bytes, the same sum.
          {"type 1 changed to 2", "S20712340A0B0C0D84", widerError(1), {}},
          {"type 1 changed to 3", "S30712340A0B0C0D84", widerError(1), {}},
          {"type 1 changed to 2, address in area 0",
           withCharacter(s1(0x0012, bytes({0x34, 0x0A, 0x0B, 0x0C})), 1, '2'),
           "",
           {{0x1234, bytes({0x0A, 0x0B, 0x0C})}}},
          // A count that the control record's type does not allow: the record is damaged.
          {"type 1 changed to 9", "S90712340A0B0C0D84", formatError("S19", 1), {}},
          {"type 1 changed to 5, wrong checksum", "S50712340A0B0C0D00", formatError("S19", 1), {}},
          {"type 1 changed to 6", "S60712340A0B0C0D84", formatError("S19", 1), {}},
          {"type 1 changed to 7", "S70712340A0B0C0D84", formatError("S19", 1), {}},
          {"type 1 changed to 8", "S80712340A0B0C0D84", formatError("S19", 1), {}},
          {"type 1 changed to 0, garbage behind", "S0zz", "", {}},
          {"type 1 changed to 4", "S40712340A0B0C0D84", formatError("S19", 1), {}},
          {"type 1 changed to a letter", "SX0712340A0B0C0D84", formatError("S19", 1), {}},
          {"S in lower case", "s10712340A0B0C0D84", formatError("S19", 1), {}},
          {"digits in lower case", "S10712340a0b0c0d84", "", {{0x1234, data}}},
          {"text behind the checksum", base + " ; comment", formatError("S19", 1), {}},
          {"a digit behind the checksum", base + "0", formatError("S19", 1), {}},
          {"two records run together", base + s1(0x2000, data), formatError("S19", 1), {}},
          {"blanks behind the checksum", base + "    \t", "", {{0x1234, data}}},
          {"blank in front", " " + base, formatError("S19", 1), {}},
          {"blank inside", "S1071234 0A0B0C0D84", digitError(1), {}},
      });
}

TEST(ReadTextInput, IntelHexRecordMutations) {
  const std::string data = bytes({0x0A, 0x0B, 0x0C, 0x0D});
  // The bytes 04 12 34 00 0A 0B 0C 0D add up to 0x78, and the checksum is what brings them to
  // 0x100, so 0x88. The type byte is part of this sum, unlike the type digit of an S-record: a
  // changed type needs a repaired checksum to get past that test.
  const std::string base = ihex(0x1234, data);
  ASSERT_EQ(base, ":041234000A0B0C0D88");
  const std::string changed = bytes({0x0A, 0x0B, 0xC0, 0x0D});
  const unsigned kept = recordChecksum(base);
  // 0x9F, or 159, is the greatest count whose first digit is not a letter. One byte more makes it
  // A0, which is refused as a format error.
  const std::string big = patternBytes(0x9F, 21);
  // For types other than data, count and address are held against the type before the checksum. So
  // 04 bytes at 0x1234 fail as type 01 or 03 whether or not the sum is repaired. The same four
  // bytes at 0x0000 pass as type 05 and store nothing. Count 03 with the old tail reads 0D as
  // checksum against a computed 0x96.
  checkMutations(
      ihex(0x0800, "\x55"), {{0x0800, "\x55"}}, kHex,
      {
          {"unchanged", base, "", {{0x1234, data}}},
          {"address changed, checksum repaired", ihex(0x0432, data), "", {{0x0432, data}}},
          {"address changed, checksum kept",
           withChecksum(ihex(0x1235, data), kept),
           checksumError(1, recordChecksum(ihex(0x1235, data)), kept),
           {}},
          {"data byte changed, checksum repaired", ihex(0x1234, changed), "", {{0x1234, changed}}},
          {"data byte changed, checksum kept",
           withChecksum(ihex(0x1234, changed), kept),
           checksumError(1, recordChecksum(ihex(0x1234, changed)), kept),
           {}},
          {"checksum changed", withChecksum(base, 0x89), checksumError(1, 0x88, 0x89), {}},
          {"count lowered, checksum repaired, old tail left behind",
           hexRecordWithCount(0x03, 0, 0x1234, data.substr(0, 3)) + "0D88",
           formatError("HEX", 1),
           {}},
          {"count lowered, checksum kept",
           ":031234000A0B0C0D88",
           checksumError(1, recordChecksum(ihex(0x1234, data.substr(0, 3))), 0x0D),
           {}},
          {"count raised, checksum kept", ":051234000A0B0C0D88", digitError(1), {}},
          {"count raised, checksum repaired",
           hexRecordWithCount(0x05, 0, 0x1234, data),
           digitError(1),
           {}},
          {"count 9F is the largest accepted", ihex(0x2000, big), "", {{0x2000, big}}},
          {"count A0 is refused", ihex(0x2000, patternBytes(0xA0, 22)), formatError("HEX", 1), {}},
          {"count 0, checksum repaired", ihex(0x1234, ""), "", {}},
          {"count's first digit a letter", ":A41234000A0B0C0D88", formatError("HEX", 1), {}},
          // A data record whose type byte was damaged is not passed over.
          // Nor is one of another type's shape: its count or address is wrong for the type.
          {"type changed to 01", ":041234010A0B0C0D88", formatError("HEX", 1), {}},
          {"type changed to 05", ":041234050A0B0C0D88", formatError("HEX", 1), {}},
          {"type changed to 01, checksum repaired",
           hexRecord(1, 0x1234, data),
           formatError("HEX", 1),
           {}},
          {"type changed to 03, checksum repaired",
           hexRecord(3, 0x1234, data),
           formatError("HEX", 1),
           {}},
          {"type changed to 05 at address 0000, checksum repaired",
           hexRecord(5, 0x0000, data),
           "",
           {}},
          {"type changed to 06, checksum repaired",
           hexRecord(6, 0x1234, data),
           formatError("HEX", 1),
           {}},
          {"type changed to 10", ":041234100A0B0C0D88", formatError("HEX", 1), {}},
          {"type changed to FF", ":041234FF0A0B0C0D88", formatError("HEX", 1), {}},
          // Types 02 and 04 hold a base of two bytes, and no more.
          {"type changed to 02", ":041234020A0B0C0D88", formatError("HEX", 1), {}},
          {"type changed to 04, checksum repaired",
           hexRecord(4, 0x1234, data),
           formatError("HEX", 1),
           {}},
          {"type changed to 04 of count 2, checksum repaired",
           hexRecord(4, 0x1234, data.substr(0, 2)),
           formatError("HEX", 1),
           {}},
          {"type changed to 04 of count 2 at address 0000, checksum repaired",
           hexRecord(4, 0x0000, bytes({0x00, 0x00})),
           "",
           {}},
          {"type digit not hex", ":0412340G0A0B0C0D88", digitError(1), {}},
          {"digits in lower case", ":041234000a0b0c0d88", "", {{0x1234, data}}},
          {"text behind the checksum", base + " ; comment", formatError("HEX", 1), {}},
          {"second record behind the checksum", base + base, formatError("HEX", 1), {}},
          {"blanks behind the checksum", base + "\t  ", "", {{0x1234, data}}},
          {"end record with digits behind", kHexEnd + "00", formatError("HEX", 1), {}},
          {"blank in front", " " + base, formatError("HEX", 1), {}},
      });
}

TEST(ReadTextInput, DbgLineMutations) {
  const std::string data = patternBytes(16, 31);
  // The offset 0x1334 less 0x0100 stores at 0x1234. A dump line has no checksum, so a changed
  // digit that is still a digit loads. What protects the bytes is the test of the separators
  // around them.
  const std::string line = dbgLine(0x0000, 0x1334, data);
  std::string eight = dbgLine(0x0000, 0x0500, data.substr(0, 8));
  const std::string first = patternBytes(16, 32);
  // A dump line is read from left to right, and the first wrong column names the error; the offset
  // is judged after the columns. So offset 0000 with a bad digit is a digit error, and with good
  // digits a wider address error. Offset 0xFFFF stores at 0xFEFF and ends at 0xFF0E, inside the
  // image.
  checkMutations(
      dbgLine(0x0000, 0x0900, first), {{0x0800, first}}, kDbg,
      {
          {"unchanged", line, "", {{0x1234, data}}},
          {"offset changed", dbgLine(0x0000, 0x0100, data), "", {{0x0000, data}}},
          // Below 0100 the bytes would go below 0000.
          {"offset 0000", dbgLine(0x0000, 0x0000, data), widerError(1), {}},
          {"offset 00F0", dbgLine(0x0000, 0x00F0, data), widerError(1), {}},
          {"offset 00FF", dbgLine(0x0000, 0x00FF, data), widerError(1), {}},
          {"offset FFFF is the last", dbgLine(0x0000, 0xFFFF, data), "", {{0xFEFF, data}}},
          // The columns come first.
          {"offset 0000 with a bad digit",
           withCharacter(dbgLine(0x0000, 0x0000, data), 11, 'G'),
           digitError(1),
           {}},
          // Read at the wrong columns, a dump without its separators would store garbage.
          {"separator columns missing",
           line.substr(0, 9) +
               [&] {
                 // Writes the sixteen bytes as 32 digits in a row. They follow the nine characters
                 // of segment, colon and offset, so a digit stands in column 9, where a separator
                 // must be.
                 std::string packed;
                 for (size_t k = 0; k < 16; ++k) {
                   packed += hexByte(static_cast<uint8_t>(data[k]));
                 }
                 return packed;
               }(),
           formatError("DBG", 1),
           {}},
          {"a letter after the offset", withCharacter(line, 9, 'x'), formatError("DBG", 1), {}},
          {"a digit before byte 0", withCharacter(line, 10, '0'), formatError("DBG", 1), {}},
          {"a colon before byte 15", withCharacter(line, 55, ':'), formatError("DBG", 1), {}},
          {"tabs and hyphens as separators",
           withCharacter(withCharacter(line, 9, '\t'), 13, '-'),
           "",
           {{0x1234, data}}},
          // The first wrong column decides the message.
          {"a bad digit before a bad separator",
           withCharacter(withCharacter(line, 11, 'G'), 13, 'x'),
           digitError(1),
           {}},
          {"a bad separator before a bad digit",
           withCharacter(withCharacter(line, 13, 'x'), 14, 'G'),
           formatError("DBG", 1),
           {}},
          {"a bad separator on a short line", line.substr(0, 19) + "x", formatError("DBG", 1), {}},
          {"segment changed", dbgLine(0x9ABC, 0x1334, data), "", {{0x1234, data}}},
          {"segment A000", dbgLine(0xA000, 0x1334, data), formatError("DBG", 1), {}},
          {"segment F000", dbgLine(0xF000, 0x1334, data), formatError("DBG", 1), {}},
          {"colon changed", withCharacter(line, 4, '-'), formatError("DBG", 1), {}},
          // The bytes of a short line are missing, not zero.
          {"eight bytes", dbgLine(0x0000, 0x0500, data.substr(0, 8)), digitError(1), {}},
          {"the character column missing", line.substr(0, 58), "", {{0x1234, data}}},
          {"the last digit missing", line.substr(0, 57), digitError(1), {}},
          {"digits in lower case", lowerCaseDigits(line), "", {{0x1234, data}}},
          {"text behind the character column", line + " and more", "", {{0x1234, data}}},
      });
}

// --- Control records -------------------------------------------------------------------------

std::string joinLines(const std::vector<std::string>& lines) {
  // Each line gets its line feed, the last one too, so the reader counts as many lines as the list
  // has entries.
  std::string text;
  for (const std::string& line : lines) {
    text += line + "\n";
  }
  return text;
}

// Data record k of the tables below: one byte, k + 1, at 1000 + k.
std::string dataRecord(unsigned k) {
  // Value and address both grow with k, so a record that is lost or stored twice over another
  // shows in the image. The byte is k + 1 and thus not 0.
  return s1(0x1000 + k, std::string(1, static_cast<char>(k + 1)));
}

// What data records 0 to n - 1 store.
Stores dataStores(unsigned n) {
  // Must match dataRecord byte for byte; the two are written side by side so that a row can ask
  // for the result of its first n records.
  Stores stores;
  for (unsigned k = 0; k < n; ++k) {
    stores.push_back({0x1000 + k, std::string(1, static_cast<char>(k + 1))});
  }
  return stores;
}

// An S5 or S6 record holds the number of data records (S1, S2, S3) of its part: from the file's
// start, or from the last S0, S7, S8 or S9 record, to the S5 or S6.
TEST(ReadTextInput, S19RecordCountsCountTheDataRecordsOfTheirPart) {
  // Header and end records close the count of a part; the next data record is then number 1 again.
  // None of the four stores anything, so the expected stores name data records alone.
  const std::string header = sRecord('0', 0, "HDR");
  const std::string s9 = sRecord('9', 0x1000, "");
  const std::string s8 = sRecord('8', 0x001000, "");
  const std::string s7 = sRecord('7', 0x00001000, "");
  const std::string d0 = dataRecord(0);
  const std::string d1 = dataRecord(1);
  const std::string d2 = dataRecord(2);
  const std::string four = bytes({1, 2, 3, 4});
  // recordCountError takes the line, the data records counted and the value read: three records
  // and an S5 of 2 give 3, 3, 2. An S5 does not restart the count, so the same S5 of 1 behind a
  // second data record fails with 2 against 1.
  struct Row {
    const char* name;
    std::vector<std::string> lines;
    std::string error;  // none when the file loads
    Stores stores;
  } rows[] = {
      {"S5 of 0 at the file's start", {s5(0)}, "", {}},
      {"S6 of 0 at the file's start", {sCountRecord('6', 3, 0)}, "", {}},
      {"S5 of 0 behind a header", {header, s5(0), s9}, "", {}},
      {"S5 of 1 at the file's start", {s5(1)}, recordCountError(0, 0, 1), {}},
      {"S5 counts the data records before it", {d0, d1, d2, s5(3)}, "", dataStores(3)},
      {"S5 one short", {d0, d1, d2, s5(2)}, recordCountError(3, 3, 2), {}},
      {"S5 one over", {d0, d1, d2, s5(4)}, recordCountError(3, 3, 4), {}},
      {"a data record deleted", {d0, d2, s5(3)}, recordCountError(2, 2, 3), {}},
      {"S5 in three bytes", {d0, d1, sCountRecord('5', 3, 2)}, "", dataStores(2)},
      // As writers of S3 records put it.
      {"S5 in four bytes",
       {s3(0x00003000, four), s3(0x00003004, four), sCountRecord('5', 4, 2), s7},
       "",
       {{0x3000, four}, {0x3004, four}}},
      {"S6 counts", {d0, d1, sCountRecord('6', 3, 2)}, "", dataStores(2)},
      // The whole field is the value: a wrong high byte is no count.
      {"S6 with a wrong high byte",
       {d0, d1, sCountRecord('6', 3, 0x010002)},
       recordCountError(2, 2, 0x010002),
       {}},
      {"S5 in four bytes with a wrong high byte",
       {d0, sCountRecord('5', 4, 0x01000001)},
       recordCountError(1, 1, 0x01000001),
       {}},
      {"records of no data count too",
       {sRecordWithCount('1', 3, 0x2000, ""), d0, sRecordWithCount('1', 2, 0x2000, ""), s5(3)},
       "",
       dataStores(1)},
      {"S2 and S3 records count too",
       {s2(0x003000, four), d0, s3(0x00003004, four), s5(3)},
       "",
       join({{0x3000, four}, {0x3004, four}}, dataStores(1))},
      {"an S5 counts neither itself nor an earlier S5",
       {d0, s5(1), s5(1), d1, s5(2)},
       "",
       dataStores(2)},
      {"an S5 ends no part", {d0, s5(1), d1, s5(1)}, recordCountError(3, 2, 1), {}},
      {"S0 first", {header, d0, d1, s5(2), s9}, "", dataStores(2)},
      {"S0 after a header", {header, header, d0, s5(1)}, "", dataStores(1)},
      {"S0 after data opens a part", {d0, d1, header, d2, s5(1)}, "", dataStores(3)},
      {"S0 after data: the earlier records are not counted",
       {d0, d1, header, d2, s5(3)},
       recordCountError(4, 1, 3),
       {}},
      {"S0 after S9", {header, d0, d1, s5(2), s9, header, d2, s5(1)}, "", dataStores(3)},
      {"S5 after an S9 of a concatenated part",
       {d0, s5(1), s9, d1, d2, s5(2), s9},
       "",
       dataStores(3)},
      {"S5 after an S9: the earlier part is not counted",
       {d0, s9, d1, d2, s5(3)},
       recordCountError(4, 2, 3),
       {}},
      {"S5 of 0 after an S9", {d0, d1, s9, s5(0)}, "", dataStores(2)},
      {"S8 ends a part", {d0, s8, d1, s5(1)}, "", dataStores(2)},
      {"S7 ends a part", {d0, d1, s7, d2, s5(1)}, "", dataStores(3)},
      // Damaged data records that a count record's type allows, caught by the S5 behind them.
      {"a data record damaged into S0",
       {d0, "S0" + d1.substr(2), d2, s5(3)},
       recordCountError(3, 1, 3),
       {}},
      {"a one-byte data record damaged into S8",
       {d0, withCharacter(d1, 1, '8'), d2, s5(3)},
       recordCountError(3, 1, 3),
       {}},
      {"a two-byte data record damaged into S7",
       {d0, withCharacter(s1(0x2000, bytes({5, 6})), 1, '7'), d2, s5(3)},
       recordCountError(3, 1, 3),
       {}},
      {"a two-byte data record damaged into S5: its address and data are no count",
       {d0, withCharacter(s1(0x2000, bytes({5, 6})), 1, '5')},
       recordCountError(1, 1, 0x20000506),
       {}},
      // The record is read whole before its value is compared.
      {"a wrong count and a wrong checksum",
       {d0, withChecksum(s5(2), 0)},
       checksumError(1, recordChecksum(s5(2)), 0),
       {}},
      {"a wrong count and text behind", {d0, s5(2) + " ;"}, formatError("S19", 1), {}},
      {"a wrong count and blanks behind", {d0, s5(2) + " \t "}, recordCountError(1, 1, 2), {}},
      {"a wrong count cut short", {d0, s5(2).substr(0, 8)}, digitError(1), {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Outcome outcome = readFile(joinLines(row.lines));
    if (row.error.empty()) {
      // A row's lines are all counted in the summary, header, count and end records included.
      check(outcome, loads("in", kS19, static_cast<unsigned>(row.lines.size()), row.stores));
    } else {
      check(outcome, fails(formatLine("in", kS19) + row.error));
    }
  }
}

// Counts that outgrow 16 bits: an S5 of two bytes holds at most FFFF, an S6 or a wider S5 more.
TEST(ReadTextInput, S19RecordCountsAtTheLimitOfTheirField) {
  // One byte stored again and again at the same address keeps image and range small while the
  // number of records grows past 16 bits.
  const std::string record = s1(0x2000, "\x5A") + "\n";
  const Expect many = loads("in", kS19, 0x10001, {{0x2000, "\x5A"}});
  check(readFile(repeat(record, 0xFFFF) + s5(0xFFFF) + "\n"),
        loads("in", kS19, 0x10000, {{0x2000, "\x5A"}}));
  // 0x10000 records and an S5 of 0000: a count kept in 16 bits would have come back to 0 and
  // agreed. The message must give the count as 65536.
  check(readFile(repeat(record, 0x10000) + s5(0x0000) + "\n"),
        fails(formatLine("in", kS19) + recordCountError(0x10000, 0x10000, 0)));
  check(readFile(repeat(record, 0x10000) + sCountRecord('6', 3, 0x10000) + "\n"), many);
  check(readFile(repeat(record, 0x10000) + sCountRecord('5', 4, 0x10000) + "\n"), many);
}

// The count restarts with every file, as with every part.
TEST(ReadTextInput, S19RecordCountsRestartWithEachFile) {
  // File b holds one data record and an S5 of 1. If the count went on from file a it would be 3
  // there and b would fail. File c claims 2 with one record of its own, which shows that the count
  // is still tested in the last file.
  const Outcome outcome = readRun({{"a", joinLines({dataRecord(0), dataRecord(1)})},
                                   {"b", joinLines({dataRecord(2), s5(1)})},
                                   {"c", joinLines({dataRecord(3), s5(2)})}});
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.messages, formatLine("a", kS19) + summaryLine(2, "a", 0x1000, 0x1001) +
                                  formatLine("b", kS19) + summaryLine(2, "b", 0x1002, 0x1002) +
                                  formatLine("c", kS19) + recordCountError(1, 1, 2));
}

// S5 to S9 records carry the count byte of their type: S5 and S6 03 to 05 (a count in 2, 3 or 4
// bytes), S7 05, S8 04, S9 03. Any other count fails the file before the checksum is tested,
// so that a data record whose type digit was damaged fails instead of vanishing.
TEST(ReadTextInput, S19ControlRecordsCarryTheCountOfTheirType) {
  const std::string line0 = s1(0x0800, "\x55");
  const Stores line0Stores = {{0x0800, "\x55"}};
  struct Type {
    char type;
    unsigned lowest;
    unsigned highest;
  } types[] = {{'5', 3, 5}, {'6', 3, 5}, {'7', 5, 5}, {'8', 4, 4}, {'9', 3, 3}};
  for (const Type& t : types) {
    for (unsigned count : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 0x13u, 0xFFu}) {
      SCOPED_TRACE(std::string("S") + t.type + " of count $" + hexByte(count));
      // The bytes behind the count: a field that holds 1, the one data record before it, then
      // zeros; no checksum is missing.
      const unsigned behind = count > 0 ? count - 1 : 0;
      // The field takes up to four bytes and the rest is zeros. Count 05 leaves four bytes behind
      // it, all of them field; count 0x13 leaves 18, of which 14 are zeros. Count 0 has no room
      // for either.
      const unsigned field = behind < 4 ? behind : 4;
      const std::string record =
          sRecordWithField(t.type, count, field, 1, std::string(behind - field, '\0'));
      const bool allowed = count >= t.lowest && count <= t.highest;
      const std::string text = line0 + "\n" + record + "\n";
      if (allowed) {
        check(readFile(text), loads("in", kS19, 2, line0Stores));
        continue;
      }
      const std::string error = formatLine("in", kS19) + formatError("S19", 1);
      check(readFile(text), fails(error));
      // Before the checksum, and before the length of the line.
      check(readFile(line0 + "\n" + withChecksum(record, recordChecksum(record) ^ 1) + "\n"),
            fails(error));
      // The first four characters are the type and the count. A format error here, and no digit
      // error, shows that the count is judged as soon as it is read.
      check(readFile(line0 + "\n" + record.substr(0, 4) + "\n"), fails(error));
    }
  }
}

// An S5 and an end record, each with one field changed; the checksum repaired unless the row
// says it is kept. Line 0 is the one data record that the S5 counts.
TEST(ReadTextInput, S19ControlRecordMutations) {
  const std::string count = s5(1);
  ASSERT_EQ(count, "S5030001FB");
  const std::string end = sRecord('9', 0x2000, "");
  ASSERT_EQ(end, "S9032000DC");
  // The type digit is outside the sum, so rows that change just the type need no new checksum. An
  // S9 turned into S5 keeps a fitting count and checksum, and its address 2000 is then read as a
  // number of records, 0x2000 against 1. Turned into S8 it fails by its count, 03 where 04 is
  // wanted.
  checkMutations(
      s1(0x0800, "\x55"), {{0x0800, "\x55"}}, kS19,
      {
          {"S5 unchanged", count, "", {}},
          {"S5 value changed", s5(2), recordCountError(1, 1, 2), {}},
          {"S5 value changed, checksum kept",
           withChecksum(s5(2), recordChecksum(count)),
           checksumError(1, recordChecksum(s5(2)), recordChecksum(count)),
           {}},
          {"S5 checksum changed", withChecksum(count, 0xFA), checksumError(1, 0xFB, 0xFA), {}},
          {"S5 count raised, field widened", sCountRecord('5', 3, 1), "", {}},
          // The field now takes the old checksum, and the checksum is missing.
          {"S5 count raised, field kept", sRecordWithField('5', 4, 2, 1, ""), digitError(1), {}},
          {"S5 count lowered", sRecordWithField('5', 2, 1, 1, ""), formatError("S19", 1), {}},
          {"S5 count 06", sRecordWithField('5', 6, 5, 1, ""), formatError("S19", 1), {}},
          {"S5 type changed to 6", withCharacter(count, 1, '6'), "", {}},
          {"S5 type changed to 9", withCharacter(count, 1, '9'), "", {}},
          {"S5 type changed to 7", withCharacter(count, 1, '7'), formatError("S19", 1), {}},
          {"S5 type changed to 8", withCharacter(count, 1, '8'), formatError("S19", 1), {}},
          {"S5 in lower case", lowerCaseDigits(s5(0xABC)), recordCountError(1, 1, 0xABC), {}},
          {"S5 with blanks behind", count + " \t", "", {}},
          {"S5 with text behind", count + "x", formatError("S19", 1), {}},
          {"S5 with a record behind", count + count, formatError("S19", 1), {}},
          {"S5 without its checksum", count.substr(0, 8), digitError(1), {}},
          {"S5 with a bad digit", withCharacter(count, 7, 'G'), digitError(1), {}},
          {"S5 alone", "S5", digitError(1), {}},
          {"S9 unchanged", end, "", {}},
          {"S9 address changed", sRecord('9', 0x1234, ""), "", {}},
          {"S9 address changed, checksum kept",
           withChecksum(sRecord('9', 0x1234, ""), recordChecksum(end)),
           checksumError(1, recordChecksum(sRecord('9', 0x1234, "")), recordChecksum(end)),
           {}},
          {"S9 checksum changed", withChecksum(end, 0xDD), checksumError(1, 0xDC, 0xDD), {}},
          {"S9 count raised, field widened",
           sRecordWithField('9', 4, 3, 0x2000, ""),
           formatError("S19", 1),
           {}},
          {"S9 type changed to 5", withCharacter(end, 1, '5'), recordCountError(1, 1, 0x2000), {}},
          {"S9 type changed to 8", withCharacter(end, 1, '8'), formatError("S19", 1), {}},
          {"S9 with text behind", end + " 2000", formatError("S19", 1), {}},
          {"S9 without its checksum", end.substr(0, 8), digitError(1), {}},
          {"S9 alone", "S9", digitError(1), {}},
          {"S8", sRecord('8', 0x123456, ""), "", {}},
          {"S8 with a count of S9",
           sRecordWithField('8', 3, 2, 0x1234, ""),
           formatError("S19", 1),
           {}},
          {"S7", sRecord('7', 0x12345678, ""), "", {}},
          {"S7 with a count of S8",
           sRecordWithField('7', 4, 3, 0x123456, ""),
           formatError("S19", 1),
           {}},
          // A header is never examined behind its type.
          {"S0 with a wrong count and checksum", "S0FF0000484452FF", "", {}},
          {"S0 alone", "S0", "", {}},
      });
}

// Intel HEX records of other types than data have their type's shape: an end record holds no
// bytes (its address is not looked at), extended address records two and start address
// records four, both at address 0000. Another shape fails the file before the checksum.
TEST(ReadTextInput, IntelHexControlRecordsHaveTheirTypesShape) {
  const std::string two = bytes({0x00, 0x00});
  const std::string four = bytes({0x00, 0x00, 0x78, 0x00});
  const std::string line0 = ihex(0x0800, "\x55");
  const Stores line0Stores = {{0x0800, "\x55"}};
  const std::string bad = formatError("HEX", 1);
  // The shape is tested once count, address and type are read. A cut record with a wrong shape is
  // therefore a format error, and ":00123401", whose shape is right, is a digit error for its
  // missing checksum. A bad digit in the address comes first even if the shape is wrong as well.
  struct Row {
    const char* name;
    std::string record;
    std::string error;  // none when the file loads
  } rows[] = {
      {"01", kHexEnd, ""},
      {"01 with an address", hexRecord(1, 0x1234, ""), ""},
      {"01 of count 1", ":0100000100FE", bad},
      {"01 of count 2", hexRecord(1, 0, two), bad},
      {"02", hexRecord(2, 0, two), ""},
      {"02 at address 0001", ":020001020000FB", bad},
      {"02 at address 8000", hexRecord(2, 0x8000, two), bad},
      {"02 of count 0", hexRecord(2, 0, ""), bad},
      {"02 of count 4", hexRecord(2, 0, four), bad},
      {"03", hexRecord(3, 0, four), ""},
      {"03 of count 0", ":00000003FD", bad},
      {"03 of count 2", hexRecord(3, 0, two), bad},
      {"03 of count 5", hexRecord(3, 0, four + "\x01"), bad},
      {"03 at address 0001", hexRecord(3, 1, four), bad},
      {"04", hexRecord(4, 0, two), ""},
      {"04 at address 0010", hexRecord(4, 0x0010, two), bad},
      {"04 of count 1", hexRecord(4, 0, "\x01"), bad},
      {"05", hexRecord(5, 0, four), ""},
      {"05 at address FFFF", hexRecord(5, 0xFFFF, four), bad},
      {"05 of count 0", hexRecord(5, 0, ""), bad},
      {"05 of count 8", hexRecord(5, 0, four + four), bad},
      // Tested before the checksum and before the length of the line, behind the digits.
      {"03 at address 0001 with a wrong checksum", withChecksum(hexRecord(3, 1, four), 0), bad},
      {"01 of count 1, cut", ":01000001", bad},
      {"05 at address 0100, cut", ":04010005", bad},
      {"01 with an address, cut", ":00123401", digitError(1)},
      {"03 with a bad address digit", withCharacter(hexRecord(3, 1, four), 6, 'x'), digitError(1)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.name) + ": " + row.record);
    const Outcome outcome = readFile(line0 + "\n" + row.record + "\n");
    if (row.error.empty()) {
      check(outcome, loads("in", kHex, 2, line0Stores));
    } else {
      check(outcome, fails(formatLine("in", kHex) + row.error));
    }
  }
}

// --- Truncated records -----------------------------------------------------------------------

// A record that line 1 holds cut short. It is known as its format's record from formatColumns
// characters on and read from its first examined columns; any shorter line fails, and a NUL
// in place of column n ends the text there just as the prefix's end does.
struct Truncation {
  const char* name;
  std::string format;
  const char* kind;
  std::string line0;
  Stores line0Stores;
  std::string record;
  // With fewer characters than this the line is a format error: 2 for S19 and HEX, 5 for a dump,
  // whose colon is the fifth character.
  size_t formatColumns;
  // From formatColumns up to here a cut line is a digit error; from here on the record is
  // complete. For S1 with four bytes it is 2 + 2 + 4 + 8 + 2 = 18 characters. It equals the
  // record's length except for the header and the dumps, which go on behind it.
  size_t examined;
  Stores stores;
  // A good record for the line behind, whose bytes must appear if and only if the cut line was
  // accepted.
  std::string last;
  Stores lastStores;
  // Only blanks may follow the whole record.
  bool blanksBehind;
};

// Cuts the record after n characters, for n from none to all, and lets the file go on in four
// ways. The expected result follows from n and the ending alone. The rows must describe a record
// that loads when it is whole.
void checkEveryPrefix(const Truncation& t) {
  for (size_t n = 0; n <= t.record.size(); ++n) {
    const std::string prefix = t.record.substr(0, n);
    const char* const endings[] = {"at the file end", "and a line feed", "and a further line",
                                   "a NUL in place of the next column, and a further line"};
    for (int ending = 0; ending < 4; ++ending) {
      SCOPED_TRACE(std::string(t.name) + ": \"" + prefix + "\" " + endings[ending]);
      std::string text = t.line0 + "\n" + prefix;
      if (ending == 3) {
        // Every later character keeps its column.
        text += std::string(1, '\0') + (n < t.record.size() ? t.record.substr(n + 1) : "");
      }
      if (ending > 0) {
        text += "\n";
      }
      if (ending >= 2) {
        text += t.last + "\n";
      }
      Expect want;
      if (n == 0 && ending == 0) {
        want = loads("in", t.format, 1, t.line0Stores);
      } else if (n < t.formatColumns) {
        want = fails(formatLine("in", t.format) + formatError(t.kind, 1));
      } else if (n < t.examined) {
        want = fails(formatLine("in", t.format) + digitError(1));
      } else if (ending == 3 && t.blanksBehind) {
        want = fails(formatLine("in", t.format) + formatError(t.kind, 1));
      } else if (ending >= 2) {
        want = loads("in", t.format, 3, join(join(t.line0Stores, t.stores), t.lastStores));
      } else {
        want = loads("in", t.format, 2, join(t.line0Stores, t.stores));
      }
      // The same text goes through all block sizes, so a cut record is also met with the block's
      // end at its cut.
      check(readFile(text), want);
    }
  }
}

// The rows differ in how far a record is examined and in where its bytes lie. Two of the records
// end exactly at 0xFFFF, so that a prefix is tested at the top of the image as well.
TEST(ReadTextInput, EveryPrefixOfARecord) {
  const std::string four = bytes({0x0A, 0xB1, 0x0C, 0xD2});
  const std::string sixteen = patternBytes(16, 41);
  const std::string dump = patternBytes(16, 42);
  const std::string s0 = s1(0x0800, "\x55");
  const std::string sLast = s1(0x3000, bytes({0x66, 0x77}));
  const std::string h0 = ihex(0x0800, "\x55");
  const std::string hLast = ihex(0x3000, bytes({0x66, 0x77}));
  const Stores first = {{0x0800, "\x55"}};
  const Stores last = {{0x3000, bytes({0x66, 0x77})}};
  // Sixteen times the byte 0x55, as a dump line must hold all sixteen bytes.
  const std::string dumpFirst(16, '\x55');
  const Truncation rows[] = {
      {"S1", kS19, "S19", s0, first, s1(0x1234, four), 2, 18, {{0x1234, four}}, sLast, last, true},
      {"S1 ending at FFFF",
       kS19,
       "S19",
       s0,
       first,
       s1(0xFFF0, sixteen),
       2,
       42,
       {{0xFFF0, sixteen}},
       sLast,
       last,
       true},
      {"S2",
       kS19,
       "S19",
       s0,
       first,
       s2(0x00ABCD, four),
       2,
       20,
       {{0xABCD, four}},
       sLast,
       last,
       true},
      {"S3",
       kS19,
       "S19",
       s0,
       first,
       s3(0x0000ABCD, sixteen),
       2,
       46,
       {{0xABCD, sixteen}},
       sLast,
       last,
       true},
      // The header is not examined behind its type; the other control records are read whole.
      {"S0", kS19, "S19", s0, first, "S00600004844521B", 2, 2, {}, sLast, last, false},
      {"S5", kS19, "S19", s0, first, s5(1), 2, 10, {}, sLast, last, true},
      {"S6", kS19, "S19", s0, first, sCountRecord('6', 3, 1), 2, 12, {}, sLast, last, true},
      {"S7", kS19, "S19", s0, first, sRecord('7', 0x12345678, ""), 2, 14, {}, sLast, last, true},
      {"S9", kS19, "S19", s0, first, "S9030000FC", 2, 10, {}, sLast, last, true},
      {"HEX 00",
       kHex,
       "HEX",
       h0,
       first,
       ihex(0x1234, four),
       2,
       19,
       {{0x1234, four}},
       hLast,
       last,
       true},
      {"HEX 00 ending at FFFF",
       kHex,
       "HEX",
       h0,
       first,
       ihex(0xFFF0, sixteen),
       2,
       43,
       {{0xFFF0, sixteen}},
       hLast,
       last,
       true},
      {"HEX 01", kHex, "HEX", h0, first, kHexEnd, 2, 11, {}, hLast, last, true},
      {"HEX 02", kHex, "HEX", h0, first, hexSegmentBase(0), 2, 15, {}, hLast, last, true},
      {"HEX 03", kHex, "HEX", h0, first, hexRecord(3, 0, four), 2, 19, {}, hLast, last, true},
      {"HEX 04", kHex, "HEX", h0, first, hexLinearBase(0), 2, 15, {}, hLast, last, true},
      {"HEX 05", kHex, "HEX", h0, first, hexRecord(5, 0, four), 2, 19, {}, hLast, last, true},
      // The character column behind column 58 is not examined.
      {"DBG",
       kDbg,
       "DBG",
       dbgLine(0, 0x0900, dumpFirst),
       {{0x0800, dumpFirst}},
       dbgLine(0x0000, 0x1334, dump),
       5,
       58,
       {{0x1234, dump}},
       dbgLine(0, 0x3100, std::string(16, '\x66')),
       {{0x3000, std::string(16, '\x66')}},
       false},
      {"DBG at the last offset",
       kDbg,
       "DBG",
       dbgLine(0, 0x0900, dumpFirst),
       {{0x0800, dumpFirst}},
       dbgLine(0x0000, 0xFFFF, dump),
       5,
       58,
       {{0xFEFF, dump}},
       dbgLine(0, 0x3100, std::string(16, '\x66')),
       {{0x3000, std::string(16, '\x66')}},
       false},
  };
  for (const Truncation& row : rows) {
    checkEveryPrefix(row);
  }
}

// --- Addresses -------------------------------------------------------------------------------

// A record's bytes may end at FFFF but not run on past it: wrapped to 0000 they would land
// where its tool chain never put them.
TEST(ReadTextInput, RecordsMayNotRunPastFFFF) {
  const std::string four = bytes({1, 2, 3, 4});
  // 252 bytes are the most an S1 record can hold: its count of at most 255 also covers two address
  // bytes and the checksum.
  const std::string most = patternBytes(252, 51);
  const std::string hexMost = patternBytes(0x9F, 52);
  const std::string dump = patternBytes(16, 53);
  // Stores a byte at 0x0000, the place a wrapped record would run into. Four bytes from 0xFFFE
  // would put their last two at 0x0000 and 0x0001; the file has to fail before that.
  const std::string before = s1(0x0000, "\x05") + "\n";
  const std::string hexBefore = ihex(0x0000, "\x05") + "\n";
  // A record fits if its first address plus its size is at most 0x10000: 0xFFFC + 4 does, 0xFFFE +
  // 4 does not. The base does not matter to this, as the rows behind base 1 and segment F000 show.
  struct Row {
    const char* name;
    std::string format;
    std::string text;
    Expect want;
  } rows[] = {
      {"S1 ending at FFFF", kS19, before + s1(0xFFFC, four) + "\n",
       loads("in", kS19, 2, {{0x0000, "\x05"}, {0xFFFC, four}})},
      {"S1 of one byte at FFFF", kS19, s1(0xFFFF, "\x07") + "\n",
       loads("in", kS19, 1, {{0xFFFF, "\x07"}})},
      {"S1 of 252 bytes ending at FFFF", kS19, s1(0x10000 - 252, most) + "\n",
       loads("in", kS19, 1, {{0x10000 - 252, most}})},
      {"S1 from FFFE", kS19, before + s1(0xFFFE, four) + "\n",
       fails(formatLine("in", kS19) + widerError(1))},
      {"S1 of 252 bytes from FFFF", kS19, s1(0xFFFF, most) + "\n",
       fails(formatLine("in", kS19) + widerError(0))},
      {"S2 from 00FFFE", kS19, s2(0x00FFFE, four) + "\n",
       fails(formatLine("in", kS19) + widerError(0))},
      {"HEX ending at FFFF", kHex, hexBefore + ihex(0xFFFC, four) + "\n",
       loads("in", kHex, 2, {{0x0000, "\x05"}, {0xFFFC, four}})},
      {"HEX from FFFE", kHex, hexBefore + ihex(0xFFFE, four) + "\n",
       fails(formatLine("in", kHex) + widerError(1))},
      {"HEX of 9F bytes from FFF0", kHex, ihex(0xFFF0, hexMost) + "\n",
       fails(formatLine("in", kHex) + widerError(0))},
      // Checksum and line come first.
      {"HEX from FFFE with a wrong checksum", kHex, withChecksum(ihex(0xFFFE, four), 0) + "\n",
       fails(formatLine("in", kHex) + checksumError(0, recordChecksum(ihex(0xFFFE, four)), 0))},
      {"HEX from FFFE with text behind", kHex, ihex(0xFFFE, four) + "x\n",
       fails(formatLine("in", kHex) + formatError("HEX", 0))},
      {"HEX behind base 1 ending at FFFF", kHex,
       hexLinearBase(1) + "\n" + ihex(0xFFFC, four) + "\n",
       inArea(loads("in", kHex, 2, {{0xFFFC, four}}), 1)},
      {"HEX behind base 1 from FFFE", kHex, hexLinearBase(1) + "\n" + ihex(0xFFFE, four) + "\n",
       fails(formatLine("in", kHex) + widerError(1))},
      {"HEX behind segment F000 from FFFE", kHex,
       hexSegmentBase(0xF000) + "\n" + ihex(0xFFFE, four) + "\n",
       fails(formatLine("in", kHex) + widerError(1))},
      // The origin, offset 0100, is address 0000: a dump ends at FF0E, and one below the origin
      // would start below 0000.
      {"DBG at the last offset", kDbg, dbgLine(0, 0xFFFF, dump) + "\n",
       loads("in", kDbg, 1, {{0xFEFF, dump}})},
      {"DBG at offset 00F8", kDbg, dbgLine(0, 0x00F8, dump) + "\n",
       fails(formatLine("in", kDbg) + widerError(0))},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    check(readFile(row.text), row.want);
  }
}

// The empty records of a row may name different areas, such as 0x050000 and 0x12345678, and still
// load together: without a byte to store, the address is compared with nothing. The summary of a
// file with no other data shows the empty range.
TEST(ReadTextInput, EmptyRecordsStoreNothingAndDoNotWidenTheRange) {
  const std::string code = bytes({0xC3, 0x00, 0xF8});
  struct Row {
    const char* name;
    std::string format;
    std::string text;
    Stores stores;
  } rows[] = {
      // The end of some files is a data record of count 0 at address 0000.
      {"HEX count 0 behind data", kHex, ihex(0xF800, code) + "\n:0000000000\n", {{0xF800, code}}},
      {"HEX count 0 alone", kHex, ":0000000000\n", {}},
      {"HEX count 0 behind a base", kHex, hexLinearBase(7) + "\n" + ihex(0x1234, "") + "\n", {}},
      {"S1 counts 2 and 3",
       kS19,
       sRecordWithCount('1', 0x02, 0x0000, "") + "\n" + sRecordWithCount('1', 0x03, 0x0010, "") +
           "\n",
       {}},
      {"S2 count 4 and S3 count 5",
       kS19,
       sRecordWithCount('2', 0x04, 0x050000, "") + "\n" +
           sRecordWithCount('3', 0x05, 0x12345678, "") + "\n",
       {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Counts line feeds, so the texts in this table must end with one, or the last line would be
    // missed.
    const unsigned lines =
        static_cast<unsigned>(std::count(row.text.begin(), row.text.end(), '\n'));
    // A record that stores nothing does not fix the area either.
    check(readFile(row.text), loads("in", row.format, lines, row.stores));
  }
}

// The files of a run share one area: the 64 KiB of the wider address space that the image
// holds, fixed by the first data byte any of them stores.
TEST(ReadTextInput, AllDataOfARunLiesInOneArea) {
  const std::string four = bytes({1, 2, 3, 4});
  const std::string sixteen = patternBytes(16, 61);
  const std::string dump = patternBytes(16, 62);
  // The area is the full address divided by 0x10000. Segment 0x1234 stands for 0x12340, and offset
  // 0x0010 makes it 0x12350: area 1 at 0x2350. With segment 0x0100 the base is 0x1000, so 16 bytes
  // at offset 0xEFF8 start at 0xFFF8 and would reach into the next area.
  struct Row {
    const char* name;
    std::vector<InputFile> files;
    std::string messages;
    bool ok;
    Stores stores;  // when every file loads
    uint64_t area;
    AddressArea before;
  } rows[] = {
      {"S2 and S3 above 64 KiB",
       {{"a", s2(0x012000, four) + "\n" + s3(0x0001F000, sixteen) + "\n"}},
       formatLine("a", kS19) + summaryLine(2, "a", 0x2000, 0xF00F),
       true,
       {{0x2000, four}, {0xF000, sixteen}},
       1,
       {}},
      {"S3 high in the 32 bits",
       {{"a", s3(0xFFFF0010, four) + "\n"}},
       formatLine("a", kS19) + summaryLine(1, "a", 0x0010, 0x0013),
       true,
       {{0x0010, four}},
       0xFFFF,
       {}},
      {"S2 ending at the area's last byte",
       {{"a", s2(0x01FFFC, four) + "\n"}},
       formatLine("a", kS19) + summaryLine(1, "a", 0xFFFC, 0xFFFF),
       true,
       {{0xFFFC, four}},
       1,
       {}},
      {"S2 across two areas",
       {{"a", s2(0x01FFFE, four) + "\n"}},
       formatLine("a", kS19) + widerError(0),
       false,
       {},
       0,
       {}},
      {"S3 past 32 bits",
       {{"a", s3(0xFFFFFFFE, four) + "\n"}},
       formatLine("a", kS19) + widerError(0),
       false,
       {},
       0,
       {}},
      {"S2 in area 1, then S1",
       {{"a", s2(0x012000, four) + "\n" + s1(0x3000, four) + "\n"}},
       formatLine("a", kS19) + widerError(1),
       false,
       {},
       0,
       {}},
      {"S1, then S2 in area 1",
       {{"a", s1(0x3000, four) + "\n" + s2(0x012000, four) + "\n"}},
       formatLine("a", kS19) + widerError(1),
       false,
       {},
       0,
       {}},
      {"S2 in area 0 beside S1",
       {{"a", s1(0x3000, four) + "\n" + s2(0x004000, four) + "\n"}},
       formatLine("a", kS19) + summaryLine(2, "a", 0x3000, 0x4003),
       true,
       {{0x3000, four}, {0x4000, four}},
       0,
       {}},
      // The checksum is tested before the address.
      {"S2 in another area with a wrong checksum",
       {{"a", s1(0x3000, four) + "\n" + withChecksum(s2(0x012000, four), 0) + "\n"}},
       formatLine("a", kS19) + checksumError(1, recordChecksum(s2(0x012000, four)), 0),
       false,
       {},
       0,
       {}},
      {"04 base: value times 65536",
       {{"a", hexLinearBase(2) + "\n" + ihex(0x1000, four) + "\n"}},
       formatLine("a", kHex) + summaryLine(2, "a", 0x1000, 0x1003),
       true,
       {{0x1000, four}},
       2,
       {}},
      {"02 base: value times 16",
       {{"a", hexSegmentBase(0x1000) + "\n" + ihex(0x1000, four) + "\n"}},
       formatLine("a", kHex) + summaryLine(2, "a", 0x1000, 0x1003),
       true,
       {{0x1000, four}},
       1,
       {}},
      {"02 base that is no multiple of 64 KiB",
       {{"a", hexSegmentBase(0x1234) + "\n" + ihex(0x0010, four) + "\n"}},
       formatLine("a", kHex) + summaryLine(2, "a", 0x2350, 0x2353),
       true,
       {{0x2350, four}},
       1,
       {}},
      {"02 base within area 0",
       {{"a", hexSegmentBase(0x0100) + "\n" + ihex(0x0010, four) + "\n"}},
       formatLine("a", kHex) + summaryLine(2, "a", 0x1010, 0x1013),
       true,
       {{0x1010, four}},
       0,
       {}},
      {"a base record alone fixes no area",
       {{"a", hexLinearBase(0x0800) + "\n"}, {"b", s1(0x0100, four) + "\n"}},
       formatLine("a", kHex) + summaryLine(1, "a", 0xFFFF, 0x0000) + formatLine("b", kS19) +
           summaryLine(1, "b", 0x0100, 0x0103),
       true,
       {{0x0100, four}},
       0,
       {}},
      {"the last base counts, of either type",
       {{"a", hexLinearBase(1) + "\n" + hexSegmentBase(0x2000) + "\n" + ihex(0x0100, four) + "\n"}},
       formatLine("a", kHex) + summaryLine(3, "a", 0x0100, 0x0103),
       true,
       {{0x0100, four}},
       2,
       {}},
      {"a second base in another area",
       {{"a", hexLinearBase(1) + "\n" + ihex(0x0100, four) + "\n" + hexLinearBase(2) + "\n" +
                  ihex(0x0200, four) + "\n"}},
       formatLine("a", kHex) + widerError(3),
       false,
       {},
       0,
       {}},
      {"back to base 0 in area 1",
       {{"a", hexLinearBase(1) + "\n" + ihex(0x0100, four) + "\n" + hexLinearBase(0) + "\n" +
                  ihex(0x0200, four) + "\n"}},
       formatLine("a", kHex) + widerError(3),
       false,
       {},
       0,
       {}},
      {"02 base, record running into the next area",
       {{"a",
         hexSegmentBase(0x0100) + "\n" + ihex(0x0000, four) + "\n" + ihex(0xEFF8, sixteen) + "\n"}},
       formatLine("a", kHex) + widerError(2),
       false,
       {},
       0,
       {}},
      {"02 base, offset wrapping back into the area below",
       {{"a", hexSegmentBase(0x0100) + "\n" + ihex(0xFFFE, four) + "\n"}},
       formatLine("a", kHex) + widerError(1),
       false,
       {},
       0,
       {}},
      {"02 base FFFF, record across 1 MiB",
       {{"a", hexSegmentBase(0xFFFF) + "\n" + ihex(0x0008, sixteen) + "\n"}},
       formatLine("a", kHex) + widerError(1),
       false,
       {},
       0,
       {}},
      {"02 base FFFF, offset wrapping back below 1 MiB",
       {{"a", hexSegmentBase(0xFFFF) + "\n" + ihex(0xFFF8, sixteen) + "\n"}},
       formatLine("a", kHex) + widerError(1),
       false,
       {},
       0,
       {}},
      {"a base lasts only to the end of its file",
       {{"a", hexLinearBase(1) + "\n" + ihex(0x0100, four) + "\n"},
        {"b", ihex(0x0200, four) + "\n"}},
       formatLine("a", kHex) + summaryLine(2, "a", 0x0100, 0x0103) + formatLine("b", kHex) +
           widerError(0),
       false,
       {},
       0,
       {}},
      {"each file names its own base",
       {{"a", hexLinearBase(1) + "\n" + ihex(0x0100, four) + "\n"},
        {"b", hexLinearBase(1) + "\n" + ihex(0x0200, four) + "\n"},
        {"c", s2(0x010300, four) + "\n"}},
       formatLine("a", kHex) + summaryLine(2, "a", 0x0100, 0x0103) + formatLine("b", kHex) +
           summaryLine(2, "b", 0x0200, 0x0203) + formatLine("c", kS19) +
           summaryLine(1, "c", 0x0300, 0x0303),
       true,
       {{0x0100, four}, {0x0200, four}, {0x0300, four}},
       1,
       {}},
      {"an earlier file's area refuses a dump",
       {{"a", s2(0x052000, four) + "\n"}, {"b", dbgLine(0, 0x0100, dump) + "\n"}},
       formatLine("a", kS19) + summaryLine(1, "a", 0x2000, 0x2003) + formatLine("b", kDbg) +
           widerError(0),
       false,
       {},
       0,
       {}},
      {"an earlier file's area refuses S1",
       {{"a", s2(0x052000, four) + "\n"}, {"b", s1(0x0000, four) + "\n" + s1(0x0004, four)}},
       formatLine("a", kS19) + summaryLine(1, "a", 0x2000, 0x2003) + formatLine("b", kS19) +
           widerError(0),
       false,
       {},
       0,
       {}},
      {"an earlier file without data fixes no area",
       {{"a", sRecordWithCount('2', 4, 0x050000, "") + "\n"}, {"b", s1(0x0000, four) + "\n"}},
       formatLine("a", kS19) + summaryLine(1, "a", 0xFFFF, 0x0000) + formatLine("b", kS19) +
           summaryLine(1, "b", 0x0000, 0x0003),
       true,
       {{0x0000, four}},
       0,
       {}},
      {"an area fixed before the file: S3 in it",
       {{"a", s3(0x00072000, four) + "\n"}},
       formatLine("a", kS19) + summaryLine(1, "a", 0x2000, 0x2003),
       true,
       {{0x2000, four}},
       7,
       {true, 7}},
      {"an area fixed before the file: S1 refused",
       {{"a", s1(0x2000, four) + "\n"}},
       formatLine("a", kS19) + widerError(0),
       false,
       {},
       7,
       {true, 7}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Conditions setup;
    // Most rows leave this unknown, so their first stored byte decides. The rows that give area 7
    // show that an area set before the run binds its first file too.
    setup.area = row.before;
    Outcome outcome = readRun(row.files, setup);
    EXPECT_EQ(outcome.messages, row.messages);
    EXPECT_EQ(outcome.ok, row.ok);
    // Holds for the failing rows as well, because in each of them it is the last file that fails.
    EXPECT_EQ(outcome.filesRead, row.files.size());
    if (row.ok) {
      expectImage(outcome, row.stores);
      expectRange(outcome.range, rangeOf(row.stores));
      EXPECT_TRUE(outcome.area.known);
      EXPECT_EQ(outcome.area.value, row.area);
    } else {
      // Only files that loaded widen the run's range.
      AddressRange loaded;
      // Leaves out the last file, the one that failed, and reads the others alone to learn the
      // range they brought. In the row where an S2 at 0x052000 comes before a dump, the range must
      // be 0x2000 to 0x2003. One block size will do, as readRun has just compared them all.
      for (size_t i = 0; i + 1 < row.files.size(); ++i) {
        Outcome alone = readRunOnce({row.files[i]}, setup, 65536);
        widen(loaded, alone.range.lowAddress, alone.range.highAddress);
      }
      expectRange(outcome.range, loaded);
    }
  }
}

// --- Text form -------------------------------------------------------------------------------

TEST(ReadTextInput, CtrlZEndsTheFile) {
  const std::string a = s1(0x0100, "\x01") + "\n";
  const std::string b = s1(0x0200, "\x02");
  // The escape for Ctrl-Z stands at the end of its literal and the rest is added with +. Written
  // in one literal, hex digits behind it, as in the row with 0702, would become part of the
  // escape.
  struct Row {
    const char* name;
    std::string text;
    Expect want;
  } rows[] = {
      {"Ctrl-Z line after line 0", a + "\x1A" + "garbage\n" + b + "\n",
       loads("in", kS19, 1, {{0x0100, "\x01"}})},
      {"Ctrl-Z behind a last line without line feed", a + b + "\x1A\n" + "junk",
       loads("in", kS19, 2, {{0x0100, "\x01"}, {0x0200, "\x02"}})},
      {"Ctrl-Z right behind a line's record", a + b + "\x1A" + " comment\n" + a,
       loads("in", kS19, 2, {{0x0100, "\x01"}, {0x0200, "\x02"}})},
      // What is left of the record is a line cut short.
      {"Ctrl-Z inside a record", a + "S1\x1A" + "0702000102030400\n",
       fails(formatLine("in", kS19) + digitError(1))},
      {"Ctrl-Z inside a dump line",
       dbgLine(0, 0x0100, std::string(16, '\x01')) + "\n" +
           withCharacter(dbgLine(0, 0x0200, std::string(16, '\x02')), 30, '\x1A') + "\n",
       fails(formatLine("in", kDbg) + digitError(1))},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    check(readFile(row.text), row.want);
  }
}

// Carriage returns are taken out before lines are looked at, wherever they stand. They neither end
// a line nor fill a column: a file with carriage returns alone is one long line, and its second
// record is text behind the first.
TEST(ReadTextInput, CarriageReturnsAreDropped) {
  const std::string two = bytes({0x11, 0x22});
  const std::string a = s1(0x0100, two);
  const std::string b = ihex(0x0100, two);
  std::string crInside = a;
  // The later position goes first; the other way round, the two characters put in at 2 would have
  // moved position 6.
  crInside.insert(6, "\r");
  crInside.insert(2, "\r\r");
  struct Row {
    const char* name;
    std::string text;
    Expect want;
  } rows[] = {
      {"S19 with carriage returns around and inside records",
       a + "\r\n" + crInside + "\n\r" + a + "\r\r\n", loads("in", kS19, 3, {{0x0100, two}})},
      {"HEX behind a leading carriage return", "\r" + b + "\r\n" + b + "\r\n",
       loads("in", kHex, 2, {{0x0100, two}})},
      // A line holding only a carriage return is blank.
      {"a line of a carriage return", a + "\r\n\r\n",
       fails(formatLine("in", kS19) + formatError("S19", 1))},
      // Without line feeds the records stand on one line: the second must not be passed over.
      {"S19 with carriage returns alone as line ends", a + "\r" + a + "\r" + a + "\r",
       fails(formatLine("in", kS19) + formatError("S19", 0))},
      {"HEX with carriage returns alone as line ends", b + "\r" + kHexEnd + "\r",
       fails(formatLine("in", kHex) + formatError("HEX", 0))},
      {"DBG with carriage returns in the columns",
       dbgLine(0, 0x0200, patternBytes(16, 71)).insert(11, "\r").insert(40, "\r\r") + "\r\n",
       loads("in", kDbg, 1, {{0x0100, patternBytes(16, 71)}})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    check(readFile(row.text), row.want);
  }
}

// A line longer than 4095 characters is handed on in pieces, and each piece counts as a line of
// its own, both in the summary and in error numbers. A record is thus found again at character
// 4095 and 8190 of a long line, and the piece there has to begin with one.
TEST(ReadTextInput, LongLinesArriveInPiecesOf4095) {
  const std::string two = bytes({1, 2});
  const std::string a = s1(0x0100, two);
  const std::string b = s1(0x0200, bytes({3, 4}));
  const std::string h = ihex(0x0300, two);
  const std::string d = dbgLine(0, 0x0500, patternBytes(16, 81));
  // 9,000 characters and a line feed: pieces of 4095, 4095 and 811, each read as a line.
  std::string s19Line = a + std::string(4095 - a.size(), ' ') + b;
  s19Line += std::string(8190 - s19Line.size(), '\t') + "S0030000FC";
  // The third piece begins with a header, which is not examined behind its type, so the run of z
  // may follow it.
  s19Line += std::string(9000 - s19Line.size(), 'z') + "\n";
  std::string hexLine = h + std::string(4095 - h.size(), ' ') + kHexEnd;
  // HEX allows blanks alone behind a record, so the fillers here are spaces and tabs, where the
  // dump below can use letters in its character column.
  hexLine += std::string(8190 - hexLine.size(), '\t') + h;
  hexLine += std::string(9000 - hexLine.size(), ' ') + "\n";
  std::string dbgLong = d + std::string(4095 - d.size(), 'x') + d;
  dbgLong += std::string(8190 - dbgLong.size(), 'y') + d;
  dbgLong += std::string(9000 - dbgLong.size(), 'z') + "\n";
  // Guards the row arithmetic: 9001 less two pieces of 4095 leaves the 811 characters of the
  // third.
  ASSERT_EQ(s19Line.size(), 9001u);
  struct Row {
    const char* name;
    std::string text;
    Expect want;
  } rows[] = {
      {"S19 records at the pieces' starts", s19Line,
       loads("in", kS19, 3, {{0x0100, two}, {0x0200, bytes({3, 4})}})},
      {"HEX records at the pieces' starts", hexLine + h + "\n",
       loads("in", kHex, 4, {{0x0300, two}, {0x0300, two}, {0x0300, two}})},
      {"DBG lines at the pieces' starts", dbgLong + "\n",
       fails(formatLine("in", kDbg) + formatError("DBG", 3))},
      {"DBG lines at the pieces' starts, then the end", dbgLong,
       loads("in", kDbg, 3, {{0x0400, patternBytes(16, 81)}})},
      // The second piece begins with a space: it is no record.
      {"the second piece is no record", a + std::string(9000 - a.size(), ' ') + "\n",
       fails(formatLine("in", kS19) + formatError("S19", 1))},
      {"the second piece is no record, on line 2",
       a + "\n" + a + std::string(9000 - a.size(), ' ') + "\n",
       fails(formatLine("in", kS19) + formatError("S19", 2))},
      {"text behind a record in the first piece",
       a + std::string(100, ' ') + "x" + std::string(9000 - a.size() - 101, ' ') + "\n",
       fails(formatLine("in", kS19) + formatError("S19", 0))},
      {"a piece ends right behind a record",
       a + "\n" + a + std::string(4095 - a.size(), ' ') + b + "\n",
       loads("in", kS19, 3, {{0x0100, two}, {0x0200, bytes({3, 4})}})},
      // A record is read from a piece's start only: the start of one cut by the piece's end is
      // text behind the piece's own record.
      {"a record across a piece's end",
       a + "\n" + a + std::string(4095 - a.size() - 5, ' ') + b + "\n",
       fails(formatLine("in", kS19) + formatError("S19", 1))},
      {"a record across a piece's end behind blanks alone",
       a + "\n" + std::string(4095 - 5, ' ') + b + "\n",
       fails(formatLine("in", kS19) + formatError("S19", 1))},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    check(readFile(row.text), row.want);
  }
}

// The line feed counts towards the 4095. With 4094 characters in front of it the line is one
// piece. With 4095 the line feed is left over, becomes a piece of its own and is read as a blank
// line, which is an error in all three formats. Only at the end of the file, without a line feed,
// may 4095 characters stand.
TEST(ReadTextInput, LineOf4095CharactersIsOnePiece) {
  const std::string two = bytes({1, 2});
  const std::string a = s1(0x0100, two);
  const std::string h = ihex(0x0100, two);
  const std::string d = dbgLine(0x0000, 0x0200, patternBytes(16, 91));
  struct Row {
    const char* name;
    std::string text;
    Expect want;
  } rows[] = {
      {"S19 4094 and line feed", a + std::string(4094 - a.size(), ' ') + "\n" + a + "\n",
       loads("in", kS19, 2, {{0x0100, two}})},
      {"S19 4095 and line feed", a + std::string(4095 - a.size(), ' ') + "\n" + a + "\n",
       fails(formatLine("in", kS19) + formatError("S19", 1))},
      {"S19 4095 at the end", a + "\n" + a + std::string(4095 - a.size(), ' '),
       loads("in", kS19, 2, {{0x0100, two}})},
      {"S19 4096 at the end", a + "\n" + a + std::string(4096 - a.size(), ' '),
       fails(formatLine("in", kS19) + formatError("S19", 2))},
      {"HEX 4094 and line feed", h + "\n" + h + std::string(4094 - h.size(), ' ') + "\n",
       loads("in", kHex, 2, {{0x0100, two}})},
      {"HEX 4095 and line feed", h + "\n" + h + std::string(4095 - h.size(), ' ') + "\n",
       fails(formatLine("in", kHex) + formatError("HEX", 2))},
      {"DBG 4094 and line feed", d + "\n" + d + std::string(4094 - d.size(), '.') + "\n",
       loads("in", kDbg, 2, {{0x0100, patternBytes(16, 91)}})},
      {"DBG 4095 and line feed", d + "\n" + d + std::string(4095 - d.size(), '.') + "\n",
       fails(formatLine("in", kDbg) + formatError("DBG", 2))},
      {"DBG 4095 and another line", d + "\n" + d + std::string(4095 - d.size(), '.') + d + "\n",
       loads("in", kDbg, 3, {{0x0100, patternBytes(16, 91)}})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    check(readFile(row.text), row.want);
  }
}

// The rest of the line behind a NUL is dropped, but the NUL still counts as something standing
// there: right behind a checksum it is an error, where the plain end of the line would not be.
TEST(ReadTextInput, NulByteEndsTheLinesText) {
  const std::string nul(1, '\0');
  const std::string a = s1(0x0100, "\x11");
  const std::string dump = patternBytes(16, 101);
  const std::string d = dbgLine(0, 0x0100, dump);
  // The dump columns are computed from the byte's number: 11 + 3 * 10 is the first digit of byte
  // 10, and 13 + 3 * 14 = 55 is the last separator. Column 60 lies in the character column, which
  // is not looked at.
  struct Row {
    const char* name;
    std::string text;
    Expect want;
  } rows[] = {
      {"inside the data", a + "\n" + s1(0x2000, bytes({1, 2, 3, 4})).insert(12, nul) + "\n",
       fails(formatLine("in", kS19) + digitError(1))},
      {"in place of the checksum's last digit",
       a + "\n" + withCharacter(s1(0x2000, "\x05"), 11, '\0') + "\n",
       fails(formatLine("in", kS19) + digitError(1))},
      {"behind the checksum", a + "\n" + a + nul + "GARBAGE\n",
       fails(formatLine("in", kS19) + formatError("S19", 1))},
      {"first character of line 1", a + "\n" + nul + a + "\n",
       fails(formatLine("in", kS19) + formatError("S19", 1))},
      {"HEX line", ihex(0, "\x01") + "\n" + nul + ":\n",
       fails(formatLine("in", kHex) + formatError("HEX", 1))},
      {"HEX behind the checksum", ihex(0, "\x01") + "\n" + ihex(1, "\x02") + nul + "\n",
       fails(formatLine("in", kHex) + formatError("HEX", 1))},
      // In a dump line the bytes behind the NUL are missing; the character column may hold one.
      {"DBG in byte 10", d + "\n" + withCharacter(d, 11 + 3 * 10, '\0') + "\n",
       fails(formatLine("in", kDbg) + digitError(1))},
      {"DBG in a separator", d + "\n" + withCharacter(d, 13 + 3 * 14, '\0') + "\n",
       fails(formatLine("in", kDbg) + digitError(1))},
      {"DBG in the segment", d + "\n" + withCharacter(d, 2, '\0') + "\n",
       fails(formatLine("in", kDbg) + formatError("DBG", 1))},
      {"DBG in the character column", d + "\n" + withCharacter(d, 60, '\0') + "\n",
       loads("in", kDbg, 2, {{0x0000, dump}})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    check(readFile(row.text), row.want);
  }
}

// --- Read errors -----------------------------------------------------------------------------

TEST(ReadTextInput, ReadErrorEndsTheFileWithoutSummary) {
  const std::string line0 = s1(0x0100, bytes({1, 2})) + "\n";
  const std::string line1 = s1(0x0200, bytes({3, 4})) + "\n";
  const std::string text = line0 + line1 + line0;
  const std::string cannot = cannotReadLine("in");
  const std::string s19 = formatLine("in", kS19);
  struct Row {
    size_t failAt;
    std::string messages;
  } rows[] = {
      {0, cannot},
      {5, cannot},
      {line0.size() - 1, cannot},
      {line0.size(), s19 + cannot},
      {line0.size() + 1, s19 + cannot},
      {line0.size() + 4, s19 + cannot},
      {line0.size() + line1.size() - 1, s19 + cannot},
      {line0.size() + line1.size(), s19 + cannot},
      {text.size() - 1, s19 + cannot},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("fail at " + std::to_string(row.failAt));
    Conditions setup;
    setup.failAt = row.failAt;
    setup.range = {0x0300, 0x0300};
    check(readFile(text, setup), fails(row.messages), setup);
  }
}

// A read error cuts the line it falls into: that line was never read whole, so what its first
// characters hold must not decide the message, whichever way the block met the line.
TEST(ReadTextInput, ReadErrorInsideALineIsReportedAsSuch) {
  const std::string line0 = s1(0x0100, bytes({1, 2})) + "\n";
  // The right sum is 0xF1, so a checksum of 0 is wrong and would be reported if the line were
  // judged before its end was read.
  const std::string bad = withChecksum(s1(0x0200, bytes({3, 4})), 0);
  struct Row {
    const char* name;
    std::string line1;
    size_t cut;  // characters of line 1 before the failing read
  } rows[] = {
      {"a record with a wrong checksum, cut before its line feed", bad, bad.size()},
      {"a record with a wrong checksum, cut in its trailing blanks", bad + "    ", bad.size() + 2},
      {"a line of no record, cut after two characters", "XY1234", 2},
      {"a record with a bad digit, cut before its line feed", withCharacter(bad, 6, 'G'),
       bad.size()},
      {"a good record, cut in its trailing blanks", s1(0x0200, bytes({3, 4})) + " \t  ",
       bad.size() + 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Conditions setup;
    setup.failAt = line0.size() + row.cut;
    check(readFile(line0 + row.line1 + "\n" + line0, setup),
          fails(formatLine("in", kS19) + cannotReadLine("in")), setup);
  }
  // A format error met in a line read whole before the failing read is reported on its own.
  Conditions setup;
  setup.failAt = line0.size() + 3;
  check(readFile(line0 + "\n" + line0, setup),
        fails(formatLine("in", kS19) + formatError("S19", 1)), setup);
}

TEST(ReadTextInput, ReadFailureBehindCtrlZIsNeverMet) {
  // Nothing behind a Ctrl-Z is part of the text, so a fault in the bytes there cannot matter.
  const std::string line0 = s1(0x0100, bytes({1, 2})) + "\n";
  Conditions setup;
  setup.failAt = line0.size() + 4;
  check(readFile(line0 + "\x1A" + "more bytes\n", setup),
        loads("in", kS19, 1, {{0x0100, bytes({1, 2})}}), setup);
}

// --- Block boundaries ------------------------------------------------------------------------

// A first line of growing length moves every later record across every position of the block,
// and the last block of the file is a short one: the record's line end behind the block, the
// block ending inside the record, at its line feed, and inside a carriage return pair.
TEST(ReadTextInput, RecordsAtEveryPositionOfABlock) {
  const std::string data = patternBytes(24, 111);
  const std::string dump = patternBytes(16, 112);
  // One bit away from the right sum, so the record differs from a good one in its checksum alone.
  const std::string badSum = withChecksum(s1(0x1018, data), recordChecksum(s1(0x1018, data)) ^ 1);
  struct Row {
    const char* name;
    std::string format;
    std::string head;  // line 0 up to its padding, which the format does not examine
    std::string body;
    unsigned lines;       // of body
    Stores stores;        // when it loads
    std::string message;  // when it fails
  } rows[] = {
      {"S19",
       kS19,
       "S0030000FC",
       s1(0x1000, data) + " \t  \r\n" + s1(0x1018, data) + "\r\n" + s1(0x1030, data.substr(0, 5)) +
           "\nS9030000FC\r\n",
       4,
       {{0x1000, data}, {0x1018, data}, {0x1030, data.substr(0, 5)}},
       ""},
      {"HEX",
       kHex,
       kHexEnd,
       ihex(0x2000, data) + "\t\t\r\n" + hexLinearBase(0) + "\r\n" + ihex(0x2018, data) + "\n" +
           kHexEnd,
       4,
       {{0x2000, data}, {0x2018, data}},
       ""},
      {"DBG",
       kDbg,
       dbgLine(0, 0x3100, dump),
       dbgLine(0, 0x3110, dump) + "\r\n" + dbgLine(0, 0x3120, dump).substr(0, 58) + "\n" +
           dbgLine(0, 0x3130, dump) + "  more\r\n",
       3,
       {{0x3000, dump}, {0x3010, dump}, {0x3020, dump}, {0x3030, dump}},
       ""},
      // Failures are found wherever the block cuts the failing line, and named alike.
      {"S19 checksum error",
       kS19,
       "S0030000FC",
       s1(0x1000, data) + "   \r\n" + badSum + "  \t\r\n" + s1(0x1030, data) + "\n",
       3,
       {},
       checksumError(2, recordChecksum(s1(0x1018, data)), recordChecksum(badSum))},
      {"S19 record in another area",
       kS19,
       "S0030000FC",
       s1(0x1000, data) + "\r\n" + s2(0x011018, data) + "      \r\n" + s1(0x1030, data) + "\n",
       3,
       {},
       widerError(2)},
      {"HEX base record of count 3",
       kHex,
       kHexEnd,
       ihex(0x2000, data) + "\r\n" + hexRecord(4, 0, bytes({0, 1, 2})) + "  \t  \n" +
           ihex(0x2018, data) + "\n",
       3,
       {},
       formatError("HEX", 2)},
      {"DBG line of fifteen bytes",
       kDbg,
       dbgLine(0, 0x3100, dump),
       dbgLine(0, 0x3110, dump) + "\r\n" + dbgLine(0, 0x3120, dump.substr(0, 15)) + "\r\n" +
           dbgLine(0, 0x3130, dump) + "\n",
       3,
       {},
       digitError(2)},
      // Count, end and start address records, checked wherever the block cuts them.
      {"S19 counts and end records",
       kS19,
       "S0030000FC",
       s1(0x1000, data) + "\r\n" + s5(1) + " \r\n" + sRecord('9', 0x1000, "") + "\n" +
           s1(0x1018, data) + "\n" + sCountRecord('6', 3, 1) + "\r\n" + sRecord('8', 0, ""),
       6,
       {{0x1000, data}, {0x1018, data}},
       ""},
      {"S19 record count error",
       kS19,
       "S0030000FC",
       s1(0x1000, data) + "\r\n" + s1(0x1018, data) + "\r\n" + s5(3) + "   \r\n" +
           s1(0x1030, data) + "\n",
       4,
       {},
       recordCountError(3, 2, 3)},
      {"S19 end record of a wrong count",
       kS19,
       "S0030000FC",
       s1(0x1000, data) + "\r\n" + sRecordWithField('9', 4, 3, 0x1000, "") + "  \n" +
           s1(0x1030, data) + "\n",
       3,
       {},
       formatError("S19", 2)},
      {"HEX start address record at address 0001",
       kHex,
       kHexEnd,
       ihex(0x2000, data) + "\r\n" + hexRecord(5, 1, bytes({0, 0, 0x20, 0})) + "  \t  \n" +
           ihex(0x2018, data) + "\n",
       3,
       {},
       formatError("HEX", 2)},
      {"DBG line at offset 0080",
       kDbg,
       dbgLine(0, 0x3100, dump),
       dbgLine(0, 0x3110, dump) + "\r\n" + dbgLine(0, 0x0080, dump) + "\r\n" +
           dbgLine(0, 0x3130, dump) + "\n",
       3,
       {},
       widerError(2)},
  };
  for (const Row& row : rows) {
    // 141 paddings are more than twice the 64 characters of a medium block, so each character of
    // the body takes each place in it. A header may be followed by anything, an end record by
    // blanks, and a dump line has its character column, so spaces do no harm in any head.
    for (size_t pad = 0; pad <= 140; ++pad) {
      SCOPED_TRACE(std::string(row.name) + ", padding " + std::to_string(pad));
      const std::string text = row.head + std::string(pad, ' ') + "\n" + row.body;
      // The rows with a message have no stores, and their failing line has good data in front and
      // behind. The good line behind must not bring the summary back.
      check(readFile(text), row.message.empty()
                                ? loads("in", row.format, row.lines + 1, row.stores)
                                : fails(formatLine("in", row.format) + row.message));
    }
  }
}

// Files of many records of every length, some lines with carriage returns or trailing blanks,
// read whole: every block size gives the same image, and that image is the records' bytes.
TEST(ReadTextInput, LongFilesReadAlikeAtEveryBlockSize) {
  std::string s19Text = "S0030000FC\n";
  std::string hexText;
  std::string dbgText;
  Stores stores;
  Stores dbgStores;
  unsigned address = 0;
  // A record has at most 40 bytes, so stopping 40 short of the end keeps the last one inside the
  // image whatever its length.
  for (unsigned i = 0; address + 40 < 0x10000; ++i) {
    // Since 7 and 40 have no common factor, the lengths go through 1 to 40 in mixed order before
    // they repeat: 1, 8, 15, 22 and so on. The image is filled by about 3,200 records.
    const size_t count = 1 + (i * 7) % 40;
    const std::string data = patternBytes(count, 200 + i);
    const char* ends[] = {"\n", "\r\n", "    \n", "\t\r\n", "\n"};
    const std::string end = ends[i % 5];
    s19Text += s1(address, data) + end;
    hexText += ihex(address, data) + end;
    stores.push_back({address, data});
    // Records lie end to end, so one stored at a wrong place or with a wrong length damages its
    // neighbour and shows in the image.
    address += static_cast<unsigned>(count);
  }
  // Takes one line of 16 bytes in three, which leaves 32 untouched bytes between them for stray
  // writes to show in. The highest line is 0xFED, whose offset 0xFED0 + 0x0100 = 0xFFD0 still fits
  // into four digits.
  for (unsigned line = 0; line < 0xFF0; line += 3) {
    const std::string data = patternBytes(16, 300 + line);
    dbgText += dbgLine(0x1234, (line * 16 + 0x100) & 0xFFFF, data) + (line % 2 ? "\r\n" : "\n");
    dbgStores.push_back({line * 16, data});
  }
  s19Text += "S9030000FC\n";
  hexText += kHexEnd + "\n";
  const unsigned records = static_cast<unsigned>(stores.size());
  // The data records plus the header and the end record; the HEX text has no header, and the dump
  // has data lines alone.
  check(readFile(s19Text), loads("in", kS19, records + 2, stores));
  check(readFile(hexText), loads("in", kHex, records + 1, stores));
  check(readFile(dbgText), loads("in", kDbg, static_cast<unsigned>(dbgStores.size()), dbgStores));
}

}  // namespace
}  // namespace quillet
