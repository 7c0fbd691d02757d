#include "image/output_writer.h"

#include <errno.h>
#include <string.h>

const char* shownName(const char* name) {
  return name != nullptr ? name : "(null)";
}

void reportWriteError(int errorNumber, Sink& sink) {
  sinkPrintf(sink, "WRITE error \"%s\".\n", strerror(errorNumber));
}

int16_t writeOutputFile(FILE* out, const char* outputName, const ImageBuffer& image,
                        AddressRange& range, const RunSettings& settings,
                        uint8_t (&buffer)[kOutputBufferSize], Sink& sink) {
  if (settings.startFlag != 0) {
    range.lowAddress = settings.startAddress;
  }
  if (settings.lengthFlag != 0) {
    range.highAddress = static_cast<uint16_t>(range.lowAddress + settings.outputLength - 1);
  }
  if (settings.verboseFlag != 0) {
    sinkPrintf(sink, "Writing \"%s\" - low address = $%04X, high address = $%04X\n",
               shownName(outputName), range.lowAddress, range.highAddress);
  }

  int16_t result = 0;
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
      result = -1;
      break;
    }
    current = static_cast<uint16_t>(current + chunk);
    if (current == 0) {
      break;
    }
  }

  sinkPrintf(sink, "Output file \"%s\" has %lu bytes ($%04lX) from $%04X to $%04X.\n",
             shownName(outputName), static_cast<unsigned long>(byteCount),
             static_cast<unsigned long>(byteCount), range.lowAddress, range.highAddress);
  return result;
}
