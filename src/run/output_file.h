#ifndef QUILLET_RUN_OUTPUT_FILE_H_
#define QUILLET_RUN_OUTPUT_FILE_H_

#ifndef _WIN32
#include <limits.h>
#include <signal.h>
#endif

#include "image/output_writer.h"
#include "run/disk.h"
#include "run/fd.h"
#include "text/sink.h"

namespace quillet {

// The output file of a run from its creation to its end. A regular file (or the one that its
// symbolic links lead to) is written under a temporary name in its folder and takes its own
// name only when complete, so an existing one stays as it was until then; anything else, such
// as a device, is written directly. Every call that changes a file goes through disk.
struct OutputFile {
  explicit OutputFile(const Disk& calls = realDisk()) : disk(&calls) {}
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // Without finishOutputFile, the file goes as after a failed write.
  ~OutputFile();

  const Disk* disk;
  const char* name = nullptr;

  // The rest is the module's own.
  enum class Way { kNone, kDirect, kReplace, kInPlace };
  Way way = Way::kNone;
  bool overwrite = false;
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
  // The signal mask to restore once no half-made file is left.
  bool signalsHeld = false;
  sigset_t savedMask;
#endif
};

// The existence test (skipped when overwrite is set) and the creation of the file called name;
// prints "Output file ... already exists" or "Cannot create output file ..." and returns false.
// On success the signals that end a process may stay held until finishOutputFile.
[[nodiscard]] bool createOutputFile(OutputFile& file, const char* name, bool overwrite, Sink& sink);

// Where the writer puts the image's bytes, in bytes. False, printing nothing, when a message
// printed so far was lost and the output is one that gets its bytes as they are written (a
// device, a FIFO): no byte may reach it then.
[[nodiscard]] bool startWriting(OutputFile& file, Sink& sink, ByteOutput* bytes);

// Completes the output once the writer is done: written says whether every byte went out.
// Before the output takes its name the sink is flushed, and a message lost by then fails the
// output. True when the output holds the whole image under its name; otherwise any failure met
// here is printed, and no partial file is left unless the failure came only once the output
// had its name. Signals held meanwhile take effect here.
[[nodiscard]] bool finishOutputFile(OutputFile& file, bool written, Sink& sink);

}  // namespace quillet

#endif  // QUILLET_RUN_OUTPUT_FILE_H_
