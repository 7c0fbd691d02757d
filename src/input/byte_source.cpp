/*
 * Delivers an input's bytes through one read call, whether they come from an open file or from
 * memory. A source is made by fileSource or memorySource, and a set file pointer selects the file
 * branch; once a read fails, later reads deliver nothing.
 */
#include "input/byte_source.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>

namespace quillet {

ByteSource fileSource(FILE* file) {
  ByteSource source;
  source.file = file;
  return source;
}

ByteSource memorySource(const void* data, size_t size) {
  ByteSource source;
  source.data = static_cast<const uint8_t*>(data);
  source.size = size;
  return source;
}

bool reportCannotRead(const char* name, Sink& sink) {
  sinkError(sink, "Cannot read input file \"%s\".\n", name);
  return false;
}

size_t readBytes(ByteSource& source, uint8_t* buffer, size_t count) {
  if (source.failed) {
    return 0;
  }
  if (source.file != nullptr) {
    // fread need not set errno, so an old value is cleared first and EIO stands in when none was
    // set. A short count without ferror is the end of the file.
    errno = 0;
    size_t got = fread(buffer, 1, count, source.file);
    if (got < count && ferror(source.file)) {
      source.failed = true;
      source.errorNumber = errno != 0 ? errno : EIO;
    }
    return got;
  }
  size_t available = source.size - source.position;
  size_t got = count < available ? count : available;
  // With size 10 and failAt 4, a first read of 8 delivers 4 bytes and fails.
  if (source.position + got > source.failAt) {
    got = source.failAt > source.position ? source.failAt - source.position : 0;
    source.failed = true;
    source.errorNumber = EIO;
  }
  if (got > 0) {
    memcpy(buffer, source.data + source.position, got);
  }
  source.position += got;
  return got;
}

int fileDescriptor(FILE* file) {
#if defined(_WIN32)
  return _fileno(file);
#else
  return fileno(file);
#endif
}

int64_t sourceSize(ByteSource& source) {
  if (source.file == nullptr) {
    return source.sized ? static_cast<int64_t>(source.size) : -1;
  }
#if defined(_WIN32)
  struct _stat64 status;
  if (_fstat64(fileDescriptor(source.file), &status) != 0 ||
      (status.st_mode & _S_IFMT) != _S_IFREG) {
    return -1;
  }
#else
  struct stat status;
  // Only a regular file's size is its length: a folder's is not, and a pipe has none.
  if (fstat(fileDescriptor(source.file), &status) != 0 || !S_ISREG(status.st_mode)) {
    return -1;
  }
#endif
  // An empty regular file thus also gives -1, while an empty sized memory source gives 0.
  return status.st_size > 0 ? static_cast<int64_t>(status.st_size) : -1;
}

}  // namespace quillet
