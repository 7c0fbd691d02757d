#include "run/load_input.h"

#include "input/byte_source.h"
#include "input/text_reader.h"
#include "run/file.h"
#include "run/file_names.h"

namespace quillet {

namespace {

// The Convert option forces the format it named on the text inputs read while it is set.
FormatChoice formatChoice(const RunSettings& settings) {
  FormatChoice choice;
  if (settings.convert) {
    choice.forced = true;
    choice.format = static_cast<FormatId>(settings.convertFormat);
  }
  return choice;
}

}  // namespace

bool reportNoMemoryForInputs(Sink& sink) {
  sinkError(sink, "Cannot grab memory for the list of input files.\n");
  return false;
}

bool loadInput(RunContext& context, const char* inputName, BinarySpec& spec) {
  // Both kinds of input are opened as bytes: the text reader does the text-mode work itself,
  // so that every system drops carriage returns and stops at Ctrl-Z alike.
  File input(openForReading(inputName));
  if (!input) {
    sinkError(context.sink, "Cannot open input file \"%s\".\n", inputName);
    return false;
  }
  if (!noteInputFile(context.inputFiles, input.get())) {
    return reportNoMemoryForInputs(context.sink);
  }
  ByteSource source = fileSource(input.get());
  bool loaded;
  if (spec.isBinary) {
    loaded = loadRawBinary(source, inputName, spec, context.image, context.log, context.range,
                           context.lineBuffer.bytes, context.sink);
  } else {
    TextReader reader = textReader(source, context.inputBlock, sizeof context.inputBlock);
    loaded =
        readTextInput(reader, inputName, formatChoice(context.settings), context.image, context.log,
                      context.range, context.area, context.lineBuffer.text, context.sink);
  }
  sinkDoneReading(context.sink, Reading::kInput);
  return loaded;
}

bool loadInputWord(RunContext& context, char* word, InputPlace place) {
  BinarySpec spec;
  switch (parseInputSpec(word, spec, place, context.sink)) {
    case InputSpecResult::kNoName:
      return true;
    case InputSpecResult::kRefused:
      return false;
    case InputSpecResult::kAccepted:
      break;
  }
  if (context.log != nullptr && !beginInput(*context.log, word)) {
    reportNoMemoryForMap(context.sink);
    return false;
  }
  if (!context.firstInputSeen) {
    context.firstInputSeen = true;
    if (context.settings.binary) {
      spec.isBinary = true;
    }
  }
  return loadInput(context, word, spec);
}

}  // namespace quillet
