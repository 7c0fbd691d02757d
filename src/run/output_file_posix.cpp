// The output file on POSIX systems: the temporary file is made in the folder of the file that
// the name leads to, through a descriptor of that folder, and renamed there once complete.

#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <utility>

#include "image/output_writer.h"
#include "run/output_file.h"
#include "run/output_file_parts.h"

namespace quillet {

namespace {

using Way = OutputFile::Way;
using output_parts::reportCannotCreate;
using output_parts::reportExists;

// ---- the system's calls ----

int openCall(int folder, const char* name, int flags, int mode) {
  return openat(folder, name, flags, static_cast<mode_t>(mode));
}

long writeCall(int fd, const void* bytes, size_t length) {
  return static_cast<long>(write(fd, bytes, length));
}

int renameCall(int folder, const char* from, const char* to, bool replace) {
  if (replace) {
    return renameat(folder, from, folder, to);
  }
#ifdef RENAME_NOREPLACE
  return renameat2(folder, from, folder, to, RENAME_NOREPLACE);
#else
  errno = ENOSYS;
  return -1;
#endif
}

int unlinkCall(int folder, const char* name) {
  return unlinkat(folder, name, 0);
}

int chmodCall(int fd, unsigned mode) {
  return fchmod(fd, static_cast<mode_t>(mode));
}

int truncateCall(int fd) {
  return ftruncate(fd, 0);
}

int linkCall(int folder, const char* from, const char* to) {
  return linkat(folder, from, folder, to, 0);
}

// The folder's descriptor may have no right to read (O_PATH); the sync needs one that has.
int syncFolderCall(int folder) {
  Fd readable(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!readable) {
    return -1;
  }
  return fsync(readable.get());
}

constexpr Disk kSystemDisk = {openCall,   writeCall, fsync,        close,    renameCall,
                              unlinkCall, chmodCall, truncateCall, linkCall, syncFolderCall};

// ---- signals ----

// Every signal that ends a process by default and can be caught. While a temporary file, or
// an output written in place, exists they are held, so that the file can go before they take
// effect.
constexpr int kEndingSignals[] = {
    SIGHUP,
    SIGINT,
    SIGQUIT,
    SIGILL,
    SIGTRAP,
    SIGABRT,
    SIGBUS,
    SIGFPE,
    SIGUSR1,
    SIGSEGV,
    SIGUSR2,
    SIGPIPE,
    SIGALRM,
    SIGTERM,
    SIGXCPU,
    SIGXFSZ,
    SIGVTALRM,
    SIGPROF,
    SIGSYS,
#ifdef SIGEMT
    SIGEMT,
#endif
#ifdef __linux__
    // Signals that end a process on Linux, though not on every system.
    SIGSTKFLT,
    SIGPOLL,
    SIGPWR,
#endif
};

void addEndingSignals(sigset_t* set) {
  sigemptyset(set);
  for (int signal : kEndingSignals) {
    sigaddset(set, signal);
  }
#ifdef SIGRTMIN
  // The real-time signals end a process by default too; SIGRTMIN lies past those that the C
  // library keeps for itself.
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
    sigaddset(set, signal);
  }
#endif
}

void holdSignals(OutputFile& file) {
  sigset_t held;
  addEndingSignals(&held);
  sigprocmask(SIG_BLOCK, &held, &file.savedMask);
  file.signalsHeld = true;
}

// A held signal that is not ignored: the process is to end.
bool endRequested() {
  sigset_t pending;
  sigset_t ending;
  if (sigpending(&pending) != 0) {
    return false;
  }
  addEndingSignals(&ending);
  for (int signal = 1; signal < NSIG; ++signal) {
    if (sigismember(&ending, signal) == 1 && sigismember(&pending, signal) == 1) {
      struct sigaction action;
      if (sigaction(signal, nullptr, &action) != 0 || (action.sa_flags & SA_SIGINFO) != 0 ||
          action.sa_handler != SIG_IGN) {
        return true;
      }
    }
  }
  return false;
}

// ---- finding the file that the name leads to ----

// Symbolic links followed before the name counts as one that cannot be followed.
constexpr int kMaxLinks = 40;

// A folder to look names up in, opened without any right on its listing: search permission
// is all that writing a file in it needs.
int openFolder(int at, const char* path) {
#if defined(O_PATH)
  return openat(at, path, O_PATH | O_DIRECTORY | O_CLOEXEC);
#elif defined(O_SEARCH)
  return openat(at, path, O_SEARCH | O_DIRECTORY | O_CLOEXEC);
#else
  return openat(at, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#endif
}

enum class Target { kRegular, kAbsent, kOther };

// Follows name through its symbolic links to the file that opening it would reach, and keeps
// that file's folder and last name in file. kOther for anything but a regular or an absent
// file, and for a name that cannot be followed (a missing folder, a loop, a link of /proc):
// those are written, or refused, through the name itself as they always were.
Target findTarget(const char* name, OutputFile& file, struct stat* status) {
  struct stat reached;
  bool reachable = stat(name, &reached) == 0;
  if (reachable ? !S_ISREG(reached.st_mode) : errno != ENOENT) {
    return Target::kOther;
  }
  char path[PATH_MAX];
  size_t length = strlen(name);
  if (length == 0 || length >= sizeof path) {
    return Target::kOther;
  }
  memcpy(path, name, length + 1);
  Fd folder;
  for (int links = 0;; ++links) {
    char* slash = strrchr(path, '/');
    const char* last = slash != nullptr ? slash + 1 : path;
    size_t lastLength = strlen(last);
    if (lastLength == 0 || lastLength >= sizeof file.fileName) {
      return Target::kOther;
    }
    memcpy(file.fileName, last, lastLength + 1);
    const int at = folder ? folder.get() : AT_FDCWD;
    if (slash == nullptr) {
      folder = Fd(openFolder(at, "."));
    } else if (slash == path) {
      folder = Fd(openFolder(at, "/"));
    } else {
      *slash = '\0';
      folder = Fd(openFolder(at, path));
    }
    if (!folder) {
      return Target::kOther;
    }
    if (fstatat(folder.get(), file.fileName, status, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT && !reachable) {
        file.folder = std::move(folder);
        return Target::kAbsent;
      }
      return Target::kOther;
    }
    if (!S_ISLNK(status->st_mode)) {
      // The same file as the system reached, or the name means something we cannot see.
      if (reachable && S_ISREG(status->st_mode) && status->st_dev == reached.st_dev &&
          status->st_ino == reached.st_ino) {
        file.folder = std::move(folder);
        return Target::kRegular;
      }
      return Target::kOther;
    }
    if (links == kMaxLinks) {
      return Target::kOther;
    }
    // A relative link is read from the link's own folder, which folder now is.
    ssize_t got = readlinkat(folder.get(), file.fileName, path, sizeof path - 1);
    if (got <= 0) {
      return Target::kOther;
    }
    path[got] = '\0';
  }
}

// In a folder with the sticky bit, only the owner of a file (or of the folder) may rename
// another file over it, though others may be allowed to write to it.
bool replaceRefused(int folder, const struct stat& target) {
  struct stat folderStatus;
  uid_t user = geteuid();
  return fstat(folder, &folderStatus) == 0 && (folderStatus.st_mode & S_ISVTX) != 0 && user != 0 &&
         target.st_uid != user && folderStatus.st_uid != user;
}

// What a new file gets of mode 0666: the umask, which can only be read by setting it.
unsigned newFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~static_cast<unsigned>(mask);
}

// Readable and writable by its owner alone until complete: the new image of a private output
// must not be open to others while it is written.
Fd createTemporary(OutputFile& file) {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  const uint64_t moment =
      static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec);
  for (int attempt = 0; attempt < output_parts::kNameAttempts; ++attempt) {
    output_parts::makeTemporaryName(file.temporaryName, ".quillet-",
                                    static_cast<uint64_t>(getpid()), moment, attempt);
    Fd fd(file.disk->open(file.folder.get(), file.temporaryName,
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600));
    if (fd || errno != EEXIST) {
      return fd;
    }
  }
  return Fd();
}

