#ifndef QUILLET_RUN_INPUT_FILES_H_
#define QUILLET_RUN_INPUT_FILES_H_

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

namespace quillet {

// The regular files a run has read, inputs and command files, by identity (device and file
// number), so that the output is never written over one of them, whatever name it goes by.
struct InputFiles {
  InputFiles() = default;
  InputFiles(const InputFiles&) = delete;
  InputFiles& operator=(const InputFiles&) = delete;
  ~InputFiles();

  struct Identity {
    uint64_t device;
    uint64_t file;
  };
  Identity* identities = nullptr;
  size_t count = 0;
  size_t capacity = 0;
};

// Notes the open file when it is a regular file. False when there is no memory to note it in.
[[nodiscard]] bool noteInputFile(InputFiles& files, FILE* file);

// True when name names an existing regular file (its links followed) that files holds.
bool isInputFile(const InputFiles& files, const char* name);

}  // namespace quillet

#endif  // QUILLET_RUN_INPUT_FILES_H_
