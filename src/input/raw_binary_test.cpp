/*
 * Runs loadRawBinary on generated files and checks what it leaves behind: the result, the exact
 * text printed, the completed spec, the address range and the 64 KiB image. Every test but the one
 * on a /proc file goes through loadBinary, which builds a new image, log and area, loads once and
 * hands back copies in a Loaded; expectStored then compares the whole image. Expected text follows
 * the loader's order: a length line where one is due, the opening lines, one line for each chunk
 * skipped or read, then the error. A changed message, or a changed order of messages, therefore
 * fails these tests as surely as a wrong byte.
 */
#include "input/raw_binary.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "image/image.h"
#include "input/byte_source.h"
#include "input/input_spec.h"
#include "support/messages.h"
#include "support/records.h"
#include "support/string_sink.h"

namespace quillet {
namespace {

using quillet_test::binaryLines;
using quillet_test::cannotReadLine;
using quillet_test::chunkLine;
using quillet_test::hexNumber;
using quillet_test::lengthLine;
using quillet_test::shorterLine;
using quillet_test::shorterThanStartLine;
using quillet_test::skipLine;
using quillet_test::wrapError;

// The image is filled with this before a load, so that a store outside the expected addresses
// shows as a changed byte.
constexpr uint8_t kUntouched = 0xEE;

using Bytes = std::vector<uint8_t>;

// File contents in which no two nearby positions, and no positions 256 apart, hold the same
// byte pattern, so that a byte taken from the wrong position shows.
Bytes fileOf(size_t size) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) {
    // The factor 131 is odd, so the 256 bytes of one page all differ; alone it would repeat every
    // 256 positions, and a chunk taken from the wrong place would look right. The shifted terms
    // break that: position 0 gives 3, position 0x100 gives 20, position 0x1000 gives 19 and
    // position 0x10000 gives 8.
    bytes[i] = static_cast<uint8_t>(i * 131 + (i >> 8) * 17 + (i >> 16) * 5 + 3);
  }
  return bytes;
}

// The opening lines of the input rom.img, which every test here loads.
std::string opening(unsigned load, unsigned long length, unsigned offset) {
  return binaryLines("rom.img", load, length, offset);
}

std::string repeated(const std::string& line, unsigned times) {
  std::string lines;
  for (unsigned i = 0; i < times; ++i) {
    lines += line;
  }
  return lines;
}

// The loader skips and reads in chunks of at most 0x1000 bytes and prints a line for each, so
// 0x2345 bytes are written as two lines of 0x1000 and one of 0x345.
std::string skips(unsigned chunk, unsigned times = 1) {
  return repeated(skipLine(chunk), times);
}

std::string reads(unsigned chunk, unsigned times = 1) {
  return repeated(chunkLine(chunk), times);
}

const std::string kCannotRead = cannotReadLine("rom.img");

std::string wrapAround(unsigned long length) {
  return wrapError(length, "rom.img");
}

// What one load left behind, copied out so that it can be checked after loadBinary has returned.
// The range goes in with the caller's earlier value and comes out as the loader left it.
struct Loaded {
  bool result = false;
  std::string messages;
  BinarySpec spec;
  AddressRange range;
  Bytes image;
};

// Loads file as spec describes it. A file that is not sized acts as a pipe or a device, whose
// size is not known beforehand; position tells how far the loader read it.
Loaded loadBinary(BinarySpec spec, const Bytes& file, AddressRange range = AddressRange(),
                  size_t failAt = static_cast<size_t>(-1), bool sized = true,
                  size_t* position = nullptr) {
  // The messages are compared whole, so anything that allocateImage printed into this sink would
  // show up in them too.
  StringSink out;
  Sink sink = out.sink();
  ImageBuffer image = allocateImage("test", sink);
  fillImage(image, kUntouched);
  ByteSource source = memorySource(file.data(), file.size());
  source.failAt = failAt;
  source.sized = sized;
  // The buffer is static and keeps the bytes of earlier loads: a loader that stored more than it
  // had just read would put such leftovers into the image.
  static uint8_t buffer[kChunkSize];
  Loaded loaded;
  loaded.range = range;
  AddressArea area;
  WriteLog log;
  // The target refers to loaded.range, so what the loader does to the range is seen there without
  // copying it back. Area and log start anew with each load, and no load depends on one before it.
  LoadTarget target{image, log, loaded.range, area};
  loaded.result = loadRawBinary(source, "rom.img", spec, target, buffer, sink);
  loaded.messages = out.text;
  // The loader changes its spec argument, here this function's own copy; it is saved after the
  // call to show the length and end address that were filled in.
  loaded.spec = spec;
  // The kImageSize bytes of the image itself are copied, not the slack behind them.
  loaded.image.assign(image.bytes, image.bytes + kImageSize);
  if (position != nullptr) {
    *position = source.position;
  }
  return loaded;
}

