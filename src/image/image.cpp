#include "image/image.h"

#include <stdlib.h>
#include <string.h>

namespace quillet {

ImageBuffer allocateImage(const char* label, Sink& sink) {
  ImageBuffer image;
  image.bytes = static_cast<uint8_t*>(calloc(kImageSize + kImageSlack, 1));
  if (image.bytes == nullptr) {
    int16_t errorCode = -1;
    sinkPrintf(sink, "Cannot grab 64k byte segment for %s (error %d).\n", label, errorCode);
  }
  return image;
}

void releaseImage(ImageBuffer& image) {
  free(image.bytes);
  image.bytes = nullptr;
}

void fillImage(ImageBuffer& image, uint8_t fillByte) {
  memset(image.bytes, fillByte, kImageSize);
}

}  // namespace quillet
