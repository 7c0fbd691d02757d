#include "input/input_spec.h"

#include "text/scan.h"

uint16_t readHexField(char*& cursor) {
  cursor = skipSeparators(cursor);
  if (*cursor == '$') {
    ++cursor;
  }
  uint16_t value = parseNumber(cursor, 16);
  while (charPositionOrEnd(*cursor, ",\t\n\r") == 0) {
    ++cursor;
  }
  return value;
}

int16_t parseInputSpec(char* word, BinarySpec& spec, Sink& sink) {
  spec.isBinary = 0;
  spec.loadAddress = 0;
  spec.dataLength = 0;
  spec.dataOffset = 0;

  char* delimiter = word;
  while (charPositionOrEnd(*delimiter, ", \t\n\r=") == 0) {
    ++delimiter;
  }
  if (delimiter == word) {
    return 0;
  }
  const char delimiterChar = *delimiter;
  *delimiter = '\0';
  char* position = delimiter + 1;

  // Comparing the last four characters with ".BIN" is the one-item keyword match; the
  // terminator just written ends that list.
  const long nameLength = delimiter - word;
  if (nameLength >= 4 && matchKeyword(".BIN", delimiter - 4) == 1) {
    spec.isBinary = 1;
  }

  bool hasParameters = delimiterChar == '=';
  if (delimiterChar != '=' && delimiterChar != '\0') {
    position = skipSeparators(position);
    if (*position == '=') {
      ++position;
      hasParameters = true;
    }
  }
  const int16_t count = static_cast<int16_t>(position - word);
  if (!hasParameters) {
    return count;
  }

  spec.isBinary = 1;
  char* cursor = position;
  spec.loadAddress = readHexField(cursor);
  if (*cursor++ == ',') {
    spec.dataLength = readHexField(cursor);
    if (*cursor++ == ',') {
      spec.dataOffset = readHexField(cursor);
    }
  }
  if (spec.dataLength == 0) {
    spec.dataLength = 0x10000 - static_cast<int32_t>(spec.loadAddress);
    sinkPrintf(sink, "Length $%04lX\n", static_cast<unsigned long>(spec.dataLength));
  }
  if (static_cast<int32_t>(spec.loadAddress) + spec.dataLength > 0x10000) {
    sinkPrintf(sink, "Length $%04X (file \"%s\"), would cause buffer wrap around.\n",
               static_cast<unsigned>(spec.dataLength & 0xFFFF), word);
    return -1;
  }
  return count;
}
