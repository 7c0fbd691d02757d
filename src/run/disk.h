#ifndef QUILLET_RUN_DISK_H_
#define QUILLET_RUN_DISK_H_

#include <stddef.h>

namespace quillet {

// The calls through which the output file reaches the disk: one table for a run, in its
// context. Each behaves as the system call it stands for and fails as it does, with a
// negative result and errno set. Tests put a table of their own in place to make any of them
// fail. On POSIX systems folder is a descriptor of the folder that name lies in (or AT_FDCWD);
// Windows knows no such descriptor and names hold their whole path.
struct Disk {
  // Opens as open(2) does; the output uses it for new and existing files alike.
  int (*open)(int folder, const char* name, int flags, int mode);
  // Writes up to length bytes; the number written.
  long (*write)(int fd, const void* bytes, size_t length);
  // Puts the file's bytes and attributes on the disk (fsync, _commit).
  int (*sync)(int fd);
  int (*close)(int fd);
  // Gives the file from the name to; without replace, fails with EEXIST rather than replace
  // a file of that name, or with ENOSYS or EINVAL where the system cannot promise that.
  int (*rename)(int folder, const char* from, const char* to, bool replace);
  int (*unlink)(int folder, const char* name);
#ifndef _WIN32
  // Sets the permission bits (fchmod).
  int (*chmod)(int fd, unsigned mode);
  // Empties the file (ftruncate to 0).
  int (*truncate)(int fd);
  // Gives the file from a second name to, in the same folder; EEXIST when to is there.
  int (*link)(int folder, const char* from, const char* to);
  // Puts the folder's entries on the disk, so that a rename in it holds over a power loss.
  int (*syncFolder)(int folder);
  // Opens the folder path (relative to at) to look names up and make files in; a descriptor
  // that may have no right to read the folder's listing.
  int (*openFolder)(int at, const char* path);
#endif
};

// The system's own calls.
const Disk& realDisk();

}  // namespace quillet

#endif  // QUILLET_RUN_DISK_H_
