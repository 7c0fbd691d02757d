#ifndef QUILLET_RUN_FILE_NAMES_H_
#define QUILLET_RUN_FILE_NAMES_H_

// Calls on file names that reach every name the system can make. On Windows the plain calls stop
// at MAX_PATH (260) characters of full path; there a longer name goes in its long form.

#include <stdio.h>
#include <sys/stat.h>

namespace quillet {

#ifdef _WIN32

// The longest path that the system's wide-character calls take, with its terminator.
constexpr int kWideNameSize = 32768;

// A name as the wide-character calls take it.
struct WideName {
  wchar_t text[kWideNameSize];
};

// Converts name from the ANSI code page (UTF-8 under the program's manifest) into wide. A name
// whose full path has MAX_PATH characters or more becomes "\\?\" and that full path ("\\?\UNC\"
// for a network path); any other stays as given, relative, device names and all. False, with
// errno set, when the name cannot be converted.
[[nodiscard]] bool toWideName(const char* name, WideName* wide);

#endif

// fopen(name, "rb"), for every name.
FILE* openForReading(const char* name);

// stat(name, status), for every name. On Windows only st_mode and st_size are filled in.
int statName(const char* name, struct stat* status);

}  // namespace quillet

#endif  // QUILLET_RUN_FILE_NAMES_H_
