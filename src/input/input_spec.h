#ifndef QUILLET_INPUT_INPUT_SPEC_H_
#define QUILLET_INPUT_INPUT_SPEC_H_

#include <stdint.h>

#include "text/sink.h"

// The parameters of the current input word.
struct BinarySpec {
  uint16_t isBinary = 0;
  uint16_t loadAddress = 0;
  int32_t dataLength = 0;
  uint16_t dataOffset = 0;
  // loadAddress + dataLength, set by the raw binary loader.
  int32_t inBinMAxAddr = 0;
};

// Cuts the file name out of word in place (its delimiter becomes the terminator) and fills
// spec. Returns 0 for an empty name (word unchanged), -1 after printing the wrap-around
// refusal, else a positive count. Prints "Length $%04lX" when it applies the default length.
int16_t parseInputSpec(char* word, BinarySpec& spec, Sink& sink);

// Reads one hexadecimal field at cursor: separators, one optional '$', digits (modulo 0x10000),
// then anything up to a comma, tab, line feed, carriage return or the terminator, where
// cursor is left.
uint16_t readHexField(char*& cursor);

#endif  // QUILLET_INPUT_INPUT_SPEC_H_
