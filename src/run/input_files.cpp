#include "run/input_files.h"

#include <stdlib.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#endif

#include "input/byte_source.h"
#include "run/file_names.h"

namespace quillet {

namespace {

using Identity = InputFiles::Identity;

#ifdef _WIN32

// Windows gives no file numbers through stat; the volume and the file index name a file.
bool identityOfHandle(HANDLE handle, Identity* identity) {
  BY_HANDLE_FILE_INFORMATION information;
  if (handle == INVALID_HANDLE_VALUE || GetFileInformationByHandle(handle, &information) == 0 ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
      GetFileType(handle) != FILE_TYPE_DISK) {
    return false;
  }
  identity->device = information.dwVolumeSerialNumber;
  // The high half is widened before the shift, as a 32-bit value cannot be shifted by 32: high 1
  // and low 2 give 0x100000002.
  identity->file =
      static_cast<uint64_t>(information.nFileIndexHigh) << 32 | information.nFileIndexLow;
  return true;
}

bool identityOfFile(FILE* file, Identity* identity) {
  return identityOfHandle(reinterpret_cast<HANDLE>(_get_osfhandle(fileDescriptor(file))), identity);
}

// By its long form too: an output named by a long path may be an input named by a short one.
bool identityOfName(const char* name, Identity* identity) {
  WideName wide;
  if (!toWideName(name, &wide)) {
    return false;
  }
  HANDLE handle = CreateFileW(wide.text, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return false;
  }
  bool known = identityOfHandle(handle, identity);
  CloseHandle(handle);
  return known;
}

#else

bool identityOf(const struct stat& status, Identity* identity) {
  if (!S_ISREG(status.st_mode)) {
    return false;
  }
  identity->device = static_cast<uint64_t>(status.st_dev);
  identity->file = static_cast<uint64_t>(status.st_ino);
  return true;
}

bool identityOfFile(FILE* file, Identity* identity) {
  struct stat status;
  return fstat(fileDescriptor(file), &status) == 0 && identityOf(status, identity);
}

// The name's links are followed, as opening it for the output would.
bool identityOfName(const char* name, Identity* identity) {
  struct stat status;
  return stat(name, &status) == 0 && identityOf(status, identity);
}

#endif

bool sameFile(const Identity& a, const Identity& b) {
  return a.device == b.device && a.file == b.file;
}

}  // namespace

InputFiles::~InputFiles() {
  free(identities);
}

bool noteInputFile(InputFiles& files, FILE* file) {
  Identity identity;
  // A stream without an identity, such as a pipe, is passed over as a success; false is kept for
  // lack of memory.
  if (!identityOfFile(file, &identity)) {
    return true;
  }
  // An input named again and again, as a command file may, is noted once.
  if (files.count > 0 && sameFile(files.identities[files.count - 1], identity)) {
    return true;
  }
  // The capacity runs 0, 16, 32, 64; growth stops where the doubling or the size in bytes would
  // overflow.
  if (files.count == files.capacity) {
    const size_t grown = files.capacity < 16 ? 16 : files.capacity * 2;
    if (grown < files.capacity || grown > static_cast<size_t>(-1) / sizeof(Identity)) {
      return false;
    }
    // The old list stays in place until realloc succeeds, so a failure loses no noted file.
    void* moved = realloc(files.identities, grown * sizeof(Identity));
    if (moved == nullptr) {
      return false;
    }
    files.identities = static_cast<Identity*>(moved);
    files.capacity = grown;
  }
  // Only the last entry was compared, so inputs A, B, A take three entries, which the lookup
  // tolerates.
  files.identities[files.count++] = identity;
  return true;
}

bool isInputFile(const InputFiles& files, const char* name) {
  Identity identity;
  if (name == nullptr || !identityOfName(name, &identity)) {
    return false;
  }
  for (size_t i = 0; i < files.count; ++i) {
    if (sameFile(files.identities[i], identity)) {
      return true;
    }
  }
  return false;
}

}  // namespace quillet
