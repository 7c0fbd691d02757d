#ifndef QUILLET_RUN_COMMAND_FILE_H_
#define QUILLET_RUN_COMMAND_FILE_H_

#include <stdint.h>

#include "run/run_context.h"

// Reads the command file called name (inside context.inputWord, which has room to append
// ".QLC"): applies its option lines at once, keeping them in the option save area, and loads
// its input lines. Returns 0 at the end of the file, negative after a printed failure.
int16_t processCommandFile(RunContext& context, char* name);

#endif  // QUILLET_RUN_COMMAND_FILE_H_
