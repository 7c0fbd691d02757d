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

bool loadInput(InputLoading& loading, const char* inputName, BinarySpec& spec,
               FormatChoice choice) {
  // Both kinds of input are opened as bytes: the text reader does the text-mode work itself,
  // so that every system drops carriage returns and stops at Ctrl-Z alike.
  File input(openForReading(inputName));
  if (!input) {
    sinkError(loading.sink, "Cannot open input file \"%s\".\n", inputName);
    return false;
  }
  if (!noteInputFile(loading.files, input.get())) {
    return reportNoMemoryForInputs(loading.sink);
  }
  ByteSource source = fileSource(input.get());
  InputBuffers& buffers = loading.buffers;
  bool loaded;
  if (spec.isBinary) {
    loaded =
        loadRawBinary(source, inputName, spec, loading.target, buffers.line.bytes, loading.sink);
  } else {
    TextReader reader = textReader(source, buffers.block, sizeof buffers.block);
    loaded =
        readTextInput(reader, inputName, choice, loading.target, buffers.line.text, loading.sink);
  }
  sinkDoneReading(loading.sink, Reading::kInput);
  return loaded;
}

bool loadInputWord(InputLoading& loading, const RunSettings& settings, char* word,
                   InputPlace place) {
  BinarySpec spec;
  switch (parseInputSpec(word, spec, place, loading.sink)) {
    case InputSpecResult::kNoName:
      return true;
    case InputSpecResult::kRefused:
      return false;
    case InputSpecResult::kAccepted:
      break;
  }
  // A log that cannot note the input is lost; a run fails for that at its end, and only when it
  // asks for what the log tells.
  beginInput(loading.target.log, word);
  if (!loading.firstInputSeen) {
    loading.firstInputSeen = true;
    if (settings.binary) {
      spec.isBinary = true;
    }
  }
  return loadInput(loading, word, spec, formatChoice(settings));
}

}  // namespace quillet
