#include "run/run_sequence.h"

#include <stdio.h>
#include <string.h>

#include "image/output_writer.h"
#include "options/option_parser.h"
#include "run/command_file.h"
#include "run/load_input.h"
#include "run/output_file.h"

namespace {

constexpr int kFailure = 255;
constexpr int kSuccess = 0;

constexpr char kBannerText[] = "Quillet v2.00, S19, Intel HEX and DBG to binary image converter\n";

constexpr char kHelpPage[] =
    "\n"
    "Usage: %.*s infile [file ..] -[option[=parameter] ... ]\n"
    "\n"
    " Options:  case is unimportant, uppercase letters indicate minimum required.\n"
    "\n"
    "  Binary              First file in list is of binary format.\n"
    "  Convert=<type>      Convert from S19, HEX or DBG file, default is S19.\n"
    "  Fill=<char>         Hex fill character for uninitialised data, default $00.\n"
    "  Length=<length>     Length of output data, default length from input file.\n"
    "  Output=<file>       Name of binary file produced, default <infile>.BIN.\n"
    "  OVerwrite           Overwrite output file if it already exists.\n"
    "  Startaddr=<addr>    Start address for output data, default from input file.\n"
    "  ?                   Show this help page.\n"
    "\n"
    " Use @infile to process the command file infile (default extension \".QLC\").\n"
    " Binary file's optional parameters:  infile=loadaddress,datalength,dataffset\n"
    "\n"
    " See the README and the manual page quillet(1) for the full description.\n";

bool isDirectorySeparator(char c) {
  return c == '\\' || c == '/';
}

bool isOptionStart(char c) {
  return c == '-' || c == '/';
}

// A run is refused before anything is written when a word would not fit our buffers.
bool checkWordLengths(RunContext& context, int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    size_t length = strlen(argv[i]);
    if (length >= static_cast<size_t>(kWordBufferSize)) {
      sinkPrintf(context.sink, "Word \"%.32s...\" is too long (%lu characters, at most %d).\n",
                 argv[i], static_cast<unsigned long>(length), kWordBufferSize - 1);
      return false;
    }
  }
  return true;
}

// Creates the output, has the image written to it and completes it.
bool writeOutput(RunContext& context) {
  OutputFile output;
  if (!createOutputFile(output, context.settings.outputName, context.settings.overwriteFlag != 0,
                        context.sink)) {
    return false;
  }
  bool written = writeOutputFile(output.stream, output.name, context.image, context.range,
                                 context.settings, context.outputBuffer, context.sink) == 0;
  return finishOutputFile(output, written, context.sink);
}

int handleInputWords(RunContext& context, int inputCount, char** argv) {
  for (int i = 1; i <= inputCount; ++i) {
    strcpy(context.inputWord, argv[i]);
    context.inputName = context.inputWord;
    if (context.inputWord[0] == '@') {
      if (processCommandFile(context, context.inputWord + 1) < 0) {
        return -1;
      }
    } else if (loadInputWord(context, context.inputWord) < 0) {
      return -1;
    }
  }
  return 0;
}

int runSteps(RunContext& context, int argc, char** argv) {
  context.programName = deriveProgramName(argc > 0 ? argv[0] : "", &context.programNameLength);
  sinkPrintf(context.sink, "%.*s - %s", context.programNameLength, context.programName,
             kBannerText);

  if (!checkWordLengths(context, argc, argv)) {
    return kFailure;
  }
  int inputCount = 0;
  while (inputCount + 1 < argc && !isOptionStart(argv[inputCount + 1][0])) {
    ++inputCount;
  }
  for (int i = inputCount + 1; i < argc; ++i) {
    if (parseOption(argv[i], optionTable, context.settings) == 0) {
      sinkPrintf(context.sink, "Option \"%s\" incorrect (%s)", argv[i],
                 context.settings.optionErrorText);
      return kFailure;
    }
  }
  if (argc <= 1 || context.settings.helpFlag != 0) {
    sinkPrintf(context.sink, kHelpPage, context.programNameLength, context.programName);
    return kSuccess;
  }

  context.image = allocateImage("binary", context.sink);
  if (context.image.bytes == nullptr) {
    return kFailure;
  }
  fillImage(context.image, static_cast<uint8_t>(context.settings.fillValue & 0xFF));
  context.optionSaveArea.fill = 0;

  if (context.settings.outputFlag == 0) {
    if (deriveDefaultOutputName(argv[1], context.defaultOutputName,
                                sizeof context.defaultOutputName) < 0) {
      sinkPrintf(context.sink,
                 "Output name for \"%.32s...\" is too long (at most %d characters).\n", argv[1],
                 kWordBufferSize - 1);
      return kFailure;
    }
    context.settings.outputName = context.defaultOutputName;
  }

  if (handleInputWords(context, inputCount, argv) < 0) {
    return kFailure;
  }
  return writeOutput(context) ? kSuccess : kFailure;
}

}  // namespace

const char* deriveProgramName(const char* path, int* length) {
  const char* start = path;
  for (const char* p = path; *p != '\0'; ++p) {
    if (isDirectorySeparator(*p)) {
      start = p + 1;
    }
  }
  // Only a "." of the last path component starts an extension: "./quillet" is "quillet".
  const char* end = strrchr(start, '.');
  if (end == nullptr) {
    end = start + strlen(start);
  }
  *length = static_cast<int>(end - start);
  return start;
}

int deriveDefaultOutputName(const char* firstWord, char* buffer, size_t size) {
  const char* name = firstWord[0] == '@' ? firstWord + 1 : firstWord;
  size_t length = strlen(name);
  for (size_t i = length; i > 0; --i) {
    char c = name[i - 1];
    if (c == '.') {
      length = i - 1;
      break;
    }
    if (isDirectorySeparator(c)) {
      break;
    }
  }
  static const char kExtension[] = ".BIN";
  if (length + sizeof kExtension > size) {
    return -1;
  }
  memcpy(buffer, name, length);
  memcpy(buffer + length, kExtension, sizeof kExtension);
  return 0;
}

int runQuillet(RunContext& context, int argc, char** argv) {
  return runSteps(context, argc, argv);
}
