#ifndef QUILLET_INPUT_INPUT_SPEC_H_
#define QUILLET_INPUT_INPUT_SPEC_H_

#include <stdint.h>

#include "text/sink.h"
#include "text/text_view.h"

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
  int32_t endAddress = 0;
};

enum class InputSpecResult {
  kNoName,    // the word holds nothing but blanks; it is left unchanged
  kAccepted,  // the word now holds the file name alone, and spec describes the input
  kRefused,   // the word was refused; the message has been printed
};

// Where an input word comes from: a ';' starts a comment on a command-file line only.
enum class InputPlace { kCommandLine, kCommandFile };

// Cuts the file name out of word (one command-line word, or a command-file line from its first
// character that is no separator) and moves it to the word's start, terminated; fills spec.
// Refusals print "Input ... names no file", "Invalid parameter ..." or the wrap-around line.
[[nodiscard]] InputSpecResult parseInputSpec(char* word, BinarySpec& spec, InputPlace place,
                                             Sink& sink);

// The file name that parseInputSpec cuts out of word, as a view into it; empty when the word
// names no file.
TextView inputWordName(TextView word);

// Prints "Length $<length> (file <name>), would cause buffer wrap around.": a binary input whose
// data would not fit below the end of the image.
void reportWrapAround(uint64_t length, const char* name, Sink& sink);

// One parameter field as readHexField found it.
struct HexField {
  uint32_t value;
  // The field's first character after its leading blanks, for messages.
  const char* start;
  // False when anything but blanks follows the digits before the field's end, or the value is
  // above the field's maximum.
  bool valid;
  // A ';' after the field ends the word's parameters; the rest is a comment.
  bool endsParameters;
};

// Reads one field from cursor up to end (the word's line end): blanks, one optional '$', digits,
// an optional 'h' suffix and blanks, up to a ',', a ';' or end. Leaves cursor behind the blanks
// after the digits.
HexField readHexField(const char*& cursor, const char* end, uint32_t maxValue);

}  // namespace quillet

#endif  // QUILLET_INPUT_INPUT_SPEC_H_
