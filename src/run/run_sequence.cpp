#include "run/run_sequence.h"

#include <stdio.h>
#include <string.h>

#include "image/output_writer.h"
#include "input/input_spec.h"
#include "options/option_parser.h"
#include "run/checksum_slot.h"
#include "run/command_file.h"
#include "run/input_files.h"
#include "run/load_input.h"
#include "run/output_file.h"
#include "text/path.h"
#include "text/text_view.h"

#ifdef _WIN32
#include "run/wildcards.h"
#endif

namespace quillet {

namespace {

constexpr char kBannerText[] = "Quillet v2.00, S19, Intel HEX and DBG to binary image converter\n";

constexpr char kHelpPage[] =
    "\n"
    "Usage: %.*s infile [file ..] -[option[=parameter] ... ]\n"
    "\n"
    " Options:  case is unimportant, uppercase letters indicate minimum required.\n"
    "\n"
    "  Binary              First file in list is of binary format.\n"
    "  CHecksum=<k,a,o>    Store checksum k at address a, byte order o (BE/LE).\n"
    "  Convert=<type>      Read the next files as S19, HEX or DBG, default by content.\n"
    "  Fill=<char>         Hex fill character for uninitialised data, default $00.\n"
    "  Length=<length>     Length of output data, default length from input file.\n"
    "  Map                 Show the memory map of the image and its overlaps.\n"
    "  NOoverlap           Fail when inputs write the same address twice.\n"
    "  Output=<file>       Name of binary file produced, default <infile>.BIN.\n"
    "  OVerwrite           Overwrite output file if it already exists.\n"
    "  Quiet               Print only errors.\n"
    "  Startaddr=<addr>    Start address for output data, default from input file.\n"
    "  Verbose             Show the output range before writing.\n"
    "  ?                   Show this help page.\n"
    "\n"
    " Use @infile to process the command file infile (default extension \".QLC\").\n"
    " Binary file's optional parameters:  infile=loadaddress,datalength,dataoffset\n"
    "\n"
#ifdef _WIN32
    // Windows has no man: the zip holds the manual page as text.
    " See the README and quillet.txt for the full description.\n";
#else
    " See the README and the manual page quillet(1) for the full description.\n";
#endif

// Whether the inputs wrote anything into the range.
bool holdsData(AddressRange range) {
  return range.lowAddress <= range.highAddress;
}

// Cropping is a normal run, but one that says so: the data it leaves out are named.
void reportLeftOut(uint16_t low, uint16_t high, Sink& sink) {
  sinkNote(sink, "Data from $%04X to $%04X lies outside the output window and is not written.\n",
           low, high);
}

void reportSlotOutside(AddressRange slot, AddressRange window, Sink& sink) {
  sinkError(sink, "Checksum at $%04X-$%04X lies outside the output ($%04X-$%04X).\n",
            slot.lowAddress, slot.highAddress, window.lowAddress, window.highAddress);
}

// A word that begins with "-" or "/" starts the options, except an absolute path: a "/" word
// whose name part (up to its first "=" or ":") holds a second "/".
bool isOptionWord(const char* word) {
  if (word[0] == '-') {
    return true;
  }
  if (word[0] != '/') {
    return false;
  }
  for (const char* p = word + 1; *p != '\0' && *p != '=' && *p != ':'; ++p) {
    if (*p == '/') {
      return false;
    }
  }
  return true;
}

// A run is refused before anything is written when a word would not fit our buffers.
bool checkWordLengths(RunContext& context, int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    size_t length = strlen(argv[i]);
    if (length >= static_cast<size_t>(kWordBufferSize)) {
      sinkError(context.sink, "Word \"%.32s...\" is too long (%lu characters, at most %d).\n",
                argv[i], static_cast<unsigned long>(length), kWordBufferSize - 1);
      return false;
    }
  }
  return true;
}

void reportMessagesOnStandardOutput(const char* name, Sink& sink) {
  sinkError(sink, "Output file \"%s\" is standard output, which also takes the messages; add -Q.\n",
            name);
}

// Creates the output, has the window of the image written to it and completes it. Only an
// output that is complete under its name is reported.
bool writeOutput(RunContext& context) {
  AddressRange window;
  const AddressRange slot = checksumSlot(context.settings);
  if (!outputWindow(context.settings, context.range, slot, &window, context.sink)) {
    return false;
  }
  applyChecksum(context.settings, context.image, context.log, window, slot, context.sink);
  const char* name = outputFileName(context);
  const bool standardOutput = namesStandardOutput(name);
  // Named by a command file, standard output is known to take the image only now: the
  // messages printed so far must not be in front of it.
  if (standardOutput && !sinkLeaveStandardOutput(context.sink)) {
    reportMessagesOnStandardOutput(name, context.sink);
    return false;
  }
  // Replacing a source file with its own image would destroy it, with or without OVerwrite;
  // standard output may be open on one too ("-O=- >> app.hex"), whatever its name.
  if (isInputFile(context.inputFiles, standardOutput ? standardOutputPath() : name)) {
    sinkError(context.sink, "Output file \"%s\" is an input of this run.\n", name);
    return false;
  }
  OutputFile output(*context.disk);
  if (!createOutputFile(output, name, context.settings.overwrite, context.sink)) {
    return false;
  }
  if (context.settings.verbose) {
    noteWriting(name, window, context.sink);
  }
  ByteOutput bytes;
  const bool written =
      startWriting(output, context.sink, &bytes) &&
      writeOutputFile(bytes, context.image, window, context.outputBuffer, context.sink);
  if (!finishOutputFile(output, written, context.sink)) {
    return false;
  }
  noteOutputFile(name, window, context.sink);
  return true;
}

bool handleInputWords(RunContext& context, int inputCount, char** argv) {
  for (int i = 1; i <= inputCount; ++i) {
    strcpy(context.inputWord, argv[i]);
    bool loaded = context.inputWord[0] == '@'
                      ? processCommandFile(context, context.inputWord + 1)
                      : loadInputWord(context, context.inputWord, InputPlace::kCommandLine);
    if (!loaded) {
      return false;
    }
  }
  return true;
}

// Parses the option words from first on, stopping at the first refusal; returns its index, or
// -1 when every word was taken. Quiet is left as the words before the refused one set it: a
// refused word, "-Q=1" among them, takes no effect.
int parseOptionWords(RunSettings& settings, int first, int argc, char** argv) {
  for (int i = first; i < argc; ++i) {
    const bool quiet = settings.quiet;
    if (!parseOption(argv[i], optionTable, settings)) {
      settings.quiet = quiet;
      return i;
    }
  }
  return -1;
}

// The map and the overlaps of the image as the inputs left it; false when the overlaps fail the
// run, which only bytes that changed do.
bool reportWrites(const RunContext& context, Sink& sink) {
  const RunSettings& settings = context.settings;
  const WriteLog& log = context.writeLog;
  const bool failing = settings.noOverlap && changesBytes(log);
  if (settings.map) {
    const AddressRange slot = checksumSlot(settings);
    const uint32_t slotCount =
        holdsData(slot) ? static_cast<uint32_t>(slot.highAddress) - slot.lowAddress + 1 : 0;
    printMemoryMap(log, fillByte(settings), slot.lowAddress, slotCount, sink);
  }
  if (settings.map || settings.noOverlap) {
    printOverlaps(log, failing, sink);
  }
  if (failing) {
    // The Overlap lines alone are what a successful -Map run prints too.
    sinkError(sink, "Overlapping inputs refused (NOoverlap option).\n");
  }
  return !failing;
}

// What must be noted from the first input on: who wrote every address, when the map or the
// overlap guard will be asked for, or else who wrote the checksum's slot, when there will be
// one. A command file can ask for them after its inputs, so its option lines are looked at
// first; one that cannot be read twice counts as asking for the map.
struct LogNeeds {
  bool everyAddress;
  AddressRange slot;
};

LogNeeds writeLogNeeds(RunContext& context, int inputCount, char** argv) {
  RunSettings final = context.settings;
  for (int i = 1; i <= inputCount; ++i) {
    if (argv[i][0] == '@' && !commandFileSetsOptions(context.commandFile, argv[i] + 1, final)) {
      return LogNeeds{true, AddressRange{}};
    }
  }
  return LogNeeds{final.map || final.noOverlap, checksumSlot(final)};
}

// How the first stage of a run ends: with the run going on, or with its exit status.
enum class Start { kGoOn, kSucceeded, kFailed };

// What the default output name is made from: the name alone of the first input word that names a
// file ("rom=100" gives "rom", "@build" "build"), so that neither parameters nor a blank word
// make it. A run without one takes the first option word, or word 1.
TextView defaultNameSource(int argc, char** argv, int inputCount) {
  for (int i = 1; i <= inputCount; ++i) {
    if (argv[i][0] == '@') {
      return viewOf(argv[i] + 1);
    }
    const TextView name = inputWordName(viewOf(argv[i]));
    if (name.size() > 0) {
      return name;
    }
  }
  return viewOf(inputCount + 1 < argc ? argv[inputCount + 1] : argv[1]);
}

// The output's name where the command line settles it: its Output option, which a command
// file cannot change, or the default name when no command file could still give another.
// Null when only the command files will tell.
const char* settledOutputName(RunContext& context, int argc, int inputCount, char** argv) {
  if (context.settings.output) {
    return context.settings.outputName;
  }
  for (int i = 1; i <= inputCount; ++i) {
    if (argv[i][0] == '@') {
      return nullptr;
    }
  }
  if (inputCount == 0 ||
      !deriveDefaultOutputName(defaultNameSource(argc, argv, inputCount), context.defaultOutputName,
                               sizeof context.defaultOutputName)) {
    return nullptr;
  }
  return context.defaultOutputName;
}

// The words: options parsed, banner, help page or version. *inputCount is the number of input
// words, which come first.
Start readCommandLine(RunContext& context, int argc, char** argv, int* inputCount) {
  context.programName = deriveProgramName(argc > 0 ? argv[0] : "", &context.programNameLength);
  *inputCount = 0;
  while (*inputCount + 1 < argc && !isOptionWord(argv[*inputCount + 1])) {
    ++*inputCount;
  }
  // The options are known before anything is printed, so that Quiet can hold back the banner;
  // a word refused before Quiet is reported as without it.
  RunSettings& settings = context.settings;
  const int refused = parseOptionWords(settings, *inputCount + 1, argc, argv);
  const bool versionOnly = refused < 0 && settings.version && !settings.help;
  context.sink.quiet = settings.quiet;
  // An image on standard output has it to itself: every message goes to standard error, the
  // banner first.
  const char* settled = settledOutputName(context, argc, *inputCount, argv);
  const bool standardOutput = namesStandardOutput(settled);
  if (standardOutput) {
    static_cast<void>(sinkLeaveStandardOutput(context.sink));
  }
  if (!settings.quiet || versionOnly) {
    sinkError(context.sink, "%.*s - %s", context.programNameLength, context.programName,
              kBannerText);
  }
  if (!checkWordLengths(context, argc, argv)) {
    return Start::kFailed;
  }
  if (refused >= 0) {
    sinkError(context.sink, "Option \"%s\" incorrect (%s)\n", argv[refused],
              settings.optionErrorText);
    return Start::kFailed;
  }
  if (versionOnly) {
    return Start::kSucceeded;
  }
  // Without anything to read or to write, the user wants to know how to ask.
  if (settings.help || (*inputCount == 0 && !settings.output)) {
    sinkError(context.sink, kHelpPage, context.programNameLength, context.programName);
    return Start::kSucceeded;
  }
  // Standard error that reaches the same file or pipe would mix the messages into the image.
  if (standardOutput && !settings.quiet && messagesShareStandardOutput()) {
    reportMessagesOnStandardOutput(settled, context.sink);
    return Start::kFailed;
  }
  return Start::kGoOn;
}

// Everything the inputs are read into: the filled image, the write log when a map or the overlap
// guard will be asked for, and the default output name.
bool prepareRun(RunContext& context, int argc, int inputCount, char** argv) {
  RunSettings& settings = context.settings;
  context.image = allocateImage("binary", context.sink);
  if (context.image.bytes == nullptr) {
    return false;
  }
  fillImage(context.image, fillByte(settings));
  context.optionSaveArea.fill = 0;
  const LogNeeds needs = writeLogNeeds(context, inputCount, argv);
  if (needs.everyAddress) {
    if (!openWriteLog(context.writeLog)) {
      reportNoMemoryForMap(context.sink);
      return false;
    }
    context.log = &context.writeLog;
  } else if (holdsData(needs.slot)) {
    // The slot alone costs nothing per byte stored.
    watchAddresses(context.writeLog, needs.slot.lowAddress,
                   static_cast<uint32_t>(needs.slot.highAddress) - needs.slot.lowAddress + 1);
    context.log = &context.writeLog;
  }
  if (!settings.output) {
    const TextView source = defaultNameSource(argc, argv, inputCount);
    if (!deriveDefaultOutputName(source, context.defaultOutputName,
                                 sizeof context.defaultOutputName)) {
      const int shown = source.size() < 32 ? static_cast<int>(source.size()) : 32;
      sinkError(context.sink, "Output name for \"%.*s...\" is too long (at most %d characters).\n",
                shown, source.begin, kWordBufferSize - 1);
      return false;
    }
  }
  return true;
}

// After the last input: the map and the overlaps, then the output.
bool finishRun(RunContext& context) {
  if (context.log != nullptr && keepsWriters(*context.log) &&
      !reportWrites(context, context.sink)) {
    return false;
  }
  return writeOutput(context);
}

}  // namespace

