#ifndef QUILLET_INPUT_RAW_BINARY_H_
#define QUILLET_INPUT_RAW_BINARY_H_

#include <stdint.h>

#include "image/image.h"
#include "input/byte_source.h"
#include "input/input_spec.h"
#include "text/sink.h"

constexpr int kChunkSize = 4096;

// Loads a raw binary input: skips spec.dataOffset bytes by reading them, then stores the next
// spec.dataLength bytes into image from spec.loadAddress on and widens range over them. A
// dataLength of 0 (a name alone) means the whole file, at most 0x10000 bytes. Prints its
// skip and read lines through buffer's chunks. Returns 1, or -1 after printing why.
int16_t loadRawBinary(ByteSource& source, const char* inputName, BinarySpec& spec,
                      ImageBuffer& image, AddressRange& range, uint8_t (&buffer)[kChunkSize],
                      Sink& sink);

#endif  // QUILLET_INPUT_RAW_BINARY_H_