// Leaves no partial file: the temporary file goes, and an output written in place goes too,
// or, where its folder keeps it, is emptied: a cut-off image is worse than none.
void discard(OutputFile& file) {
  const Disk& disk = *file.disk;
  if (file.way == Way::kReplace) {
    disk.unlink(file.folder.get(), file.temporaryName);
  } else if (file.way == Way::kInPlace && disk.unlink(file.folder.get(), file.fileName) != 0) {
    Fd emptied(
        disk.open(file.folder.get(), file.fileName, O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0));
  }
}

// The folder stays open exactly as long as the signals are held. Letting them through ends the
// process here if one of them came meanwhile, so no half-made file may be left by then.
void release(OutputFile& file) {
  file.way = Way::kNone;
  file.folder.reset();
  if (file.signalsHeld) {
    file.signalsHeld = false;
    sigprocmask(SIG_SETMASK, &file.savedMask, nullptr);
  }
}

bool refuseCreation(OutputFile& file, Sink& sink) {
  release(file);
  reportCannotCreate(file.name, sink);
  return false;
}

// Without overwrite, no file that exists by now is replaced, even one made since the test.
bool openDirect(OutputFile& file, Sink& sink) {
  const int flags =
      O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | (file.overwrite ? 0 : O_EXCL);
  file.fd = Fd(file.disk->open(AT_FDCWD, file.name, flags, 0666));
  if (!file.fd) {
    if (errno == EEXIST && !file.overwrite) {
      reportExists(file.name, sink);
      return false;
    }
    reportCannotCreate(file.name, sink);
    return false;
  }
  file.way = Way::kDirect;
  return true;
}

