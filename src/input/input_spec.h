#ifndef QUILLET_INPUT_INPUT_SPEC_H_
#define QUILLET_INPUT_INPUT_SPEC_H_

#include <stdint.h>

#include "text/sink.h"

namespace quillet {

// The parameters of the current input word.
struct BinarySpec {
  bool isBinary = false;
  // The word carried "=" parameters (a binary input named by its ".BIN" name alone has none).
  bool hasParameters = false;
  uint16_t loadAddress = 0;
  // 0 when the word gives no length: the rest of the file, decided once the file is open.
  int32_t dataLength = 0;
  uint16_t dataOffset = 0;
  // loadAddress + dataLength, set by the raw binary loader.
  int32_t inBinMAxAddr = 0;
};

enum class InputSpecResult {
  kNoName,    // the word names no file; it is left unchanged
  kAccepted,  // the word now holds the file name alone, and spec describes the input
  kRefused,   // the parameters were refused; the message has been printed
};

// Cuts the file name out of word in place (its delimiter becomes the terminator) and fills
// spec. Refusals print "Invalid parameter ..." or the wrap-around line.
[[nodiscard]] InputSpecResult parseInputSpec(char* word, BinarySpec& spec, Sink& sink);

// One parameter field as readHexField found it.
struct HexField {
  uint32_t value;
  // The field's first character after its leading separators, for messages.
  const char* start;
  // False when the digits run into a character that cannot follow them, or the value is above
  // the field's maximum.
  bool valid;
  // A ';' after the field ends the word's parameters; the rest is a comment.
  bool endsParameters;
};

// Reads one field from cursor up to end: separators, one optional '$', digits, an optional 'h'
// suffix, then the end of the field or a space, after which anything up to a comma, tab, line feed,
// carriage return or end is passed over. Leaves cursor on the character that ended the field (or at
// end).
HexField readHexField(const char*& cursor, const char* end, uint32_t maxValue);

}  // namespace quillet

#endif  // QUILLET_INPUT_INPUT_SPEC_H_