// The image holds file bytes [from, from + count) at load (modulo 64 KiB) and nothing else.
void expectStored(const Loaded& loaded, const Bytes& file, unsigned load, size_t from,
                  size_t count) {
  // The expected image is built in full and compared at every address, so a stray store is found
  // as well as a missing one. With a count of 0 file is never indexed, may be empty, and the whole
  // image must be untouched.
  Bytes want(kImageSize, kUntouched);
  for (size_t i = 0; i < count; ++i) {
    want[(load + i) & 0xFFFF] = file[from + i];
  }
  int reported = 0;
  for (size_t a = 0; a < kImageSize; ++a) {
    // The counter moves on mismatches alone, since a matching byte ends the condition before it.
    // At most 8 are printed, where a load shifted by one byte would otherwise report tens of
    // thousands.
    if (loaded.image[a] != want[a] && reported++ < 8) {
      ADD_FAILURE() << "address $" << hexNumber(a) << ": expected " << unsigned(want[a]) << ", got "
                    << unsigned(loaded.image[a]);
    }
  }
}

// A length of 0 asks the loader to take the rest of the file. In that case hasParameters decides
// whether the length found is printed; with a length given, it changes nothing in the output.
BinarySpec specOf(uint16_t load, int32_t length, uint16_t offset, bool hasParameters = true) {
  BinarySpec spec;
  spec.isBinary = true;
  spec.hasParameters = hasParameters;
  spec.loadAddress = load;
  spec.dataLength = length;
  spec.dataOffset = offset;
  spec.endAddress = 0x7777;  // left from an earlier input
  return spec;
}

// One load with an explicit length, so the loader never asks the source for its size. A file that
// is too short is noticed only while skipping or reading.
struct BinaryCase {
  const char* name;
  uint16_t load;
  int32_t length;
  uint16_t offset;
  size_t fileSize;
  std::string lines;  // after the two opening lines
  bool result;
};

