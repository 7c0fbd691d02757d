#include "input/text_reader.h"

#include <string.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quillet {

namespace {

constexpr uint8_t kCtrlZ = 0x1A;

// Moves the bytes of [in, end) that are not carriage returns down to in, keeping their order;
// returns the new end. Files from DOS tool chains have one on every line, so this runs on
// every line of them: sixteen bytes without one are moved at once, and a byte at a time
// the rest goes without a branch.
uint8_t* dropCarriageReturns(uint8_t* in, uint8_t* end) {
  uint8_t* out = in;
#if defined(__SSE2__)
  const __m128i carriageReturn = _mm_set1_epi8('\r');
  while (end - in >= 16) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, carriageReturn)) == 0) {
      // out never passes in, so the store overwrites only bytes already taken.
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
      out += 16;
      in += 16;
      continue;
    }
    for (uint8_t* stop = in + 16; in < stop; ++in) {
      uint8_t byte = *in;
      *out = byte;
      out += byte != '\r';
    }
  }
#endif
  for (; in < end; ++in) {
    uint8_t byte = *in;
    *out = byte;
    out += byte != '\r';
  }
  return out;
}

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
    reader.stopped = true;
  }
  uint8_t* first = static_cast<uint8_t*>(memchr(reader.block, '\r', got));
  if (first != nullptr) {
    got = static_cast<size_t>(dropCarriageReturns(first, reader.block + got) - reader.block);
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

LineStatus readLine(TextReader& reader, char* buffer, size_t bufferSize, TextView* line) {
  const size_t limit = bufferSize - 1;
  size_t copied = 0;
  for (;;) {
    if (reader.begin == reader.end) {
      if (reader.source->failed && !reader.stopped) {
        return LineStatus::kError;
      }
      if (reader.atEnd) {
        if (copied == 0) {
          return LineStatus::kEnd;
        }
        *line = TextView{buffer, buffer + copied};
        return LineStatus::kRead;
      }
      refill(reader);
      if (reader.source->failed && !reader.stopped && reader.begin == reader.end) {
        return LineStatus::kError;
      }
      continue;
    }
    const char* start = reinterpret_cast<const char*>(reader.block + reader.begin);
    size_t available = reader.end - reader.begin;
    size_t wanted = limit - copied;
    size_t scan = available < wanted ? available : wanted;
    const void* feed = memchr(start, '\n', scan);
    size_t take =
        feed != nullptr ? static_cast<size_t>(static_cast<const char*>(feed) - start) + 1 : scan;
    bool complete = feed != nullptr || copied + take == limit;
    reader.begin += take;
    if (complete && copied == 0) {
      *line = TextView{start, start + take};
      return LineStatus::kRead;
    }
    memcpy(buffer + copied, start, take);
    copied += take;
    if (complete) {
      *line = TextView{buffer, buffer + copied};
      return LineStatus::kRead;
    }
  }
}

}  // namespace quillet
