#include "run/output_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <string.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <time.h>
#include <unistd.h>
#endif

#include "image/output_writer.h"

namespace quillet {

namespace {

int syncToDisk(FILE* stream) {
#ifdef _WIN32
  return _commit(_fileno(stream));
#else
  return fsync(fileno(stream));
#endif
}

using Way = OutputFile::Way;

void reportCannotCreate(const char* name, Sink& sink) {
  sinkPrintf(sink, "Cannot create output file \"%s\".\n", shownName(name));
}

// The existence test: a file that opens for reading is there.
bool exists(const char* name) {
  FILE* existing = fopen(name, "r");
  if (existing == nullptr) {
    return false;
  }
  fclose(existing);
  return true;
}

// A hash of the moment and the attempt, so that temporary names seldom meet one another.
uint64_t mix(uint64_t value) {
  value += 0x9E3779B97F4A7C15ull;
  value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
  value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
  return value ^ (value >> 31);
}

uint64_t nameSeed(uint64_t process, uint64_t moment) {
  return mix((process << 32) ^ mix(moment));
}

// Six letters and digits from seed after prefix; out has room for both and the terminator.
void makeTemporaryName(char* out, const char* prefix, uint64_t seed) {
  static const char kSymbols[] = "abcdefghijklmnopqrstuvwxyz012345";
  size_t length = strlen(prefix);
  memcpy(out, prefix, length);
  for (int i = 0; i < 6; ++i) {
    out[length++] = kSymbols[seed & 31];
    seed >>= 5;
  }
  out[length] = '\0';
}

constexpr int kNameAttempts = 100;

// Makes stream the output's, unbuffered, so that a write error shows at the chunk that met it
// rather than at close. False for no stream.
bool openStream(OutputFile& file, FILE* stream, Way way) {
  if (stream == nullptr) {
    return false;
  }
  setvbuf(stream, nullptr, _IONBF, 0);
  file.stream = stream;
  file.way = way;
  return true;
}

// Flushes, syncs (a file that takes the place of another, so that it holds over a power loss)
// and closes the stream. True when every byte reached the file; a failure here is reported as a
// write error.
bool closeStream(OutputFile& file, bool written, Sink& sink) {
  bool complete = written;
  if (complete && file.way != Way::kDirect &&
      (fflush(file.stream) != 0 || syncToDisk(file.stream) != 0)) {
    reportWriteError(errno != 0 ? errno : EIO, sink);
    complete = false;
  }
  errno = 0;
  bool closed = fclose(file.stream) == 0;
  file.stream = nullptr;
  if (complete && !closed) {
    reportWriteError(errno != 0 ? errno : EIO, sink);
    complete = false;
  }
  return complete;
}

// The existence test (skipped under overwrite), and an absent name, which names no file.
bool mayCreate(OutputFile& file, const char* name, bool overwrite, Sink& sink) {
  file.name = name;
  if (!overwrite && name != nullptr && exists(name)) {
    sinkPrintf(sink, "Output file \"%s\" already exists (use -OV option).\n", name);
    return false;
  }
  if (name == nullptr) {
    reportCannotCreate(name, sink);
    return false;
  }
  return true;
}

}  // namespace

#ifdef _WIN32

// Windows has no signals to hold and no symbolic links that we follow: the temporary file is
// the output's name with a suffix, and MoveFileEx puts it in place.

namespace {

int errnoOf(DWORD error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ? EACCES : EIO;
}

// A device such as NUL or CON, which stat may not see; those names also stand for devices
// with any extension, so a temporary name beside them would be a device too.
bool isDevice(const char* name) {
  HANDLE handle = CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return false;
  }
  DWORD type = GetFileType(handle);
  CloseHandle(handle);
  return type != FILE_TYPE_DISK;
}

void discard(OutputFile& file) {
  if (file.way == Way::kReplace) {
    remove(file.temporaryName);
  } else if (file.way == Way::kInPlace) {
    remove(file.name);
  }
}

void release(OutputFile& file) {
  file.way = Way::kNone;
}

}  // namespace

