#ifndef QUILLET_RUN_OUTPUT_FILE_H_
#define QUILLET_RUN_OUTPUT_FILE_H_

#ifndef _WIN32
#include <limits.h>
#endif

#include "image/output_writer.h"
#include "run/disk.h"
#include "run/fd.h"
#include "text/sink.h"

namespace quillet {

// The output file of a run from its creation to its end. A regular file (or the one that its
// symbolic links lead to) is written under a temporary name in its folder and takes its own
// name only when complete, so an existing one stays as it was until then; anything else, such
// as a device or a link to an open descriptor, is written directly, and standard output gets
// the image on descriptor 1. Every call that changes a file goes through disk.
struct OutputFile {
  explicit OutputFile(const Disk& calls = realDisk()) : disk(&calls) {}
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // Without finishOutputFile, the file goes as after a failed write.
  ~OutputFile();

  const Disk* disk;
  const char* name = nullptr;

  // The rest is the module's own.
  enum class Way { kNone, kDirect, kStandardOutput, kReplace, kInPlace };
  Way way = Way::kNone;
  bool overwrite = false;
  // Set once an output written in place has given up its old image.
  bool emptied = false;
  Fd fd;
#ifdef _WIN32
  char temporaryName[4096 + 16];
#else
#ifdef NAME_MAX
  static constexpr int kFileNameSize = NAME_MAX + 1;
#else
  static constexpr int kFileNameSize = 256;
#endif
  // The folder of the file that is replaced or written in place, and its name there.
  Fd folder;
  char fileName[kFileNameSize];
  char temporaryName[16];
  // The permission bits the temporary file gets once complete.
  unsigned finalMode = 0;
#endif
};

// Whether name stands for standard output: "-", or a name that reaches the file, pipe or
// device that descriptor 1 is open on for writing.
bool namesStandardOutput(const char* name);

// Whether descriptors 1 and 2 reach the same file or pipe (a terminal or another device
// aside), so that the image on standard output would be mixed with the messages.
bool messagesShareStandardOutput();

// A name that reaches the file descriptor 1 is open on, for looking at it ("/dev/stdout"), or
// null where the system has none.
const char* standardOutputPath();

// The existence test (skipped when overwrite is set, and for standard output) and the creation
// of the file called name; prints "Output file ... already exists" or "Cannot create output
// file ..." and returns false. Until finishOutputFile, a signal that ends the process removes
// the half-made file first.
[[nodiscard]] bool createOutputFile(OutputFile& file, const char* name, bool overwrite, Sink& sink);

// Where the writer puts the image's bytes, in bytes. False, printing nothing, when a message
// printed so far was lost and the output is one that gets its bytes as they are written (a
// device, a FIFO, standard output) or an existing file written in place: no byte may reach it
// then, and the file written in place keeps its old image. Such a file is emptied only here;
// false after "Cannot create output file ..." when that fails.
[[nodiscard]] bool startWriting(OutputFile& file, Sink& sink, ByteOutput* bytes);

// Completes the output once the writer is done: written says whether every byte went out.
// Before the output takes its name the sink is flushed, and a message lost by then fails the
// output. True when the output holds the whole image under its name; otherwise any failure met
// here is printed, and no partial file is left unless the failure came only once the output
// had its name. The ending signals are held only while the output takes its name.
[[nodiscard]] bool finishOutputFile(OutputFile& file, bool written, Sink& sink);

}  // namespace quillet

#endif  // QUILLET_RUN_OUTPUT_FILE_H_
