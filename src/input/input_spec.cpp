#include "input/input_spec.h"

#include "text/scan.h"

namespace quillet {

namespace {

bool endsField(const char* p, const char* end) {
  return p == end || charPosition(*p, ",\t\n\r") != 0;
}

bool refuseField(const HexField& field, const char* end, const char* name, Sink& sink) {
  // The field as messages show it: up to its first comma, separator or the end of the word.
  const char* shownEnd = findFirstOf(TextView{field.start, end}, ", \t\n\r");
  sinkPrintf(sink, "Invalid parameter \"%.*s\" (file \"%s\").\n",
             static_cast<int>(shownEnd - field.start), field.start, name);
  return false;
}

// Reads the load address, length and offset fields that follow the opening '='.
bool readParameters(TextView parameters, const char* name, BinarySpec& spec, Sink& sink) {
  static const uint32_t kMaxima[] = {0xFFFF, 0x10000, 0xFFFF};
  uint32_t values[3] = {0, 0, 0};
  const char* cursor = parameters.begin;
  for (int i = 0; i < 3; ++i) {
    HexField field = readHexField(cursor, parameters.end, kMaxima[i]);
    if (!field.valid) {
      return refuseField(field, parameters.end, name, sink);
    }
    values[i] = field.value;
    if (field.endsParameters || cursor == parameters.end || *cursor++ != ',') {
      break;
    }
  }
  spec.loadAddress = static_cast<uint16_t>(values[0]);
  spec.dataLength = static_cast<int32_t>(values[1]);
  spec.dataOffset = static_cast<uint16_t>(values[2]);
  return true;
}

}  // namespace

HexField readHexField(const char*& cursor, const char* end, uint32_t maxValue) {
  HexField field{0, nullptr, true, false};
  cursor = skipSeparators(TextView{cursor, end});
  field.start = cursor;
  if (cursor < end && *cursor == '$') {
    ++cursor;
  }
  cursor = parseNumber(TextView{cursor, end}, 16, &field.value);
  if (cursor < end && (*cursor == 'h' || *cursor == 'H')) {
    ++cursor;
  }
  const char* afterSpaces = cursor;
  while (afterSpaces < end && *afterSpaces == ' ') {
    ++afterSpaces;
  }
  if (afterSpaces < end && *afterSpaces == ';') {
    cursor = afterSpaces;
    field.endsParameters = true;
  } else if (cursor < end && *cursor == ' ') {
    // A space ends the number; what follows up to the field's end is a remark.
    while (!endsField(cursor, end)) {
      ++cursor;
    }
  } else if (!endsField(cursor, end)) {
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

  const TextView whole = viewOf(word);
  char* delimiter = word + (findFirstOf(whole, ", \t\n\r=") - word);
  if (delimiter == word) {
    return InputSpecResult::kNoName;
  }
  const bool atEnd = delimiter == whole.end;
  const char delimiterChar = atEnd ? '\0' : *delimiter;
  *delimiter = '\0';
  const char* position = atEnd ? whole.end : delimiter + 1;

  // Comparing the last four characters with ".BIN" is the one-item keyword match; the
  // terminator just written ends that list.
  if (delimiter - word >= 4 && matchKeyword(viewOf(".BIN"), delimiter - 4) == 1) {
    spec.isBinary = true;
  }

  bool hasParameters = delimiterChar == '=';
  if (!hasParameters && !atEnd) {
    position = skipSeparators(TextView{position, whole.end});
    if (position < whole.end && *position == '=') {
      ++position;
      hasParameters = true;
    }
  }
  if (!hasParameters) {
    return InputSpecResult::kAccepted;
  }

  spec.isBinary = true;
  spec.hasParameters = true;
  if (!readParameters(TextView{position, whole.end}, word, spec, sink)) {
    return InputSpecResult::kRefused;
  }
  if (spec.dataLength != 0 && spec.loadAddress + spec.dataLength > 0x10000) {
    sinkPrintf(sink, "Length $%04lX (file \"%s\"), would cause buffer wrap around.\n",
               static_cast<unsigned long>(spec.dataLength), word);
    return InputSpecResult::kRefused;
  }
  return InputSpecResult::kAccepted;
}

}  // namespace quillet