TEST(LoadRawBinary, ChunksMessagesAndStoredBytes) {
  // A chunk's line is printed before the chunk is read, so a failing chunk still has its line.
  // With offset 0x80, length 0x200 and a file of 0x100 bytes, the skip takes 0x80, the read asks
  // for 0x200 and gets 0x80; the error then names 0x80 + 0x80 = 0x100 as the file's length and
  // 0x80 + 0x200 = 0x280 as the end wanted.
  const BinaryCase cases[] = {
      {"whole image", 0, 0x10000, 0, 0x10000, reads(0x1000, 16), true},
      {"whole image from a short file", 0, 0x10000, 0, 0x2345,
       reads(0x1000, 3) + shorterLine(0x2345, 0x10000), false},
      {"offset, then the length", 0x100, 0x200, 0x80, 0x1000, skips(0x80) + reads(0x200), true},
      {"offset and length past the file end", 0x100, 0x200, 0x80, 0x100,
       skips(0x80) + reads(0x200) + shorterLine(0x100, 0x280), false},
      {"offset beyond the load address", 0, 0x10, 0x1800, 0x2000,
       skips(0x1000) + skips(0x800) + reads(0x10), true},
      {"file shorter than the offset", 0, 0x10, 0x2800, 0x1800,
       skips(0x1000, 2) + shorterThanStartLine(0x1800, 0x2800), false},
      {"last address", 0xFFFF, 1, 0, 0x10000, reads(1), true},
      {"skip chunks", 0x10, 0x20, 0x2345, 0x3000, skips(0x1000, 2) + skips(0x345) + reads(0x20),
       true},
      {"read chunks, file exactly long enough", 0, 0x2345, 0, 0x2345,
       reads(0x1000, 2) + reads(0x345), true},
      {"one byte short", 0, 0x2345, 0, 0x2344,
       reads(0x1000, 2) + reads(0x345) + shorterLine(0x2344, 0x2345), false},
      {"offset FFFF in a small file", 0, 1, 0xFFFF, 0x10,
       skips(0x1000) + shorterThanStartLine(0x10, 0xFFFF), false},
      // What the file held, and where the data were to end, in all their digits.
      {"the read was to reach 0x10000", 0, 0x10000, 0, 0xF000,
       reads(0x1000, 16) + shorterLine(0xF000, 0x10000), false},
      {"the read was to reach 0x10800", 0, 0x10000, 0x800, 0x10000,
       skips(0x800) + reads(0x1000, 16) + shorterLine(0x10000, 0x10800), false},
      {"a length beyond a short file, with an offset", 0, 0x2100, 0x100, 5000,
       skips(0x100) + reads(0x1000, 2) + shorterLine(5000, 0x2200), false},
      // A final skip of one byte, alone and after a whole chunk.
      {"offset 1", 0x10, 0x20, 1, 0x100, skips(1) + reads(0x20), true},
      {"offset 0x1001", 0x10, 0x20, 0x1001, 0x2000, skips(0x1000) + skips(1) + reads(0x20), true},
      {"offset and length up to the image end", 0x8000, 0x8000, 0x10, 0x8010,
       skips(0x10) + reads(0x1000, 8), true},
  };
  for (const BinaryCase& row : cases) {
    SCOPED_TRACE(row.name);
    const Bytes file = fileOf(row.fileSize);
    // A range of one address in the middle shows widening at either end, and shows that a failed
    // load leaves both ends alone.
    AddressRange before{0x4000, 0x4000};
    Loaded loaded = loadBinary(specOf(row.load, row.length, row.offset), file, before);
    EXPECT_EQ(loaded.result, row.result);
    EXPECT_EQ(loaded.messages,
              opening(row.load, static_cast<unsigned long>(row.length), row.offset) + row.lines);
    // The end address lies one past the last byte and may be 0x10000, as for load 0xFFFF with
    // length 1. It is set before the first skip or read, so it holds for the failing rows too.
    EXPECT_EQ(loaded.spec.endAddress, row.load + row.length);
    if (row.result) {
      expectStored(loaded, file, row.load, row.offset, static_cast<size_t>(row.length));
      unsigned high = (row.load + row.length - 1) & 0xFFFF;
      EXPECT_EQ(loaded.range.lowAddress, row.load < 0x4000 ? row.load : 0x4000);
      EXPECT_EQ(loaded.range.highAddress, high > 0x4000 ? high : 0x4000);
    } else {
      // The image is not compared here: bytes that arrived before the failure have already been
      // stored. Only the range must be as it was.
      EXPECT_EQ(loaded.range.lowAddress, 0x4000);
      EXPECT_EQ(loaded.range.highAddress, 0x4000);
    }
  }
}

TEST(LoadRawBinary, LineEndsAndCtrlZAreOrdinaryBytes) {
  Bytes file;
  for (int i = 0; i < 0x100; ++i) {
    static const uint8_t special[] = {'\r', '\n', 0x1A, 0x00};
    // Every third byte is one of the four special values in turn: CR at 0, LF at 3, 0x1A at 6, NUL
    // at 9, CR again at 12. A loader that dropped, translated or stopped at one of them would
    // shift or lose the bytes behind it.
    file.push_back(i % 3 == 0 ? special[(i / 3) % 4] : static_cast<uint8_t>(i));
  }
  Loaded loaded = loadBinary(specOf(0, 0x100, 0), file);
  EXPECT_TRUE(loaded.result);
  EXPECT_EQ(loaded.messages, opening(0, 0x100, 0) + reads(0x100));
  expectStored(loaded, file, 0, 0, 0x100);
  EXPECT_EQ(loaded.range.lowAddress, 0x0000);
  EXPECT_EQ(loaded.range.highAddress, 0x00FF);
}

