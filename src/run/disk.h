#ifndef QUILLET_RUN_DISK_H_
#define QUILLET_RUN_DISK_H_

#include <stddef.h>

namespace quillet {

// The calls through which the output file reaches the disk: one table for a run, in its
// context. Each call gets the table's context first (null for the system's table; a test's
// table gets the object that notes its calls) and then behaves as the system call it names,
// and fails as that does: a negative result, with errno set. On POSIX systems folder is a
// descriptor of the folder that name lies in (or AT_FDCWD); Windows knows no such descriptor:
// folder is -1 there, and every name holds its whole path.
struct Disk {
  // Opens as open(2) does; the output uses it for new and existing files alike.
  int (*open)(void* context, int folder, const char* name, int flags, int mode);
  // Writes up to length bytes; returns the number written.
  long (*write)(void* context, int fd, const void* bytes, size_t length);
  // Puts the file's bytes and attributes on the disk itself: fsync, or F_FULLFSYNC on Apple
  // systems, whose fsync stops at the drive's cache; _commit on Windows.
  int (*sync)(void* context, int fd);
  // Closes the descriptor, which is gone afterwards even when the close fails.
  int (*close)(void* context, int fd);
  // Gives the file from the name to. With replace, a file called to is replaced; without,
  // fails with EEXIST rather than replace one, or with ENOSYS, EINVAL or ENOTSUP where the
  // system or the file system cannot promise that.
  int (*rename)(void* context, int folder, const char* from, const char* to, bool replace);
  int (*unlink)(void* context, int folder, const char* name);
  // Sets the permission bits (fchmod). Windows has none to set: it succeeds there.
  int (*chmod)(void* context, int fd, unsigned mode);
  // Empties the file (ftruncate to 0, _chsize_s on Windows).
  int (*truncate)(void* context, int fd);
  // Gives the file from a second name to, in the same folder; EEXIST when to is there.
  // Windows, whose rename refuses a taken name itself, fails it with ENOSYS.
  int (*link)(void* context, int folder, const char* from, const char* to);
  // Puts the folder's entries on the disk, so that a rename in it holds over a power loss.
  // Windows has no such call: ENOSYS there.
  int (*syncFolder)(void* context, int folder);
  // Opens the folder path (relative to at) to look names up and make files in; the descriptor
  // may have no right to read the folder's listing. Windows opens no folder: ENOSYS there.
  int (*openFolder)(void* context, int at, const char* path);
  void* context;
};

// The system's own calls.
const Disk& realDisk();

}  // namespace quillet

#endif  // QUILLET_RUN_DISK_H_
