#include "run/command_file.h"

#include <string.h>
#include <sys/stat.h>

#include "input/byte_source.h"
#include "input/text_reader.h"
#include "options/option_parser.h"
#include "run/file.h"
#include "run/file_names.h"
#include "run/load_input.h"
#include "text/path.h"
#include "text/scan.h"

namespace quillet {

namespace {

// Whether the last component of a path holds a ".".
bool hasExtension(const char* name) {
  const TextView component = lastPathComponent(viewOf(name));
  return extensionStart(component) != component.end;
}

// The name that a command file is looked for under, try by try, made in buffer: as given, then
// with ".QLC" and, for systems whose file names keep their case, ".qlc", when its last path
// component has no ".". Null when there is no such try.
const char* nameToTry(const char* name, int attempt, char (&buffer)[kWordBufferSize + 8]) {
  static const char* const kExtensions[] = {"", ".QLC", ".qlc"};
  if (attempt > 2 || (attempt > 0 && hasExtension(name))) {
    return nullptr;
  }
  // The buffer has room for the extension behind the longest word.
  const size_t length = strlen(name);
  memcpy(buffer, name, length);
  memcpy(buffer + length, kExtensions[attempt], strlen(kExtensions[attempt]) + 1);
  return buffer;
}

// A folder opens for reading on POSIX systems, only to fail at the first read; "@build" beside
// a build folder means build.QLC.
bool isFolder(FILE* file) {
  struct stat status;
  return fstat(fileDescriptor(file), &status) == 0 && S_ISDIR(status.st_mode);
}

// Opens the command file; *shown is the name as opened or, when none opens, as messages show it:
// with the default extension when one was tried. A name that opens a folder counts as one that
// does not open.
FILE* openCommandFile(const char* name, char (&buffer)[kWordBufferSize + 8], const char** shown) {
  for (int attempt = 0; (*shown = nameToTry(name, attempt, buffer)) != nullptr; ++attempt) {
    FILE* file = openForReading(*shown);
    if (file != nullptr && !isFolder(file)) {
      return file;
    }
    if (file != nullptr) {
      fclose(file);
    }
  }
  *shown = nameToTry(name, 1, buffer);
  if (*shown == nullptr) {
    *shown = nameToTry(name, 0, buffer);
  }
  return nullptr;
}

enum class FileOption { kTaken, kOverridden, kRefused };

// Applies an option word of a command file to settings, unless the command line set its row:
// the command line stands after every input word, so it wins as a later word would. The word is
// judged either way, so that a wrong line is refused wherever it stands; an option for the first
// input is wrong once that input was read, since it would change nothing.
FileOption applyFileOption(const char* word, bool firstInputRead, RunSettings& settings) {
  RunSettings trial = settings;
  const OptionEntry* row = nullptr;
  if (!parseOption(word, optionTable, trial, OptionPlace::kCommandFile, &row)) {
    settings.optionErrorText = trial.optionErrorText;
    return FileOption::kRefused;
  }
  if (row != nullptr && row->firstInputOnly && firstInputRead) {
    settings.optionErrorText = "First input already read";
    return FileOption::kRefused;
  }
  if (row != nullptr && setOnCommandLine(settings, optionTable, row)) {
    return FileOption::kOverridden;
  }
  settings = trial;
  return FileOption::kTaken;
}

// Saves the option word at text (length bytes) in area and applies the saved copy to settings,
// printing what became of it. A refused word ends the run, as it does on the command line.
bool handleOptionLine(OptionSaveArea& area, RunSettings& settings, bool firstInputRead,
                      const char* text, size_t length, Sink& sink) {
  if (area.fill + length >= sizeof area.bytes) {
    sinkError(sink, "Option/parameter save area's size (%d.) exceeded.\n", kOptionSaveAreaSize);
    return false;
  }
  char* saved = area.bytes + area.fill;
  memcpy(saved, text, length);
  saved[length] = '\0';
  area.fill = static_cast<uint16_t>(area.fill + length + 1);
  switch (applyFileOption(saved, firstInputRead, settings)) {
    case FileOption::kRefused:
      sinkError(sink, "Bad @ file option/parameter \"%s\" (%s)\n", saved, settings.optionErrorText);
      return false;
    case FileOption::kOverridden:
      sinkNote(sink, "@ file option \"%s\" overridden by the command line.\n", saved);
      return true;
    case FileOption::kTaken:
      break;
  }
  sinkNote(sink, "@ file option \"%s\".\n", saved);
  return true;
}

enum class LineKind { kComment, kOption, kInput, kTooLong };

// One line of a command file, from its first character that is no separator.
struct CommandLine {
  LineKind kind;
  char* start;
  // For an option line: its option word, up to a ';' or the line end, without trailing blanks.
  size_t optionLength;
};

// Copies the line into line as a terminated text (input lines are cut there in place) and
// tells what it holds.
CommandLine takeCommandLine(char (&line)[kCommandLineSize], TextView text) {
  const size_t length = text.size();
  if (text.begin != line) {
    memcpy(line, text.begin, length);
  }
  line[length] = '\0';
  const TextView whole{line, line + length};
  char* start = line + (skipSeparators(whole) - line);
  if (*start == ';') {
    return CommandLine{LineKind::kComment, start, 0};
  }
  if (*start == '-') {
    // The whole line is the option: "-S=10 00" must be refused, not read as "-S=10".
    const char* end = trimBlanks(TextView{start, findFirstOf(TextView{start, whole.end}, ";\n")});
    return CommandLine{LineKind::kOption, start, static_cast<size_t>(end - start)};
  }
  return CommandLine{LineKind::kInput, start, 0};
}

// A piece of a line that goes on beyond what a command-file line may hold.
bool isPiece(TextView text) {
  return text.size() == kCommandLineSize - 1 && text.end[-1] != '\n';
}

// Reads the next line of a command file into line and takes it apart. A line holds up to 4095
// characters before its line feed; a longer comment or blank line is passed over whole, and any
// other longer line is kTooLong, so that none is read in parts.
LineStatus nextCommandLine(TextReader& reader, char (&line)[kCommandLineSize], CommandLine* taken) {
  TextView text;
  LineStatus status = readLine(reader, line, sizeof line, &text);
  if (status != LineStatus::kRead) {
    return status;
  }
  if (!isPiece(text)) {
    *taken = takeCommandLine(line, text);
    return LineStatus::kRead;
  }
  bool blank = true;
  for (;;) {
    const char* first = skipSeparators(text);
    if (blank && first < text.end) {
      if (*first != ';') {
        *taken = CommandLine{LineKind::kTooLong, line, 0};
        return LineStatus::kRead;
      }
      blank = false;
    }
    if (!isPiece(text)) {
      break;
    }
    status = readLine(reader, line, sizeof line, &text);
    if (status == LineStatus::kError) {
      return status;
    }
    if (status == LineStatus::kEnd) {
      break;
    }
  }
  *taken = CommandLine{LineKind::kComment, line, 0};
  return LineStatus::kRead;
}

// Reads the lines of the open command file called name to its end, applying and loading them.
bool readCommandLines(CommandFileBuffers& buffers, RunSettings& settings, InputLoading& loading,
                      FILE* file, const char* name) {
  Sink& sink = loading.sink;
  ByteSource source = fileSource(file);
  TextReader reader = textReader(source, buffers.block, sizeof buffers.block);
  for (;;) {
    CommandLine line{LineKind::kComment, nullptr, 0};
    LineStatus status = nextCommandLine(reader, buffers.line, &line);
    if (status == LineStatus::kError) {
      return reportCannotRead(name, sink);
    }
    if (status == LineStatus::kUtf16) {
      return reportUtf16Text(name, sink);
    }
    if (status == LineStatus::kEnd) {
      return true;
    }
    bool done = true;
    switch (line.kind) {
      case LineKind::kComment:
        break;
      case LineKind::kOption:
        done = handleOptionLine(buffers.options, settings, loading.firstInputSeen, line.start,
                                line.optionLength, sink);
        break;
      case LineKind::kInput:
        done = loadInputWord(loading, settings, line.start, InputPlace::kCommandFile);
        break;
      case LineKind::kTooLong:
        sinkError(sink, "Line too long in indirect file \"%s\".\n", name);
        done = false;
        break;
    }
    if (!done) {
      return false;
    }
  }
}

}  // namespace

bool processCommandFile(CommandFileBuffers& buffers, RunSettings& settings, InputLoading& loading,
                        const char* name) {
  const char* shown = nullptr;
  File file(openCommandFile(name, buffers.name, &shown));
  if (!file) {
    sinkError(loading.sink, "Indirect file \"%s\" not found.\n", shown);
    return false;
  }
  if (!noteInputFile(loading.files, file.get())) {
    return reportNoMemoryForInputs(loading.sink);
  }
  sinkReading(loading.sink, Reading::kCommandFile, "Processing indirect file \"%s\".\n", shown);
  const bool read = readCommandLines(buffers, settings, loading, file.get(), shown);
  sinkDoneReading(loading.sink, Reading::kCommandFile);
  return read;
}

}  // namespace quillet