bool createOutputFile(OutputFile& file, const char* name, bool overwrite, Sink& sink) {
  if (!mayCreate(file, name, overwrite, sink)) {
    return false;
  }
  // Only a name that can hold a file gets a temporary one beside it.
  size_t length = strlen(name);
  struct stat status;
  bool present = stat(name, &status) == 0;
  if ((present && !S_ISREG(status.st_mode)) || length == 0 || isDevice(name) ||
      name[length - 1] == '/' || name[length - 1] == '\\' ||
      length + 8 >= sizeof file.temporaryName) {
    if (!openStream(file, fopen(name, "wb"), Way::kDirect)) {
      reportCannotCreate(name, sink);
      return false;
    }
    return true;
  }
  if (present && _access(name, 2) != 0) {
    reportCannotCreate(name, sink);
    return false;
  }
  int fd = -1;
  LARGE_INTEGER moment;
  QueryPerformanceCounter(&moment);
  uint64_t seed = nameSeed(GetCurrentProcessId(), static_cast<uint64_t>(moment.QuadPart));
  for (int attempt = 0; attempt < kNameAttempts && fd < 0; ++attempt) {
    memcpy(file.temporaryName, name, length);
    makeTemporaryName(file.temporaryName + length, ".~", mix(seed + attempt));
    fd =
        _open(file.temporaryName, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0 && errno != EEXIST) {
      break;
    }
  }
  if (fd < 0) {
    // A folder that takes no new file still lets a writable output be written in place.
    if (present && openStream(file, fopen(name, "wb"), Way::kInPlace)) {
      return true;
    }
    reportCannotCreate(name, sink);
    return false;
  }
  FILE* stream = _fdopen(fd, "wb");
  if (stream == nullptr) {
    _close(fd);
    remove(file.temporaryName);
    reportCannotCreate(name, sink);
    return false;
  }
  openStream(file, stream, Way::kReplace);
  return true;
}

