// The output file on Windows, which has no signals to hold and no symbolic links that we
// follow: the temporary file is the output's name with a suffix, and ReplaceFile (or, for a new
// output, MoveFileEx) puts it in place. Every call on a name goes through its wide form, so
// that a name whose full path passes MAX_PATH works as any other.

#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <windows.h>

#include <utility>

#include "image/output_writer.h"
#include "run/file_names.h"
#include "run/output_file.h"
#include "run/output_file_parts.h"

namespace quillet {

namespace {

using Way = OutputFile::Way;
using output_parts::reportCannotCreate;
using output_parts::reportExists;

// ---- the system's calls ----

int errnoOf(DWORD error) {
  switch (error) {
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      return EEXIST;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    default:
      return EIO;
  }
}

int openCall(int, const char* name, int flags, int mode) {
  WideName wide;
  return toWideName(name, &wide) ? _wopen(wide.text, flags, mode) : -1;
}

long writeCall(int fd, const void* bytes, size_t length) {
  return _write(fd, bytes, static_cast<unsigned>(length));
}

// ReplaceFile gives the new file what the old one had beside its bytes: its access control list,
// creation time, compression, encryption and other streams, which a move over it would drop. Any
// failure leaves both files under their names, except one that has already removed the old
// file; the move that follows then still gives the name its new image.
bool replaceExisting(const WideName& from, const WideName& to) {
  return ReplaceFileW(to.text, from.text, nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                      nullptr) != 0;
}

int renameCall(int, const char* from, const char* to, bool replace) {
  WideName wideFrom;
  WideName wideTo;
  if (!toWideName(from, &wideFrom) || !toWideName(to, &wideTo)) {
    return -1;
  }
  if (replace && replaceExisting(wideFrom, wideTo)) {
    return 0;
  }
  // Without MOVEFILE_REPLACE_EXISTING the move fails when the name is taken. A file that another
  // program holds open cannot be replaced either way: both report it as a denied access.
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  if (MoveFileExW(wideFrom.text, wideTo.text, flags) == 0) {
    errno = errnoOf(GetLastError());
    return -1;
  }
  return 0;
}

int unlinkCall(int, const char* name) {
  WideName wide;
  return toWideName(name, &wide) ? _wunlink(wide.text) : -1;
}

constexpr Disk kSystemDisk = {openCall, writeCall, _commit, _close, renameCall, unlinkCall};

// A device such as NUL or CON, which stat may not see; those names also stand for devices
// with any extension, so a temporary name beside them would be a device too.
bool isDevice(const char* name) {
  WideName wide;
  if (!toWideName(name, &wide)) {
    return false;
  }
  HANDLE handle = CreateFileW(wide.text, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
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
    file.disk->unlink(-1, file.temporaryName);
  } else if (file.way == Way::kInPlace) {
    file.disk->unlink(-1, file.name);
  }
}

// Without overwrite, no file that exists by now is replaced, even one made since the test.
bool openDirect(OutputFile& file, Sink& sink) {
  const int flags = _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | (file.overwrite ? 0 : _O_EXCL);
  file.fd = Fd(file.disk->open(-1, file.name, flags, _S_IREAD | _S_IWRITE));
  if (!file.fd) {
    if (errno == EEXIST && !file.overwrite) {
      reportExists(file.name, sink);
    } else {
      reportCannotCreate(file.name, sink);
    }
    return false;
  }
  file.way = Way::kDirect;
  return true;
}

Fd createTemporary(OutputFile& file, size_t length) {
  LARGE_INTEGER moment;
  QueryPerformanceCounter(&moment);
  for (int attempt = 0; attempt < output_parts::kNameAttempts; ++attempt) {
    memcpy(file.temporaryName, file.name, length);
    output_parts::makeTemporaryName(file.temporaryName + length, ".~", GetCurrentProcessId(),
                                    static_cast<uint64_t>(moment.QuadPart), attempt);
    Fd fd(file.disk->open(-1, file.temporaryName, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                          _S_IREAD | _S_IWRITE));
    if (fd || errno != EEXIST) {
      return fd;
    }
  }
  return Fd();
}

}  // namespace

const Disk& realDisk() {
  return kSystemDisk;
}

namespace output_parts {

bool namesADevice(const char* name) {
  return isDevice(name);
}

}  // namespace output_parts

bool createOutputFile(OutputFile& file, const char* name, bool overwrite, Sink& sink) {
  if (!output_parts::mayCreate(file, name, overwrite, sink)) {
    return false;
  }
  // Only a name that can hold a file gets a temporary one beside it.
  const size_t length = strlen(name);
  struct stat status;
  const bool present = statName(name, &status) == 0;
  if ((present && !S_ISREG(status.st_mode)) || length == 0 || isDevice(name) ||
      name[length - 1] == '/' || name[length - 1] == '\\' ||
      length + 8 >= sizeof file.temporaryName) {
    return openDirect(file, sink);
  }
  if (present && !overwrite) {
    // Made since the existence test.
    reportExists(name, sink);
    return false;
  }
  // A read-only file cannot be replaced: that is known before any byte is written.
  if (present && (status.st_mode & _S_IWRITE) == 0) {
    reportCannotCreate(name, sink);
    return false;
  }
  Fd temporary = createTemporary(file, length);
  const int error = errno;
  if (temporary) {
    file.way = Way::kReplace;
    file.fd = std::move(temporary);
    return true;
  }
  // A folder that takes no new file still lets a writable output be written in place.
  if (present && output_parts::refusesNewFiles(error)) {
    file.fd = Fd(file.disk->open(-1, name, _O_WRONLY | _O_TRUNC | _O_BINARY, 0));
    if (file.fd) {
      file.way = Way::kInPlace;
      return true;
    }
  }
  reportCannotCreate(name, sink);
  return false;
}

bool finishOutputFile(OutputFile& file, bool written, Sink& sink) {
  if (file.way == Way::kNone) {
    return false;
  }
  const bool direct = file.way == Way::kDirect;
  bool complete = output_parts::syncAndClose(file, written, !direct, sink);
  if (direct) {
    file.way = Way::kNone;
    return complete;
  }
  // A message lost by now fails the run, and a build system must not see a fresh output
  // from a failed run.
  if (complete && !sinkFlush(sink)) {
    complete = false;
  }
  if (complete && file.way == Way::kReplace &&
      file.disk->rename(-1, file.temporaryName, file.name, file.overwrite) != 0) {
    if (errno == EEXIST && !file.overwrite) {
      reportExists(file.name, sink);
    } else {
      reportWriteError(errno, sink);
    }
    complete = false;
  }
  if (!complete) {
    discard(file);
  }
  file.way = Way::kNone;
  return complete;
}

OutputFile::~OutputFile() {
  if (fd) {
    fd.reset();
    discard(*this);
  }
  way = Way::kNone;
}

}  // namespace quillet
