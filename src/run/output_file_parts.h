#ifndef QUILLET_RUN_OUTPUT_FILE_PARTS_H_
#define QUILLET_RUN_OUTPUT_FILE_PARTS_H_

// What the two halves of the output file, output_file_posix.cpp and output_file_windows.cpp,
// share; output_file.cpp holds it. Nothing else includes this.

#include <stdint.h>

#include "run/output_file.h"
#include "text/sink.h"

namespace quillet {
namespace output_parts {

void reportCannotCreate(const char* name, Sink& sink);
void reportExists(const char* name, Sink& sink);

// Whether name names an existing file, following links; it is looked at, never opened, so
// that neither a file that may not be read nor a FIFO can mislead or stop the test.
bool outputExists(const char* name);

// Whether name stands for a device that stat may not see (NUL or CON on Windows); each
// system's half has its own.
bool namesADevice(const char* name);

// Whether name, which is not "-", reaches what descriptor 1 is open on for writing; each
// system's half has its own.
bool reachesStandardOutput(const char* name);

// Empties an existing output that is written in place, right before its first byte, and sets
// file.emptied; false when it cannot be. Each system's half has its own.
bool emptyInPlace(OutputFile& file);

// The existence test (skipped under overwrite) and an absent name, which names no file; notes
// name and overwrite in file. False after the message.
bool mayCreate(OutputFile& file, const char* name, bool overwrite, Sink& sink);

// The error numbers with which a folder refuses a new file for lack of permission: only then
// is an existing output written in place. Any other failure to make the temporary file, such
// as a lack of descriptors or of room, must leave the old output as it is.
bool refusesNewFiles(int error);

constexpr int kNameAttempts = 100;

// Six letters and digits after prefix, from the process, the moment and the attempt, so that
// temporary names seldom meet one another; out has room for both and the terminator.
void makeTemporaryName(char* out, const char* prefix, uint64_t process, uint64_t moment,
                       int attempt);

// Syncs the file when asked and closes it; a failure of either is reported as a write error
// when the output was complete so far. True when it still is.
bool syncAndClose(OutputFile& file, bool complete, bool sync, Sink& sink);

}  // namespace output_parts
}  // namespace quillet

#endif  // QUILLET_RUN_OUTPUT_FILE_PARTS_H_
