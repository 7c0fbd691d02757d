#include "input/input_spec.h"

#include <string.h>

#include "text/path.h"
#include "text/scan.h"

namespace quillet {

namespace {

// Refuses the text from start on, up to the first character of stops or end, as messages show
// a parameter: without its trailing blanks.
bool refuseParameter(const char* start, const char* end, const char* stops, TextView name,
                     Sink& sink) {
  const char* shownEnd = trimBlanks(TextView{start, findFirstOf(TextView{start, end}, stops)});
  sinkError(sink, "Invalid parameter \"%.*s\" (file \"%.*s\").\n",
            static_cast<int>(shownEnd - start), start, static_cast<int>(name.size()), name.begin);
  return false;
}

// Reads the load address, length and offset fields that follow the opening '=', up to end (the
// word's line end). Fields after the third may only be empty.
bool readParameters(TextView parameters, TextView name, BinarySpec& spec, Sink& sink) {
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
  sinkError(sink, "Length $%04lX (file \"%s\"), would cause buffer wrap around.\n",
            static_cast<unsigned long>(length), name);
}

HexField readHexField(const char*& cursor, const char* end, uint32_t maxValue) {
  HexField field{0, nullptr, true, false};
  cursor = skipBlanks(TextView{cursor, end});
  field.start = cursor;
  const HexNumber number = scanHexNumber(TextView{cursor, end});
  field.value = number.value;
  // "$", "h" and "$h" hold no number; a field of nothing is 0.
  if (!number.hasDigits && number.end != cursor) {
    field.valid = false;
  }
  cursor = skipBlanks(TextView{number.end, end});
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

namespace {

// Where the parts of an input word lie: the name, what ends it, and the end of its line.
struct WordParts {
  const char* lineEnd;
  const char* nameStart;
  const char* nameEnd;
  const char* delimiter;
};

WordParts splitWord(TextView whole) {
  WordParts parts;
  // A word is one line: it ends at its line end, behind which only separators may follow.
  parts.lineEnd = findFirstOf(whole, "\r\n");
  parts.nameStart = skipBlanks(TextView{whole.begin, parts.lineEnd});
  parts.delimiter = findFirstOf(TextView{parts.nameStart, parts.lineEnd}, "=,;");
  parts.nameEnd = trimBlanks(TextView{parts.nameStart, parts.delimiter});
  return parts;
}

}  // namespace

TextView inputWordName(TextView word) {
  const WordParts parts = splitWord(word);
  return TextView{parts.nameStart, parts.nameEnd};
}

InputSpecResult parseInputSpec(char* word, BinarySpec& spec, InputPlace place, Sink& sink) {
  spec.isBinary = false;
  spec.hasParameters = false;
  spec.loadAddress = 0;
  spec.dataLength = 0;
  spec.dataOffset = 0;

  const TextView whole = viewOf(word);
  const WordParts parts = splitWord(whole);
  const char* lineEnd = parts.lineEnd;
  const char* delimiter = parts.delimiter;
  const char* tail = skipSeparators(TextView{lineEnd, whole.end});
  if (parts.nameEnd == parts.nameStart) {
    if (parts.nameStart == lineEnd && tail == whole.end) {
      return InputSpecResult::kNoName;
    }
    sinkError(sink, "Input \"%.*s\" names no file.\n", static_cast<int>(lineEnd - word), word);
    return InputSpecResult::kRefused;
  }
  // A command line has no comments: a shell passes "logo.img=2000;100" as one word only when it
  // was quoted, and loading it at 2000 as if the rest were a comment would be a wrong image.
  if (place == InputPlace::kCommandLine) {
    const char* comment = findFirstOf(TextView{delimiter, lineEnd}, ";");
    if (comment < lineEnd) {
      refuseParameter(comment, lineEnd, "", TextView{parts.nameStart, parts.nameEnd}, sink);
      return InputSpecResult::kRefused;
    }
  }
  const char delimiterChar = delimiter < lineEnd ? *delimiter : '\0';
  const char* after = delimiter < lineEnd ? delimiter + 1 : lineEnd;
  // The name is cut out in place, to the word's start: everything read later lies behind it.
  const size_t length = static_cast<size_t>(parts.nameEnd - parts.nameStart);
  memmove(word, parts.nameStart, length);
  word[length] = '\0';
  const TextView name{word, word + length};
  spec.isBinary = endsWithIgnoringCase(name, ".BIN");
  if (tail < whole.end) {
    // Only a command-line word goes on behind its line end, and it holds no comment.
    refuseParameter(tail, whole.end, "\r\n", name, sink);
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
    reportWrapAround(static_cast<uint64_t>(spec.dataLength), name.begin, sink);
    return InputSpecResult::kRefused;
  }
  return InputSpecResult::kAccepted;
}

}  // namespace quillet
