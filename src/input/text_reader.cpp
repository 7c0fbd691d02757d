#include "input/text_reader.h"

#include <string.h>

namespace {

constexpr uint8_t kCtrlZ = 0x1A;

// Reads one block and puts it into text form in place: everything from a Ctrl-Z on goes,
// and so does every carriage return. Whole-block scans keep the per-line work to one memchr.
void refill(TextReader& reader) {
  reader.begin = 0;
  reader.end = 0;
  size_t got = readBytes(*reader.source, reader.block, reader.blockSize);
  if (got == 0) {
    reader.atEnd = true;
    return;
  }
  if (got < reader.blockSize && !reader.source->failed) {
    // A short read is the end of the input; the next call need not ask again.
    reader.atEnd = true;
  }
  const void* stop = memchr(reader.block, kCtrlZ, got);
  if (stop != nullptr) {
    got = static_cast<size_t>(static_cast<const uint8_t*>(stop) - reader.block);
    reader.atEnd = true;
  }
  uint8_t* first = static_cast<uint8_t*>(memchr(reader.block, '\r', got));
  if (first != nullptr) {
    uint8_t* out = first;
    for (uint8_t* in = first; in < reader.block + got; ++in) {
      if (*in != '\r') {
        *out++ = *in;
      }
    }
    got = static_cast<size_t>(out - reader.block);
  }
  reader.end = got;
}

}  // namespace

TextReader textReader(ByteSource& source, uint8_t* block, size_t blockSize) {
  TextReader reader;
  reader.source = &source;
  reader.block = block;
  reader.blockSize = blockSize;
  return reader;
}

LineStatus readLine(TextReader& reader, char* buffer, size_t bufferSize, const char** line,
                    size_t* length) {
  const size_t limit = bufferSize - 1;
  size_t copied = 0;
  for (;;) {
    if (reader.begin == reader.end) {
      if (reader.source->failed) {
        return kLineError;
      }
      if (reader.atEnd) {
        if (copied == 0) {
          return kLineEnd;
        }
        *line = buffer;
        *length = copied;
        return kLineRead;
      }
      refill(reader);
      if (reader.source->failed && reader.begin == reader.end) {
        return kLineError;
      }
      continue;
    }
    const char* start = reinterpret_cast<const char*>(reader.block + reader.begin);
    size_t available = reader.end - reader.begin;
    size_t wanted = limit - copied;
    size_t scan = available < wanted ? available : wanted;
    const void* feed = memchr(start, '\n', scan);
    size_t take = feed != nullptr
                      ? static_cast<size_t>(static_cast<const char*>(feed) - start) + 1
                      : scan;
    bool complete = feed != nullptr || copied + take == limit;
    reader.begin += take;
    if (complete && copied == 0) {
      *line = start;
      *length = take;
      return kLineRead;
    }
    memcpy(buffer + copied, start, take);
    copied += take;
    if (complete) {
      *line = buffer;
      *length = copied;
      return kLineRead;
    }
  }
}
