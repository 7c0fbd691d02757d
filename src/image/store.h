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

// The one way copied bytes enter the image: stores count bytes from data into the image from
// start on, widens the range over them and has the log note them. False, with nothing changed,
// when they would run past 0xFFFF: wrapped to 0x0000 they would land where their file never put
// them.
inline bool storeBytes(LoadTarget& target, uint32_t start, const uint8_t* data, uint32_t count) {
  if (static_cast<uint64_t>(start) + count > kImageSize) {
    return false;
  }
  if (count == 0) {
    return true;
  }
  uint8_t* place = target.image.bytes + start;
  memcpy(place + kReplacedOffset, place, count);
  memcpy(place, data, count);
  widenRange(target.range, static_cast<uint16_t>(start), static_cast<uint16_t>(start + count - 1));
  noteStore(target.log, start, count, place + kReplacedOffset, place);
  return true;
}

// Bytes that a reader decoded into the image in place, each having first put the byte it
// replaced kReplacedOffset behind it, and that the log has not noted yet: length bytes from start
// on, the stores of a run of records each going on where the one before it ended, so that each
// address holds the byte of one store. A reader keeps them in a local, which stays in registers
// while it writes the image, and has the log note them in one call when a store does not go on
// from them and when its input ends (notePending).
struct PendingStores {
  uint32_t start = 0;
  uint32_t length = 0;
};

// Has log note the pending stores into image, and empties them.
inline void notePending(PendingStores& pending, WriteLog& log, const ImageBuffer& image) {
  if (pending.length != 0) {
    const uint8_t* now = image.bytes + pending.start;
    noteStore(log, pending.start, pending.length, now + kReplacedOffset, now);
    pending.length = 0;
  }
}

// Adds to the pending stores the count bytes (at least 1, not past 0xFFFF) decoded from start
// on; those that it does not go on from are noted first.
inline void addPending(PendingStores& pending, WriteLog& log, const ImageBuffer& image,
                       uint32_t start, uint32_t count) {
  if (start != pending.start + pending.length) {
    notePending(pending, log, image);
    pending.start = start;
  }
  pending.length += count;
}

}  // namespace quillet

#endif  // QUILLET_IMAGE_STORE_H_
