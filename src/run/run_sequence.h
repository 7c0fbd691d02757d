#ifndef QUILLET_RUN_RUN_SEQUENCE_H_
#define QUILLET_RUN_RUN_SEQUENCE_H_

#include "run/run_context.h"
#include "text/text_view.h"

namespace quillet {

// The program's two exit statuses.
constexpr int kSuccess = 0;
constexpr int kFailure = 255;

// Runs the program once over the command line words (word 0 is the program's own path),
// printing every message through context.sink. Returns the exit status: kSuccess or kFailure.
int runQuillet(RunContext& context, int argc, char** argv);

// The program's own name: word 0 without directory ("/" or "\") and without extension.
// Sets *length to the name's length; the name is not terminated there.
const char* deriveProgramName(const char* path, int* length);

// The part of the image that the output gets: loaded, the range the inputs wrote, widened over
// slot, the checksum's addresses (empty for none), or what Startaddr and Length make of it;
// notes each side of loaded that it leaves out. When no input wrote a byte a Length counts from
// Startaddr or 0000, and without a Length the window is the empty range. Returns false, with
// the message printed, for a Length that runs past 0xFFFF, a Startaddr above the data or a slot
// outside the window.
[[nodiscard]] bool outputWindow(const RunSettings& settings, AddressRange loaded, AddressRange slot,
                                AddressRange* window, Sink& sink);

// The name the output of a run gets once its inputs are read: the Output option's text while
// the option is on, else defaultOutputName.
const char* outputFileName(const RunSettings& settings, const char* defaultOutputName);

// Writes the default output name for name into buffer: name with the extension of its last path
// component replaced by ".BIN". Returns false when it would not fit in size bytes.
[[nodiscard]] bool deriveDefaultOutputName(TextView name, char* buffer, size_t size);

}  // namespace quillet

#endif  // QUILLET_RUN_RUN_SEQUENCE_H_
