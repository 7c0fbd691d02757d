#ifndef QUILLET_TESTS_SUPPORT_LONG_PATHS_H_
#define QUILLET_TESTS_SUPPORT_LONG_PATHS_H_

// Windows only: files under folders whose full paths pass MAX_PATH, which std::filesystem and
// the C runtime's plain calls cannot reach. Every path here is absolute and taken in its long
// form ("\\?\" and the path with backslashes); the names of these files are ASCII.

#ifdef _WIN32

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quillet_test {

inline std::wstring wide(const std::string& ascii) {
  return std::wstring(ascii.begin(), ascii.end());
}

// "\\?\" and the full path of path.
inline std::wstring longForm(const std::string& path) {
  std::wstring full(32768, L'\0');
  const DWORD length = GetFullPathNameW(wide(path).c_str(), 32768, full.data(), nullptr);
  full.resize(length);
  return L"\\\\?\\" + full;
}

// The full path of path, as the program's own messages do not show it but the system counts
// it: its length decides whether the long form is needed.
inline size_t fullLength(const std::string& path) {
  return longForm(path).size() - 4;
}

// Creates folder and the folders it lies in.
inline bool makeFolders(const std::string& folder) {
  const std::wstring path = longForm(folder);
  for (size_t at = path.find(L'\\', 7); at != std::wstring::npos; at = path.find(L'\\', at + 1)) {
    CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
  }
  return CreateDirectoryW(path.c_str(), nullptr) != 0 || GetLastError() == ERROR_ALREADY_EXISTS;
}

inline bool writeLongFile(const std::string& path, const std::string& bytes) {
  HANDLE file = CreateFileW(longForm(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return false;
  }
  DWORD written = 0;
  const bool ok =
      WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != 0 &&
      written == bytes.size();
  CloseHandle(file);
  return ok;
}

// The file's bytes, or "<missing>".
inline std::string readLongFile(const std::string& path) {
  HANDLE file = CreateFileW(longForm(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return "<missing>";
  }
  std::string bytes;
  char chunk[4096];
  DWORD got = 0;
  while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) != 0 && got > 0) {
    bytes.append(chunk, got);
  }
  CloseHandle(file);
  return bytes;
}

// The names in folder, sorted, without "." and "..".
inline std::vector<std::string> namesInLongFolder(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((longForm(folder) + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    return names;
  }
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") {
      std::string ascii;
      for (wchar_t c : name) {
        ascii += static_cast<char>(c);
      }
      names.push_back(ascii);
    }
  } while (FindNextFileW(search, &found) != 0);
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

// Removes folder and everything in it.
inline void removeLongTree(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") {
        continue;
      }
      const std::wstring path = folder + L"\\" + name;
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        removeLongTree(path);
      } else {
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path.c_str());
      }
    } while (FindNextFileW(search, &found) != 0);
    FindClose(search);
  }
  RemoveDirectoryW(folder.c_str());
}

// A folder below base whose full path has exactly length characters, made of folders of at
// most 100 characters each; removed with everything in it when the object goes.
class LongFolder {
 public:
  LongFolder(const std::string& base, size_t length) {
    path_ = base;
    while (fullLength(path_) + 1 < length) {
      const size_t room = length - fullLength(path_) - 1;
      // A folder name of one character at least is left for the rest.
      path_ += "\\" + std::string(room <= 100 ? room : room == 101 ? 99 : 100, 'd');
      if (first_.empty()) {
        first_ = longForm(path_);
      }
    }
    made_ = !first_.empty() && fullLength(path_) == length && makeFolders(path_);
  }
  ~LongFolder() {
    if (!first_.empty()) {
      removeLongTree(first_);
    }
  }
  LongFolder(const LongFolder&) = delete;
  LongFolder& operator=(const LongFolder&) = delete;

  bool made() const { return made_; }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "\\" + name; }

 private:
  std::string path_;
  std::wstring first_;
  bool made_ = false;
};

}  // namespace quillet_test

#endif  // _WIN32

#endif  // QUILLET_TESTS_SUPPORT_LONG_PATHS_H_
