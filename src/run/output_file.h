#ifndef QUILLET_RUN_OUTPUT_FILE_H_
#define QUILLET_RUN_OUTPUT_FILE_H_

#include <stdio.h>

#ifndef _WIN32
#include <limits.h>
#include <signal.h>
#endif

#include "text/sink.h"

namespace quillet {

// The output file of a run from its creation to its end. A regular file (or the one that its
// symbolic links lead to) is written under a temporary name in its folder and takes its own
// name only when complete, so an existing one stays as it was until then; anything else, such
// as a device, is written directly.
struct OutputFile {
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // Without finishOutputFile, the file goes as after a failed write.
  ~OutputFile();

  // Where the image is written; null until createOutputFile succeeded.
  FILE* stream = nullptr;
  const char* name = nullptr;

  // The rest is the module's own.
  enum class Way { kNone, kDirect, kReplace, kInPlace };
  Way way = Way::kNone;
#ifdef _WIN32
  char temporaryName[4096 + 16];
#else
#ifdef NAME_MAX
  static constexpr int kFileNameSize = NAME_MAX + 1;
#else
  static constexpr int kFileNameSize = 256;
#endif
  // The folder of the file that is replaced or written in place, and its name there.
  int folder = -1;
  char fileName[kFileNameSize];
  char temporaryName[16];
  // The signal mask to restore once no half-made file is left.
  sigset_t savedMask;
#endif
};

// The existence test (skipped when overwrite is set) and the creation of the file called name;
// prints "Output file ... already exists" or "Cannot create output file ..." and returns false.
// On success SIGINT, SIGTERM and SIGHUP may stay held until finishOutputFile.
[[nodiscard]] bool createOutputFile(OutputFile& file, const char* name, bool overwrite, Sink& sink);

// Completes the output once the writer is done: written says whether every byte went out.
// True when the output holds the whole image; otherwise any write error met here is printed
// and no partial file is left. Stop signals held meanwhile take effect here.
[[nodiscard]] bool finishOutputFile(OutputFile& file, bool written, Sink& sink);

}  // namespace quillet

#endif  // QUILLET_RUN_OUTPUT_FILE_H_