TEST(LoadRawBinary, NameAloneLoadsTheWholeFileAtZero) {
  struct Row {
    size_t size;
    std::string lines;
  } rows[] = {
      {0x1234, reads(0x1000) + reads(0x234)},
      {1, reads(1)},
      {0x10000, reads(0x1000, 16)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("file of " + std::to_string(row.size) + " bytes");
    const Bytes file = fileOf(row.size);
    // With hasParameters false no length line is printed, though the length is found in the same
    // way as for an input with parameters.
    Loaded loaded = loadBinary(specOf(0, 0, 0, false), file);
    EXPECT_TRUE(loaded.result);
    EXPECT_EQ(loaded.messages, opening(0, row.size, 0) + row.lines);
    EXPECT_EQ(loaded.spec.dataLength, static_cast<int32_t>(row.size));
    EXPECT_EQ(loaded.spec.endAddress, static_cast<int32_t>(row.size));
    expectStored(loaded, file, 0, 0, row.size);
    EXPECT_EQ(loaded.range.lowAddress, 0);
    EXPECT_EQ(loaded.range.highAddress, row.size - 1);
  }
}

// A length of 0 that stays 0 is a success: no chunk is read, the input's own range stays empty,
// and widening by an empty range leaves 0x1000 to 0x2000 unchanged.
TEST(LoadRawBinary, NameAloneWithAnEmptyFileLoadsNothing) {
  Loaded loaded = loadBinary(specOf(0, 0, 0, false), Bytes(), AddressRange{0x1000, 0x2000});
  EXPECT_TRUE(loaded.result);
  EXPECT_EQ(loaded.messages, opening(0, 0, 0));
  EXPECT_EQ(loaded.spec.endAddress, 0);
  expectStored(loaded, Bytes(), 0, 0, 0);
  EXPECT_EQ(loaded.range.lowAddress, 0x1000);
  EXPECT_EQ(loaded.range.highAddress, 0x2000);
}

TEST(LoadRawBinary, NameAloneRefusesAFileLargerThanTheImage) {
  Loaded loaded = loadBinary(specOf(0, 0, 0, false), fileOf(0x10001));
  EXPECT_FALSE(loaded.result);
  // The size is known before anything is read, so the refusal comes ahead of the opening lines and
  // before any store. The range keeps its empty state, low 0xFFFF and high 0x0000.
  EXPECT_EQ(loaded.messages, wrapAround(0x10001));
  EXPECT_EQ(loaded.range.lowAddress, 0xFFFF);
  EXPECT_EQ(loaded.range.highAddress, 0x0000);
  expectStored(loaded, Bytes(), 0, 0, 0);
}

// A word with "=" parameters but no length takes the rest of the file from its offset; the
// length is told once the file is open. Each row runs with a sized file and with a stream.
TEST(LoadRawBinary, WithoutALengthTheRestOfTheFile) {
  // The length is the file size less the offset, or 0 where the offset lies beyond the end; it
  // must fit in 0x10000 less the load address. At 0xFF00 there is room for 0x100 bytes, so 0x1000
  // - 0x10 = 0xFF0 is refused. At offset 0x1800 a file of 0x1100 bytes gets length 0 and fails
  // only in the skip.
  struct Row {
    const char* name;
    uint16_t load;
    uint16_t offset;
    size_t fileSize;
    std::string messages;
    bool result;
    unsigned long length;  // stored from the offset on
  } rows[] = {
      {"from 0", 0x8000, 0, 0x200, lengthLine(0x200) + opening(0x8000, 0x200, 0) + reads(0x200),
       true, 0x200},
      {"with an offset", 0x100, 0x10, 0x1010,
       lengthLine(0x1000) + opening(0x100, 0x1000, 0x10) + skips(0x10) + reads(0x1000), true,
       0x1000},
      {"up to the image end", 0x8000, 0, 0x8000,
       lengthLine(0x8000) + opening(0x8000, 0x8000, 0) + reads(0x1000, 8), true, 0x8000},
      {"one byte too many", 0x8000, 0, 0x8001, wrapAround(0x8001), false, 0},
      {"a file much too large", 0xFF00, 0x10, 0x1000, wrapAround(0xFF0), false, 0},
      // A final skip of one byte, alone and after a whole chunk.
      {"offset 1", 0x100, 1, 0x21,
       lengthLine(0x20) + opening(0x100, 0x20, 1) + skips(1) + reads(0x20), true, 0x20},
      {"offset 0x1001", 0x100, 0x1001, 0x1021,
       lengthLine(0x20) + opening(0x100, 0x20, 0x1001) + skips(0x1000) + skips(1) + reads(0x20),
       true, 0x20},
      {"the offset at the file end", 0x100, 0x40, 0x40,
       lengthLine(0) + opening(0x100, 0, 0x40) + skips(0x40), true, 0},
      {"a file shorter than the offset", 0x100, 0x1800, 0x1100,
       lengthLine(0) + opening(0x100, 0, 0x1800) + skips(0x1000) + skips(0x800) +
           shorterThanStartLine(0x1100, 0x1800),
       false, 0},
      {"an empty file", 0x100, 0, 0, lengthLine(0) + opening(0x100, 0, 0), true, 0},
  };
  for (const Row& row : rows) {
    // A stream's bytes are stored while its length is being found, and the skip and read loops
    // then only print their lines. Both runs must still give the same text.
    for (bool sized : {true, false}) {
      SCOPED_TRACE(std::string(row.name) + (sized ? ", sized" : ", a stream"));
      const Bytes file = fileOf(row.fileSize);
      // A stream is read to its end, so its refusal shows the same length as a file's.
      Loaded loaded = loadBinary(specOf(row.load, 0, row.offset), file, AddressRange(),
                                 static_cast<size_t>(-1), sized);
      EXPECT_EQ(loaded.result, row.result);
      EXPECT_EQ(loaded.messages, row.messages);
      // A refused stream has already stored as many bytes as there was room for, while a refused
      // sized file has stored none, so the image is compared for successful rows only.
      if (row.result) {
        EXPECT_EQ(loaded.spec.dataLength, static_cast<int32_t>(row.length));
        expectStored(loaded, file, row.load, row.offset, row.length);
      }
    }
  }
}

TEST(LoadRawBinary, AStreamIsNeverReadBeyondWhatCanFit) {
  // A name alone on an endless stream (/dev/zero behind a .bin name) ends after 0x10001 bytes.
  const Bytes endless = fileOf(0x30000);
  size_t position = 0;
  Loaded loaded = loadBinary(specOf(0, 0, 0, false), endless, AddressRange(),
                             static_cast<size_t>(-1), false, &position);
  EXPECT_FALSE(loaded.result);
  EXPECT_EQ(loaded.messages, wrapAround(0x10001));
  // Sixteen whole chunks fill the image and a seventeenth read asks for a single byte; that one
  // byte is enough to prove that the input cannot fit.
  EXPECT_EQ(position, 0x10001u);

  // The whole image from a stream of exactly 64 KiB loads.
  const Bytes full = fileOf(0x10000);
  Loaded whole =
      loadBinary(specOf(0, 0, 0, false), full, AddressRange(), static_cast<size_t>(-1), false);
  // Here the read of the one extra byte gets nothing, which ends the stream at 0x10000 bytes,
  // exactly the room there is.
  EXPECT_TRUE(whole.result);
  EXPECT_EQ(whole.messages, opening(0, 0x10000, 0) + reads(0x1000, 16));
  expectStored(whole, full, 0, 0, 0x10000);

  // The bound is the same for every load address, and counts the skipped bytes too.
  Loaded skipped = loadBinary(specOf(0xF000, 0, 0x100), endless, AddressRange(),
                              static_cast<size_t>(-1), false, &position);
  EXPECT_FALSE(skipped.result);
  // The bytes read less the offset: 0x10101 - 0x100 = 0x10001, although only 0x1000 bytes have
  // room from 0xF000 on.
  EXPECT_EQ(skipped.messages, wrapAround(0x10001));
  EXPECT_EQ(position, 0x10101u);

  // A stream that ends is read to its end: the refusal shows all that arrived beyond the offset.
  Loaded over = loadBinary(specOf(0xF000, 0, 0x100), fileOf(0x1900), AddressRange(),
                           static_cast<size_t>(-1), false, &position);
  EXPECT_FALSE(over.result);
  // 0x1900 - 0x100 = 0x1800 bytes, more than the 0x1000 that fit from 0xF000 on.
  EXPECT_EQ(over.messages, wrapAround(0x1800));
  EXPECT_EQ(position, 0x1900u);
}

TEST(LoadRawBinary, AFileThatReportsNoSizeIsReadToItsEnd) {
  // Files under /proc report a size of 0 and hold data.
  FILE* proc = fopen("/proc/self/status", "rb");
  if (proc == nullptr) {
    GTEST_SKIP() << "/proc/self/status is not available";
  }
  StringSink out;
  Sink sink = out.sink();
  ImageBuffer image = allocateImage("test", sink);
  fillImage(image, kUntouched);
  // A real file is needed here, which loadBinary cannot give, as it reads from memory. A reported
  // size of 0 taken at its word would load nothing and still succeed.
  ByteSource source = fileSource(proc);
  static uint8_t buffer[kChunkSize];
  BinarySpec spec = specOf(0, 0, 0, false);
  AddressRange range;
  AddressArea area;
  WriteLog log;
  LoadTarget target{image, log, range, area};
  EXPECT_TRUE(loadRawBinary(source, "rom.img", spec, target, buffer, sink));
  fclose(proc);
  EXPECT_GT(spec.dataLength, 0);
  // The file's length is not known beforehand, so the expected lines are built from the length the
  // loader found, and only the start of the output is compared.
  const std::string lines = opening(0, static_cast<unsigned long>(spec.dataLength), 0);
  EXPECT_EQ(out.text.substr(0, lines.size()), lines);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(image.bytes), 5), "Name:");
}