bool finishOutputFile(OutputFile& file, bool written, Sink& sink) {
  bool complete = closeStream(file, written, sink);
  if (complete && file.way == Way::kReplace &&
      MoveFileExA(file.temporaryName, file.name,
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
    reportWriteError(errnoOf(GetLastError()), sink);
    complete = false;
  }
  if (!complete) {
    discard(file);
  }
  release(file);
  return complete;
}

#else  // POSIX

namespace {

// Signals that stop a run; while a half-made file exists they are held, so that the file can
// go before they take effect.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Symbolic links followed before the name counts as one that cannot be followed.
constexpr int kMaxLinks = 40;

void holdStopSignals(sigset_t* saved) {
  sigset_t held;
  sigemptyset(&held);
  for (int signal : kStopSignals) {
    sigaddset(&held, signal);
  }
  sigprocmask(SIG_BLOCK, &held, saved);
}

// A held stop signal that is not ignored: the user wants the run to end.
bool stopRequested() {
  sigset_t pending;
  if (sigpending(&pending) != 0) {
    return false;
  }
  for (int signal : kStopSignals) {
    if (sigismember(&pending, signal) == 1) {
      struct sigaction action;
      if (sigaction(signal, nullptr, &action) != 0 || (action.sa_flags & SA_SIGINFO) != 0 ||
          action.sa_handler != SIG_IGN) {
        return true;
      }
    }
  }
  return false;
}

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

void closeFolder(int folder) {
  if (folder >= 0) {
    close(folder);
  }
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
  int folder = AT_FDCWD;
  for (int links = 0;; ++links) {
    char* slash = strrchr(path, '/');
    const char* last = slash != nullptr ? slash + 1 : path;
    size_t lastLength = strlen(last);
    if (lastLength == 0 || lastLength >= sizeof file.fileName) {
      break;
    }
    memcpy(file.fileName, last, lastLength + 1);
    int next;
    if (slash == nullptr) {
      next = openFolder(folder, ".");
    } else if (slash == path) {
      next = openFolder(folder, "/");
    } else {
      *slash = '\0';
      next = openFolder(folder, path);
    }
    closeFolder(folder);
    folder = next;
    if (folder < 0) {
      return Target::kOther;
    }
    if (fstatat(folder, file.fileName, status, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT && !reachable) {
        file.folder = folder;
        return Target::kAbsent;
      }
      break;
    }
    if (!S_ISLNK(status->st_mode)) {
      // The same file as the system reached, or the name means something we cannot see.
      if (reachable && S_ISREG(status->st_mode) && status->st_dev == reached.st_dev &&
          status->st_ino == reached.st_ino) {
        file.folder = folder;
        return Target::kRegular;
      }
      break;
    }
    if (links == kMaxLinks) {
      break;
    }
    // A relative link is read from the link's own folder, which folder now is.
    ssize_t got = readlinkat(folder, file.fileName, path, sizeof path - 1);
    if (got <= 0) {
      break;
    }
    path[got] = '\0';
  }
  closeFolder(folder);
  return Target::kOther;
}

// In a folder with the sticky bit, only the owner of a file (or of the folder) may rename
// another file over it, though others may be allowed to write to it.
bool replaceRefused(int folder, const struct stat& target) {
  struct stat folderStatus;
  uid_t user = geteuid();
  return fstat(folder, &folderStatus) == 0 && (folderStatus.st_mode & S_ISVTX) != 0 && user != 0 &&
         target.st_uid != user && folderStatus.st_uid != user;
}

int createTemporary(OutputFile& file) {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  uint64_t seed =
      nameSeed(static_cast<uint64_t>(getpid()), static_cast<uint64_t>(now.tv_sec) * 1000000000ull +
                                                    static_cast<uint64_t>(now.tv_nsec));
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    makeTemporaryName(file.temporaryName, ".quillet-", mix(seed + attempt));
    // Mode 0666, so that the umask makes of the new file what it makes of any new file.
    int fd = openat(file.folder, file.temporaryName,
                    O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0 || errno != EEXIST) {
      return fd;
    }
  }
  return -1;
}

// Leaves no partial file: the temporary file goes, and an output written in place goes too,
// or, where its folder keeps it, is emptied: a cut-off image is worse than none.
void discard(OutputFile& file) {
  if (file.way == Way::kReplace) {
    unlinkat(file.folder, file.temporaryName, 0);
  } else if (file.way == Way::kInPlace && unlinkat(file.folder, file.fileName, 0) != 0) {
    int fd = openat(file.folder, file.fileName, O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
    if (fd >= 0) {
      close(fd);
    }
  }
}

// The folder stays open exactly as long as the stop signals are held. Letting them through
// ends the process here if one of them came meanwhile, so no half-made file may be left.
void release(OutputFile& file) {
  file.way = Way::kNone;
  if (file.folder >= 0) {
    closeFolder(file.folder);
    file.folder = -1;
    sigprocmask(SIG_SETMASK, &file.savedMask, nullptr);
  }
}

bool openDirect(OutputFile& file, const char* name, Sink& sink) {
  if (!openStream(file, fopen(name, "wb"), Way::kDirect)) {
    reportCannotCreate(name, sink);
    return false;
  }
  return true;
}

}  // namespace

bool createOutputFile(OutputFile& file, const char* name, bool overwrite, Sink& sink) {
  if (!mayCreate(file, name, overwrite, sink)) {
    return false;
  }
  struct stat status;
  Target target = findTarget(name, file, &status);
  if (target == Target::kOther) {
    return openDirect(file, name, sink);
  }
  holdStopSignals(&file.savedMask);
  // An output that may not be written is refused, as opening it for writing would be.
  int existing = -1;
  if (target == Target::kRegular) {
    existing = openat(file.folder, file.fileName, O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (existing < 0) {
      release(file);
      reportCannotCreate(name, sink);
      return false;
    }
  }
  int fd = existing >= 0 && replaceRefused(file.folder, status) ? -1 : createTemporary(file);
  FILE* stream = nullptr;
  if (fd >= 0) {
    file.way = Way::kReplace;
    if (existing >= 0) {
      close(existing);
      // Only the permission bits: the new file may belong to another user than the old one,
      // and set-user-ID bits must not pass to it. A file system without modes may refuse.
      fchmod(fd, status.st_mode & 0777);
    }
    stream = fdopen(fd, "wb");
    if (stream == nullptr) {
      close(fd);
    }
  } else if (existing >= 0) {
    // A folder that takes no new file still lets a writable output be written in place.
    file.way = Way::kInPlace;
    stream = ftruncate(existing, 0) == 0 ? fdopen(existing, "wb") : nullptr;
    if (stream == nullptr) {
      close(existing);
    }
  }
  if (!openStream(file, stream, file.way)) {
    if (file.way == Way::kReplace) {
      unlinkat(file.folder, file.temporaryName, 0);
    }
    release(file);
    reportCannotCreate(name, sink);
    return false;
  }
  return true;
}

bool finishOutputFile(OutputFile& file, bool written, Sink& sink) {
  bool complete = closeStream(file, written, sink);
  if (file.way == Way::kDirect) {
    file.way = Way::kNone;
    return complete;
  }
  // The last moment at which a stop can still leave the old output in place.
  if (complete && stopRequested()) {
    complete = false;
  }
  if (complete && file.way == Way::kReplace &&
      renameat(file.folder, file.temporaryName, file.folder, file.fileName) != 0) {
    reportWriteError(errno, sink);
    complete = false;
  }
  if (!complete) {
    discard(file);
  }
  release(file);
  return complete;
}

#endif  // _WIN32

OutputFile::~OutputFile() {
  if (stream != nullptr) {
    fclose(stream);
    stream = nullptr;
    discard(*this);
  }
  release(*this);
}

}  // namespace quillet
