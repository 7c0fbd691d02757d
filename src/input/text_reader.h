#ifndef QUILLET_INPUT_TEXT_READER_H_
#define QUILLET_INPUT_TEXT_READER_H_

#include <stddef.h>
#include <stdint.h>

#include "input/byte_source.h"
#include "text/text_view.h"

namespace quillet {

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

enum class LineStatus { kRead, kEnd, kError };

TextReader textReader(ByteSource& source, uint8_t* block, size_t blockSize);

// Delivers the next line: up to and including its line feed, at most bufferSize - 1 bytes; a
// longer line comes in pieces. *line views the reader's block or buffer, which holds the copy
// when the line did not lie whole in the block; the line is not terminated.
// kEnd: no more lines; kError: the source failed (a partial line is dropped).
LineStatus readLine(TextReader& reader, char* buffer, size_t bufferSize, TextView* line);

}  // namespace quillet

#endif  // QUILLET_INPUT_TEXT_READER_H_
