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
bool checkWordLengths(int argc, char** argv, Sink& sink) {
  for (int i = 1; i < argc; ++i) {
    size_t length = strlen(argv[i]);
    if (length >= static_cast<size_t>(kWordBufferSize)) {
      sinkError(sink, "Word \"%.32s...\" is too long (%lu characters, at most %d).\n", argv[i],
                static_cast<unsigned long>(length), kWordBufferSize - 1);
      return false;
    }
  }
  return true;
}

void reportMessagesOnStandardOutput(const char* name, Sink& sink) {
  sinkError(sink, "Output file \"%s\" is standard output, which also takes the messages; add -Q.\n",
            name);
}

// Creates the output called name through disk, has the window of the image written to it through
// buffer and completes it, the checksum stored first; log tells whose data the checksum
// replaces, files which files must not be written over. Only an output that is complete under its
// name is reported.
bool writeOutput(const RunSettings& settings, ImageBuffer& image, AddressRange loaded,
                 const WriteLog& log, const InputFiles& files, const char* name, const Disk& disk,
                 uint8_t (&buffer)[kOutputBufferSize], Sink& sink) {
  AddressRange window;
  const AddressRange slot = checksumSlot(settings);
  if (!outputWindow(settings, loaded, slot, &window, sink)) {
    return false;
  }
  applyChecksum(settings, image, log, window, slot, sink);
  const bool standardOutput = namesStandardOutput(name);
  // Named by a command file, standard output is known to take the image only now: the
  // messages printed so far must not be in front of it.
  if (standardOutput && !sinkLeaveStandardOutput(sink)) {
    reportMessagesOnStandardOutput(name, sink);
    return false;
  }
  // Replacing a source file with its own image would destroy it, with or without OVerwrite;
  // standard output may be open on one too ("-O=- >> app.hex"), whatever its name.
  if (isInputFile(files, standardOutput ? standardOutputPath() : name)) {
    sinkError(sink, "Output file \"%s\" is an input of this run.\n", name);
    return false;
  }
  OutputFile output(disk);
  if (!createOutputFile(output, name, settings.overwrite, sink)) {
    return false;
  }
  if (settings.verbose) {
    noteWriting(name, window, sink);
  }
  ByteOutput bytes;
  const bool written =
      startWriting(output, sink, &bytes) && writeOutputFile(bytes, image, window, buffer, sink);
  if (!finishOutputFile(output, written, sink)) {
    return false;
  }
  noteOutputFile(name, window, sink);
  return true;
}

