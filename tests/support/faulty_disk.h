#ifndef QUILLET_TESTS_SUPPORT_FAULTY_DISK_H_
#define QUILLET_TESTS_SUPPORT_FAULTY_DISK_H_

// A disk for the output file that fails where a test asks it to.

#include <errno.h>
#include <fcntl.h>

#include <functional>
#include <string>
#include <vector>

#include "run/disk.h"

namespace quillet_test {

// The calls of a Disk; an open that creates a file exclusively (the temporary file, a new
// output written directly without overwrite) counts apart from the other opens.
enum class DiskCall {
  kCreate,
  kOpen,
  kWrite,
  kSync,
  kClose,
  kRename,
  kUnlink,
  kChmod,
  kTruncate,
  kLink,
  kSyncFolder,
  kOpenFolder
};

inline std::string callName(DiskCall call) {
  static const char* const kNames[] = {"create",   "open",   "write",      "sync",
                                       "close",    "rename", "unlink",     "chmod",
                                       "truncate", "link",   "syncFolder", "openFolder"};
  return kNames[static_cast<int>(call)];
}

// A Disk whose calls go to the system's and are noted one by one, except those planned to
// fail: the nth call of a kind fails with the planned error number, once.
class FaultyDisk {
 public:
  FaultyDisk() = default;
  FaultyDisk(const FaultyDisk&) = delete;
  FaultyDisk& operator=(const FaultyDisk&) = delete;

  // The nth call (from 1) of the kind fails with error.
  void failOnce(DiskCall call, int error, int nth = 1) { plans_.push_back({call, error, nth}); }

  // Each write takes at most this many bytes and says so, as writes to a pipe or a nearly
  // full disk may; 0 for no limit.
  size_t writeLimit = 0;

  // The disk to hand a run: its calls come back to this object.
  const quillet::Disk& disk() const { return table_; }

  // Runs before each call, with its kind and descriptor (-1 for calls on names).
  std::function<void(DiskCall, int)> before;
  // Every call, in order.
  std::vector<DiskCall> calls;
  // The mode of each exclusive create, the mode of each chmod, and whether each rename was
  // allowed to replace a file.
  std::vector<int> createModes;
  std::vector<unsigned> chmodModes;
  std::vector<bool> renameReplaces;

  int count(DiskCall call) const {
    int n = 0;
    for (DiskCall made : calls) {
      n += made == call ? 1 : 0;
    }
    return n;
  }

  // The calls as words, for messages and for comparing orders.
  std::vector<std::string> callNames() const {
    std::vector<std::string> names;
    for (DiskCall call : calls) {
      names.push_back(callName(call));
    }
    return names;
  }

 private:
  struct Plan {
    DiskCall call;
    int error;
    int nth;
  };

  static const quillet::Disk& real() { return quillet::realDisk(); }

  // Notes the call; true, with errno set, when it is to fail.
  bool fails(DiskCall call, int fd) {
    if (before) {
      before(call, fd);
    }
    calls.push_back(call);
    const int made = count(call);
    for (const Plan& plan : plans_) {
      if (plan.call == call && plan.nth == made) {
        failedWith_ = plan.error;
        errno = plan.error;
        return true;
      }
    }
    return false;
  }

  static FaultyDisk& self(void* context) { return *static_cast<FaultyDisk*>(context); }

  static int open(int folder, const char* name, int flags, int mode, void* context) {
    FaultyDisk& disk = self(context);
    const bool creates = (flags & O_CREAT) != 0 && (flags & O_EXCL) != 0;
    if (creates) {
      disk.createModes.push_back(mode);
    }
    return disk.fails(creates ? DiskCall::kCreate : DiskCall::kOpen, -1)
               ? -1
               : real().open(folder, name, flags, mode, real().context);
  }
  static long write(int fd, const void* bytes, size_t length, void* context) {
    FaultyDisk& disk = self(context);
    if (disk.writeLimit != 0 && length > disk.writeLimit) {
      length = disk.writeLimit;
    }
    return disk.fails(DiskCall::kWrite, fd) ? -1 : real().write(fd, bytes, length, real().context);
  }
  static int sync(int fd, void* context) {
    return self(context).fails(DiskCall::kSync, fd) ? -1 : real().sync(fd, real().context);
  }
  // A close that fails has still let the descriptor go, as close(2) does.
  static int close(int fd, void* context) {
    FaultyDisk& disk = self(context);
    const bool failing = disk.fails(DiskCall::kClose, fd);
    const int result = real().close(fd, real().context);
    if (failing) {
      errno = disk.failedWith_;
      return -1;
    }
    return result;
  }
  static int rename(int folder, const char* from, const char* to, bool replace, void* context) {
    FaultyDisk& disk = self(context);
    disk.renameReplaces.push_back(replace);
    return disk.fails(DiskCall::kRename, -1)
               ? -1
               : real().rename(folder, from, to, replace, real().context);
  }
  static int unlink(int folder, const char* name, void* context) {
    return self(context).fails(DiskCall::kUnlink, -1) ? -1
                                                      : real().unlink(folder, name, real().context);
  }
  static int chmod(int fd, unsigned mode, void* context) {
    FaultyDisk& disk = self(context);
    disk.chmodModes.push_back(mode);
    return disk.fails(DiskCall::kChmod, fd) ? -1 : real().chmod(fd, mode, real().context);
  }
  static int truncate(int fd, void* context) {
    return self(context).fails(DiskCall::kTruncate, fd) ? -1 : real().truncate(fd, real().context);
  }
  static int link(int folder, const char* from, const char* to, void* context) {
    return self(context).fails(DiskCall::kLink, -1) ? -1
                                                    : real().link(folder, from, to, real().context);
  }
  static int syncFolder(int folder, void* context) {
    return self(context).fails(DiskCall::kSyncFolder, folder)
               ? -1
               : real().syncFolder(folder, real().context);
  }
  static int openFolder(int at, const char* path, void* context) {
    return self(context).fails(DiskCall::kOpenFolder, -1)
               ? -1
               : real().openFolder(at, path, real().context);
  }

  std::vector<Plan> plans_;
  int failedWith_ = 0;
  const quillet::Disk table_ = {open,  write,    sync, close,      rename,     unlink,
                                chmod, truncate, link, syncFolder, openFolder, this};
};

}  // namespace quillet_test

#endif  // QUILLET_TESTS_SUPPORT_FAULTY_DISK_H_
