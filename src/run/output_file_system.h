#ifndef QUILLET_RUN_OUTPUT_FILE_SYSTEM_H_
#define QUILLET_RUN_OUTPUT_FILE_SYSTEM_H_

// What each system gives the flow of the output file (output_file.cpp): output_file_posix.cpp
// and output_file_windows.cpp each define all of it, and one of them is built. Only the flow
// and those two include this.

#include <fcntl.h>
#include <stddef.h>
#include <stdint.h>
#include <sys/stat.h>

namespace quillet {

class Fd;
struct OutputFile;

namespace output_system {

// How the output's files are opened. O_CREAT, O_EXCL and O_TRUNC are added where needed.
#ifdef _WIN32
// Names hold their whole path: no folder descriptor stands for the current folder.
constexpr int kHere = -1;
constexpr int kWriteOnly = _O_WRONLY | _O_BINARY;
// A new file gets the permissions of its folder; these bits only keep it writable.
constexpr int kTemporaryMode = _S_IREAD | _S_IWRITE;
constexpr int kDirectMode = _S_IREAD | _S_IWRITE;
#else
constexpr int kHere = AT_FDCWD;
constexpr int kWriteOnly = O_WRONLY | O_CLOEXEC | O_NOCTTY;
// The temporary file is its owner's alone until complete: the new image of a private output
// must not be open to others while it is written.
constexpr int kTemporaryMode = 0600;
// A file written directly gets what any new file gets: 0666 less the umask.
constexpr int kDirectMode = 0666;
#endif

// What an output name leads to, its symbolic links followed.
enum class NameLeadsTo {
  kRegularFile,  // an existing regular file
  kNoFile,       // a name where no file is yet, in a folder that exists
  // Anything else (a device, a FIFO, a folder), or a name that cannot be followed (a loop, a
  // link to an open descriptor, a folder that may not be searched): written, or refused,
  // through the name itself.
  kOtherFile,
  // A folder on the way that cannot be opened for another reason than permission (it does
  // not exist, no descriptor or memory is left): no file can be made there, and the name
  // must not be opened and written instead.
  kNowhere,
};

// Follows file.name to the file that opening it would reach. For kRegularFile and kNoFile,
// sets file.folder and file.fileName to the folder and the name there that the file has (or
// would have), and, for kRegularFile, *status to what stat says of it.
NameLeadsTo locate(OutputFile& file, struct stat* status);

// Whether the existing regular file located may be written, as opening it for writing would
// tell. POSIX systems open it and hand the descriptor to *existing. Windows only looks at its
// read-only bit: a descriptor of ours would keep other programs, and ReplaceFile, from it.
bool mayWrite(const OutputFile& file, const struct stat& status, Fd* existing);

// Whether a new file may be renamed over the existing one located. In a folder with the sticky
// bit only root and the owner of the file or of the folder may do that, though others may be
// allowed to write to it. Windows has no such rule.
bool mayReplace(const OutputFile& file, const struct stat& status);

// The permission bits that a new file of mode 0666 gets: 0666 less the umask.
unsigned newFileMode();

// Writes into file.temporaryName what comes before the six letters or digits of a temporary
// name, and returns its length: ".quillet-", in the output's folder; on Windows the output's
// whole name and ".~".
size_t temporaryPrefix(OutputFile& file);

// The process's number, and a moment of time in the finest unit at hand: with them temporary
// names seldom meet one another.
uint64_t processNumber();
uint64_t moment();

// 0 when no file has file.fileName in file.folder, EEXIST when one has (a symbolic link
// counts, not followed), otherwise the error number of the look.
int lookUpName(const OutputFile& file);

// Whether name stands for a device that stat may not see (NUL or CON on Windows).
bool namesADevice(const char* name);

// Whether name, which is not "-", reaches what descriptor 1 is open on for writing.
bool reachesStandardOutput(const char* name);

// Descriptor 1, made ready for the image's bytes as they are (binary mode on Windows).
int takeStandardOutput();

// ---- the half-made file ----
// The temporary file, or an output written in place once it has lost its old image, is
// half-made until complete under its name: a signal that ends the process removes it first,
// in a handler. Windows has no signals: these do nothing there.

enum class HalfMade { kTemporary, kInPlace };

// Gives each signal that would end the process the handler that removes the half-made file;
// an ignored signal stays ignored. Called with the ending signals held.
void guardHalfMadeFiles();

// Makes file's temporary file, or the output itself written in place, the one the handler
// removes. Called with the ending signals held, so that the handler never sees half of it.
void noteHalfMade(const OutputFile& file, HalfMade kind);

// The handler has nothing of file's to remove any more: it is complete, or gone.
void forgetHalfMade(const OutputFile& file);

}  // namespace output_system
}  // namespace quillet

#endif  // QUILLET_RUN_OUTPUT_FILE_SYSTEM_H_
