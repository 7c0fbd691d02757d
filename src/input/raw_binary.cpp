#include "input/raw_binary.h"

#include "image/store.h"

namespace quillet {

namespace {

// Every store of a binary input lies below the end of the image: the parameters are refused
// before, where load address and length would run past it.
void store(LoadTarget& target, uint32_t address, const uint8_t* data, uint32_t count) {
  static_cast<void>(storeBytes(target, address, data, count));
}

uint32_t chunkFor(uint64_t remaining) {
  return remaining < kChunkSize ? static_cast<uint32_t>(remaining) : kChunkSize;
}

// What was taken from a stream that could not be sized before its data were judged.
struct Preload {
  bool done = false;
  uint64_t total = 0;
};

// Reads a stream of unknown size (a pipe, a device, a file that reports no size): its bytes from
// offset on go to the image from load on, up to room of them. Reads on to its end, but one byte
// beyond what any load address could take at most, so that an endless stream still ends; returns
// how many bytes arrived.
uint64_t readUnsized(ByteSource& source, uint32_t offset, uint16_t load, uint32_t room,
                     LoadTarget& target, uint8_t (&buffer)[kChunkSize]) {
  const uint64_t limit = static_cast<uint64_t>(offset) + kImageSize + 1;
  const uint64_t dataEnd = static_cast<uint64_t>(offset) + room;
  uint64_t total = 0;
  while (total < limit) {
    uint32_t wanted = chunkFor(limit - total);
    size_t got = readBytes(source, buffer, wanted);
    uint64_t from = total > offset ? total : offset;
    uint64_t to = total + got < dataEnd ? total + got : dataEnd;
    if (from < to) {
      store(target, static_cast<uint32_t>(load + (from - offset)), buffer + (from - total),
            static_cast<uint32_t>(to - from));
    }
    total += got;
    if (got < wanted) {
      break;
    }
  }
  return total;
}

// The length of an input that gives none: the rest of the file from the offset, which must fit
// between the load address and the end of the image.
bool decideLength(ByteSource& source, const char* inputName, BinarySpec& spec, LoadTarget& target,
                  uint8_t (&buffer)[kChunkSize], Preload& preload, Sink& sink) {
  const uint32_t room = kImageSize - spec.loadAddress;
  int64_t size = sourceSize(source);
  if (size < 0) {
    preload.total = readUnsized(source, spec.dataOffset, spec.loadAddress, room, target, buffer);
    preload.done = true;
    if (source.failed) {
      return reportCannotRead(inputName, sink);
    }
    size = static_cast<int64_t>(preload.total);
  }
  uint64_t length = static_cast<uint64_t>(size) > spec.dataOffset
                        ? static_cast<uint64_t>(size) - spec.dataOffset
                        : 0;
  if (length > room) {
    reportWrapAround(length, inputName, sink);
    return false;
  }
  spec.dataLength = static_cast<int32_t>(length);
  if (spec.hasParameters) {
    sinkNote(sink, "Length $%04lX\n", static_cast<unsigned long>(spec.dataLength));
  }
  return true;
}

// Skips the bytes before the offset by reading them; position is where the file stands.
bool skipToOffset(ByteSource& source, const char* inputName, const BinarySpec& spec,
                  const Preload& preload, uint8_t (&buffer)[kChunkSize], uint32_t& position,
                  Sink& sink) {
  while (position < spec.dataOffset) {
    uint32_t chunk = chunkFor(spec.dataOffset - position);
    sinkNote(sink, "BIN skip of $%04X.\n", static_cast<unsigned>(chunk));
    size_t got = chunk;
    if (preload.done) {
      got = preload.total > position ? chunkFor(preload.total - position) : 0;
    } else {
      got = readBytes(source, buffer, chunk);
      if (source.failed) {
        return reportCannotRead(inputName, sink);
      }
    }
    if (got < chunk) {
      sinkError(sink, "Binary file is shorter ($%04lX) than specified start offset ($%04X).\n",
                static_cast<unsigned long>(position + got), spec.dataOffset);
      return false;
    }
    position += chunk;
  }
  return true;
}

// Reads the data into the image from the load address on; a preloaded stream is there already.
bool readData(ByteSource& source, const char* inputName, const BinarySpec& spec,
              const Preload& preload, LoadTarget& target, uint8_t (&buffer)[kChunkSize],
              uint32_t position, Sink& sink) {
  const uint32_t dataEnd = position + static_cast<uint32_t>(spec.dataLength);
  uint32_t address = spec.loadAddress;
  while (position < dataEnd) {
    uint32_t chunk = chunkFor(dataEnd - position);
    sinkNote(sink, "BIN read of $%04X.\n", static_cast<unsigned>(chunk));
    if (!preload.done) {
      size_t got = readBytes(source, buffer, chunk);
      store(target, address, buffer, static_cast<uint32_t>(got));
      address += static_cast<uint32_t>(got);
      if (source.failed) {
        return reportCannotRead(inputName, sink);
      }
      if (got < chunk) {
        sinkError(sink,
                  "Binary file is shorter ($%04lX) than specified offset + length ($%04lX).\n",
                  static_cast<unsigned long>(position + got), static_cast<unsigned long>(dataEnd));
        return false;
      }
    }
    position += chunk;
  }
  return true;
}

}  // namespace

bool loadRawBinary(ByteSource& source, const char* inputName, BinarySpec& spec, LoadTarget& target,
                   uint8_t (&buffer)[kChunkSize], Sink& sink) {
  // The input's own range widens the run's only once the whole input has loaded.
  AddressRange inputRange;
  LoadTarget input{target.image, target.log, inputRange, target.area};
  Preload preload;
  if (spec.dataLength == 0 &&
      !decideLength(source, inputName, spec, input, buffer, preload, sink)) {
    return false;
  }
  spec.endAddress = spec.dataLength + spec.loadAddress;
  sinkReading(sink, Reading::kInput,
              "File \"%s\" is BINary, load = $%04X, (length = $%04lX, offset = $%04X).\n",
              inputName, spec.loadAddress, static_cast<unsigned long>(spec.dataLength),
              spec.dataOffset);
  // The odd name and the two spaces are the line as users' scripts know it.
  sinkNote(sink, "--> inBinMAxAddr =  $%04lX.\n", static_cast<unsigned long>(spec.endAddress));

  uint32_t position = 0;
  if (!skipToOffset(source, inputName, spec, preload, buffer, position, sink) ||
      !readData(source, inputName, spec, preload, input, buffer, position, sink)) {
    return false;
  }
  widenRange(target.range, inputRange.lowAddress, inputRange.highAddress);
  return true;
}

}  // namespace quillet
