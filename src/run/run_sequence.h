#ifndef QUILLET_RUN_RUN_SEQUENCE_H_
#define QUILLET_RUN_RUN_SEQUENCE_H_

#include "run/run_context.h"

namespace quillet {

// Runs the program once over the command line words (word 0 is the program's own path),
// printing every message through context.sink. Returns the exit status: 0 or 255.
int runQuillet(RunContext& context, int argc, char** argv);

// The program's own name: word 0 without directory ("/" or "\") and without extension.
// Sets *length to the name's length; the name is not terminated there.
const char* deriveProgramName(const char* path, int* length);

// The part of the image that the output gets: loaded, the range the inputs wrote, widened over
// slot, the checksum's addresses (empty for none), or what Startaddr and Length make of it;
// notes each side of loaded that it leaves out. Returns false, with the message printed, for a
// Length that runs past 0xFFFF, a Startaddr above the data or a slot outside the window.
[[nodiscard]] bool outputWindow(const RunSettings& settings, AddressRange loaded, AddressRange slot,
                                AddressRange* window, Sink& sink);

// Writes the default output name for firstWord into buffer (without a leading "@", its
// extension replaced by ".BIN"). Returns false when it would not fit in size bytes.
[[nodiscard]] bool deriveDefaultOutputName(const char* firstWord, char* buffer, size_t size);

}  // namespace quillet

#endif  // QUILLET_RUN_RUN_SEQUENCE_H_
