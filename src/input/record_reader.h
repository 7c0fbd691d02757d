#ifndef QUILLET_INPUT_RECORD_READER_H_
#define QUILLET_INPUT_RECORD_READER_H_

#include <stdint.h>

#include "image/image.h"
#include "image/store.h"
#include "input/text_reader.h"
#include "text/sink.h"

namespace quillet {

constexpr int kLineBufferSize = 4096;

// The format of a text input.
enum class FormatId : uint8_t {
  kInvalid = 0,
  kS19 = 1,
  kHex = 2,
  kDbg = 3,
};

// The printed name of a format.
const char* formatName(FormatId format);

// How a text input's format is chosen: by its first line, or forced by the caller.
struct FormatChoice {
  bool forced = false;
  FormatId format = FormatId::kInvalid;
};

// Reads an S19, Intel HEX or DBG text to its end, storing its bytes through target and widening
// its range by what the text wrote. Chooses the format at line 0 (*chosen, which the fuzzers
// compare across block sizes), printing the format line, and prints the summary line at the
// end. Returns false after a format, checksum, digit, address or read error, or for UTF-16 text
// (its message in place of the format line), whose message it has printed; target's range is
// then left as it was, though the image, the log and the area may have changed.
[[nodiscard]] bool readTextInput(TextReader& reader, const char* inputName, FormatChoice choice,
                                 LoadTarget& target, char (&lineBuffer)[kLineBufferSize],
                                 Sink& sink, FormatId* chosen = nullptr);

}  // namespace quillet

#endif  // QUILLET_INPUT_RECORD_READER_H_
