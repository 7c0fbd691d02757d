/*
 * Runs the output writer against a destination in memory and checks the bytes, the chunk sizes,
 * the messages and the result. Destination stands behind the ByteOutput, Image supplies bytes
 * whose position can be told from their values, and writeTo gathers all that a run left behind
 * into one Written. Tests of success go through writeWindow; tests of failure set failAt and
 * failWith on a Destination first and pass it to writeTo. The note functions are tested apart from
 * the writer, since they need only a window.
 */
#include "image/output_writer.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "image/image.h"
#include "support/messages.h"
#include "support/string_sink.h"

namespace quillet {
namespace {

using quillet_test::outputLine;
using quillet_test::writeErrorLine;
using quillet_test::writingLine;

using Bytes = std::vector<uint8_t>;

// The writer's destination: it keeps every byte, and each chunk's size, and fails the chunk
// numbered failAt (from 0) with failWith.
struct Destination {
  Bytes bytes;
  std::vector<size_t> chunks;
  // No chunk number reaches SIZE_MAX, so a Destination fails only when a test asks for it.
  size_t failAt = SIZE_MAX;
  int failWith = 0;

  // The result points at this object, which must stay where it is for as long as the writer uses
  // it.
  ByteOutput output() { return ByteOutput{&Destination::take, this}; }

  static int take(void* context, const uint8_t* data, size_t length) {
    Destination& self = *static_cast<Destination*>(context);
    // Before the push, chunks.size() is the number of the chunk now arriving. A failing chunk is
    // still recorded, though its bytes are not kept, so a test can see both that it was offered
    // and that nothing came after it.
    if (self.chunks.size() == self.failAt) {
      self.chunks.push_back(length);
      return self.failWith;
    }
    self.chunks.push_back(length);
    self.bytes.insert(self.bytes.end(), data, data + length);
    return 0;
  }
};

// An image whose bytes all differ from their neighbours and from those 256 and 1024 away.
struct Image {
  Image() {
    StringSink out;
    Sink sink = out.sink();
    image = allocateImage("binary", sink);
    for (uint32_t a = 0; a < kImageSize; ++a) {
      // In a byte, a step of 256 addresses adds 13, or 16 when it crosses a multiple of 1024, and
      // a step of 1024 adds 4 * 13 + 3 = 55. A chunk that is repeated or taken from the next
      // chunk's place therefore shows up in the comparison.
      image.bytes[a] = static_cast<uint8_t>(a * 7 + (a >> 8) * 13 + (a >> 10) * 3);
    }
  }