const char* deriveProgramName(const char* path, int* length) {
  // Only a "." of the last path component starts an extension: "./quillet" is "quillet".
  const TextView component = lastPathComponent(viewOf(path));
  *length = static_cast<int>(extensionStart(component) - component.begin);
  return component.begin;
}

const char* outputFileName(const RunContext& context) {
  // The default name was derived whenever the command line left Output off, and only then can
  // the flag be off at the end: a command file cannot change what the command line set.
  return context.settings.output ? context.settings.outputName : context.defaultOutputName;
}

bool deriveDefaultOutputName(TextView name, char* buffer, size_t size) {
  const size_t length = static_cast<size_t>(extensionStart(lastPathComponent(name)) - name.begin);
  static const char kExtension[] = ".BIN";
  if (length + sizeof kExtension > size) {
    return false;
  }
  memcpy(buffer, name.begin, length);
  memcpy(buffer + length, kExtension, sizeof kExtension);
  return true;
}

bool outputWindow(const RunSettings& settings, const AddressRange loaded, const AddressRange slot,
                  AddressRange* window, Sink& sink) {
  const bool written = holdsData(loaded);
  if (!written && !settings.length) {
    // Nothing to write, wherever it would start: the empty image, which no checksum lies in.
    if (holdsData(slot)) {
      reportSlotOutside(slot, AddressRange{}, sink);
      return false;
    }
    *window = AddressRange{};
    return true;
  }
  // The checksum's slot counts as written: it widens the range as an input's bytes would.
  AddressRange data = loaded;
  if (holdsData(slot)) {
    widenRange(data, slot.lowAddress, slot.highAddress);
  }
  AddressRange range = data;
  if (!written) {
    // A window over nothing starts where the user said, or at the image's start: not at the
    // FFFF that an empty range holds, nor at the slot.
    range.lowAddress = 0;
  }
  if (settings.start) {
    range.lowAddress = static_cast<uint16_t>(settings.startAddress);
  }
  if (settings.length) {
    // A length of 0 is the 16-bit length of the whole image, as tools that know no wider one
    // ask for it.
    const uint32_t length = settings.outputLength == 0 ? kImageSize : settings.outputLength;
    if (range.lowAddress + length > kImageSize) {
      sinkError(sink, "Length $%04lX from $%04X would run past $FFFF.\n",
                static_cast<unsigned long>(length), range.lowAddress);
      return false;
    }
    range.highAddress = static_cast<uint16_t>(range.lowAddress + length - 1);
  }
  if (written && settings.start && !settings.length && range.lowAddress > data.highAddress) {
    // The window would hold nothing of the data: an empty file is no image of them.
    sinkError(sink, "Startaddr $%04X is above the highest address written ($%04X).\n",
              range.lowAddress, data.highAddress);
    return false;
  }
  if (holdsData(slot) &&
      (slot.lowAddress < range.lowAddress || slot.highAddress > range.highAddress)) {
    reportSlotOutside(slot, range, sink);
    return false;
  }
  if (written && loaded.lowAddress < range.lowAddress) {
    const uint16_t high =
        loaded.highAddress < range.lowAddress ? loaded.highAddress : range.lowAddress - 1;
    reportLeftOut(loaded.lowAddress, high, sink);
  }
  if (written && loaded.highAddress > range.highAddress) {
    const uint16_t low =
        loaded.lowAddress > range.highAddress ? loaded.lowAddress : range.highAddress + 1;
    reportLeftOut(low, loaded.highAddress, sink);
  }
  *window = range;
  return true;
}

int runQuillet(RunContext& context, int argc, char** argv) {
  int inputCount = 0;
  switch (readCommandLine(context, argc, argv, &inputCount)) {
    case Start::kSucceeded:
      return kSuccess;
    case Start::kFailed:
      return kFailure;
    case Start::kGoOn:
      break;
  }
#ifdef _WIN32
  // cmd hands "*.hex" to the program as typed; Windows programs expand it themselves.
  ExpandedWords expanded;
  if (!expandWildcards(argc, argv, inputCount, &expanded)) {
    reportNoMemoryForInputs(context.sink);
    return kFailure;
  }
  argc = expanded.count;
  argv = expanded.words;
  inputCount = expanded.inputCount;
  // A folder part and a name that match may be longer than the word that named them.
  if (!checkWordLengths(context, argc, argv)) {
    return kFailure;
  }
#endif
  const bool done = prepareRun(context, argc, inputCount, argv) &&
                    handleInputWords(context, inputCount, argv) && finishRun(context);
  return done ? kSuccess : kFailure;
}

}  // namespace quillet
