/*
 * Checks how the image block is allocated, moved and filled, and how an address range is widened.
 * The first two tests count the bytes over the whole of kImageSize that differ from the expected
 * value, so a failure gives one number and not a message per address. The range test is a table of
 * a range, a span and the range that must result, and needs no image.
 */
#include "image/image.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "support/string_sink.h"

namespace quillet {
namespace {

TEST(AllocateImage, GivesAZeroedBlockWithoutMessage) {
  StringSink out;
  Sink sink = out.sink();
  ImageBuffer image = allocateImage("binary", sink);
  ASSERT_NE(image.bytes, nullptr);
  size_t nonZero = 0;
  for (uint32_t a = 0; a < kImageSize; ++a) {
    nonZero += image.bytes[a] != 0;
  }
  EXPECT_EQ(nonZero, 0u);
  EXPECT_EQ(out.text, "");
  // The block has one owner at a time, which gives it back when it goes.
  ImageBuffer owner = std::move(image);
  EXPECT_EQ(image.bytes, nullptr);
  EXPECT_NE(owner.bytes, nullptr);
}

TEST(FillImage, SetsEveryByte) {
  StringSink out;
  Sink sink = out.sink();
  ImageBuffer image = allocateImage("binary", sink);
  ASSERT_NE(image.bytes, nullptr);
  for (uint8_t fill : {uint8_t{0xFF}, uint8_t{0xA5}, uint8_t{0x00}, uint8_t{0x1A}}) {
    SCOPED_TRACE("fill " + std::to_string(fill));
    // Plants one byte that differs from fill, even for 0xFF, where the sum wraps to 0x00.
    image.bytes[0x1234] = static_cast<uint8_t>(fill + 1);
    fillImage(image, fill);
    size_t other = 0;
    for (uint32_t a = 0; a < kImageSize; ++a) {
      other += image.bytes[a] != fill;
    }
    EXPECT_EQ(other, 0u);
  }
}

// The low end only moves down and the high end only up. So 0xFFFE-0x0001 leaves 0x1000-0x2000
// alone: 0xFFFE is not below 0x1000 and 0x0001 is not above 0x2000.
TEST(WidenRange, EachEndIsComparedOnItsOwn) {
  struct Row {
    const char* name;
    AddressRange before;
    uint16_t low, high;
    AddressRange after;
  } rows[] = {
      {"nothing loaded yet", {0xFFFF, 0x0000}, 0x1000, 0x10FF, {0x1000, 0x10FF}},
      {"inside", {0x1000, 0x2000}, 0x1800, 0x1900, {0x1000, 0x2000}},
      {"below", {0x1000, 0x2000}, 0x0800, 0x0900, {0x0800, 0x2000}},
      {"above", {0x1000, 0x2000}, 0x2800, 0x2900, {0x1000, 0x2900}},
      {"around", {0x1000, 0x2000}, 0x0000, 0xFFFF, {0x0000, 0xFFFF}},
      // A span that wrapped past 0xFFFF offers a high end below its low end.
      {"wrapped span", {0x1000, 0x2000}, 0xFFFE, 0x0001, {0x1000, 0x2000}},
      {"wrapped span into nothing", {0xFFFF, 0x0000}, 0xFFFE, 0x0001, {0xFFFE, 0x0001}},
      {"empty span", {0x1000, 0x2000}, 0xFFFF, 0x0000, {0x1000, 0x2000}},
      {"single address", {0xFFFF, 0x0000}, 0x4000, 0x4000, {0x4000, 0x4000}},
      {"ends equal to the range", {0x1000, 0x2000}, 0x1000, 0x2000, {0x1000, 0x2000}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    AddressRange range = row.before;
    widenRange(range, row.low, row.high);
    EXPECT_EQ(range.lowAddress, row.after.lowAddress);
    EXPECT_EQ(range.highAddress, row.after.highAddress);
  }
}

}  // namespace
}  // namespace quillet