  // The expected content of a file: count bytes from low on. The mask keeps the index inside the
  // image whatever low and count are.
  Bytes slice(unsigned low, size_t count) const {
    Bytes bytes;
    for (size_t i = 0; i < count; ++i) {
      bytes.push_back(image.bytes[(low + i) & 0xFFFF]);
    }
    return bytes;
  }
  ImageBuffer image;
};

struct Written {
  bool result = false;
  std::string messages;
  Bytes file;
  std::vector<size_t> chunks;
};

// Takes the destination by reference so that the caller can set its failure beforehand.
Written writeTo(Destination& destination, const ImageBuffer& image, AddressRange window) {
  StringSink out;
  Sink sink = out.sink();
  // Shared by all calls, so it still holds the last chunk of an earlier run. Bytes the writer
  // failed to copy in would come out as old content.
  static uint8_t buffer[kOutputBufferSize];
  Written written;
  written.result = writeOutputFile(destination.output(), image, window, buffer, sink);
  written.messages = out.text;
  written.file = destination.bytes;
  written.chunks = destination.chunks;
  return written;
}

Written writeWindow(const ImageBuffer& image, AddressRange window) {
  Destination destination;
  return writeTo(destination, image, window);
}

struct WriteCase {
  const char* name;
  AddressRange window;
  unsigned long count;
};

// The chunks a window is written in: at most 1024 bytes each, the last one the rest.
std::vector<size_t> chunksOf(unsigned long count) {
  // 1025 gives {1024, 1}, 1024 gives {1024} with no empty chunk behind it, and 0 gives no chunk at
  // all.
  std::vector<size_t> chunks(count / 1024, 1024);
  if (count % 1024 != 0) {
    chunks.push_back(count % 1024);
  }
  return chunks;
}

TEST(WriteOutputFile, WritesTheWindowInChunks) {
  const Image image;
  // The counts lie on both sides of the chunk size, and three of the windows end at 0xFFFF, where
  // the writer's 16-bit address wraps. A low end above the high end must give an empty file and
  // still count as success.
  const WriteCase cases[] = {
      {"nothing loaded", {0xFFFF, 0x0000}, 0},       {"one byte", {0x1234, 0x1234}, 1},
      {"1025 bytes", {0x0000, 0x0400}, 1025},        {"1024 bytes", {0x0100, 0x04FF}, 1024},
      {"whole image", {0x0000, 0xFFFF}, 0x10000},    {"up to FFFF", {0xFC01, 0xFFFF}, 1023},
      {"last address alone", {0xFFFF, 0xFFFF}, 1},   {"low above high", {0x0300, 0x01FF}, 0},
      {"just below its start", {0x0100, 0x00FF}, 0},
  };
  for (const WriteCase& row : cases) {
    SCOPED_TRACE(row.name);
    Written written = writeWindow(image.image, row.window);
    EXPECT_TRUE(written.result);
    EXPECT_EQ(written.messages, "") << "the summary is the caller's, once the output is complete";
    EXPECT_EQ(written.file.size(), row.count);
    // Compared as a bool, so that a mismatch prints the short text and not the two vectors.
    EXPECT_TRUE(written.file == image.slice(row.window.lowAddress, row.count))
        << "file content differs";
    EXPECT_EQ(written.chunks, chunksOf(row.count));
  }
}

TEST(NoteOutputFile, SummaryCountsTheWholeWindow) {
  // The whole image needs a count of 0x10000, beyond 16 bits, and a window with its ends reversed
  // must show 0, not the wrapped difference of its ends.
  const WriteCase cases[] = {
      {"nothing loaded", {0xFFFF, 0x0000}, 0},    {"one byte", {0x1234, 0x1234}, 1},
      {"whole image", {0x0000, 0xFFFF}, 0x10000}, {"up to FFFF", {0xFC01, 0xFFFF}, 1023},
      {"low above high", {0x0300, 0x01FF}, 0},
  };
  for (const WriteCase& row : cases) {
    SCOPED_TRACE(row.name);
    StringSink out;
    Sink sink = out.sink();
    noteOutputFile("out.bin", row.window, sink);
    EXPECT_EQ(out.text,
              outputLine("out.bin", row.count, row.window.lowAddress, row.window.highAddress));
  }
}

TEST(NoteWriting, VerboseLineShowsTheWindow) {
  const struct {
    const char* name;
    AddressRange window;
    std::string line;
  } rows[] = {
      {"out.bin", AddressRange{0x1000, 0x100F}, writingLine("out.bin", 0x1000, 0x100F)},
      {"out.bin", AddressRange(), writingLine("out.bin", 0xFFFF, 0x0000)},
      {nullptr, AddressRange{0x10, 0x11}, writingLine("(null)", 0x10, 0x11)},
  };
  // The trace uses the expected line, because the name of the last row is null.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.line);
    StringSink out;
    Sink sink = out.sink();
    noteWriting(row.name, row.window, sink);
    EXPECT_EQ(out.text, row.line);
  }
}

// Notes are what a run did: a quiet sink drops both lines.
TEST(NoteOutputFile, QuietSinkDropsTheNotes) {
  StringSink out;
  Sink sink = out.sink();
  sink.quiet = true;
  noteWriting("out.bin", AddressRange{0, 1}, sink);
  noteOutputFile("out.bin", AddressRange{0, 1}, sink);
  EXPECT_EQ(out.text, "");
}

TEST(WriteOutputFile, GapsHoldTheFillByte) {
  StringSink out;
  Sink sink = out.sink();
  ImageBuffer image = allocateImage("binary", sink);
  fillImage(image, 0xFF);
  // Starts as the empty range 0xFFFF-0x0000, so the first widening sets both ends.
  AddressRange range;
  for (unsigned a = 0x0000; a <= 0x00FF; ++a) {
    image.bytes[a] = static_cast<uint8_t>(a);
  }
  widenRange(range, 0x0000, 0x00FF);
  for (unsigned a = 0x0200; a <= 0x02FF; ++a) {
    // One more than the low address byte, so this block differs from the first: the byte at 0x0200
    // is 1, the one at 0x0000 is 0.
    image.bytes[a] = static_cast<uint8_t>(a + 1);
  }
  widenRange(range, 0x0200, 0x02FF);
  // The two widenings give 0x0000-0x02FF, 768 bytes, of which 0x0100-0x01FF were never stored and
  // must still hold the fill byte.
  Written written = writeWindow(image, range);
  ASSERT_EQ(written.file.size(), 768u);
  for (unsigned a = 0; a < 768; ++a) {
    uint8_t want = a < 0x100   ? static_cast<uint8_t>(a)
                   : a < 0x200 ? 0xFF
                               : static_cast<uint8_t>(a + 1);
    ASSERT_EQ(written.file[a], want) << "address " << a;
  }
}

// A write error is reported with the system's text for it, and no chunk follows it.
TEST(WriteOutputFile, WriteErrorStopsTheChunks) {
  const Image image;
  const struct {
    const char* row;
    AddressRange range;
    size_t failAt;
    int error;
    size_t kept;  // bytes that went out before the error
  } rows[] = {
      {"first of two chunks", {0x0000, 0x07FF}, 0, ENOSPC, 0},
      {"second of two chunks", {0x0000, 0x07FF}, 1, EFBIG, 1024},
      {"last byte's chunk", {0x0000, 0x0400}, 1, EIO, 1024},
      {"one chunk", {0x0100, 0x0163}, 0, ENOSPC, 0},
      {"the 64th chunk of the whole image", {0x0000, 0xFFFF}, 63, ENOSPC, 63 * 1024},
  };
  // Each window is cut at its failing chunk. For 0x0000-0x0400, 1025 bytes, chunk 1 is the single
  // last byte, so 1024 bytes are kept when it fails.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.row);
    Destination destination;
    destination.failAt = row.failAt;
    destination.failWith = row.error;
    Written written = writeTo(destination, image.image, row.range);
    EXPECT_FALSE(written.result);
    EXPECT_EQ(written.messages, writeErrorLine(strerror(row.error)));
    // The failing chunk is recorded too, hence the one more than failAt; a larger count would mean
    // that the writer went on after the error.
    EXPECT_EQ(written.chunks.size(), row.failAt + 1);
    EXPECT_TRUE(written.file == image.slice(row.range.lowAddress, row.kept));
  }
}

TEST(WriteOutputFile, NothingToWriteMeetsNoWriteError) {
  const Image image;
  Destination destination;
  // Set to fail the very first chunk, so success here shows that an empty window never calls
  // write.
  destination.failAt = 0;
  destination.failWith = ENOSPC;
  Written written = writeTo(destination, image.image, AddressRange());
  EXPECT_TRUE(written.result);
  EXPECT_EQ(written.messages, "");
  EXPECT_TRUE(written.chunks.empty());
}

}  // namespace
}  // namespace quillet
