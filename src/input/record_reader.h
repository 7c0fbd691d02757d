#ifndef QUILLET_INPUT_RECORD_READER_H_
#define QUILLET_INPUT_RECORD_READER_H_

#include <stdint.h>

#include "image/image.h"
#include "input/text_reader.h"
#include "options/run_settings.h"
#include "text/sink.h"

constexpr int kLineBufferSize = 4096;

// One line of a record file being taken apart: the cursor never passes end, and checksumSum
// adds up the bytes that readHexByte returned since it was last set to 0.
struct RecordLine {
  const char* cursor;
  const char* end;
  uint16_t checksumSum;
};

// Reads one hex byte at the cursor and adds it to checksumSum. A character that is not a hex
// digit (or the end of the line) prints "Invalid data file - expecting HEX digit." and gives 0.
uint8_t readHexByte(RecordLine& line, Sink& sink);

// Reads an S19, Intel HEX or DBG text to its end, storing its bytes into image and widening
// range by what it wrote. Chooses the format at line 0 (settings.inputFormat), printing the
// format line, and prints the summary line at the end. Returns 0, or -1 after a format,
// checksum or read error, whose message it has printed; the range is then left as it was.
int16_t readHexFile(TextReader& reader, const char* inputName, RunSettings& settings,
                    ImageBuffer& image, AddressRange& range, char (&lineBuffer)[kLineBufferSize],
                    Sink& sink);

#endif  // QUILLET_INPUT_RECORD_READER_H_
