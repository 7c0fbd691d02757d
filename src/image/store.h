#ifndef QUILLET_IMAGE_STORE_H_
#define QUILLET_IMAGE_STORE_H_

#include <stdint.h>
#include <string.h>

#include "image/image.h"
#include "image/write_log.h"

namespace quillet {

// Where the bytes of an input go: the image; the log that notes who wrote them; the range of
// addresses written, which every store widens; the 64 KiB area of a wider address space that
// the image holds, which text inputs fix.
struct LoadTarget {
  ImageBuffer& image;
  WriteLog& log;
  AddressRange& range;
  AddressArea& area;
};

// What every store does once its bytes are in the image: widens the range over them and notes
// them in the log.
inline void noteStored(LoadTarget& target, uint32_t start, uint32_t count) {
  widenRange(target.range, static_cast<uint16_t>(start), static_cast<uint16_t>(start + count - 1));
  noteStore(target.log, start, count);
}

// The two ways bytes enter the image. storeBytes copies count bytes from data into the image
// from start on; commitDecoded takes count bytes that a record decoded into the image from start
// on already, replaced holding the bytes they replaced, and changes telling whether any byte
// differs from those (it may be true when none does). Both widen the range over the bytes and
// note them in the log, with the written addresses whose bytes they change. False, with nothing
// noted, when the bytes would run past 0xFFFF: wrapped to 0x0000 they would land where their file
// never put them.
inline bool storeBytes(LoadTarget& target, uint32_t start, const uint8_t* data, uint32_t count) {
  if (static_cast<uint64_t>(start) + count > kImageSize) {
    return false;
  }
  if (count == 0) {
    return true;
  }
  uint8_t* place = target.image.bytes + start;
  if (writesOver(target.log, start, count)) {
    noteChangedBytes(target.log, start, place, data, count);
  }
  memcpy(place, data, count);
  noteStored(target, start, count);
  return true;
}

inline bool commitDecoded(LoadTarget& target, uint32_t start, uint32_t count,
                          const uint8_t* replaced, bool changes) {
  if (static_cast<uint64_t>(start) + count > kImageSize) {
    return false;
  }
  if (count == 0) {
    return true;
  }
  if (changes && writesOver(target.log, start, count)) {
    noteChangedBytes(target.log, start, replaced, target.image.bytes + start, count);
  }
  noteStored(target, start, count);
  return true;
}

}  // namespace quillet

#endif  // QUILLET_IMAGE_STORE_H_
