#include "image/output_writer.h"

#include <errno.h>
#include <string.h>

namespace quillet {

const char* shownName(const char* name) {
  return name != nullptr ? name : "(null)";
}

void reportWriteError(int errorNumber, Sink& sink) {
  sinkPrintf(sink, "WRITE error \"%s\".\n", strerror(errorNumber));
}

bool writeOutputFile(FILE* out, const char* outputName, const ImageBuffer& image,
                     AddressRange range, bool verbose, uint8_t (&buffer)[kOutputBufferSize],
                     Sink& sink) {
  if (verbose) {
    sinkNote(sink, "Writing \"%s\" - low address = $%04X, high address = $%04X\n",
             shownName(outputName), range.lowAddress, range.highAddress);
  }

  bool result = true;
  uint32_t byteCount = 0;
  uint16_t current = range.lowAddress;
  while (current <= range.highAddress) {
    uint32_t chunk = static_cast<uint32_t>(range.highAddress) - current + 1;
    if (chunk > kOutputBufferSize) {
      chunk = kOutputBufferSize;
    }
    memcpy(buffer, image.bytes + current, chunk);
    byteCount += chunk;
    errno = 0;
    fwrite(buffer, 1, chunk, out);
    if (ferror(out)) {
      reportWriteError(errno != 0 ? errno : EIO, sink);
      result = false;
      break;
    }
    current = static_cast<uint16_t>(current + chunk);
    if (current == 0) {
      break;
    }
  }

  sinkNote(sink, "Output file \"%s\" has %lu bytes ($%04lX) from $%04X to $%04X.\n",
           shownName(outputName), static_cast<unsigned long>(byteCount),
           static_cast<unsigned long>(byteCount), range.lowAddress, range.highAddress);
  return result;
}

}  // namespace quillet
