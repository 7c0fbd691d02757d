#include "run/file_names.h"

#include <errno.h>
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <memory>
#include <string>

namespace quillet {
namespace {

#ifdef _WIN32

std::wstring wideOf(const std::string& name) {
  auto wide = std::make_unique<WideName>();
  EXPECT_TRUE(toWideName(name.c_str(), wide.get())) << name;
  return wide->text;
}

std::wstring widen(const std::string& ascii) {
  return std::wstring(ascii.begin(), ascii.end());
}

// The current folder's full path, with a backslash behind it.
std::string currentFolder() {
  char folder[MAX_PATH * 4];
  const DWORD length = GetCurrentDirectoryA(sizeof folder, folder);
  std::string path(folder, length);
  return path.back() == '\\' ? path : path + "\\";
}

// Only a name whose full path has MAX_PATH characters or more takes the long form; any other goes
// to the system as given, so that relative names, "/" and device names keep their meaning.
TEST(WideName, LongFormOnlyPastMaxPath) {
  const std::string here = currentFolder();
  const std::string justShort(MAX_PATH - 1 - here.size(), 'a');
  const std::string justLong(MAX_PATH - here.size(), 'b');
  const std::string farDeep = "sub/" + std::string(200, 'c') + "/../" + std::string(300, 'e');
  const struct {
    const char* row;
    std::string name;
    std::wstring wide;
  } rows[] = {
      {"a short relative name", "out.bin", L"out.bin"},
      {"a short name with slashes", "sub/out.bin", L"sub/out.bin"},
      {"a device", "NUL", L"NUL"},
      {"259 characters of full path", justShort, widen(justShort)},
      {"260 characters of full path", justLong, L"\\\\?\\" + widen(here + justLong)},
      {"a long name is made whole: slashes, \"..\"", farDeep,
       L"\\\\?\\" + widen(here + "sub\\" + std::string(300, 'e'))},
      {"a network path", "\\\\server\\share\\" + std::string(300, 'n'),
       L"\\\\?\\UNC\\server\\share\\" + widen(std::string(300, 'n'))},
      {"a long form already", "\\\\?\\C:\\x", L"\\\\?\\C:\\x"},
      {"a device path already", "\\\\.\\NUL", L"\\\\.\\NUL"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.row);
    EXPECT_EQ(wideOf(row.name), row.wide);
  }
}

// What the program appends to the longest word still converts; more than that is refused as a
// name no word can hold.
TEST(WideName, LongestName) {
  const std::string longest(4096 + 16, 'x');
  EXPECT_EQ(wideOf(longest).size(), 4 + currentFolder().size() + longest.size());
  auto wide = std::make_unique<WideName>();
  errno = 0;
  EXPECT_FALSE(toWideName(std::string(40000, 'x').c_str(), wide.get()));
  EXPECT_EQ(errno, ENAMETOOLONG);
}

#endif

}  // namespace
}  // namespace quillet
