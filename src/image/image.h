#ifndef QUILLET_IMAGE_IMAGE_H_
#define QUILLET_IMAGE_IMAGE_H_

#include <stdint.h>

#include "text/sink.h"

constexpr uint32_t kImageSize = 0x10000;

// The 64 KiB memory image: bytes[a] holds address a. Every address is 16-bit, so no index
// built from a uint16_t leaves the block.
struct ImageBuffer {
  uint8_t* bytes = nullptr;
};

// The inclusive range of addresses the output covers; empty while lowAddress > highAddress.
struct AddressRange {
  uint16_t lowAddress = 0xFFFF;
  uint16_t highAddress = 0x0000;
};

// Obtains one zeroed 64 KiB block. On failure prints "Cannot grab 64k byte segment for
// <label> (error -1)." and returns an image whose bytes are null.
ImageBuffer allocateImage(const char* label, Sink& sink);

// Gives the block back; the program never calls it, tests and fuzzers do.
void releaseImage(ImageBuffer& image);

// Sets all 65,536 bytes to fillByte.
void fillImage(ImageBuffer& image, uint8_t fillByte);

// Widens range so that it covers low and high; each end is compared on its own.
void widenRange(AddressRange& range, uint16_t low, uint16_t high);

#endif  // QUILLET_IMAGE_IMAGE_H_
