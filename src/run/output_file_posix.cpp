// What POSIX systems give the output file's flow: the system's calls behind the Disk, the
// folder and name that an output name leads to, through its symbolic links, and the signal
// handler that removes a half-made file. Files are made and renamed through a descriptor of
// their folder, so that a name is looked up once.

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

#include "run/disk.h"
#include "run/output_file.h"
#include "run/output_file_system.h"
#include "run/signal_blocker.h"

namespace quillet {

// ---- the system's calls ----

namespace {

int openCall(int folder, const char* name, int flags, int mode, void*) {
  return openat(folder, name, flags, static_cast<mode_t>(mode));
}

long writeCall(int fd, const void* bytes, size_t length, void*) {
  return static_cast<long>(write(fd, bytes, length));
}

// On Apple systems fsync leaves the bytes in the drive's cache, from which a power loss takes
// them; F_FULLFSYNC has the drive write them. A file system that refuses it (some network
// ones) has fsync for all it can do.
int syncDescriptor(int fd) {
#ifdef F_FULLFSYNC
  if (fcntl(fd, F_FULLFSYNC) == 0) {
    return 0;
  }
#endif
  return fsync(fd);
}

int syncCall(int fd, void*) {
  return syncDescriptor(fd);
}

int closeCall(int fd, void*) {
  return close(fd);
}

// Each system has its own call for a rename that refuses a taken name (Linux since 3.15 with
// glibc 2.28, Apple systems since macOS 10.12); elsewhere the flow falls back on a hard link.
int renameCall(int folder, const char* from, const char* to, bool replace, void*) {
  if (replace) {
    return renameat(folder, from, folder, to);
  }
#if defined(RENAME_NOREPLACE)
  return renameat2(folder, from, folder, to, RENAME_NOREPLACE);
#elif defined(__APPLE__) && defined(RENAME_EXCL)
  return renameatx_np(folder, from, folder, to, RENAME_EXCL);
#else
  errno = ENOSYS;
  return -1;
#endif
}

int unlinkCall(int folder, const char* name, void*) {
  return unlinkat(folder, name, 0);
}

int chmodCall(int fd, unsigned mode, void*) {
  return fchmod(fd, static_cast<mode_t>(mode));
}

int truncateCall(int fd, void*) {
  return ftruncate(fd, 0);
}

int linkCall(int folder, const char* from, const char* to, void*) {
  return linkat(folder, from, folder, to, 0);
}

// The folder's descriptor may have no right to read (O_PATH); the sync needs one that has.
int syncFolderCall(int folder, void*) {
  Fd readable(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!readable) {
    return -1;
  }
  return syncDescriptor(readable.get());
}

// A folder to look names up in, opened without any right on its listing: search permission
// is all that writing a file in it needs.
int openFolderCall(int at, const char* path, void*) {
#if defined(O_PATH)
  return openat(at, path, O_PATH | O_DIRECTORY | O_CLOEXEC);
#elif defined(O_SEARCH)
  return openat(at, path, O_SEARCH | O_DIRECTORY | O_CLOEXEC);
#else
  return openat(at, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#endif
}

constexpr Disk kSystemDisk = {openCall,   writeCall,      syncCall,       closeCall,
                              renameCall, unlinkCall,     chmodCall,      truncateCall,
                              linkCall,   syncFolderCall, openFolderCall, nullptr};

}  // namespace

const Disk& realDisk() {
  return kSystemDisk;
}

namespace output_system {

// ---- the half-made file that an ending signal removes ----

namespace {

// The half-made file by its folder and name. A signal handler can reach nothing but static
// storage, so this record is the one mutable static object of the program. It is filled while
// the signals are held, so that the handler never sees half of it; emptying it is one store.
struct Leftover {
  volatile sig_atomic_t kind;
  volatile int folder;
  const char* volatile name;
};

constexpr sig_atomic_t kNothing = 0;
constexpr sig_atomic_t kTemporary = 1;
constexpr sig_atomic_t kInPlace = 2;

Leftover& leftover() {
  static Leftover record = {kNothing, -1, nullptr};
  return record;
}

// What discarding the file does, in the calls that a signal handler may make.
void removeLeftover() {
  Leftover& left = leftover();
  const sig_atomic_t kind = left.kind;
  left.kind = kNothing;
  if (kind == kTemporary) {
    unlinkat(left.folder, left.name, 0);
  } else if (kind == kInPlace && unlinkat(left.folder, left.name, 0) != 0) {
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

}  // namespace

// The handler stays for the rest of the process: with no file to remove it does just what the
// default action does, and giving every signal its action back would cost as much again.
void guardHalfMadeFiles() {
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

void noteHalfMade(const OutputFile& file, HalfMade kind) {
  Leftover& left = leftover();
  const bool temporary = kind == HalfMade::kTemporary;
  left.folder = file.folder.get();
  left.name = temporary ? file.temporaryName : file.fileName;
  left.kind = temporary ? kTemporary : kInPlace;
}

void forgetHalfMade(const OutputFile& file) {
  Leftover& left = leftover();
  if (left.name == file.temporaryName || left.name == file.fileName) {
    left.kind = kNothing;
  }
}

// ---- the file that the name leads to ----

namespace {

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

}  // namespace

// Each folder on the way is opened, and the last component looked at in it without following
// it; a link is read and followed from its own folder, so that what is found is what opening
// the name would reach.
NameLeadsTo locate(OutputFile& file, struct stat* status) {
  struct stat reached;
  bool reachable = stat(file.name, &reached) == 0;
  if (reachable ? !S_ISREG(reached.st_mode) : errno != ENOENT) {
    return NameLeadsTo::kOtherFile;
  }
  char path[PATH_MAX];
  size_t length = strlen(file.name);
  if (length == 0 || length >= sizeof path) {
    return NameLeadsTo::kOtherFile;
  }
  memcpy(path, file.name, length + 1);
  Fd folder;
  for (int links = 0;; ++links) {
    char* slash = strrchr(path, '/');
    const char* last = slash != nullptr ? slash + 1 : path;
    size_t lastLength = strlen(last);
    if (lastLength == 0 || lastLength >= sizeof file.fileName) {
      return NameLeadsTo::kOtherFile;
    }
    memcpy(file.fileName, last, lastLength + 1);
    const int at = folder ? folder.get() : AT_FDCWD;
    const Disk& disk = *file.disk;
    if (slash == nullptr) {
      folder = Fd(disk.openFolder(at, ".", disk.context));
    } else if (slash == path) {
      folder = Fd(disk.openFolder(at, "/", disk.context));
    } else {
      *slash = '\0';
      folder = Fd(disk.openFolder(at, path, disk.context));
    }
    if (!folder) {
      return errno == EACCES || errno == EPERM ? NameLeadsTo::kOtherFile : NameLeadsTo::kNowhere;
    }
    if (holdsDescriptors(folder.get())) {
      return NameLeadsTo::kOtherFile;
    }
    if (fstatat(folder.get(), file.fileName, status, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT && !reachable) {
        file.folder = std::move(folder);
        return NameLeadsTo::kNoFile;
      }
      return NameLeadsTo::kOtherFile;
    }
    if (!S_ISLNK(status->st_mode)) {
      // The same file as the system reached, or the name means something we cannot see.
      if (reachable && S_ISREG(status->st_mode) && status->st_dev == reached.st_dev &&
          status->st_ino == reached.st_ino) {
        file.folder = std::move(folder);
        return NameLeadsTo::kRegularFile;
      }
      return NameLeadsTo::kOtherFile;
    }
    if (links == kMaxLinks) {
      return NameLeadsTo::kOtherFile;
    }
    // A relative link is read from the link's own folder, which folder now is.
    ssize_t got = readlinkat(folder.get(), file.fileName, path, sizeof path - 1);
    if (got <= 0) {
      return NameLeadsTo::kOtherFile;
    }
    path[got] = '\0';
  }
}

bool mayWrite(const OutputFile& file, const struct stat&, Fd* existing) {
  const Disk& disk = *file.disk;
  *existing = Fd(disk.open(file.folder.get(), file.fileName, kWriteOnly, 0, disk.context));
  return static_cast<bool>(*existing);
}

bool mayReplace(const OutputFile& file, const struct stat& status) {
  struct stat folderStatus;
  const uid_t user = geteuid();
  return !(fstat(file.folder.get(), &folderStatus) == 0 && (folderStatus.st_mode & S_ISVTX) != 0 &&
           user != 0 && status.st_uid != user && folderStatus.st_uid != user);
}

// The umask can only be read by setting it.
unsigned newFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~static_cast<unsigned>(mask);
}

size_t temporaryPrefix(OutputFile& file) {
  static const char kPrefix[] = ".quillet-";
  memcpy(file.temporaryName, kPrefix, sizeof kPrefix);
  return sizeof kPrefix - 1;
}

uint64_t processNumber() {
  return static_cast<uint64_t>(getpid());
}

uint64_t moment() {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec);
}

int lookUpName(const OutputFile& file) {
  struct stat status;
  if (fstatat(file.folder.get(), file.fileName, &status, AT_SYMLINK_NOFOLLOW) == 0) {
    return EEXIST;
  }
  return errno == ENOENT ? 0 : errno;
}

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

int takeStandardOutput() {
  return STDOUT_FILENO;
}

}  // namespace output_system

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

}  // namespace quillet
