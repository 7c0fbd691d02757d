#ifndef QUILLET_INPUT_TEXT_READER_H_
#define QUILLET_INPUT_TEXT_READER_H_

#include <stddef.h>
#include <stdint.h>

#include "input/byte_source.h"
#include "text/text_view.h"

namespace quillet {

// Reads a ByteSource as text, the same on every system: carriage returns are dropped and a
// Ctrl-Z (0x1A) ends the text. A UTF-8 byte-order mark (EF BB BF) at the start is passed over;
// a UTF-16 one (FF FE or FE FF) makes the text one that cannot be read. The caller provides
// the block that bytes are read into.
struct TextReader {
  ByteSource* source = nullptr;
  uint8_t* block = nullptr;
  size_t blockSize = 0;
  size_t begin = 0;
  size_t end = 0;
  bool atEnd = false;
  // A Ctrl-Z was met: the text ends there, so a read error in the bytes behind it never counts.
  bool stopped = false;
  // Until markKnown, the bytes at the start that a byte-order mark begins with are held in head;
  // when they turn out to be no mark, they are text that comes before the block's.
  bool markKnown = false;
  bool utf16 = false;
  uint8_t head[2] = {0, 0};
  uint8_t headSize = 0;
};

// kUtf16: the text starts with a UTF-16 byte-order mark, and gives no line.
enum class LineStatus { kRead, kEnd, kError, kUtf16 };

TextReader textReader(ByteSource& source, uint8_t* block, size_t blockSize);

// Delivers the next line: up to and including its line feed, at most bufferSize - 1 bytes; a
// longer line comes in pieces. *line views the reader's block or buffer, which holds the copy
// when the line did not lie whole in the block; the line is not terminated.
// kEnd: no more lines; kError: the source failed (a partial line is dropped).
LineStatus readLine(TextReader& reader, char* buffer, size_t bufferSize, TextView* line);

// Prints that the file called name is UTF-16 text (kUtf16); returns false.
bool reportUtf16Text(const char* name, Sink& sink);

}  // namespace quillet

#endif  // QUILLET_INPUT_TEXT_READER_H_
