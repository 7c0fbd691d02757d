#include "run/load_input.h"

#include "input/byte_source.h"
#include "input/text_reader.h"

int16_t loadInput(RunContext& context) {
  // Both kinds of input are opened as bytes: the text reader does the text-mode work itself,
  // so that every system drops carriage returns and stops at Ctrl-Z alike.
  context.inputStream = fopen(context.inputName, "rb");
  if (context.inputStream == nullptr) {
    sinkPrintf(context.sink, "Cannot open input file \"%s\".\n", context.inputName);
    return -1;
  }
  ByteSource source = fileSource(context.inputStream);
  int16_t result;
  if (context.spec.isBinary != 0) {
    result = loadRawBinary(source, context.inputName, context.spec, context.image, context.range,
                           context.lineBuffer.bytes, context.sink);
  } else {
    TextReader reader = textReader(source, context.inputBlock, sizeof context.inputBlock);
    result = readHexFile(reader, context.inputName, context.settings, context.image, context.range,
                         context.lineBuffer.text, context.sink);
  }
  fclose(context.inputStream);
  context.inputStream = nullptr;
  return result;
}

int16_t loadInputWord(RunContext& context, char* word) {
  context.inputName = word;
  int16_t result = parseInputSpec(word, context.spec, context.sink);
  if (result <= 0) {
    return result;
  }
  if (!context.firstInputSeen) {
    context.firstInputSeen = true;
    if (context.settings.binaryFlag != 0) {
      context.spec.isBinary = 1;
    }
  }
  return loadInput(context) < 0 ? -1 : 0;
}
