/*
 * Obtains, hands over and fills the one heap block behind the memory image; a failed allocation
 * leaves null bytes, which fillImage must not be given.
 */
#include "image/image.h"

#include <stdlib.h>
#include <string.h>

namespace quillet {

ImageBuffer& ImageBuffer::operator=(ImageBuffer&& other) noexcept {
  if (this != &other) {
    free(bytes);
    bytes = other.bytes;
    // Leaves the block with one owner, so that other's destructor frees null.
    other.bytes = nullptr;
  }
  return *this;
}

ImageBuffer::~ImageBuffer() {
  free(bytes);
}

ImageBuffer allocateImage(const char* label, Sink& sink) {
  ImageBuffer image;
  // Twice 66,048 bytes: the last slack byte, at 66,047, has its replaced byte at 132,095, the
  // block's last.
  image.bytes = static_cast<uint8_t*>(calloc(2 * kReplacedOffset, 1));
  if (image.bytes == nullptr) {
    reportNoImage(label, sink);
  }
  return image;
}

void reportNoImage(const char* label, Sink& sink) {
  // The code is that of the allocation, which is all that can fail here.
  const int16_t errorCode = -1;
  sinkError(sink, "Cannot grab 64k byte segment for %s (error %d).\n", label, errorCode);
}

void fillImage(ImageBuffer& image, uint8_t fillByte) {
  memset(image.bytes, fillByte, kImageSize);
}

}  // namespace quillet
