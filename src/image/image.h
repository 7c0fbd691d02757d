#ifndef QUILLET_IMAGE_IMAGE_H_
#define QUILLET_IMAGE_IMAGE_H_

#include <stdint.h>

#include "image/write_log.h"
#include "text/sink.h"

namespace quillet {

constexpr uint32_t kImageSize = 0x10000;
// Bytes behind the image in its block: a record that runs past 0xFFFF is decoded there in one
// piece, then moved to the image's start. No other part of the program sees them.
constexpr uint32_t kImageSlack = 512;

// The 64 KiB memory image: bytes[a] holds address a. Every address is 16-bit, so no index
// built from a uint16_t leaves the block.
struct ImageBuffer {
  uint8_t* bytes = nullptr;
  // When set, every loader notes there which input wrote which bytes.
  WriteLog* log = nullptr;
};

// The inclusive range of addresses the output covers; empty while lowAddress > highAddress.
struct AddressRange {
  uint16_t lowAddress = 0xFFFF;
  uint16_t highAddress = 0x0000;
};

// Obtains one zeroed 64 KiB block. On failure prints "Cannot grab 64k byte segment for
// <label> (error -1)." and returns an image whose bytes are null.
ImageBuffer allocateImage(const char* label, Sink& sink);

// Gives the block back.
void releaseImage(ImageBuffer& image);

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
