#include "input/input_spec.h"

#include "text/scan.h"

namespace {

bool endsField(char c) {
  return charPositionOrEnd(c, ",\t\n\r") != 0;
}

// The field as messages show it: up to its first comma, separator or the end of the word.
int shownFieldLength(const char* start) {
  int length = 0;
  while (charPositionOrEnd(start[length], ", \t\n\r") == 0) {
    ++length;
  }
  return length;
}

bool refuseField(const HexField& field, const char* name, Sink& sink) {
  sinkPrintf(sink, "Invalid parameter \"%.*s\" (file \"%s\").\n", shownFieldLength(field.start),
             field.start, name);
  return false;
}

// Reads the load address, length and offset fields that follow the opening '='.
bool readParameters(char* cursor, const char* name, BinarySpec& spec, Sink& sink) {
  static const uint32_t kMaxima[] = {0xFFFF, 0x10000, 0xFFFF};
  uint32_t values[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    HexField field = readHexField(cursor, kMaxima[i]);
    if (!field.valid) {
      return refuseField(field, name, sink);
    }
    values[i] = field.value;
    if (field.endsParameters || *cursor++ != ',') {
      break;
    }
  }
  spec.loadAddress = static_cast<uint16_t>(values[0]);
  spec.dataLength = static_cast<int32_t>(values[1]);
  spec.dataOffset = static_cast<uint16_t>(values[2]);
  return true;
}

}  // namespace

HexField readHexField(char*& cursor, uint32_t maxValue) {
  HexField field{0, nullptr, true, false};
  cursor = skipSeparators(cursor);
  field.start = cursor;
  if (*cursor == '$') {
    ++cursor;
  }
  cursor = parseNumber(cursor, 16, &field.value);
  if (*cursor == 'h' || *cursor == 'H') {
    ++cursor;
  }
  const char* afterSpaces = cursor;
  while (*afterSpaces == ' ') {
    ++afterSpaces;
  }
  if (*afterSpaces == ';') {
    cursor = const_cast<char*>(afterSpaces);
    field.endsParameters = true;
  } else if (*cursor == ' ') {
    // A space ends the number; what follows up to the field's end is a remark.
    while (!endsField(*cursor)) {
      ++cursor;
    }
  } else if (!endsField(*cursor)) {
    field.valid = false;
  }
  if (field.value > maxValue) {
    field.valid = false;
  }
  return field;
}

InputSpecResult parseInputSpec(char* word, BinarySpec& spec, Sink& sink) {
  spec.isBinary = false;
  spec.hasParameters = false;
  spec.loadAddress = 0;
  spec.dataLength = 0;
  spec.dataOffset = 0;

  char* delimiter = word;
  while (charPositionOrEnd(*delimiter, ", \t\n\r=") == 0) {
    ++delimiter;
  }
  if (delimiter == word) {
    return InputSpecResult::kNoName;
  }
  const char delimiterChar = *delimiter;
  *delimiter = '\0';
  char* position = delimiter + 1;

  // Comparing the last four characters with ".BIN" is the one-item keyword match; the
  // terminator just written ends that list.
  if (delimiter - word >= 4 && matchKeyword(".BIN", delimiter - 4) == 1) {
    spec.isBinary = true;
  }

  bool hasParameters = delimiterChar == '=';
  if (delimiterChar != '=' && delimiterChar != '\0') {
    position = skipSeparators(position);
    if (*position == '=') {
      ++position;
      hasParameters = true;
    }
  }
  if (!hasParameters) {
    return InputSpecResult::kAccepted;
  }

  spec.isBinary = true;
  spec.hasParameters = true;
  if (!readParameters(position, word, spec, sink)) {
    return InputSpecResult::kRefused;
  }
  if (spec.dataLength != 0 && spec.loadAddress + spec.dataLength > 0x10000) {
    sinkPrintf(sink, "Length $%04lX (file \"%s\"), would cause buffer wrap around.\n",
               static_cast<unsigned long>(spec.dataLength), word);
    return InputSpecResult::kRefused;
  }
  return InputSpecResult::kAccepted;
}
