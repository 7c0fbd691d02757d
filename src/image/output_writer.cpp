/*
 * Copies an inclusive window of the image to an output chunk by chunk, and words the messages
 * about it. A window whose low end lies above its high end writes nothing, yet counts as a
 * success.
 */
#include "image/output_writer.h"

#include <string.h>

namespace quillet {

const char* shownName(const char* name) {
  return name != nullptr ? name : "(null)";
}

void reportWriteError(int errorNumber, Sink& sink) {
  sinkError(sink, "WRITE error \"%s\".\n", strerror(errorNumber));
}

void noteWriting(const char* outputName, AddressRange window, Sink& sink) {
  sinkNote(sink, "Writing \"%s\" - low address = $%04X, high address = $%04X\n",
           shownName(outputName), window.lowAddress, window.highAddress);
}

bool writeOutputFile(ByteOutput out, const ImageBuffer& image, AddressRange window,
                     uint8_t (&buffer)[kOutputBufferSize], Sink& sink) {
  uint16_t current = window.lowAddress;
  while (current <= window.highAddress) {
    // Counted in 32 bits, since the window $0000 to $FFFF holds 65,536 bytes, which 16 bits would
    // wrap to 0.
    uint32_t chunk = static_cast<uint32_t>(window.highAddress) - current + 1;
    if (chunk > kOutputBufferSize) {
      chunk = kOutputBufferSize;
    }
    memcpy(buffer, image.bytes + current, chunk);
    const int error = out.write(out.context, buffer, chunk);
    if (error != 0) {
      reportWriteError(error, sink);
      return false;
    }
    current = static_cast<uint16_t>(current + chunk);
    // After a chunk that ends at $FFFF the address wraps: $FC00 + $0400 gives $0000, which is
    // still within the window, so the loop would start over without end.
    if (current == 0) {
      break;
    }
  }
  return true;
}

void noteOutputFile(const char* outputName, AddressRange window, Sink& sink) {
  // The writer's loop: a window whose low end lies above its high end holds nothing.
  const uint32_t byteCount = window.lowAddress <= window.highAddress
                                 ? static_cast<uint32_t>(window.highAddress) - window.lowAddress + 1
                                 : 0;
  // The hex count has at least four digits; a whole image shows as $10000.
  sinkNote(sink, "Output file \"%s\" has %lu bytes ($%04lX) from $%04X to $%04X.\n",
           shownName(outputName), static_cast<unsigned long>(byteCount),
           static_cast<unsigned long>(byteCount), window.lowAddress, window.highAddress);
}

}  // namespace quillet
