#ifndef QUILLET_IMAGE_OUTPUT_WRITER_H_
#define QUILLET_IMAGE_OUTPUT_WRITER_H_

#include <stdint.h>
#include <stdio.h>

#include "image/image.h"
#include "text/sink.h"

namespace quillet {

constexpr int kOutputBufferSize = 1024;

// Prints the Verbose line when asked, writes the image from window.lowAddress to
// window.highAddress to out in chunks of kOutputBufferSize through buffer, and prints the
// summary line. Returns false after a write error, which it has reported with "WRITE error"
// before the summary. out is left open.
[[nodiscard]] bool writeOutputFile(FILE* out, const char* outputName, const ImageBuffer& image,
                                   AddressRange window, bool verbose,
                                   uint8_t (&buffer)[kOutputBufferSize], Sink& sink);

// Prints the write error line for the system error code errorNumber.
void reportWriteError(int errorNumber, Sink& sink);

// The name as messages show it: "(null)" stands for an absent name.
const char* shownName(const char* name);

}  // namespace quillet

#endif  // QUILLET_IMAGE_OUTPUT_WRITER_H_
