#ifndef QUILLET_INPUT_RAW_BINARY_H_
#define QUILLET_INPUT_RAW_BINARY_H_

#include <stdint.h>

#include "image/image.h"
#include "image/store.h"
#include "input/byte_source.h"
#include "input/input_spec.h"
#include "text/sink.h"

namespace quillet {

constexpr int kChunkSize = 4096;

// Loads a raw binary input: skips spec.dataOffset bytes by reading them, then stores the next
// spec.dataLength bytes through target from spec.loadAddress on and widens target's range over
// them. A dataLength of 0 means the rest of the file, which must fit below the end of the image
// (a name alone: the whole file at 0); it is set to the length found, and spec.endAddress to
// the end. Prints its lines, reading through buffer's chunks. Returns false after printing why
// it failed; target's range is then left as it was.
[[nodiscard]] bool loadRawBinary(ByteSource& source, const char* inputName, BinarySpec& spec,
                                 LoadTarget& target, uint8_t (&buffer)[kChunkSize], Sink& sink);

}  // namespace quillet

#endif  // QUILLET_INPUT_RAW_BINARY_H_