// Errors with which a system or file system says that it cannot do what was asked, rather
// than that it failed.
bool unsupported(int error) {
  return error == ENOSYS || error == EINVAL || error == ENOTSUP || error == EOPNOTSUPP;
}

// Gives the finished temporary file the output's name: over an existing file only under
// overwrite. 0, or the error number; EEXIST when the name is taken.
int publish(OutputFile& file) {
  const Disk& disk = *file.disk;
  const int folder = file.folder.get();
  if (file.overwrite) {
    return disk.rename(folder, file.temporaryName, file.fileName, true) == 0 ? 0 : errno;
  }
  if (disk.rename(folder, file.temporaryName, file.fileName, false) == 0) {
    return 0;
  }
  if (!unsupported(errno)) {
    return errno;
  }
  // A second name is made only where none is; then the temporary name goes.
  if (disk.link(folder, file.temporaryName, file.fileName) == 0) {
    if (disk.unlink(folder, file.temporaryName) == 0) {
      return 0;
    }
    // The run fails: the new name goes again, since nothing was there before it.
    const int error = errno;
    disk.unlink(folder, file.fileName);
    return error;
  }
  if (!unsupported(errno) && errno != EPERM) {
    return errno;
  }
  // A file system without either (some network and FUSE ones): the name is looked at right
  // before the rename, which leaves only that moment for another file to appear.
  struct stat status;
  if (fstatat(folder, file.fileName, &status, AT_SYMLINK_NOFOLLOW) == 0) {
    return EEXIST;
  }
  if (errno != ENOENT) {
    return errno;
  }
  return disk.rename(folder, file.temporaryName, file.fileName, true) == 0 ? 0 : errno;
}

