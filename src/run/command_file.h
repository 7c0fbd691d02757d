#ifndef QUILLET_RUN_COMMAND_FILE_H_
#define QUILLET_RUN_COMMAND_FILE_H_

#include "run/run_context.h"

namespace quillet {

// Reads the command file called name (tried as given, then with ".QLC" and ".qlc" when its last
// path component has no "."; a folder counts as no file): applies its option lines at once, keeping
// them in the option save area, and loads its input lines. Returns true at the end of the file,
// false after a printed failure, a refused option line included.
[[nodiscard]] bool processCommandFile(RunContext& context, const char* name);

// Applies the option lines of the command file called name to settings, loading nothing and
// printing nothing, so that a run can know beforehand what its command files will ask for.
// False when that cannot be known: the file is not a regular file, which cannot be read twice,
// or it cannot be read.
[[nodiscard]] bool commandFileSetsOptions(CommandFileBuffers& buffers, const char* name,
                                          RunSettings& settings);

}  // namespace quillet

#endif  // QUILLET_RUN_COMMAND_FILE_H_
