#include "input/input_spec.h"

#include <string.h>

#include "text/path.h"
#include "text/scan.h"

namespace quillet {

namespace {

// Refuses the text from start on, up to the first character of stops or end, as messages show
// a parameter: without its trailing blanks.
bool refuseParameter(const char* start, const char* end, const char* stops, const char* name,
                     Sink& sink) {
  const char* shownEnd = trimBlanks(TextView{start, findFirstOf(TextView{start, end}, stops)});
  sinkPrintf(sink, "Invalid parameter \"%.*s\" (file \"%s\").\n",
             static_cast<int>(shownEnd - start), start, name);
  return false;
}

// Reads the load address, length and offset fields that follow the opening '=', up to end (the
// word's line end). Fields after the third may only be empty.
bool readParameters(TextView parameters, const char* name, BinarySpec& spec, Sink& sink) {
  static const uint32_t kMaxima[] = {0xFFFF, 0x10000, 0xFFFF};
  uint32_t values[3] = {0, 0, 0};
  const char* cursor = parameters.begin;
  for (int i = 0;; ++i) {
    if (i >= 3) {
      const char* start = skipBlanks(TextView{cursor, parameters.end});
      if (start < parameters.end && *start != ',' && *start != ';') {
        return refuseParameter(start, parameters.end, ",;", name, sink);
      }
      cursor = start;
    } else {
      HexField field = readHexField(cursor, parameters.end, kMaxima[i]);
      if (!field.valid) {
        return refuseParameter(field.start, parameters.end, ",;", name, sink);
      }
      values[i] = field.value;
    }
    if (cursor == parameters.end || *cursor != ',') {
      break;
    }
    ++cursor;
  }
  spec.loadAddress = static_cast<uint16_t>(values[0]);
  spec.dataLength = static_cast<int32_t>(values[1]);
  spec.dataOffset = static_cast<uint16_t>(values[2]);
  return true;
}

}  // namespace

void reportWrapAround(uint64_t length, const char* name, Sink& sink) {
  // The length is shown in all its digits; every length that gets here fits 32 bits.
  sinkPrintf(sink, "Length $%04lX (file \"%s\"), would cause buffer wrap around.\n",
             static_cast<unsigned long>(length), name);
}

HexField readHexField(const char*& cursor, const char* end, uint32_t maxValue) {
  HexField field{0, nullptr, true, false};
  cursor = skipBlanks(TextView{cursor, end});
  field.start = cursor;
  if (cursor < end && *cursor == '$') {
    ++cursor;
  }
  cursor = parseNumber(TextView{cursor, end}, 16, &field.value);
  if (cursor < end && (*cursor == 'h' || *cursor == 'H')) {
    ++cursor;
  }
  cursor = skipBlanks(TextView{cursor, end});
  if (cursor < end && *cursor == ';') {
    field.endsParameters = true;
  } else if (cursor < end && *cursor != ',') {
    // "30 00" is no number, and "1O00" neither: taking their front would load the wrong data.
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
  // A word is one line: it ends at its line end, behind which only separators may follow.
  const char* lineEnd = findFirstOf(whole, "\r\n");
  const char* tail = skipSeparators(TextView{lineEnd, whole.end});
  const char* nameStart = skipBlanks(TextView{word, lineEnd});
  const char* delimiter = findFirstOf(TextView{nameStart, lineEnd}, "=,;");
  char* nameEnd = word + (trimBlanks(TextView{nameStart, delimiter}) - word);
  if (nameEnd == nameStart) {
    if (nameStart == lineEnd && tail == whole.end) {
      return InputSpecResult::kNoName;
    }
    sinkPrintf(sink, "Input \"%.*s\" names no file.\n", static_cast<int>(lineEnd - word), word);
    return InputSpecResult::kRefused;
  }
  const char delimiterChar = delimiter < lineEnd ? *delimiter : '\0';
  const char* after = delimiter < lineEnd ? delimiter + 1 : lineEnd;
  // The name is cut out in place, to the word's start: everything read later lies behind it.
  const size_t length = static_cast<size_t>(nameEnd - nameStart);
  memmove(word, nameStart, length);
  word[length] = '\0';
  const char* name = word;
  spec.isBinary = endsWithIgnoringCase(TextView{name, name + length}, ".BIN");
  if (tail < whole.end) {
    refuseParameter(tail, whole.end, ";\r\n", name, sink);
    return InputSpecResult::kRefused;
  }

  const char* parameters = nullptr;
  if (delimiterChar == '=') {
    parameters = after;
  } else if (delimiterChar == ',') {
    const char* equals = skipBlanks(TextView{after, lineEnd});
    if (equals == lineEnd || *equals != '=') {
      refuseParameter(equals, lineEnd, ";", name, sink);
      return InputSpecResult::kRefused;
    }
    parameters = equals + 1;
  }
  if (parameters == nullptr) {
    // Nothing, or a ';' and a comment.
    return InputSpecResult::kAccepted;
  }

  spec.isBinary = true;
  spec.hasParameters = true;
  if (!readParameters(TextView{parameters, lineEnd}, name, spec, sink)) {
    return InputSpecResult::kRefused;
  }
  if (spec.dataLength != 0 && spec.loadAddress + spec.dataLength > 0x10000) {
    reportWrapAround(static_cast<uint64_t>(spec.dataLength), name, sink);
    return InputSpecResult::kRefused;
  }
  return InputSpecResult::kAccepted;
}

}  // namespace quillet