// Once renamed, the output holds over a power loss only when its folder is synced too. A
// folder that cannot be opened for reading, or a file system that cannot sync folders, is
// left as it is: the rename itself was whole.
bool syncFolder(OutputFile& file, Sink& sink) {
  if (file.disk->syncFolder(file.folder.get()) == 0) {
    return true;
  }
  const int error = errno;
  if (unsupported(error) || error == EACCES || error == EPERM) {
    return true;
  }
  reportWriteError(error, sink);
  return false;
}

}  // namespace

const Disk& realDisk() {
  return kSystemDisk;
}

namespace output_parts {

// stat sees every device of a POSIX system.
bool namesADevice(const char*) {
  return false;
}

}  // namespace output_parts

bool createOutputFile(OutputFile& file, const char* name, bool overwrite, Sink& sink) {
  if (!output_parts::mayCreate(file, name, overwrite, sink)) {
    return false;
  }
  struct stat status;
  const Target target = findTarget(name, file, &status);
  if (target == Target::kOther) {
    return openDirect(file, sink);
  }
  if (target == Target::kRegular && !overwrite) {
    // Made since the existence test.
    release(file);
    reportExists(name, sink);
    return false;
  }
  holdSignals(file);
  const Disk& disk = *file.disk;
  // An output that may not be written is refused, as opening it for writing would be.
  Fd existing;
  if (target == Target::kRegular) {
    existing = Fd(disk.open(file.folder.get(), file.fileName, O_WRONLY | O_CLOEXEC | O_NOCTTY, 0));
    if (!existing) {
      return refuseCreation(file, sink);
    }
  }
  if (!existing || !replaceRefused(file.folder.get(), status)) {
    Fd temporary = createTemporary(file);
    const int error = errno;
    if (temporary) {
      file.way = Way::kReplace;
      file.fd = std::move(temporary);
      // Only the permission bits: the new file may belong to another user than the old one,
      // and set-user-ID bits must not pass to it.
      file.finalMode = existing ? static_cast<unsigned>(status.st_mode) & 0777 : newFileMode();
      return true;
    }
    if (!existing || !output_parts::refusesNewFiles(error)) {
      return refuseCreation(file, sink);
    }
  }
  // A folder that takes no new file still lets a writable output be written in place.
  if (disk.truncate(existing.get()) != 0) {
    return refuseCreation(file, sink);
  }
  file.way = Way::kInPlace;
  file.fd = std::move(existing);
  return true;
}

bool finishOutputFile(OutputFile& file, bool written, Sink& sink) {
  if (file.way == Way::kNone) {
    return false;
  }
  bool complete = written;
  if (file.way == Way::kDirect) {
    complete = output_parts::syncAndClose(file, complete, false, sink);
    file.way = Way::kNone;
    return complete;
  }
  // The final mode only now: until complete the file is its owner's alone.
  if (complete && file.way == Way::kReplace &&
      file.disk->chmod(file.fd.get(), file.finalMode) != 0) {
    reportWriteError(errno, sink);
    complete = false;
  }
  // Synced, so that the image holds over a power loss once it has its name.
  complete = output_parts::syncAndClose(file, complete, true, sink);
  // A message lost by now fails the run, and a build system must not see a fresh output
  // from a failed run.
  if (complete && !sinkFlush(sink)) {
    complete = false;
  }
  // The last moment at which a signal can still leave the old output in place.
  if (complete && endRequested()) {
    complete = false;
  }
  if (complete && file.way == Way::kReplace) {
    const int error = publish(file);
    if (error == EEXIST && !file.overwrite) {
      reportExists(file.name, sink);
      complete = false;
    } else if (error != 0) {
      reportWriteError(error, sink);
      complete = false;
    }
    if (complete) {
      complete = syncFolder(file, sink);
      release(file);
      return complete;
    }
  }
  if (!complete) {
    discard(file);
  }
  release(file);
  return complete;
}

OutputFile::~OutputFile() {
  if (fd) {
    fd.reset();
    if (way != Way::kDirect) {
      discard(*this);
    }
  }
  release(*this);
}

}  // namespace quillet
