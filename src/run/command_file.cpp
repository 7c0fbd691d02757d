#include "run/command_file.h"

#include <string.h>

#include "input/byte_source.h"
#include "input/text_reader.h"
#include "options/option_parser.h"
#include "run/load_input.h"
#include "text/scan.h"

namespace {

constexpr char kDefaultExtension[] = ".QLC";

FILE* openCommandFile(RunContext& context, char* name) {
  FILE* file = fopen(name, "rb");
  if (file == nullptr && charPosition('.', name) == 0) {
    size_t used = static_cast<size_t>(name - context.inputWord) + strlen(name);
    if (used + sizeof kDefaultExtension <= sizeof context.inputWord) {
      strcat(name, kDefaultExtension);
      file = fopen(name, "rb");
    }
  }
  return file;
}

// Saves the option word at text (length bytes) and applies the saved copy.
int16_t handleOptionLine(RunContext& context, const char* text, size_t length) {
  OptionSaveArea& area = context.optionSaveArea;
  if (area.fill + length >= sizeof area.bytes) {
    sinkPrintf(context.sink, "Option/parameter save area's size (%d.) exceeded.\n",
               kOptionSaveAreaSize);
    return -1;
  }
  char* saved = area.bytes + area.fill;
  memcpy(saved, text, length);
  saved[length] = '\0';
  area.fill = static_cast<uint16_t>(area.fill + length + 1);
  if (parseOption(saved, optionTable, context.settings) != 0) {
    sinkPrintf(context.sink, "@ file option \"%s\".\n", saved);
  } else {
    sinkPrintf(context.sink, "Bad @ file option/parameter \"%s\" (%s)\n", saved,
               context.settings.optionErrorText);
  }
  return 0;
}

int16_t readCommandLines(RunContext& context, const char* name) {
  ByteSource source = fileSource(context.commandFileStream);
  TextReader reader = textReader(source, context.commandBlock, sizeof context.commandBlock);
  char* line = context.commandFileLine;
  for (;;) {
    const char* text;
    size_t length;
    LineStatus status = readLine(reader, line, sizeof context.commandFileLine, &text, &length);
    if (status == kLineError) {
      sinkPrintf(context.sink, "Cannot read input file \"%s\".\n", name);
      return -1;
    }
    if (status == kLineEnd) {
      return 0;
    }
    // Input lines are cut in place, so the line must be our own writable copy.
    if (text != line) {
      memcpy(line, text, length);
    }
    line[length] = '\0';
    char* start = skipSeparators(line);
    context.inputName = start;
    if (*start == ';') {
      continue;
    }
    if (*start == '-') {
      char* end = skipToSeparator(start);
      if (handleOptionLine(context, start, static_cast<size_t>(end - start)) < 0) {
        return -1;
      }
      continue;
    }
    if (loadInputWord(context, start) < 0) {
      return -1;
    }
  }
}

}  // namespace

int16_t processCommandFile(RunContext& context, char* name) {
  context.commandFileStream = openCommandFile(context, name);
  if (context.commandFileStream == nullptr) {
    sinkPrintf(context.sink, "Indirect file \"%s\" not found.\n", name);
    return -1;
  }
  sinkPrintf(context.sink, "Processing indirect file \"%s\".\n", name);
  int16_t result = readCommandLines(context, name);
  fclose(context.commandFileStream);
  context.commandFileStream = nullptr;
  return result;
}
