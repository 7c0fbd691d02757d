#ifndef QUILLET_IMAGE_OUTPUT_WRITER_H_
#define QUILLET_IMAGE_OUTPUT_WRITER_H_

#include <stddef.h>
#include <stdint.h>

#include "image/image.h"
#include "text/sink.h"

namespace quillet {

constexpr int kOutputBufferSize = 1024;

// Where the writer's bytes go: write takes all length bytes and returns 0, or returns the
// system's error number of the failure that stopped it.
struct ByteOutput {
  int (*write)(void* context, const uint8_t* bytes, size_t length);
  void* context;
};

// Prints the Verbose line: the output's name and the window about to be written.
void noteWriting(const char* outputName, AddressRange window, Sink& sink);

// Writes the image from window.lowAddress to window.highAddress to out in chunks of
// kOutputBufferSize through buffer. Returns false after a write error, which it has reported
// with "WRITE error"; no chunk is written after it.
[[nodiscard]] bool writeOutputFile(ByteOutput out, const ImageBuffer& image, AddressRange window,
                                   uint8_t (&buffer)[kOutputBufferSize], Sink& sink);

// Prints the summary line of an output that holds the whole window.
void noteOutputFile(const char* outputName, AddressRange window, Sink& sink);

// Prints the write error line for the system error code errorNumber.
void reportWriteError(int errorNumber, Sink& sink);

// The name as messages show it: "(null)" stands for an absent name.
const char* shownName(const char* name);

}  // namespace quillet

#endif  // QUILLET_IMAGE_OUTPUT_WRITER_H_
