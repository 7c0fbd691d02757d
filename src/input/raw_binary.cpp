#include "input/raw_binary.h"

#include <string.h>

namespace {

uint32_t chunkFor(uint32_t remaining) {
  return remaining < kChunkSize ? remaining : kChunkSize;
}

// Reads a stream whose size cannot be told beforehand (a pipe, a device) to its end, storing
// its first 64 KiB into the image from address 0, where a name-only input goes. Returns the
// number of bytes the stream held.
int64_t loadWholeStream(ByteSource& source, ImageBuffer& image, uint8_t (&buffer)[kChunkSize]) {
  int64_t total = 0;
  for (;;) {
    size_t got = readBytes(source, buffer, kChunkSize);
    if (total < static_cast<int64_t>(kImageSize)) {
      size_t room = static_cast<size_t>(kImageSize - total);
      memcpy(image.bytes + total, buffer, got < room ? got : room);
    }
    total += static_cast<int64_t>(got);
    if (got < kChunkSize) {
      return total;
    }
  }
}

}  // namespace

int16_t loadRawBinary(ByteSource& source, const char* inputName, BinarySpec& spec,
                      ImageBuffer& image, AddressRange& range, uint8_t (&buffer)[kChunkSize],
                      Sink& sink) {
  bool preloaded = false;
  if (spec.dataLength == 0) {
    // A name alone loads the whole file at its load address; its size decides the length.
    int64_t size = sourceSize(source);
    if (size < 0) {
      size = loadWholeStream(source, image, buffer);
      preloaded = true;
      if (source.failed) {
        sinkPrintf(sink, "Cannot read input file \"%s\".\n", inputName);
        return -1;
      }
    }
    if (size > static_cast<int64_t>(kImageSize)) {
      sinkPrintf(sink, "Length $%04llX (file \"%s\"), would cause buffer wrap around.\n",
                 static_cast<unsigned long long>(size), inputName);
      return -1;
    }
    spec.dataLength = size > 0 ? static_cast<int32_t>(size) : 0;
  }
  spec.inBinMAxAddr = spec.dataLength + spec.loadAddress;
  sinkPrintf(sink, "File \"%s\" is BINary, load = $%04X, (length = $%04lX, offset = $%04X).\n",
             inputName, spec.loadAddress, static_cast<unsigned long>(spec.dataLength),
             spec.dataOffset);
  sinkPrintf(sink, "--> inBinMAxAddr =  $%04lX.\n", static_cast<unsigned long>(spec.inBinMAxAddr));

  uint32_t position = 0;
  while (position < spec.dataOffset) {
    uint32_t chunk = chunkFor(spec.dataOffset - position);
    sinkPrintf(sink, "BIN skip of $%04X.\n", static_cast<unsigned>(chunk));
    size_t got = readBytes(source, buffer, chunk);
    if (source.failed) {
      sinkPrintf(sink, "Cannot read input file \"%s\".\n", inputName);
      return -1;
    }
    if (got < chunk) {
      sinkPrintf(sink, "Binary file is shorter ($%04X) than specified start offset ($%04X).\n",
                 static_cast<unsigned>((position + chunk) & 0xFFFF), spec.dataOffset);
      return -1;
    }
    position += chunk;
  }

  const uint32_t dataEnd = position + static_cast<uint32_t>(spec.dataLength);
  uint16_t address = spec.loadAddress;
  while (position < dataEnd) {
    uint32_t chunk = chunkFor(dataEnd - position);
    sinkPrintf(sink, "BIN read of $%04X.\n", static_cast<unsigned>(chunk));
    if (preloaded) {
      position += chunk;
      continue;
    }
    size_t got = readBytes(source, buffer, chunk);
    // Copied in two parts where the image end would be crossed, so no store leaves the image.
    size_t first = got < kImageSize - address ? got : kImageSize - address;
    memcpy(image.bytes + address, buffer, first);
    memcpy(image.bytes, buffer + first, got - first);
    address = static_cast<uint16_t>(address + got);
    if (source.failed) {
      sinkPrintf(sink, "Cannot read input file \"%s\".\n", inputName);
      return -1;
    }
    if (got < chunk) {
      sinkPrintf(sink, "Binary file is shorter ($%04X) than specified offset ($%04X).\n",
                 static_cast<unsigned>((position + chunk) & 0xFFFF), spec.dataOffset);
      return -1;
    }
    position += chunk;
  }

  if (spec.dataLength > 0) {
    widenRange(range, spec.loadAddress,
               static_cast<uint16_t>(spec.loadAddress + spec.dataLength - 1));
  }
  return 1;
}
