#ifndef QUILLET_INPUT_BYTE_SOURCE_H_
#define QUILLET_INPUT_BYTE_SOURCE_H_

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "text/sink.h"

namespace quillet {

// The bytes of one input, from an open file or from memory, so that readers can be fed
// strings in tests. A read error (not end of file) sets failed and errorNumber.
struct ByteSource {
  FILE* file = nullptr;
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t position = 0;
  // For a memory source: reads that reach this position fail, as a disk error would.
  size_t failAt = static_cast<size_t>(-1);
  // For a memory source: false makes it act as a pipe, whose size is not known beforehand.
  bool sized = true;
  bool failed = false;
  int errorNumber = 0;
};

ByteSource fileSource(FILE* file);

// The descriptor of an open file (fileno, _fileno on Windows).
int fileDescriptor(FILE* file);
ByteSource memorySource(const void* data, size_t size);

// Prints "Cannot read input file <name>.", the failure of a source that opened but failed to
// deliver; returns false.
bool reportCannotRead(const char* name, Sink& sink);

// Reads up to count bytes into buffer; returns how many arrived. Fewer than count means the
// end of the input or a read error (then failed is set).
size_t readBytes(ByteSource& source, uint8_t* buffer, size_t count);

// The total size of the input in bytes, or -1 when it cannot be told beforehand: anything but
// memory or a regular file that reports a size (files under /proc report 0 and hold data).
int64_t sourceSize(ByteSource& source);

}  // namespace quillet

#endif  // QUILLET_INPUT_BYTE_SOURCE_H_
