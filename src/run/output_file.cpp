#include "run/output_file.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>

#include "image/output_writer.h"
#include "run/file_names.h"
#include "run/output_file_parts.h"

namespace quillet {

namespace output_parts {

void reportCannotCreate(const char* name, Sink& sink) {
  sinkError(sink, "Cannot create output file \"%s\".\n", shownName(name));
}

void reportExists(const char* name, Sink& sink) {
  sinkError(sink, "Output file \"%s\" already exists (use -OV option).\n", name);
}

bool outputExists(const char* name) {
  struct stat status;
  return statName(name, &status) == 0 || namesADevice(name);
}

bool mayCreate(OutputFile& file, const char* name, bool overwrite, Sink& sink) {
  file.name = name;
  file.overwrite = overwrite;
  if (!overwrite && name != nullptr && outputExists(name)) {
    reportExists(name, sink);
    return false;
  }
  if (name == nullptr) {
    reportCannotCreate(name, sink);
    return false;
  }
  return true;
}

bool refusesNewFiles(int error) {
  return error == EACCES || error == EPERM || error == EROFS;
}

namespace {

uint64_t mix(uint64_t value) {
  value += 0x9E3779B97F4A7C15ull;
  value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
  value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
  return value ^ (value >> 31);
}

}  // namespace

void makeTemporaryName(char* out, const char* prefix, uint64_t process, uint64_t moment,
                       int attempt) {
  static const char kSymbols[] = "abcdefghijklmnopqrstuvwxyz012345";
  uint64_t seed = mix(mix((process << 32) ^ mix(moment)) + static_cast<uint64_t>(attempt));
  size_t length = strlen(prefix);
  memcpy(out, prefix, length);
  for (int i = 0; i < 6; ++i) {
    out[length++] = kSymbols[seed & 31];
    seed >>= 5;
  }
  out[length] = '\0';
}

bool syncAndClose(OutputFile& file, bool complete, bool sync, Sink& sink) {
  const Disk& disk = *file.disk;
  if (complete && sync && disk.sync(file.fd.get()) != 0) {
    reportWriteError(errno != 0 ? errno : EIO, sink);
    complete = false;
  }
  errno = 0;
  // A file system may report a failed write only here (NFS does).
  if (disk.close(file.fd.release()) != 0 && complete) {
    reportWriteError(errno != 0 ? errno : EIO, sink);
    complete = false;
  }
  return complete;
}

}  // namespace output_parts

namespace {

// The writer's bytes go to the file's descriptor, however many calls that takes.
int writeBytes(void* context, const uint8_t* bytes, size_t length) {
  const OutputFile& file = *static_cast<const OutputFile*>(context);
  while (length > 0) {
    errno = 0;
    const long wrote = file.disk->write(file.fd.get(), bytes, length);
    if (wrote < 0 && errno == EINTR) {
      continue;
    }
    if (wrote <= 0) {
      return wrote < 0 && errno != 0 ? errno : EIO;
    }
    bytes += wrote;
    length -= static_cast<size_t>(wrote);
  }
  return 0;
}

}  // namespace

bool namesStandardOutput(const char* name) {
  return name != nullptr && (strcmp(name, "-") == 0 || output_parts::reachesStandardOutput(name));
}

bool startWriting(OutputFile& file, Sink& sink, ByteOutput* bytes) {
  // A replaced output is only published once complete; the messages are flushed then. Any
  // other loses its old bytes, or passes the new ones on, from the first byte on.
  if (file.way != OutputFile::Way::kReplace && !sinkFlush(sink)) {
    return false;
  }
  if (file.way == OutputFile::Way::kInPlace && !file.emptied) {
    if (!output_parts::emptyInPlace(file)) {
      output_parts::reportCannotCreate(file.name, sink);
      return false;
    }
  }
  *bytes = ByteOutput{writeBytes, &file};
  return true;
}

}  // namespace quillet
