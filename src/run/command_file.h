#ifndef QUILLET_RUN_COMMAND_FILE_H_
#define QUILLET_RUN_COMMAND_FILE_H_

#include <stdint.h>

#include "options/run_settings.h"
#include "run/load_input.h"

namespace quillet {

// Longest command-line word, and longest name derived from one, that a run holds.
constexpr int kWordBufferSize = 4096;
// A command-file line: 4095 characters, its line feed and the terminator.
constexpr int kCommandLineSize = 4097;
constexpr int kOptionSaveAreaSize = 1024;
constexpr int kCommandBlockSize = 4096;

// The option lines of all command files of a run, each kept with its terminator so that
// option values referring into them stay valid; never reset during a run.
struct OptionSaveArea {
  char bytes[kOptionSaveAreaSize];
  uint16_t fill = 0;
};

// What the command files of a run are read through: a file's name as tried, with room for a
// default extension behind the longest word; one of its lines; the block its bytes are read
// into; and the option save area.
struct CommandFileBuffers {
  char name[kWordBufferSize + 8];
  char line[kCommandLineSize];
  uint8_t block[kCommandBlockSize];
  OptionSaveArea options;
};

// Reads the command file called name (tried as given, then with ".QLC" and ".qlc" when its last
// path component has no "."; a folder counts as no file): applies its option lines to settings at
// once, keeping them in the option save area, and loads its input lines. Returns true at the end
// of the file, false after a printed failure, a refused option line included.
[[nodiscard]] bool processCommandFile(CommandFileBuffers& buffers, RunSettings& settings,
                                      InputLoading& loading, const char* name);

}  // namespace quillet

#endif  // QUILLET_RUN_COMMAND_FILE_H_
