#ifndef QUILLET_IMAGE_STORE_H_
#define QUILLET_IMAGE_STORE_H_

#include <stdint.h>
#include <string.h>

#include "image/image.h"
#include "image/write_log.h"

namespace quillet {

// The one way bytes enter the image. Commits count bytes from start on: copies
// them from data unless data is where they belong already, widens range over them and notes
// them in log when there is one. False, with nothing changed, when they would run past 0xFFFF:
// wrapped to 0x0000 they would land where their file never put them.
inline bool storeBytes(ImageBuffer& image, AddressRange& range, WriteLog* log, uint32_t start,
                       const uint8_t* data, uint32_t count) {
  if (static_cast<uint64_t>(start) + count > kImageSize) {
    return false;
  }
  if (data != image.bytes + start) {
    memcpy(image.bytes + start, data, count);
  }
  if (count > 0) {
    widenRange(range, static_cast<uint16_t>(start), static_cast<uint16_t>(start + count - 1));
    if (log != nullptr) {
      noteStore(*log, start, count, image.bytes + start);
    }
  }
  return true;
}

}  // namespace quillet

#endif  // QUILLET_IMAGE_STORE_H_
