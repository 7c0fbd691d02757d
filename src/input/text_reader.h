#ifndef QUILLET_INPUT_TEXT_READER_H_
#define QUILLET_INPUT_TEXT_READER_H_

#include <stddef.h>
#include <stdint.h>

#include "input/byte_source.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Reads a ByteSource as text, the same on every system: carriage returns are dropped and a
// Ctrl-Z (0x1A) ends the text. The caller provides the block that bytes are read into.
struct TextReader {
  ByteSource* source = nullptr;
  uint8_t* block = nullptr;
  size_t blockSize = 0;
  size_t begin = 0;
  size_t end = 0;
  bool atEnd = false;
  // A Ctrl-Z was met: the text ends there, so a read error in the bytes behind it never counts.
  bool stopped = false;
};

enum LineStatus { kLineRead, kLineEnd, kLineError };

TextReader textReader(ByteSource& source, uint8_t* block, size_t blockSize);

// Delivers the next line: up to and including its line feed, at most bufferSize - 1 bytes; a
// longer line comes in pieces. *line points into the reader's block or into buffer, which
// holds the copy when the line did not lie whole in the block; the line is not terminated.
// kLineEnd: no more lines; kLineError: the source failed (a partial line is dropped).
LineStatus readLine(TextReader& reader, char* buffer, size_t bufferSize, const char** line,
                    size_t* length);

// As readLine, for readers that take millions of short lines: a line that lies whole in the
// block is found here, sixteen bytes at a time, without a call.
inline LineStatus nextLine(TextReader& reader, char* buffer, size_t bufferSize, const char** line,
                           size_t* length) {
#if defined(__SSE2__)
  const char* start = reinterpret_cast<const char*>(reader.block + reader.begin);
  size_t available = reader.end - reader.begin;
  size_t limit = available < bufferSize - 1 ? available : bufferSize - 1;
  const __m128i lineFeed = _mm_set1_epi8('\n');
  for (size_t at = 0; at + 16 <= limit; at += 16) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(start + at));
    int found = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lineFeed));
    if (found != 0) {
      size_t taken = at + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(found))) + 1;
      reader.begin += taken;
      *line = start;
      *length = taken;
      return kLineRead;
    }
  }
#endif
  return readLine(reader, buffer, bufferSize, line, length);
}

#endif  // QUILLET_INPUT_TEXT_READER_H_
