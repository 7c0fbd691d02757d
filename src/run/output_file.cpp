// The output file's one flow, the same on every system: choose the way, make the temporary file,
// write, sync, publish (give the complete file the output's name), or discard. What differs
// between systems is in output_file_posix.cpp and output_file_windows.cpp, behind
// run/output_file_system.h, and every call that changes a file goes through the Disk.

#include "run/output_file.h"

#include <errno.h>
#include <stdint.h>
#include <string.h>
#include <sys/stat.h>

#include <utility>

#include "image/output_writer.h"
#include "run/file_names.h"
#include "run/output_file_system.h"
#include "run/signal_blocker.h"

namespace quillet {

namespace {

using Way = OutputFile::Way;
using output_system::HalfMade;
using output_system::NameLeadsTo;

void reportCannotCreate(const char* name, Sink& sink) {
  sinkError(sink, "Cannot create output file \"%s\".\n", shownName(name));
}

void reportExists(const char* name, Sink& sink) {
  sinkError(sink, "Output file \"%s\" already exists (use -OV option).\n", name);
}

// The existence test looks at the name, following links, and never opens it: neither a file
// that may not be read nor a FIFO can mislead or stop it.
bool outputExists(const char* name) {
  struct stat status;
  return statName(name, &status) == 0 || output_system::namesADevice(name);
}

// The error numbers with which a folder refuses a new file for lack of permission: only then
// is an existing output written in place. Any other failure to make the temporary file, such
// as a lack of descriptors or of room, must leave the old output as it is.
bool refusesNewFiles(int error) {
  return error == EACCES || error == EPERM || error == EROFS;
}

// Errors with which a system or file system says that it cannot do what was asked, rather
// than that it failed.
bool unsupported(int error) {
  return error == ENOSYS || error == EINVAL || error == ENOTSUP || error == EOPNOTSUPP;
}

// ---- the temporary file ----

constexpr int kNameAttempts = 100;

uint64_t mix(uint64_t value) {
  value += 0x9E3779B97F4A7C15ull;
  value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
  value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
  return value ^ (value >> 31);
}

// Six letters and digits from the process, the moment and the attempt, and the terminator.
void writeNameSymbols(char* out, uint64_t process, uint64_t moment, int attempt) {
  static const char kSymbols[] = "abcdefghijklmnopqrstuvwxyz012345";
  uint64_t seed = mix(mix((process << 32) ^ mix(moment)) + static_cast<uint64_t>(attempt));
  for (int i = 0; i < 6; ++i) {
    out[i] = kSymbols[seed & 31];
    seed >>= 5;
  }
  out[6] = '\0';
}

// A new file beside the output, under a name that no file had; an invalid descriptor, with
// errno set, when none can be made.
Fd createTemporary(OutputFile& file) {
  char* symbols = file.temporaryName + output_system::temporaryPrefix(file);
  const uint64_t process = output_system::processNumber();
  const uint64_t moment = output_system::moment();
  const Disk& disk = *file.disk;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    writeNameSymbols(symbols, process, moment, attempt);
    Fd fd(disk.open(file.folder.get(), file.temporaryName,
                    output_system::kWriteOnly | O_CREAT | O_EXCL, output_system::kTemporaryMode,
                    disk.context));
    if (fd || errno != EEXIST) {
      return fd;
    }
  }
  return Fd();
}

// ---- leaving nothing half-made ----

// Leaves no partial file: the temporary file goes, and an output written in place goes too,
// or, where its folder keeps it, is emptied: a cut-off image is worse than none. An output to
// be written in place that was not emptied yet holds its old image, and stays as it is.
void discard(OutputFile& file) {
  const Disk& disk = *file.disk;
  if (file.way == Way::kReplace) {
    disk.unlink(file.folder.get(), file.temporaryName, disk.context);
  } else if (file.way == Way::kInPlace && file.emptied &&
             disk.unlink(file.folder.get(), file.fileName, disk.context) != 0) {
    Fd emptied(disk.open(file.folder.get(), file.fileName, output_system::kWriteOnly | O_TRUNC, 0,
                         disk.context));
  }
}

// No half-made file is left: the signal handler has nothing more to remove, and the folder,
// which it would have used, can go.
void release(OutputFile& file) {
  output_system::forgetHalfMade(file);
  file.way = Way::kNone;
  file.folder.reset();
}

bool refuseCreation(OutputFile& file, Sink& sink) {
  release(file);
  reportCannotCreate(file.name, sink);
  return false;
}

// ---- the ways ----

// Without overwrite, no file that exists by now is replaced, even one made since the test.
bool openDirect(OutputFile& file, Sink& sink) {
  const Disk& disk = *file.disk;
  const int flags = output_system::kWriteOnly | O_CREAT | O_TRUNC | (file.overwrite ? 0 : O_EXCL);
  file.fd = Fd(
      disk.open(output_system::kHere, file.name, flags, output_system::kDirectMode, disk.context));
  if (!file.fd) {
    if (errno == EEXIST && !file.overwrite) {
      reportExists(file.name, sink);
      return false;
    }
    reportCannotCreate(file.name, sink);
    return false;
  }
  file.way = Way::kDirect;
  return true;
}

// The way for a regular file, or a name where none is yet, located in its folder: replaced
// through a temporary file, or, where the folder takes no new file, written in place.
bool openInFolder(OutputFile& file, bool present, const struct stat& status, Sink& sink) {
  // An output that may not be written is refused, as opening it for writing would be.
  Fd existing;
  if (present && !output_system::mayWrite(file, status, &existing)) {
    return refuseCreation(file, sink);
  }
  const bool replacing = !present || output_system::mayReplace(file, status);
  Fd temporary;
  int error = 0;
  {
    // The handler in place, and the file made and known to it, in one moment: a signal
    // between the two would leave the file behind.
    SignalBlocker hold;
    output_system::guardHalfMadeFiles();
    if (replacing) {
      temporary = createTemporary(file);
      error = errno;
      if (temporary) {
        output_system::noteHalfMade(file, HalfMade::kTemporary);
      }
    }
  }
  if (replacing) {
    if (temporary) {
      file.way = Way::kReplace;
      file.fd = std::move(temporary);
      // Only the permission bits: the new file may belong to another user than the old one,
      // and set-user-ID bits must not pass to it.
      file.finalMode =
          present ? static_cast<unsigned>(status.st_mode) & 0777 : output_system::newFileMode();
      return true;
    }
    if (!present || !refusesNewFiles(error)) {
      return refuseCreation(file, sink);
    }
  }
  // A folder that takes no new file still lets a writable output be written in place; its old
  // image goes only once the messages before it are out (startWriting). Windows has only
  // looked at the output's bits so far.
  if (!existing) {
    const Disk& disk = *file.disk;
    existing =
        Fd(disk.open(file.folder.get(), file.fileName, output_system::kWriteOnly, 0, disk.context));
    if (!existing) {
      return refuseCreation(file, sink);
    }
  }
  file.way = Way::kInPlace;
  file.emptied = false;
  file.fd = std::move(existing);
  return true;
}

// ---- writing, syncing, publishing ----

// The writer's bytes go to the file's descriptor, however many calls that takes.
int writeBytes(void* context, const uint8_t* bytes, size_t length) {
  const OutputFile& file = *static_cast<const OutputFile*>(context);
  const Disk& disk = *file.disk;
  while (length > 0) {
    errno = 0;
    const long wrote = disk.write(file.fd.get(), bytes, length, disk.context);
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

// Syncs the file when asked and closes it; a failure of either is reported as a write error
// when the output was complete so far. True when it still is.
bool syncAndClose(OutputFile& file, bool complete, bool sync, Sink& sink) {
  const Disk& disk = *file.disk;
  if (complete && sync && disk.sync(file.fd.get(), disk.context) != 0) {
    reportWriteError(errno != 0 ? errno : EIO, sink);
    complete = false;
  }
  errno = 0;
  // A file system may report a failed write only here (NFS does).
  if (disk.close(file.fd.release(), disk.context) != 0 && complete) {
    reportWriteError(errno != 0 ? errno : EIO, sink);
    complete = false;
  }
  return complete;
}

// Renames the temporary file to the output's name; 0, or the error number.
int renameTemporary(const OutputFile& file, bool replace) {
  const Disk& disk = *file.disk;
  const int renamed =
      disk.rename(file.folder.get(), file.temporaryName, file.fileName, replace, disk.context);
  return renamed == 0 ? 0 : errno;
}

// Gives the finished temporary file the output's name: over an existing file only under
// overwrite. Returns 0, or the error number: EEXIST when the name is taken.
int publish(OutputFile& file) {
  if (file.overwrite) {
    return renameTemporary(file, true);
  }
  const int refused = renameTemporary(file, false);
  if (!unsupported(refused)) {
    return refused;
  }
  // A second name is made only where none is; then the temporary name goes.
  const Disk& disk = *file.disk;
  const int folder = file.folder.get();
  if (disk.link(folder, file.temporaryName, file.fileName, disk.context) == 0) {
    if (disk.unlink(folder, file.temporaryName, disk.context) == 0) {
      return 0;
    }
    // The run fails: the new name goes again, since nothing was there before it.
    const int error = errno;
    disk.unlink(folder, file.fileName, disk.context);
    return error;
  }
  if (!unsupported(errno) && errno != EPERM) {
    return errno;
  }
  // A file system without either (some network and FUSE ones): the name is looked at right
  // before the rename, which leaves only that moment for another file to appear.
  const int taken = output_system::lookUpName(file);
  return taken != 0 ? taken : renameTemporary(file, true);
}

// Once renamed, the output holds over a power loss only when its folder is synced too. A
// folder that cannot be opened for reading, or a file system (or system) that cannot sync
// folders, is left as it is: the rename itself was whole.
bool syncFolder(OutputFile& file, Sink& sink) {
  const Disk& disk = *file.disk;
  if (disk.syncFolder(file.folder.get(), disk.context) == 0) {
    return true;
  }
  const int error = errno;
  if (unsupported(error) || error == EACCES || error == EPERM) {
    return true;
  }
  reportWriteError(error, sink);
  return false;
}

}  // namespace

bool namesStandardOutput(const char* name) {
  return name != nullptr && (strcmp(name, "-") == 0 || output_system::reachesStandardOutput(name));
}

bool createOutputFile(OutputFile& file, const char* name, bool overwrite, Sink& sink) {
  file.name = name;
  file.overwrite = overwrite;
  if (namesStandardOutput(name)) {
    file.way = Way::kStandardOutput;
    file.fd = Fd(output_system::takeStandardOutput());
    return true;
  }
  if (!overwrite && name != nullptr && outputExists(name)) {
    reportExists(name, sink);
    return false;
  }
  if (name == nullptr) {
    reportCannotCreate(name, sink);
    return false;
  }
  struct stat status;
  const NameLeadsTo leads = output_system::locate(file, &status);
  if (leads == NameLeadsTo::kNowhere) {
    return refuseCreation(file, sink);
  }
  if (leads == NameLeadsTo::kOtherFile) {
    return openDirect(file, sink);
  }
  const bool present = leads == NameLeadsTo::kRegularFile;
  if (present && !overwrite) {
    // Made since the existence test.
    release(file);
    reportExists(name, sink);
    return false;
  }
  return openInFolder(file, present, status, sink);
}

bool startWriting(OutputFile& file, Sink& sink, ByteOutput* bytes) {
  // A replaced output is only published once complete; the messages are flushed then. Any
  // other loses its old bytes, or passes the new ones on, from the first byte on.
  if (file.way != Way::kReplace && !sinkFlush(sink)) {
    return false;
  }
  if (file.way == Way::kInPlace && !file.emptied) {
    {
      // The old image goes, and the file becomes one for a signal to remove, in one moment.
      SignalBlocker hold;
      const Disk& disk = *file.disk;
      if (disk.truncate(file.fd.get(), disk.context) == 0) {
        file.emptied = true;
        output_system::noteHalfMade(file, HalfMade::kInPlace);
      }
    }
    if (!file.emptied) {
      reportCannotCreate(file.name, sink);
      return false;
    }
  }
  *bytes = ByteOutput{writeBytes, &file};
  return true;
}

bool finishOutputFile(OutputFile& file, bool written, Sink& sink) {
  if (file.way == Way::kNone) {
    return false;
  }
  bool complete = written;
  if (file.way == Way::kStandardOutput) {
    // Descriptor 1 stays open: it is the program's, not the output's.
    file.fd.release();
    file.way = Way::kNone;
    return complete;
  }
  if (file.way == Way::kDirect) {
    complete = syncAndClose(file, complete, false, sink);
    file.way = Way::kNone;
    return complete;
  }
  // The final mode only now: until complete the file is its owner's alone.
  const Disk& disk = *file.disk;
  if (complete && file.way == Way::kReplace &&
      disk.chmod(file.fd.get(), file.finalMode, disk.context) != 0) {
    reportWriteError(errno, sink);
    complete = false;
  }
  // Synced, so that the image holds over a power loss once it has its name.
  complete = syncAndClose(file, complete, true, sink);
  // A message lost by now fails the run, and a build system must not see a fresh output
  // from a failed run.
  if (complete && !sinkFlush(sink)) {
    complete = false;
  }
  if (complete) {
    bool ended = false;
    int error = 0;
    {
      // From the last look for a signal to the rename: a signal that comes meanwhile takes
      // effect once the output has its name.
      SignalBlocker hold;
      ended = endRequested();
      if (!ended && file.way == Way::kReplace) {
        error = publish(file);
      }
      if (!ended && error == 0) {
        output_system::forgetHalfMade(file);
      }
    }
    if (ended) {
      complete = false;
    } else if (error == EEXIST && !file.overwrite) {
      reportExists(file.name, sink);
      complete = false;
    } else if (error != 0) {
      reportWriteError(error, sink);
      complete = false;
    }
    if (complete) {
      if (file.way == Way::kReplace) {
        complete = syncFolder(file, sink);
      }
      release(file);
      return complete;
    }
  }
  discard(file);
  release(file);
  return complete;
}

OutputFile::~OutputFile() {
  if (way == Way::kStandardOutput) {
    fd.release();
  }
  if (fd) {
    fd.reset();
    if (way != Way::kDirect) {
      discard(*this);
    }
  }
  release(*this);
}

}  // namespace quillet
