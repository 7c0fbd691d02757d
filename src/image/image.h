#ifndef QUILLET_IMAGE_IMAGE_H_
#define QUILLET_IMAGE_IMAGE_H_

#include <stdint.h>

#include "text/sink.h"

namespace quillet {

constexpr uint32_t kImageSize = 0x10000;
// Bytes behind the image in its block: a record is decoded straight into the image before it is
// judged, so one that would run past 0xFFFF lands there. No other part of the program sees them.
constexpr uint32_t kImageSlack = 512;
// Where in the block, from a byte of the image or its slack, the byte it replaced lies: the one
// it held before the stores that the write log has not noted yet (PendingStores, image/store.h),
// which the log compares with it once it notes them.
constexpr uint32_t kReplacedOffset = kImageSize + kImageSlack;

// The 64 KiB memory image: bytes[a] holds address a. Every address is 16-bit, so no index
// built from a uint16_t leaves the block. The block holds the image, its slack and the bytes
// they replaced. The image owns its block and gives it back when it goes.
struct ImageBuffer {
  ImageBuffer() = default;
  ImageBuffer(ImageBuffer&& other) noexcept : bytes(other.bytes) { other.bytes = nullptr; }
  ImageBuffer& operator=(ImageBuffer&& other) noexcept;
  ImageBuffer(const ImageBuffer&) = delete;
  ImageBuffer& operator=(const ImageBuffer&) = delete;
  ~ImageBuffer();

  uint8_t* bytes = nullptr;
};

// The inclusive range of addresses the output covers; empty while lowAddress > highAddress.
struct AddressRange {
  uint16_t lowAddress = 0xFFFF;
  uint16_t highAddress = 0x0000;
};

// The 64 KiB area of a wider address space that the image holds (an address's bits above 16):
// fixed by the first data byte that any text input of the run stores.
struct AddressArea {
  bool known = false;
  uint64_t value = 0;
};

// Obtains one zeroed block for the image, its slack and their replaced bytes. On failure prints
// the reportNoImage line and returns an image whose bytes are null.
ImageBuffer allocateImage(const char* label, Sink& sink);

// Prints "Cannot grab 64k byte segment for <label> (error -1).": no memory for the run.
void reportNoImage(const char* label, Sink& sink);

// Sets all 65,536 bytes to fillByte.
void fillImage(ImageBuffer& image, uint8_t fillByte);

// Widens range so that it covers low and high; each end is compared on its own. Loaders call
// it for every record, so it is always inlined.
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline void
widenRange(AddressRange& range, uint16_t low, uint16_t high) {
  if (low < range.lowAddress) {
    range.lowAddress = low;
  }
  if (high > range.highAddress) {
    range.highAddress = high;
  }
}

}  // namespace quillet

#endif  // QUILLET_IMAGE_IMAGE_H_
