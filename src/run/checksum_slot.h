#ifndef QUILLET_RUN_CHECKSUM_SLOT_H_
#define QUILLET_RUN_CHECKSUM_SLOT_H_

#include "image/image.h"
#include "image/write_log.h"
#include "options/run_settings.h"
#include "text/sink.h"

namespace quillet {

// The addresses the Checksum option stores its value at; an empty range when it stores none.
AddressRange checksumSlot(const RunSettings& settings);

// Computes the Checksum option's value over window, the image as it will be written, leaving
// out slot (checksumSlot of settings, inside window when not empty), stores it there and prints
// what it did: first which input's data it replaces, as log tells, then the value. Does nothing
// while the option is off.
void applyChecksum(const RunSettings& settings, ImageBuffer& image, const WriteLog& log,
                   AddressRange window, AddressRange slot, Sink& sink);

}  // namespace quillet

#endif  // QUILLET_RUN_CHECKSUM_SLOT_H_
