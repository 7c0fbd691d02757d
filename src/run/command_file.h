#ifndef QUILLET_RUN_COMMAND_FILE_H_
#define QUILLET_RUN_COMMAND_FILE_H_

#include "run/run_context.h"

// Reads the command file called name (tried as given, then with ".QLC" and ".qlc" when its last
// path component has no "."): applies its option lines at once, keeping them in the option save
// area, and loads its input lines. Returns true at the end of the file, false after a printed
// failure, a refused option line included.
[[nodiscard]] bool processCommandFile(RunContext& context, const char* name);

#endif  // QUILLET_RUN_COMMAND_FILE_H_
