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

// The byte-order mark that a first byte begins, with its length; null for none.
const uint8_t* markStartedBy(uint8_t first, size_t* length) {
  static const uint8_t kUtf8[] = {0xEF, 0xBB, 0xBF};
  static const uint8_t kUtf16Little[] = {0xFF, 0xFE};
  static const uint8_t kUtf16Big[] = {0xFE, 0xFF};
  switch (first) {
    case 0xEF:
      *length = sizeof kUtf8;
      return kUtf8;
    case 0xFF:
      *length = sizeof kUtf16Little;
      return kUtf16Little;
    case 0xFE:
      *length = sizeof kUtf16Big;
      return kUtf16Big;
    default:
      return nullptr;
  }
}

// Takes the bytes of the block that go on a byte-order mark begun at the start of the text, up
// to the first that does not; returns how many it took. A block may end inside the mark, which
// then goes on in the next one. Windows editors write a UTF-8 mark ahead of plain ASCII; the
// bytes of a mark are none that the text rules drop or stop at.
size_t passMark(TextReader& reader, size_t got) {
  size_t taken = 0;
  while (taken < got) {
    const uint8_t byte = reader.block[taken];
    size_t length = 0;
    const uint8_t* mark = markStartedBy(reader.headSize == 0 ? byte : reader.head[0], &length);
    if (mark == nullptr || mark[reader.headSize] != byte) {
      reader.markKnown = true;
      return taken;
    }
    ++taken;
    if (reader.headSize + 1u == length) {
      reader.markKnown = true;
      reader.utf16 = length == 2;
      reader.headSize = 0;
      return taken;
    }
    reader.head[reader.headSize++] = byte;
  }
  return taken;
}

// Reads one block and puts it into text form in place: everything from a Ctrl-Z on goes,
// and so does every carriage return. Whole-block scans keep the per-line work to one memchr.
void refill(TextReader& reader) {
  reader.begin = 0;
  reader.end = 0;
  size_t got = readBytes(*reader.source, reader.block, reader.blockSize);
  if (got == 0) {
    reader.atEnd = true;
    reader.markKnown = true;
    return;
  }
  if (got < reader.blockSize && !reader.source->failed) {
    // A short read is the end of the input; the next call need not ask again.
    reader.atEnd = true;
  }
  const size_t start = reader.markKnown ? 0 : passMark(reader, got);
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
  // The mark's bytes hold no carriage return or Ctrl-Z, so they still lie before start.
  reader.begin = start < got ? start : got;
  if (reader.atEnd) {
    reader.markKnown = true;
  }
}

// Reads until the start of the text tells whether it is a byte-order mark: at most three bytes,
// which a block of fewer takes more than one read for.
void findMark(TextReader& reader) {
  while (!reader.markKnown) {
    refill(reader);
    if (reader.source->failed) {
      reader.markKnown = true;
    }
  }
}

// Moves the bytes held at the start, which proved to be no mark, to the line being made.
size_t takeHead(TextReader& reader, char* buffer, size_t limit) {
  const size_t taken = reader.headSize < limit ? reader.headSize : limit;
  memcpy(buffer, reader.head, taken);
  memmove(reader.head, reader.head + taken, reader.headSize - taken);
  reader.headSize = static_cast<uint8_t>(reader.headSize - taken);
  return taken;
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
  if (!reader.markKnown) {
    findMark(reader);
  }
  if (reader.utf16) {
    return LineStatus::kUtf16;
  }
  size_t copied = 0;
  if (reader.headSize != 0) {
    copied = takeHead(reader, buffer, limit);
    if (copied == limit) {
      *line = TextView{buffer, buffer + copied};
      return LineStatus::kRead;
    }
  }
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

bool reportUtf16Text(const char* name, Sink& sink) {
  sinkError(sink, "File \"%s\" is UTF-16 text; save it as ASCII or UTF-8.\n", name);
  return false;
}

}  // namespace quillet
