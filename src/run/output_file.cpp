#include "run/output_file.h"

#include <errno.h>
#include <sys/stat.h>

#include "image/output_writer.h"

namespace {

bool isRegularFile(const char* name) {
  struct stat status;
  return stat(name, &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

OutputFile::~OutputFile() {
  if (stream != nullptr) {
    fclose(stream);
    stream = nullptr;
  }
}

bool createOutputFile(OutputFile& file, const char* name, bool overwrite, Sink& sink) {
  file.name = name;
  if (!overwrite && name != nullptr) {
    FILE* existing = fopen(name, "r");
    if (existing != nullptr) {
      fclose(existing);
      sinkPrintf(sink, "Output file \"%s\" already exists (use -OV option).\n", name);
      return false;
    }
  }
  file.stream = name != nullptr ? fopen(name, "wb") : nullptr;
  if (file.stream == nullptr) {
    sinkPrintf(sink, "Cannot create output file \"%s\".\n", shownName(name));
    return false;
  }
  // Unbuffered, so that a write error shows at the chunk that met it rather than at close.
  setvbuf(file.stream, nullptr, _IONBF, 0);
  return true;
}

bool finishOutputFile(OutputFile& file, bool written, Sink& sink) {
  errno = 0;
  bool closed = fclose(file.stream) == 0;
  file.stream = nullptr;
  if (written && !closed) {
    reportWriteError(errno != 0 ? errno : EIO, sink);
  }
  file.finished = true;
  if (written && closed) {
    return true;
  }
  // A partly written regular file is removed so that no wrong output stays behind.
  if (isRegularFile(file.name)) {
    remove(file.name);
  }
  return false;
}
