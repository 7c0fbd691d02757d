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

#ifdef __linux__
#include <sys/vfs.h>
#endif

#include <utility>

#include "image/output_writer.h"
#include "run/output_file.h"
#include "run/output_file_parts.h"
#include "run/signal_blocker.h"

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

// A folder to look names up in, opened without any right on its listing: search permission
// is all that writing a file in it needs.
int openFolderCall(int at, const char* path) {
#if defined(O_PATH)
  return openat(at, path, O_PATH | O_DIRECTORY | O_CLOEXEC);
#elif defined(O_SEARCH)
  return openat(at, path, O_SEARCH | O_DIRECTORY | O_CLOEXEC);
#else
  return openat(at, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#endif
}

constexpr Disk kSystemDisk = {openCall,   writeCall,      fsync,         close,
                              renameCall, unlinkCall,     chmodCall,     truncateCall,
                              linkCall,   syncFolderCall, openFolderCall};

// ---- what an ending signal removes ----

// The half-made file that an ending signal must remove before the process ends: a temporary
// file, or an output written in place, by its folder and name. A signal handler can reach
// nothing but static storage, so this record is the one mutable static object of the program.
// The output fills it while the signals are held, so that the handler never sees half of it;
// emptying it is one store.
struct Leftover {
  enum : int { kNothing, kTemporary, kInPlace };
  volatile sig_atomic_t kind;
  volatile int folder;
  const char* volatile name;
};

Leftover& leftover() {
  static Leftover record = {Leftover::kNothing, -1, nullptr};
  return record;
}

void noteLeftover(int kind, int folder, const char* name) {
  Leftover& left = leftover();
  left.folder = folder;
  left.name = name;
  left.kind = kind;
}

// The file's half-made file is none to remove any more: it is complete, or gone.
void forgetLeftover(const OutputFile& file) {
  Leftover& left = leftover();
  if (left.name == file.temporaryName || left.name == file.fileName) {
    left.kind = Leftover::kNothing;
  }
}

// What discard does, in the calls that a signal handler may make.
void removeLeftover() {
  Leftover& left = leftover();
  const sig_atomic_t kind = left.kind;
  left.kind = Leftover::kNothing;
  if (kind == Leftover::kTemporary) {
    unlinkat(left.folder, left.name, 0);
  } else if (kind == Leftover::kInPlace && unlinkat(left.folder, left.name, 0) != 0) {
    const int emptied = openat(left.folder, left.name, O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
    if (emptied >= 0) {
      close(emptied);
    }
  }
}

// SA_RESETHAND has given the signal its default action back; raised again, it takes that
// action as soon as the handler returns, and ends the process as it would have at first.
void removeAndEnd(int signal) {
  removeLeftover();
  raise(signal);
}

// Before a half-made file exists, each ending signal that would end the process gets the
// handler that removes it first; an ignored one (nohup) stays ignored. The handler stays for
// the rest of the process: with no file to remove it does just what the default action does,
// and giving every signal its action back would cost as much again. Called with the signals
// held, so that an ignored one cannot meet the handler while it is in place for a moment.
void handleEndingSignals() {
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = removeAndEnd;
  action.sa_flags = SA_RESETHAND;
  // One removal at a time; the signals of faults are never held.
  endingSignals(&action.sa_mask, false);
  sigset_t ending;
  endingSignals(&ending, true);
  // The handler goes in first and out again where another action was there: one call for
  // most signals.
  for (int signal = 1; signal < NSIG; ++signal) {
    struct sigaction previous;
    if (sigismember(&ending, signal) != 1 || sigaction(signal, &action, &previous) != 0) {
      continue;
    }
    const bool ours = (previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler == removeAndEnd;
    if (!ours && ((previous.sa_flags & SA_SIGINFO) != 0 || previous.sa_handler != SIG_DFL)) {
      sigaction(signal, &previous, nullptr);
    }
  }
}

// ---- finding the file that the name leads to ----

// Symbolic links followed before the name counts as one that cannot be followed.
constexpr int kMaxLinks = 40;

// The links of /proc/self/fd and /dev/fd lead to what a descriptor has open, which may be no
// file of any folder (a pipe, a deleted file), or one that a rename would take away from the
// descriptor's holder: an output named through one is written through that name.
bool holdsDescriptors(int folder) {
#ifdef __linux__
  // PROC_SUPER_MAGIC; /dev/fd is a link into /proc/self.
  constexpr unsigned long kProcFileSystem = 0x9fa0;
  struct statfs system;
  return fstatfs(folder, &system) == 0 &&
         static_cast<unsigned long>(system.f_type) == kProcFileSystem;
#else
  struct stat descriptors;
  struct stat status;
  return stat("/dev/fd", &descriptors) == 0 && fstat(folder, &status) == 0 &&
         descriptors.st_dev == status.st_dev && descriptors.st_ino == status.st_ino;
#endif
}

enum class Target { kRegular, kAbsent, kOther, kUnreachable };

// Follows name through its symbolic links to the file that opening it would reach, and keeps
// that file's folder and last name in file. kOther for anything but a regular or an absent
// file, and for a name that cannot be followed (a loop, a link to an open descriptor, a folder
// that may not be searched): those are written, or refused, through the name itself.
// kUnreachable when a folder on the way cannot be opened for another reason (it does not
// exist, no descriptor or memory is left): no file can be made there, and the name must not be
// truncated and written instead.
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
    const Disk& disk = *file.disk;
    if (slash == nullptr) {
      folder = Fd(disk.openFolder(at, "."));
    } else if (slash == path) {
      folder = Fd(disk.openFolder(at, "/"));
    } else {
      *slash = '\0';
      folder = Fd(disk.openFolder(at, path));
    }
    if (!folder) {
      return errno == EACCES || errno == EPERM ? Target::kOther : Target::kUnreachable;
    }
    if (holdsDescriptors(folder.get())) {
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
// or, where its folder keeps it, is emptied: a cut-off image is worse than none. An output to
// be written in place that was not emptied yet holds its old image, and stays as it is.
void discard(OutputFile& file) {
  const Disk& disk = *file.disk;
  if (file.way == Way::kReplace) {
    disk.unlink(file.folder.get(), file.temporaryName);
  } else if (file.way == Way::kInPlace && file.emptied &&
             disk.unlink(file.folder.get(), file.fileName) != 0) {
    Fd emptied(
        disk.open(file.folder.get(), file.fileName, O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0));
  }
}

// No half-made file is left: the signal handler has nothing more to remove, and the folder,
// which it would have used, can go.
void release(OutputFile& file) {
  forgetLeftover(file);
  file.way = Way::kNone;
  file.folder.reset();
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

// A descriptor 1 that is open for reading only was closed when the program started (main.cpp
// gave it /dev/null): what the name reaches then is that /dev/null, not standard output.
bool reachesStandardOutput(const char* name) {
  struct stat named;
  struct stat output;
  if (stat(name, &named) != 0 || fstat(STDOUT_FILENO, &output) != 0 ||
      output.st_dev != named.st_dev || output.st_ino != named.st_ino) {
    return false;
  }
  const int flags = fcntl(STDOUT_FILENO, F_GETFL);
  return flags != -1 && (flags & O_ACCMODE) != O_RDONLY;
}

bool emptyInPlace(OutputFile& file) {
  // The old image goes, and the file becomes one for a signal to remove, in one moment.
  SignalBlocker hold;
  if (file.disk->truncate(file.fd.get()) != 0) {
    return false;
  }
  file.emptied = true;
  noteLeftover(Leftover::kInPlace, file.folder.get(), file.fileName);
  return true;
}

}  // namespace output_parts

bool messagesShareStandardOutput() {
  struct stat output;
  struct stat messages;
  return fstat(STDOUT_FILENO, &output) == 0 && fstat(STDERR_FILENO, &messages) == 0 &&
         !S_ISCHR(output.st_mode) && output.st_dev == messages.st_dev &&
         output.st_ino == messages.st_ino;
}

const char* standardOutputPath() {
  return "/dev/stdout";
}

bool createOutputFile(OutputFile& file, const char* name, bool overwrite, Sink& sink) {
  if (namesStandardOutput(name)) {
    file.name = name;
    file.overwrite = overwrite;
    file.way = Way::kStandardOutput;
    file.fd = Fd(STDOUT_FILENO);
    return true;
  }
  if (!output_parts::mayCreate(file, name, overwrite, sink)) {
    return false;
  }
  struct stat status;
  const Target target = findTarget(name, file, &status);
  if (target == Target::kUnreachable) {
    return refuseCreation(file, sink);
  }
  if (target == Target::kOther) {
    return openDirect(file, sink);
  }
  if (target == Target::kRegular && !overwrite) {
    // Made since the existence test.
    release(file);
    reportExists(name, sink);
    return false;
  }
  const Disk& disk = *file.disk;
  // An output that may not be written is refused, as opening it for writing would be.
  Fd existing;
  if (target == Target::kRegular) {
    existing = Fd(disk.open(file.folder.get(), file.fileName, O_WRONLY | O_CLOEXEC | O_NOCTTY, 0));
    if (!existing) {
      return refuseCreation(file, sink);
    }
  }
  const bool replacing = !existing || !replaceRefused(file.folder.get(), status);
  Fd temporary;
  int error = 0;
  {
    // The handler in place, and the file made and known to it, in one moment: a signal
    // between the two would leave the file behind.
    SignalBlocker hold;
    handleEndingSignals();
    if (replacing) {
      temporary = createTemporary(file);
      error = errno;
      if (temporary) {
        noteLeftover(Leftover::kTemporary, file.folder.get(), file.temporaryName);
      }
    }
  }
  if (replacing) {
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
  // A folder that takes no new file still lets a writable output be written in place; its old
  // image goes only once the messages before it are out (startWriting).
  file.way = Way::kInPlace;
  file.emptied = false;
  file.fd = std::move(existing);
  return true;
}

bool finishOutputFile(OutputFile& file, bool written, Sink& sink) {
  if (file.way == Way::kNone) {
    return false;
  }
  bool complete = written;
  if (file.way == Way::kStandardOutput) {
    // Descriptor 1 stays open: it is the program's, not the output's.
    file.fd.release();
    file.way = Way::kNone;
    return complete;
  }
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
  if (complete) {
    bool ended = false;
    int error = 0;
    {
      // From the last look for a signal to the rename: a signal that comes meanwhile takes
      // effect once the output has its name.
      SignalBlocker hold;
      ended = endRequested();
      if (!ended && file.way == Way::kReplace) {
        error = publish(file);
      }
      if (!ended && error == 0) {
        forgetLeftover(file);
      }
    }
    if (ended) {
      complete = false;
    } else if (error == EEXIST && !file.overwrite) {
      reportExists(file.name, sink);
      complete = false;
    } else if (error != 0) {
      reportWriteError(error, sink);
      complete = false;
    }
    if (complete) {
      if (file.way == Way::kReplace) {
        complete = syncFolder(file, sink);
      }
      release(file);
      return complete;
    }
  }
  discard(file);
  release(file);
  return complete;
}

OutputFile::~OutputFile() {
  if (way == Way::kStandardOutput) {
    fd.release();
  }
  if (fd) {
    fd.reset();
    if (way != Way::kDirect) {
      discard(*this);
    }
  }
  release(*this);
}

}  // namespace quillet
