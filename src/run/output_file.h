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

// The output file of a run from its creation to its end. It goes one of four ways:
// - replaced: a regular file (or the one that its symbolic links lead to), or a name where no
//   file is yet, is written to a temporary file in its folder, which takes the output's name
//   only once complete; until then an existing file stays as it was;
// - in place: an existing regular file whose folder refuses new files is written itself;
// - direct: anything else, such as a device or a link to an open descriptor, is opened by its
//   name and written as the bytes come;
// - standard output: the image goes to descriptor 1.
// Every call that changes a file goes through disk.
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
  // Names hold their whole path; the temporary name is the output's and 8 characters more.
  static constexpr int kFileNameSize = 4096 + 8;
  static constexpr int kTemporaryNameSize = 4096 + 16;
#else
#ifdef NAME_MAX
  static constexpr int kFileNameSize = NAME_MAX + 1;
#else
  static constexpr int kFileNameSize = 256;
#endif
  static constexpr int kTemporaryNameSize = 16;
#endif
  // The folder of a file that is replaced or written in place (none on Windows), its name
  // there, and the name of the temporary file beside it.
  Fd folder;
  char fileName[kFileNameSize];
  char temporaryName[kTemporaryNameSize];
  // The permission bits the temporary file gets once complete.
  unsigned finalMode = 0;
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

// Makes the output called name (null for none) ready for its bytes and chooses its way.
// Without overwrite, a name that reaches any file is refused, standard output aside. Returns
// false after printing "Output file ... already exists (use -OV option)." or "Cannot create
// output file ...". Until finishOutputFile, a signal that ends the process removes the
// half-made file first.
[[nodiscard]] bool createOutputFile(OutputFile& file, const char* name, bool overwrite, Sink& sink);

// Sets bytes to where the writer puts the image. Returns false, printing nothing, when a
// message printed so far was lost and the output is one that gets its bytes as they are
// written (direct, standard output, in place): no byte may reach it then, and an output
// written in place keeps its old image. Such an output is emptied only here; false after
// "Cannot create output file ..." when that fails.
[[nodiscard]] bool startWriting(OutputFile& file, Sink& sink, ByteOutput* bytes);

// Completes the output once the writer is done: written says whether every byte went out.
// Before a replaced output takes its name the sink is flushed, and a message lost by then
// fails the output. Returns true when the output holds the whole image under its name;
// otherwise prints what failed here, and leaves no partial file unless the failure came only
// once the output had its name. The ending signals are held only while it takes its name.
[[nodiscard]] bool finishOutputFile(OutputFile& file, bool written, Sink& sink);

}  // namespace quillet

#endif  // QUILLET_RUN_OUTPUT_FILE_H_