// Hands each of the inputCount input words, copied into word, to the command-file reader or
// the loader; stops at the first that fails.
bool handleInputWords(int inputCount, char** argv, char (&word)[kWordBufferSize],
                      CommandFileBuffers& commandFile, RunSettings& settings,
                      InputLoading& loading) {
  for (int i = 1; i <= inputCount; ++i) {
    strcpy(word, argv[i]);
    bool loaded = word[0] == '@' ? processCommandFile(commandFile, settings, loading, word + 1)
                                 : loadInputWord(loading, settings, word, InputPlace::kCommandLine);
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

// The map and the overlaps of the image as the inputs left it, read from log's table; false
// when the overlaps fail the run, which only bytes that changed do.
bool reportWrites(const RunSettings& settings, const WriteLog& log, Sink& sink) {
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
const char* settledOutputName(const RunSettings& settings, int argc, int inputCount, char** argv,
                              char (&defaultOutputName)[kWordBufferSize]) {
  if (settings.output) {
    return settings.outputName;
  }
  for (int i = 1; i <= inputCount; ++i) {
    if (argv[i][0] == '@') {
      return nullptr;
    }
  }
  if (inputCount == 0 || !deriveDefaultOutputName(defaultNameSource(argc, argv, inputCount),
                                                  defaultOutputName, sizeof defaultOutputName)) {
    return nullptr;
  }
  return defaultOutputName;
}

// The words: options parsed into settings, then the banner, a refusal, the help page or the
// version printed. *inputCount is the number of input words, which come first. The default
// output name is made in defaultOutputName when the command line settles it.
Start readCommandLine(int argc, char** argv, RunSettings& settings,
                      char (&defaultOutputName)[kWordBufferSize], Sink& sink, int* inputCount) {
  int programNameLength = 0;
  const char* programName = deriveProgramName(argc > 0 ? argv[0] : "", &programNameLength);
  *inputCount = 0;
  while (*inputCount + 1 < argc && !isOptionWord(argv[*inputCount + 1])) {
    ++*inputCount;
  }
  // The options are known before anything is printed, so that Quiet can hold back the banner;
  // a word refused before Quiet is reported as without it.
  const int refused = parseOptionWords(settings, *inputCount + 1, argc, argv);
  const bool versionOnly = refused < 0 && settings.version && !settings.help;
  sink.quiet = settings.quiet;
  // An image on standard output has it to itself: every message goes to standard error, the
  // banner first.
  const char* settled = settledOutputName(settings, argc, *inputCount, argv, defaultOutputName);
  const bool standardOutput = namesStandardOutput(settled);
  if (standardOutput) {
    static_cast<void>(sinkLeaveStandardOutput(sink));
  }
  if (!settings.quiet || versionOnly) {
    sinkError(sink, "%.*s - %s", programNameLength, programName, kBannerText);
  }
  if (!checkWordLengths(argc, argv, sink)) {
    return Start::kFailed;
  }
  if (refused >= 0) {
    sinkError(sink, "Option \"%s\" incorrect (%s)\n", argv[refused], settings.optionErrorText);
    return Start::kFailed;
  }
  if (versionOnly) {
    return Start::kSucceeded;
  }
  // Without anything to read or to write, the user wants to know how to ask.
  if (settings.help || (*inputCount == 0 && !settings.output)) {
    sinkError(sink, kHelpPage, programNameLength, programName);
    return Start::kSucceeded;
  }
  // Standard error that reaches the same file or pipe would mix the messages into the image.
  if (standardOutput && !settings.quiet && messagesShareStandardOutput()) {
    reportMessagesOnStandardOutput(settled, sink);
    return Start::kFailed;
  }
  return Start::kGoOn;
}

// The image the inputs are read into, filled with the fill byte; false, with the message printed,
// when there is no memory for it.
bool prepareImage(const RunSettings& settings, ImageBuffer& image, Sink& sink) {
  image = allocateImage("binary", sink);
  if (image.bytes == nullptr) {
    return false;
  }
  fillImage(image, fillByte(settings));
  return true;
}

// Makes the default output name in name unless the command line named the output; false, with
// the message printed, when it would not fit.
bool prepareDefaultOutputName(const RunSettings& settings, int argc, int inputCount, char** argv,
                              char (&name)[kWordBufferSize], Sink& sink) {
  if (settings.output) {
    return true;
  }
  const TextView source = defaultNameSource(argc, argv, inputCount);
  if (!deriveDefaultOutputName(source, name, sizeof name)) {
    const int shown = source.size() < 32 ? static_cast<int>(source.size()) : 32;
    sinkError(sink, "Output name for \"%.*s...\" is too long (at most %d characters).\n", shown,
              source.begin, kWordBufferSize - 1);
    return false;
  }
  return true;
}

// After the last input: the map and the overlaps, as the settings ask for them. Fails when the
// log, which they and the checksum's note read, lost its memory, or the overlaps fail the run.
bool finishInputs(const RunSettings& settings, WriteLog& log, Sink& sink) {
  const bool reported = settings.map || settings.noOverlap;
  if (log.lost && (reported || holdsData(checksumSlot(settings)))) {
    reportNoMemoryForMap(sink);
    return false;
  }
  if (!reported) {
    return true;
  }
  if (!buildWriterTable(log)) {
    reportNoMemoryForMap(sink);
    return false;
  }
  return reportWrites(settings, log, sink);
}

}  // namespace

const char* deriveProgramName(const char* path, int* length) {
  // Only a "." of the last path component starts an extension: "./quillet" is "quillet".
  const TextView component = lastPathComponent(viewOf(path));
  *length = static_cast<int>(extensionStart(component) - component.begin);
  return component.begin;
}

const char* outputFileName(const RunSettings& settings, const char* defaultOutputName) {
  // The default name was derived whenever the command line left Output off, and only then can
  // the option be off at the end: a command file cannot change what the command line set.
  return settings.output ? settings.outputName : defaultOutputName;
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
  RunSettings& settings = context.settings;
  Sink& sink = context.sink;
  int inputCount = 0;
  switch (readCommandLine(argc, argv, settings, context.defaultOutputName, sink, &inputCount)) {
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
    reportNoMemoryForInputs(sink);
    return kFailure;
  }
  argc = expanded.count;
  argv = expanded.words;
  inputCount = expanded.inputCount;
  // A folder part and a name that match may be longer than the word that named them.
  if (!checkWordLengths(argc, argv, sink)) {
    return kFailure;
  }
#endif
  InputLoading loading{{context.image, context.writeLog, context.range, context.area},
                       context.inputBuffers,
                       context.inputFiles,
                       sink,
                       false};
  const bool done =
      prepareImage(settings, context.image, sink) &&
      prepareDefaultOutputName(settings, argc, inputCount, argv, context.defaultOutputName, sink) &&
      handleInputWords(inputCount, argv, context.inputWord, context.commandFile, settings,
                       loading) &&
      finishInputs(settings, context.writeLog, sink) &&
      writeOutput(settings, context.image, context.range, context.writeLog, context.inputFiles,
                  outputFileName(settings, context.defaultOutputName), *context.disk,
                  context.outputBuffer, sink);
  return done ? kSuccess : kFailure;
}

}  // namespace quillet
