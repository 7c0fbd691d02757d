#ifndef QUILLET_RUN_DISK_H_
#define QUILLET_RUN_DISK_H_

#include <stddef.h>

namespace quillet {

// The calls through which the output file reaches the disk: one table for a run, in its
// context. Each call behaves as the system call it names, and fails as that does: a negative
// result, with errno set. Each also gets the table's context, last, so that the system's own
// calls find their arguments where the system wants them: null there, and for a test's table
// the object that notes its calls. On POSIX systems folder is a
// descriptor of the folder that name lies in (or AT_FDCWD); Windows knows no such descriptor:
// folder is -1 there, and every name holds its whole path.
struct Disk {
  // Opens as open(2) does; the output uses it for new and existing files alike.
  int (*open)(int folder, const char* name, int flags, int mode, void* context);
  // Writes up to length bytes; returns the number written.
  long (*write)(int fd, const void* bytes, size_t length, void* context);
  // Puts the file's bytes and attributes on the disk itself: fsync, or F_FULLFSYNC on Apple
  // systems, whose fsync stops at the drive's cache; _commit on Windows.
  int (*sync)(int fd, void* context);
  // Closes the descriptor, which is gone afterwards even when the close fails.
  int (*close)(int fd, void* context);
  // Gives the file from the name to. With replace, a file called to is replaced; without,
  // fails with EEXIST rather than replace one, or with ENOSYS, EINVAL or ENOTSUP where the
  // system or the file system cannot promise that.
  int (*rename)(int folder, const char* from, const char* to, bool replace, void* context);
  int (*unlink)(int folder, const char* name, void* context);
  // Sets the permission bits (fchmod). Windows has none to set: it succeeds there.
  int (*chmod)(int fd, unsigned mode, void* context);
  // Empties the file (ftruncate to 0, _chsize_s on Windows).
  int (*truncate)(int fd, void* context);
  // Gives the file from a second name to, in the same folder; EEXIST when to is there.
  // Windows, whose rename refuses a taken name itself, fails it with ENOSYS.
  int (*link)(int folder, const char* from, const char* to, void* context);
  // Puts the folder's entries on the disk, so that a rename in it holds over a power loss.
  // Windows has no such call: ENOSYS there.
  int (*syncFolder)(int folder, void* context);
  // Opens the folder path (relative to at) to look names up and make files in; the descriptor
  // may have no right to read the folder's listing. Windows opens no folder: ENOSYS there.
  int (*openFolder)(int at, const char* path, void* context);
  void* context;
};

// The system's own calls.
const Disk& realDisk();

}  // namespace quillet

#endif  // QUILLET_RUN_DISK_H_
