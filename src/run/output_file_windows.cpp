// What Windows gives the output file's flow. It has no signals to hold and no symbolic links
// that we follow, and opens no folder: the temporary file is the output's name with a suffix,
// and ReplaceFile (or, for a new output, MoveFileEx) puts it in place. Every call on a name
// goes through its wide form, so that a name whose full path passes MAX_PATH works as any
// other.

#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <stdint.h>
#include <string.h>
#include <sys/stat.h>
#include <windows.h>

#include "run/disk.h"
#include "run/file_names.h"
#include "run/output_file.h"
#include "run/output_file_system.h"

namespace quillet {

// ---- the system's calls ----

namespace {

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

// ReplaceFile gives the new file what the old one had beside its bytes: its access control list,
// creation time, compression, encryption and other streams, which a move over it would drop. Any
// failure leaves both files under their names, except one that has already removed the old
// file; the move that follows then still gives the name its new image.
bool replaceExisting(const WideName& from, const WideName& to) {
  return ReplaceFileW(to.text, from.text, nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                      nullptr) != 0;
}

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

int openCall(int, const char* name, int flags, int mode, void*) {
  WideName wide;
  return toWideName(name, &wide) ? _wopen(wide.text, flags, mode) : -1;
}

long writeCall(int fd, const void* bytes, size_t length, void*) {
  return _write(fd, bytes, static_cast<unsigned>(length));
}

int syncCall(int fd, void*) {
  return _commit(fd);
}

int closeCall(int fd, void*) {
  return _close(fd);
}

int renameCall(int, const char* from, const char* to, bool replace, void*) {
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

int unlinkCall(int, const char* name, void*) {
  WideName wide;
  return toWideName(name, &wide) ? _wunlink(wide.text) : -1;
}

// A new file gets the permissions of its folder, and the flow never replaces a read-only one.
int chmodCall(int, unsigned, void*) {
  return 0;
}

int truncateCall(int fd, void*) {
  const errno_t error = _chsize_s(fd, 0);
  if (error != 0) {
    errno = error;
    return -1;
  }
  return 0;
}

// MoveFileEx refuses a taken name itself; the system offers no sync of a folder (a move that
// writes through puts its entry on the disk); names hold their whole path, so no folder is
// opened.
int linkCall(int, const char*, const char*, void*) {
  errno = ENOSYS;
  return -1;
}

int syncFolderCall(int, void*) {
  errno = ENOSYS;
  return -1;
}

int openFolderCall(int, const char*, void*) {
  errno = ENOSYS;
  return -1;
}

constexpr Disk kSystemDisk = {openCall,   writeCall,      syncCall,       closeCall,
                              renameCall, unlinkCall,     chmodCall,      truncateCall,
                              linkCall,   syncFolderCall, openFolderCall, nullptr};

}  // namespace

const Disk& realDisk() {
  return kSystemDisk;
}

namespace output_system {

// Only a name that can hold a file gets a temporary one beside it.
NameLeadsTo locate(OutputFile& file, struct stat* status) {
  const char* name = file.name;
  const size_t length = strlen(name);
  const bool present = statName(name, status) == 0;
  if ((present && !S_ISREG(status->st_mode)) || length == 0 || isDevice(name) ||
      name[length - 1] == '/' || name[length - 1] == '\\' || length >= sizeof file.fileName) {
    return NameLeadsTo::kOtherFile;
  }
  memcpy(file.fileName, name, length + 1);
  return present ? NameLeadsTo::kRegularFile : NameLeadsTo::kNoFile;
}

// A read-only file cannot be replaced: that is known before any byte is written.
bool mayWrite(const OutputFile&, const struct stat& status, Fd*) {
  return (status.st_mode & _S_IWRITE) != 0;
}

bool mayReplace(const OutputFile&, const struct stat&) {
  return true;
}

unsigned newFileMode() {
  return _S_IREAD | _S_IWRITE;
}

size_t temporaryPrefix(OutputFile& file) {
  const size_t length = strlen(file.fileName);
  memcpy(file.temporaryName, file.fileName, length);
  memcpy(file.temporaryName + length, ".~", 2);
  return length + 2;
}

uint64_t processNumber() {
  return GetCurrentProcessId();
}

uint64_t moment() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<uint64_t>(now.QuadPart);
}

int lookUpName(const OutputFile& file) {
  struct stat status;
  if (statName(file.fileName, &status) == 0) {
    return EEXIST;
  }
  return errno == ENOENT ? 0 : errno;
}

bool namesADevice(const char* name) {
  return isDevice(name);
}

// Only "-" names standard output here.
bool reachesStandardOutput(const char*) {
  return false;
}

// Bytes as they are: text mode would turn every 0x0A into 0x0D 0x0A.
int takeStandardOutput() {
  _setmode(1, _O_BINARY);
  return 1;
}

void guardHalfMadeFiles() {}

void noteHalfMade(const OutputFile&, HalfMade) {}

void forgetHalfMade(const OutputFile&) {}

}  // namespace output_system

// A disk file by its volume and index; two pipes cannot be told apart, and are taken for one,
// since mixing the messages into the image is the worse mistake.
bool messagesShareStandardOutput() {
  HANDLE output = reinterpret_cast<HANDLE>(_get_osfhandle(1));
  HANDLE messages = reinterpret_cast<HANDLE>(_get_osfhandle(2));
  if (output == INVALID_HANDLE_VALUE || messages == INVALID_HANDLE_VALUE) {
    return false;
  }
  const DWORD type = GetFileType(output);
  if (output == messages) {
    return type != FILE_TYPE_CHAR;
  }
  if (type != GetFileType(messages)) {
    return false;
  }
  if (type == FILE_TYPE_PIPE) {
    return true;
  }
  BY_HANDLE_FILE_INFORMATION a;
  BY_HANDLE_FILE_INFORMATION b;
  return type == FILE_TYPE_DISK && GetFileInformationByHandle(output, &a) != 0 &&
         GetFileInformationByHandle(messages, &b) != 0 &&
         a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

const char* standardOutputPath() {
  return nullptr;
}

}  // namespace quillet
