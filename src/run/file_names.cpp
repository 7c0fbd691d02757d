#include "run/file_names.h"

#include <errno.h>
#include <string.h>

#ifdef _WIN32
#include <wchar.h>
#include <windows.h>
#endif

namespace quillet {

#ifdef _WIN32

namespace {

// Names the program holds are words of at most 4095 characters and what it appends to them.
constexpr int kGivenNameSize = 4096 + 32;
// Room kept ahead of the full path for the longest prefix, "\\?\UNC\".
constexpr int kPrefixRoom = 8;

bool startsWith(const wchar_t* text, const wchar_t* prefix) {
  return wcsncmp(text, prefix, wcslen(prefix)) == 0;
}

}  // namespace

bool toWideName(const char* name, WideName* wide) {
  wchar_t given[kGivenNameSize];
  if (MultiByteToWideChar(CP_ACP, 0, name, -1, given, kGivenNameSize) == 0) {
    errno = GetLastError() == ERROR_INSUFFICIENT_BUFFER ? ENAMETOOLONG : EINVAL;
    return false;
  }
  wchar_t* full = wide->text + kPrefixRoom;
  const DWORD length = startsWith(given, L"\\\\?\\") || startsWith(given, L"\\\\.\\")
                           ? 0
                           : GetFullPathNameW(given, kWideNameSize - kPrefixRoom, full, nullptr);
  // A short path, a name already in a long or device form, and one whose full path cannot be
  // told all go as given: the call that gets it fails its own way where it must.
  if (length < MAX_PATH || length >= static_cast<DWORD>(kWideNameSize - kPrefixRoom)) {
    wcscpy(wide->text, given);
    return true;
  }
  // The full path of a device ("\\.\NUL") is no file's.
  if (startsWith(full, L"\\\\?\\") || startsWith(full, L"\\\\.\\")) {
    memmove(wide->text, full, (length + 1) * sizeof(wchar_t));
    return true;
  }
  const bool network = startsWith(full, L"\\\\");
  const wchar_t* prefix = network ? L"\\\\?\\UNC" : L"\\\\?\\";
  // "\\server\share" keeps one of its two backslashes behind "\\?\UNC".
  const wchar_t* rest = network ? full + 1 : full;
  const size_t prefixLength = wcslen(prefix);
  memmove(wide->text + prefixLength, rest, (wcslen(rest) + 1) * sizeof(wchar_t));
  memcpy(wide->text, prefix, prefixLength * sizeof(wchar_t));
  return true;
}

FILE* openForReading(const char* name) {
  WideName wide;
  return toWideName(name, &wide) ? _wfopen(wide.text, L"rb") : nullptr;
}

int statName(const char* name, struct stat* status) {
  WideName wide;
  struct _stat64 full;
  if (!toWideName(name, &wide) || _wstat64(wide.text, &full) != 0) {
    return -1;
  }
  memset(status, 0, sizeof *status);
  status->st_mode = full.st_mode;
  status->st_size = static_cast<decltype(status->st_size)>(full.st_size);
  return 0;
}

#else

FILE* openForReading(const char* name) {
  return fopen(name, "rb");
}

int statName(const char* name, struct stat* status) {
  return stat(name, status);
}

#endif

}  // namespace quillet
