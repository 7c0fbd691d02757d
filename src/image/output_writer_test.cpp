#include "image/output_writer.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "image/image.h"
#include "support/records.h"
#include "support/string_sink.h"

namespace quillet {
namespace {

using quillet_test::hexNumber;

using Bytes = std::vector<uint8_t>;

std::string summary(const char* name, unsigned long count, unsigned low, unsigned high) {
  return std::string("Output file \"") + name + "\" has " + std::to_string(count) + " bytes ($" +
         hexNumber(count) + ") from $" + hexNumber(low) + " to $" + hexNumber(high) + ".\n";
}

std::string verbose(const char* name, unsigned low, unsigned high) {
  return std::string("Writing \"") + name + "\" - low address = $" + hexNumber(low) +
         ", high address = $" + hexNumber(high) + "\n";
}

Bytes readBack(FILE* file) {
  Bytes bytes;
  fflush(file);
  rewind(file);
  int c;
  while ((c = fgetc(file)) != EOF) {
    bytes.push_back(static_cast<uint8_t>(c));
  }
  return bytes;
}

// An image whose bytes all differ from their neighbours and from those 256 and 1024 away.
struct Image {
  Image() {
    StringSink out;
    Sink sink = out.sink();
    image = allocateImage("binary", sink);
    for (uint32_t a = 0; a < kImageSize; ++a) {
      image.bytes[a] = static_cast<uint8_t>(a * 7 + (a >> 8) * 13 + (a >> 10) * 3);
    }
  }
  ~Image() { releaseImage(image); }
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
};

Written writeTo(FILE* file, const char* name, const ImageBuffer& image, AddressRange window,
                bool verbose = false) {
  StringSink out;
  Sink sink = out.sink();
  static uint8_t buffer[kOutputBufferSize];
  Written written;
  written.result = writeOutputFile(file, name, image, window, verbose, buffer, sink);
  written.messages = out.text;
  return written;
}

Written writeWindow(const ImageBuffer& image, AddressRange window, bool verbose = false,
                    const char* name = "out.bin") {
  FILE* file = tmpfile();
  EXPECT_NE(file, nullptr);
  Written written = writeTo(file, name, image, window, verbose);
  // The writer leaves the stream open for the caller.
  written.file = readBack(file);
  fclose(file);
  return written;
}

struct WriteCase {
  const char* name;
  AddressRange window;
  unsigned long count;
};

TEST(WriteOutputFile, WritesTheWindowInChunks) {
  const Image image;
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
    EXPECT_EQ(written.messages,
              summary("out.bin", row.count, row.window.lowAddress, row.window.highAddress));
    EXPECT_EQ(written.file.size(), row.count);
    EXPECT_TRUE(written.file == image.slice(row.window.lowAddress, row.count))
        << "file content differs";
  }
}

TEST(WriteOutputFile, VerboseLineShowsTheWindow) {
  const Image image;
  Written written = writeWindow(image.image, AddressRange{0x1000, 0x100F}, true);
  EXPECT_EQ(written.messages,
            verbose("out.bin", 0x1000, 0x100F) + summary("out.bin", 16, 0x1000, 0x100F));

  Written empty = writeWindow(image.image, AddressRange(), true);
  EXPECT_EQ(empty.messages,
            verbose("out.bin", 0xFFFF, 0x0000) + summary("out.bin", 0, 0xFFFF, 0x0000));
  EXPECT_TRUE(empty.file.empty());
}

TEST(WriteOutputFile, AbsentNameShowsNull) {
  const Image image;
  Written written = writeWindow(image.image, AddressRange{0x10, 0x11}, true, nullptr);
  EXPECT_EQ(written.messages, verbose("(null)", 0x10, 0x11) + summary("(null)", 2, 0x10, 0x11));
}

TEST(WriteOutputFile, GapsHoldTheFillByte) {
  StringSink out;
  Sink sink = out.sink();
  ImageBuffer image = allocateImage("binary", sink);
  fillImage(image, 0xFF);
  AddressRange range;
  for (unsigned a = 0x0000; a <= 0x00FF; ++a) {
    image.bytes[a] = static_cast<uint8_t>(a);
  }
  widenRange(range, 0x0000, 0x00FF);
  for (unsigned a = 0x0200; a <= 0x02FF; ++a) {
    image.bytes[a] = static_cast<uint8_t>(a + 1);
  }
  widenRange(range, 0x0200, 0x02FF);
  Written written = writeWindow(image, range);
  EXPECT_EQ(written.messages, summary("out.bin", 768, 0x0000, 0x02FF));
  ASSERT_EQ(written.file.size(), 768u);
  for (unsigned a = 0; a < 768; ++a) {
    uint8_t want = a < 0x100   ? static_cast<uint8_t>(a)
                   : a < 0x200 ? 0xFF
                               : static_cast<uint8_t>(a + 1);
    ASSERT_EQ(written.file[a], want) << "address " << a;
  }
  releaseImage(image);
}

TEST(WriteOutputFile, WriteErrorStopsTheChunksAndStillPrintsTheSummary) {
  FILE* full = fopen("/dev/full", "wb");
  if (full == nullptr) {
    GTEST_SKIP() << "/dev/full is not available";
  }
  const Image image;
  struct Row {
    AddressRange range;
    unsigned long counted;  // the failed chunk is counted
  } rows[] = {
      {{0x0000, 0x07FF}, 1024},
      {{0x0000, 0x0400}, 1024},
      {{0x0100, 0x0163}, 100},
      {{0x0000, 0xFFFF}, 1024},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("range to " + hexNumber(row.range.highAddress));
    setvbuf(full, nullptr, _IONBF, 0);
    clearerr(full);
    Written written = writeTo(full, "full.bin", image.image, row.range);
    EXPECT_FALSE(written.result);
    EXPECT_EQ(written.messages,
              std::string("WRITE error \"No space left on device\".\n") +
                  summary("full.bin", row.counted, row.range.lowAddress, row.range.highAddress));
  }
  fclose(full);
}

TEST(WriteOutputFile, NothingToWriteMeetsNoWriteError) {
  FILE* full = fopen("/dev/full", "wb");
  if (full == nullptr) {
    GTEST_SKIP() << "/dev/full is not available";
  }
  setvbuf(full, nullptr, _IONBF, 0);
  const Image image;
  Written written = writeTo(full, "full.bin", image.image, AddressRange());
  EXPECT_TRUE(written.result);
  EXPECT_EQ(written.messages, summary("full.bin", 0, 0xFFFF, 0x0000));
  fclose(full);
}

}  // namespace
}  // namespace quillet