TEST(LoadRawBinary, WidensEachEndOfTheRangeOnItsOwn) {
  // Length 0x10 at 0x0100 covers 0x0100 to 0x010F and lowers only the low end; at 0x0400 it raises
  // only the high end, to 0x040F; at 0x0250 it lies inside and changes neither. The last row
  // starts from an empty range, which takes both ends from the load.
  struct Row {
    uint16_t load;
    int32_t length;
    AddressRange before;
    uint16_t low, high;
  } rows[] = {
      {0x0100, 0x10, {0x0200, 0x0300}, 0x0100, 0x0300},
      {0x0400, 0x10, {0x0200, 0x0300}, 0x0200, 0x040F},
      {0x0250, 0x10, {0x0200, 0x0300}, 0x0200, 0x0300},
      {0x0250, 0x10, {0xFFFF, 0x0000}, 0x0250, 0x025F},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("load " + hexNumber(row.load));
    Loaded loaded = loadBinary(specOf(row.load, row.length, 0), fileOf(0x1000), row.before);
    EXPECT_TRUE(loaded.result);
    EXPECT_EQ(loaded.range.lowAddress, row.low);
    EXPECT_EQ(loaded.range.highAddress, row.high);
  }
}

TEST(LoadRawBinary, ReadErrorIsReported) {
  // The source fails once reading reaches failAt. The loader tests for a failed source before it
  // tests for a short read, so these rows expect the read error and not the message about a file
  // that is too short.
  struct Row {
    const char* name;
    BinarySpec spec;
    size_t failAt;
    std::string lines;
  } rows[] = {
      {"in the skip", specOf(0, 0x100, 0x80), 0x40, skips(0x80) + kCannotRead},
      {"in the read", specOf(0, 0x100, 0x80), 0x100, skips(0x80) + reads(0x100) + kCannotRead},
      {"at the first byte", specOf(0x10, 0x10, 0), 0, reads(0x10) + kCannotRead},
      {"in a later chunk", specOf(0, 0x3000, 0), 0x2FFF, reads(0x1000, 3) + kCannotRead},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The file is longer than any row needs, so the failure can come only from failAt.
    Loaded loaded = loadBinary(row.spec, fileOf(0x4000), AddressRange{0x4000, 0x4000}, row.failAt);
    EXPECT_FALSE(loaded.result);
    EXPECT_EQ(loaded.messages,
              opening(row.spec.loadAddress, static_cast<unsigned long>(row.spec.dataLength),
                      row.spec.dataOffset) +
                  row.lines);
    // In the row that fails at 0x2FFF two whole chunks were stored from address 0 on, yet the low
    // end stays at 0x4000: the range widens only after the last chunk.
    EXPECT_EQ(loaded.range.lowAddress, 0x4000);
    EXPECT_EQ(loaded.range.highAddress, 0x4000);
  }
  // A name alone: the length comes from the file, the failure from its reading.
  Loaded whole = loadBinary(specOf(0, 0, 0, false), fileOf(0x1800), AddressRange(), 0x1200);
  EXPECT_FALSE(whole.result);
  // The read of 0x800 bytes starts at 0x1000 and meets the failure at 0x1200, after its own line
  // was printed.
  EXPECT_EQ(whole.messages, opening(0, 0x1800, 0) + reads(0x1000) + reads(0x800) + kCannotRead);
}

}  // namespace
}  // namespace quillet
