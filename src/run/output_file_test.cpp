#include "run/output_file.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#ifndef _WIN32
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/faulty_disk.h"
#include "support/long_paths.h"
#include "support/messages.h"
#include "support/process.h"
#include "support/string_sink.h"

namespace quillet {
namespace {

namespace fs = std::filesystem;
using quillet_test::createLine;
using quillet_test::existsLine;
using quillet_test::TempDir;
using quillet_test::writeErrorLine;

const std::string kOld = "old output, must stay\n";
// Bytes that a text stream would change on some system.
const std::string kImage = std::string("\0\x1A\r\n image \xFF", 12);

// Every entry under folder, relative to it and sorted; links are not followed.
std::vector<std::string> entriesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    names.push_back(entry.path().lexically_relative(folder).generic_string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

using quillet_test::DiskCall;
using quillet_test::FaultyDisk;

// Hands bytes to the file as the writer does, reporting a failed write as it would.
bool writeBytes(OutputFile& file, const std::string& bytes, Sink& sink) {
  ByteOutput out;
  if (!startWriting(file, sink, &out)) {
    return false;
  }
  const int error =
      out.write(out.context, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  if (error != 0) {
    reportWriteError(error, sink);
    return false;
  }
  return true;
}

struct Outcome {
  bool created = false;
  bool finished = false;
  std::string messages;
};

// How one output is made: through which disk, and whether the writer or the messages fail.
struct Making {
  const Disk* disk = nullptr;
  // False stands for a write error that the writer has reported.
  bool written = true;
  bool messagesLost = false;
};

// Creates the output called name, writes bytes to it, and finishes it.
Outcome writeOutput(const char* name, bool overwrite, const std::string& bytes,
                    const Making& making = {}) {
  StringSink out;
  out.losing = making.messagesLost;
  Sink sink = out.sink();
  Outcome outcome;
  OutputFile file(making.disk != nullptr ? *making.disk : realDisk());
  outcome.created = createOutputFile(file, name, overwrite, sink);
  if (outcome.created) {
    EXPECT_TRUE(file.fd);
    const bool wrote = writeBytes(file, bytes, sink);
    outcome.finished = finishOutputFile(file, making.written && wrote, sink);
    EXPECT_FALSE(file.fd);
  }
  outcome.messages = out.text;
  return outcome;
}

Outcome writeOutput(const std::string& name, bool overwrite, const std::string& bytes,
                    const Making& making = {}) {
  return writeOutput(name.c_str(), overwrite, bytes, making);
}

std::string writeError(int error) {
  return writeErrorLine(strerror(error));
}

TEST(OutputFile, WritesTheWholeImageAndNothingElse) {
  for (bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "replacing an output" : "a new output");
    TempDir dir;
    if (existing) {
      dir.write("out.bin", std::string(5000, 'x'));
    }
    Outcome outcome = writeOutput(dir.file("out.bin"), true, kImage);
    EXPECT_TRUE(outcome.created);
    EXPECT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.messages, "");
    EXPECT_EQ(dir.read("out.bin"), kImage);
    EXPECT_EQ(entriesIn(dir.path()), std::vector<std::string>{"out.bin"});
  }
}

// A write error, or a run that gives up on its output, leaves what was there before and no
// partial or temporary file.
TEST(OutputFile, FailedOutputLeavesTheFolderAsItWas) {
  for (bool existing : {false, true}) {
    for (bool abandoned : {false, true}) {
      SCOPED_TRACE(std::string(existing ? "an output before" : "no output before") +
                   (abandoned ? ", never finished" : ", write error"));
      TempDir dir;
      if (existing) {
        dir.write("out.bin", kOld);
      }
      const std::vector<std::string> before = entriesIn(dir.path());
      const std::string name = dir.file("out.bin");
      StringSink out;
      Sink sink = out.sink();
      {
        OutputFile file;
        ASSERT_TRUE(createOutputFile(file, name.c_str(), true, sink));
        ASSERT_TRUE(writeBytes(file, kImage, sink));
        if (!abandoned) {
          EXPECT_FALSE(finishOutputFile(file, false, sink));
        }
      }
      EXPECT_EQ(out.text, "") << "the writer reports its own errors";
      EXPECT_EQ(entriesIn(dir.path()), before);
      if (existing) {
        EXPECT_EQ(dir.read("out.bin"), kOld);
      }
    }
  }
}

TEST(OutputFile, ExistingOutputNeedsOverwrite) {
  TempDir dir;
  dir.write("out.bin", kOld);
  Outcome outcome = writeOutput(dir.file("out.bin"), false, kImage);
  EXPECT_FALSE(outcome.created);
  EXPECT_EQ(outcome.messages, existsLine(dir.file("out.bin")));
  EXPECT_EQ(dir.read("out.bin"), kOld);
  EXPECT_EQ(entriesIn(dir.path()), std::vector<std::string>{"out.bin"});
}

TEST(OutputFile, NamesThatCannotBeCreated) {
  TempDir dir;
  fs::create_directory(dir.file("sub"));
  dir.write("sub/keep", "k");
  dir.write("plain", kOld);
  const std::vector<std::string> before = entriesIn(dir.path());
  const struct {
    const char* row;
    std::string name;
    bool absent;
  } rows[] = {
      {"no name at all", "", true},
      {"the empty name", "", false},
      {"a missing folder", dir.file("missing/out.bin"), false},
      {"a folder", dir.file("sub"), false},
      {"a folder with a slash", dir.file("sub/"), false},
      {"below a plain file", dir.file("plain/out.bin"), false},
  };
  for (const auto& row : rows) {
    for (bool overwrite : {false, true}) {
      SCOPED_TRACE(std::string(row.row) + (overwrite ? " with overwrite" : ""));
      Outcome outcome = writeOutput(row.absent ? nullptr : row.name.c_str(), overwrite, kImage);
      EXPECT_FALSE(outcome.created);
      // Whatever the name names is there, a folder too.
      struct stat status;
      const bool existenceTest = !overwrite && !row.absent && stat(row.name.c_str(), &status) == 0;
      EXPECT_EQ(outcome.messages, existenceTest ? existsLine(row.name)
                                                : createLine(row.absent ? "(null)" : row.name));
      EXPECT_EQ(entriesIn(dir.path()), before);
    }
  }
  EXPECT_EQ(dir.read("sub/keep"), "k");
  EXPECT_EQ(dir.read("plain"), kOld);
}

// ---- every failure of the disk, each once ----

// What a folder holds of out.bin afterwards.
enum class Left {
  kAsBefore,  // the old output as it was (the same file), or none
  kImage,     // the new image under the name
  kInPlace,   // the new image, written into the old file itself
};

struct DiskFault {
  const char* row;
  DiskCall call;
  int error;
  int nth;
  bool existing;  // an output before, with a second hard link
  bool overwrite;
  bool created;
  bool finished;
  std::string message;  // "cannot", "exists", "write", or ""
  Left left;
  // Calls that fail first, so that the run comes to the one of the row.
  std::vector<std::pair<DiskCall, int>> before = {};
};

std::vector<DiskFault> diskFaults() {
  std::vector<DiskFault> rows = {
      // The temporary file: only a folder that refuses new files lets the old output be
      // written in place; any other failure leaves it as it is.
      {"create of a new output", DiskCall::kCreate, EIO, 1, false, true, false, false, "cannot",
       Left::kAsBefore},
      {"create, no descriptor left", DiskCall::kCreate, EMFILE, 1, true, true, false, false,
       "cannot", Left::kAsBefore},
      {"create, no descriptor in the system", DiskCall::kCreate, ENFILE, 1, true, true, false,
       false, "cannot", Left::kAsBefore},
      {"create, no room", DiskCall::kCreate, ENOSPC, 1, true, true, false, false, "cannot",
       Left::kAsBefore},
      {"create, an input/output error", DiskCall::kCreate, EIO, 1, true, true, false, false,
       "cannot", Left::kAsBefore},
      {"create refused for permission: in place", DiskCall::kCreate, EACCES, 1, true, true, true,
       true, "", Left::kInPlace},
      {"create refused, not permitted: in place", DiskCall::kCreate, EPERM, 1, true, true, true,
       true, "", Left::kInPlace},
      {"create refused, read-only file system: in place", DiskCall::kCreate, EROFS, 1, true, true,
       true, true, "", Left::kInPlace},
      {"create refused for permission, no old output", DiskCall::kCreate, EACCES, 1, false, true,
       false, false, "cannot", Left::kAsBefore},
      {"create meets a taken name: the next is tried", DiskCall::kCreate, EEXIST, 1, true, true,
       true, true, "", Left::kImage},
      // The bytes and their way to the disk.
      {"write", DiskCall::kWrite, EIO, 1, true, true, true, false, "write", Left::kAsBefore},
      {"write of a new output", DiskCall::kWrite, ENOSPC, 1, false, false, true, false, "write",
       Left::kAsBefore},
      {"sync", DiskCall::kSync, EIO, 1, true, true, true, false, "write", Left::kAsBefore},
      {"sync of a new output", DiskCall::kSync, ENOSPC, 1, false, false, true, false, "write",
       Left::kAsBefore},
      {"close", DiskCall::kClose, EIO, 1, true, true, true, false, "write", Left::kAsBefore},
      {"close of a new output", DiskCall::kClose, ENOSPC, 1, false, false, true, false, "write",
       Left::kAsBefore},
      // The name.
      {"rename over the old output", DiskCall::kRename, EIO, 1, true, true, true, false, "write",
       Left::kAsBefore},
      {"rename of a new output", DiskCall::kRename, EACCES, 1, false, true, true, false, "write",
       Left::kAsBefore},
      {"rename that may not replace finds the name taken", DiskCall::kRename, EEXIST, 1, false,
       false, true, false, "exists", Left::kAsBefore},
      // Written in place: the old image goes right before the first byte, and stays when it
      // cannot.
      {"truncate of an output to be written in place",
       DiskCall::kTruncate,
       EIO,
       1,
       true,
       true,
       true,
       false,
       "cannot",
       Left::kAsBefore,
       {{DiskCall::kCreate, EACCES}}},
  };
#ifndef _WIN32
  const std::vector<DiskFault> posix = {
      {"create, over the quota", DiskCall::kCreate, EDQUOT, 1, true, true, false, false, "cannot",
       Left::kAsBefore},
      {"open of the old output to see that it may be written", DiskCall::kOpen, EACCES, 1, true,
       true, false, false, "cannot", Left::kAsBefore},
      {"chmod to the final mode", DiskCall::kChmod, EPERM, 1, true, true, true, false, "write",
       Left::kAsBefore},
      {"chmod of a new output", DiskCall::kChmod, EIO, 1, false, false, true, false, "write",
       Left::kAsBefore},
      // Where a rename cannot refuse to replace, a hard link can.
      {"rename without replacing unknown to the system", DiskCall::kRename, ENOSYS, 1, false, false,
       true, true, "", Left::kImage},
      {"rename without replacing unknown to the file system", DiskCall::kRename, EINVAL, 1, false,
       false, true, true, "", Left::kImage},
      {"link",
       DiskCall::kLink,
       EIO,
       1,
       false,
       false,
       true,
       false,
       "write",
       Left::kAsBefore,
       {{DiskCall::kRename, EINVAL}}},
      {"link finds the name taken",
       DiskCall::kLink,
       EEXIST,
       1,
       false,
       false,
       true,
       false,
       "exists",
       Left::kAsBefore,
       {{DiskCall::kRename, ENOSYS}}},
      // Once the rename is done, the output is the new image; a folder that cannot be synced
      // fails the run all the same, since the rename may not hold over a power loss.
      {"sync of the folder", DiskCall::kSyncFolder, EIO, 1, true, true, true, false, "write",
       Left::kImage},
      {"sync of the folder of a new output", DiskCall::kSyncFolder, ENOSPC, 1, false, false, true,
       false, "write", Left::kImage},
      {"a folder that cannot be synced", DiskCall::kSyncFolder, EINVAL, 1, true, true, true, true,
       "", Left::kImage},
      {"a folder that may not be opened to sync it", DiskCall::kSyncFolder, EACCES, 1, true, true,
       true, true, "", Left::kImage},
      // A folder that will not open for another reason than permission leaves the old output
      // as it is: it is not truncated and written instead.
      {"open of the folder, no descriptor left", DiskCall::kOpenFolder, EMFILE, 1, true, true,
       false, false, "cannot", Left::kAsBefore},
      {"open of the folder, no descriptor in the system", DiskCall::kOpenFolder, ENFILE, 1, true,
       true, false, false, "cannot", Left::kAsBefore},
      {"open of the folder, no memory", DiskCall::kOpenFolder, ENOMEM, 1, true, true, false, false,
       "cannot", Left::kAsBefore},
      {"open of the folder of a new output", DiskCall::kOpenFolder, EMFILE, 1, false, false, false,
       false, "cannot", Left::kAsBefore},
  };
  rows.insert(rows.end(), posix.begin(), posix.end());
#endif
  return rows;
}

TEST(OutputFile, EveryFailureOfTheDisk) {
  for (const DiskFault& row : diskFaults()) {
    SCOPED_TRACE(std::string(row.row) + ": " + quillet_test::callName(row.call) + " fails with " +
                 strerror(row.error));
    TempDir dir;
    const std::string name = dir.file("out.bin");
    std::vector<std::string> before = {};
    if (row.existing) {
      dir.write("out.bin", kOld);
      fs::create_hard_link(name, dir.file("other.bin"));
      before = {"other.bin", "out.bin"};
    }
    FaultyDisk faulty;
    for (const auto& first : row.before) {
      faulty.failOnce(first.first, first.second);
    }
    faulty.failOnce(row.call, row.error, row.nth);
    if (row.call == DiskCall::kCreate && row.error == EACCES && !row.existing) {
      // Every attempt meets the refusal, as in a folder that takes no new file.
      for (int nth = 2; nth <= 100; ++nth) {
        faulty.failOnce(row.call, row.error, nth);
      }
    }
    Making making;
    making.disk = &faulty.disk();
    Outcome outcome = writeOutput(name, row.overwrite, kImage, making);
    EXPECT_EQ(outcome.created, row.created);
    EXPECT_EQ(outcome.finished, row.finished);
    const std::string message = row.message == "cannot"   ? createLine(name)
                                : row.message == "exists" ? existsLine(name)
                                : row.message == "write"  ? writeError(row.error)
                                                          : "";
    EXPECT_EQ(outcome.messages, message);
    EXPECT_GE(faulty.count(row.call), row.nth) << "the call never came";

    // No temporary file, nor any other, is left.
    std::vector<std::string> expected = before;
    if (!row.existing && row.left != Left::kAsBefore) {
      expected.push_back("out.bin");
    }
    EXPECT_EQ(entriesIn(dir.path()), expected);
    const std::string left = dir.read("out.bin");
    switch (row.left) {
      case Left::kAsBefore:
        if (row.existing) {
          EXPECT_EQ(left, kOld);
          EXPECT_EQ(dir.read("other.bin"), kOld);
        }
        break;
      case Left::kImage:
        EXPECT_EQ(left, kImage);
        if (row.existing) {
          EXPECT_EQ(dir.read("other.bin"), kOld) << "the old file is another one";
        }
        break;
      case Left::kInPlace:
        EXPECT_EQ(left, kImage);
        EXPECT_EQ(dir.read("other.bin"), kImage) << "written into the old file itself";
        break;
    }
  }
}

// A failed write while in place empties the old file: the cut-off image must not stay.
TEST(OutputFile, WriteErrorInPlaceLeavesNoPartialImage) {
  TempDir dir;
  dir.write("out.bin", kOld);
  FaultyDisk faulty;
  faulty.failOnce(DiskCall::kCreate, EACCES);
  faulty.failOnce(DiskCall::kWrite, EIO);
  Making making;
  making.disk = &faulty.disk();
  Outcome outcome = writeOutput(dir.file("out.bin"), true, kImage, making);
  EXPECT_TRUE(outcome.created);
  EXPECT_FALSE(outcome.finished);
  EXPECT_EQ(outcome.messages, writeError(EIO));
  EXPECT_TRUE(entriesIn(dir.path()).empty()) << "the output written in place goes";
}

// A write may take fewer bytes than it was given (a pipe, a disk nearly full, a signal): the
// rest follows, and the output holds every byte.
TEST(OutputFile, ShortWritesStillWriteEveryByte) {
  std::string image(2000, '\0');
  for (size_t i = 0; i < image.size(); ++i) {
    image[i] = static_cast<char>(i * 7 + i / 256);
  }
  for (size_t limit : {size_t{1}, size_t{7}, size_t{1500}, size_t{1999}}) {
    SCOPED_TRACE("at most " + std::to_string(limit) + " bytes a write");
    TempDir dir;
    dir.write("out.bin", kOld);
    FaultyDisk faulty;
    faulty.writeLimit = limit;
    Making making;
    making.disk = &faulty.disk();
    Outcome outcome = writeOutput(dir.file("out.bin"), true, image, making);
    EXPECT_TRUE(outcome.finished) << outcome.messages;
    EXPECT_EQ(outcome.messages, "");
    EXPECT_TRUE(dir.read("out.bin") == image) << dir.read("out.bin").size() << " bytes";
    EXPECT_EQ(static_cast<size_t>(faulty.count(DiskCall::kWrite)),
              (image.size() + limit - 1) / limit);
  }
}

// A device is written as the bytes come; its close may still report what went wrong.
TEST(OutputFile, FailedCloseOfADevice) {
#ifdef _WIN32
  const char* device = "NUL";
#else
  const char* device = "/dev/null";
#endif
  FaultyDisk faulty;
  faulty.failOnce(DiskCall::kClose, EIO);
  Making making;
  making.disk = &faulty.disk();
  Outcome outcome = writeOutput(device, true, kImage, making);
  EXPECT_TRUE(outcome.created);
  EXPECT_FALSE(outcome.finished);
  EXPECT_EQ(outcome.messages, writeError(EIO));
  EXPECT_EQ(faulty.count(DiskCall::kSync), 0) << "a device is not synced";
}

// Messages that are lost by the time the output would take its name fail it: the old output
// stays, and nothing is printed (there is nowhere to print it).
TEST(OutputFile, LostMessagesKeepTheOutputFromItsName) {
  for (bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "an output before" : "no output before");
    TempDir dir;
    if (existing) {
      dir.write("out.bin", kOld);
    }
    const std::vector<std::string> before = entriesIn(dir.path());
    FaultyDisk faulty;
    Making making;
    making.disk = &faulty.disk();
    making.messagesLost = true;
    Outcome outcome = writeOutput(dir.file("out.bin"), true, kImage, making);
    EXPECT_TRUE(outcome.created);
    EXPECT_FALSE(outcome.finished);
    EXPECT_EQ(outcome.messages, "");
    EXPECT_EQ(faulty.count(DiskCall::kRename), 0);
    EXPECT_EQ(entriesIn(dir.path()), before);
    if (existing) {
      EXPECT_EQ(dir.read("out.bin"), kOld);
    }
  }
}

// The messages are flushed once the image is safe in its file and before it takes its name.
TEST(OutputFile, MessagesAreFlushedBeforeTheName) {
  TempDir dir;
  StringSink out;
  Sink sink = out.sink();
  FaultyDisk faulty;
  std::vector<std::string> flushesAt;
  faulty.before = [&](DiskCall call, int) {
    flushesAt.push_back(quillet_test::callName(call) + " " + std::to_string(out.flushes));
  };
  // The file keeps the name as given: it must outlive the file.
  const std::string name = dir.file("out.bin");
  OutputFile file(faulty.disk());
  ASSERT_TRUE(createOutputFile(file, name.c_str(), true, sink));
  ASSERT_TRUE(writeBytes(file, kImage, sink));
  ASSERT_TRUE(finishOutputFile(file, true, sink)) << out.text;
  ASSERT_GE(flushesAt.size(), 2u);
  const size_t rename =
      std::find(faulty.calls.begin(), faulty.calls.end(), DiskCall::kRename) - faulty.calls.begin();
  ASSERT_LT(rename, flushesAt.size());
  EXPECT_EQ(flushesAt[rename], "rename 1");
  EXPECT_EQ(flushesAt[rename - 1], "close 0");
}

// A direct output gets its bytes as they are written: lost messages stop it before the first.
TEST(OutputFile, LostMessagesKeepEveryByteFromADevice) {
#ifdef _WIN32
  const char* device = "NUL";
#else
  const char* device = "/dev/null";
#endif
  FaultyDisk faulty;
  Making making;
  making.disk = &faulty.disk();
  making.messagesLost = true;
  Outcome outcome = writeOutput(device, true, kImage, making);
  EXPECT_TRUE(outcome.created);
  EXPECT_FALSE(outcome.finished);
  EXPECT_EQ(outcome.messages, "");
  EXPECT_EQ(faulty.count(DiskCall::kWrite), 0);
}

// An output written in place loses its old image only once the messages before its first byte
// are out: when they are lost, it stays as it was, and so do its other hard links.
TEST(OutputFile, LostMessagesLeaveAnOutputToBeWrittenInPlaceAsItWas) {
  TempDir dir;
  dir.write("out.bin", kOld);
  fs::create_hard_link(dir.file("out.bin"), dir.file("other.bin"));
#ifndef _WIN32
  struct stat before;
  ASSERT_EQ(lstat(dir.file("out.bin").c_str(), &before), 0);
#endif
  FaultyDisk faulty;
  faulty.failOnce(DiskCall::kCreate, EACCES);
  Making making;
  making.disk = &faulty.disk();
  making.messagesLost = true;
  Outcome outcome = writeOutput(dir.file("out.bin"), true, kImage, making);
  EXPECT_TRUE(outcome.created);
  EXPECT_FALSE(outcome.finished);
  EXPECT_EQ(outcome.messages, "");
  EXPECT_EQ(faulty.count(DiskCall::kTruncate), 0);
  EXPECT_EQ(faulty.count(DiskCall::kWrite), 0);
  EXPECT_EQ(entriesIn(dir.path()), (std::vector<std::string>{"other.bin", "out.bin"}));
  EXPECT_EQ(dir.read("out.bin"), kOld);
  EXPECT_EQ(dir.read("other.bin"), kOld);
#ifndef _WIN32
  struct stat after;
  ASSERT_EQ(lstat(dir.file("out.bin").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
#endif
}

// Without overwrite no file is replaced, not even one that another process made while this one
// wrote: the existence test at the start cannot see it.
TEST(OutputFile, FileMadeMeanwhileIsNotReplaced) {
  struct Row {
    const char* row;
    std::vector<std::pair<DiskCall, int>> failures;  // each once
    bool overwrite;
  };
  std::vector<Row> rows = {
      {"renamed without replacing", {}, false},
      {"replaced under overwrite", {}, true},
  };
#ifndef _WIN32
  rows.push_back({"linked, where a rename cannot refuse", {{DiskCall::kRename, EINVAL}}, false});
  rows.push_back({"looked at just before the rename, where neither can refuse",
                  {{DiskCall::kRename, EINVAL}, {DiskCall::kLink, EPERM}},
                  false});
#endif
  const std::string theirs = "the other run's image";
  for (const Row& row : rows) {
    for (bool meanwhile : {true, false}) {
      SCOPED_TRACE(std::string(row.row) + (meanwhile ? ", a file made meanwhile" : ", alone"));
      TempDir dir;
      const std::string name = dir.file("out.bin");
      FaultyDisk faulty;
      for (const auto& failure : row.failures) {
        faulty.failOnce(failure.first, failure.second);
      }
      if (meanwhile) {
        faulty.before = [&](DiskCall call, int) {
          if (call == DiskCall::kSync) {
            dir.write("out.bin", theirs);
          }
        };
      }
      Making making;
      making.disk = &faulty.disk();
      Outcome outcome = writeOutput(name, row.overwrite, kImage, making);
      const bool refused = meanwhile && !row.overwrite;
      EXPECT_TRUE(outcome.created);
      EXPECT_EQ(outcome.finished, !refused);
      EXPECT_EQ(outcome.messages, refused ? existsLine(name) : "");
      EXPECT_EQ(entriesIn(dir.path()), std::vector<std::string>{"out.bin"});
      EXPECT_EQ(dir.read("out.bin"), refused ? theirs : kImage);
      // Only overwrite, or a name just seen to be free, lets a rename replace.
      ASSERT_FALSE(faulty.renameReplaces.empty());
      EXPECT_EQ(faulty.renameReplaces.back(),
                row.overwrite || (row.failures.size() == 2 && !meanwhile));
    }
  }
}

#ifdef _WIN32

// NUL is a device whatever stat says of it, and so is NUL with an extension: no temporary file
// can take its place.
TEST(OutputFile, NulIsWrittenDirectly) {
  Outcome outcome = writeOutput("NUL", true, kImage);
  EXPECT_TRUE(outcome.created);
  EXPECT_TRUE(outcome.finished);
  EXPECT_EQ(outcome.messages, "");
}

using quillet_test::LongFolder;
using quillet_test::namesInLongFolder;
using quillet_test::readLongFile;
using quillet_test::writeLongFile;

// The temporary name is 8 characters longer than the output's: full paths on each side of
// MAX_PATH (260) for the output, for its temporary file, and far past it. Each output is
// created, replaced, refused without overwrite, and failed at its write and at its rename;
// nothing of the temporary file may stay.
TEST(OutputFile, NamesPastMaxPath) {
  TempDir dir;
  struct Failure {
    const char* row;
    DiskCall call;
  };
  const Failure failures[] = {{"no failure", DiskCall::kCreate},
                              {"a failed write", DiskCall::kWrite},
                              {"a failed rename", DiskCall::kRename}};
  for (size_t outputLength : {250u, 252u, 253u, 259u, 260u, 261u, 400u, 1000u}) {
    // The output is the folder, a backslash and "out.bin".
    LongFolder folder(dir.path(), outputLength - 8);
    ASSERT_TRUE(folder.made()) << outputLength;
    const std::string name = folder.file("out.bin");
    ASSERT_EQ(quillet_test::fullLength(name), outputLength);
    for (bool existing : {false, true}) {
      for (bool overwrite : {false, true}) {
        for (const Failure& failure : failures) {
          SCOPED_TRACE(std::to_string(outputLength) + " characters, " +
                       (existing ? "replacing an output" : "a new output") +
                       (overwrite ? " with overwrite, " : ", ") + failure.row);
          const bool none = failure.call == DiskCall::kCreate;
          if (existing) {
            ASSERT_TRUE(writeLongFile(name, kOld));
          }
          FaultyDisk faulty;
          if (!none) {
            faulty.failOnce(failure.call, EIO);
          }
          Making making;
          making.disk = &faulty.disk();
          Outcome outcome = writeOutput(name, overwrite, kImage, making);
          if (existing && !overwrite) {
            EXPECT_FALSE(outcome.created);
            EXPECT_EQ(outcome.messages, existsLine(name));
          } else {
            EXPECT_TRUE(outcome.created);
            EXPECT_EQ(outcome.finished, none);
            EXPECT_EQ(outcome.messages, none ? "" : writeError(EIO));
          }
          const bool replaced = none && (overwrite || !existing);
          EXPECT_EQ(namesInLongFolder(folder.path()),
                    (replaced || existing ? std::vector<std::string>{"out.bin"}
                                          : std::vector<std::string>{}));
          EXPECT_EQ(readLongFile(name), replaced ? kImage : existing ? kOld : "<missing>");
          DeleteFileW(quillet_test::longForm(name).c_str());
        }
      }
    }
  }
}

// A read-only file is not replaced, with or without overwrite, and nothing is left beside it.
TEST(OutputFile, ReadOnlyOutput) {
  TempDir dir;
  LongFolder longFolder(dir.path(), 300);
  ASSERT_TRUE(longFolder.made());
  for (const std::string& folder : {dir.path(), longFolder.path()}) {
    for (bool overwrite : {false, true}) {
      SCOPED_TRACE((folder == dir.path() ? "short name" : "long name") +
                   std::string(overwrite ? ", overwrite" : ""));
      const std::string name = folder + "\\ro.bin";
      ASSERT_TRUE(writeLongFile(name, kOld));
      const std::wstring wide = quillet_test::longForm(name);
      ASSERT_NE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY), 0);
      Outcome outcome = writeOutput(name, overwrite, kImage);
      EXPECT_FALSE(outcome.created);
      EXPECT_EQ(outcome.messages, overwrite ? createLine(name) : existsLine(name));
      EXPECT_EQ(readLongFile(name), kOld);
      SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
      const std::vector<std::string> left = namesInLongFolder(folder);
      EXPECT_EQ(std::count(left.begin(), left.end(), "ro.bin"), 1);
      EXPECT_EQ(left.size(), folder == dir.path() ? 2u : 1u) << "only ro.bin and the long folder";
      DeleteFileW(wide.c_str());
    }
  }
}

// An output that another program holds open, as a viewer or a debugger does, cannot be replaced:
// the run fails at the rename with a denied access, the old output stays, and the temporary
// file goes.
TEST(OutputFile, OutputThatAnotherProgramHoldsOpen) {
  TempDir dir;
  LongFolder longFolder(dir.path(), 300);
  ASSERT_TRUE(longFolder.made());
  for (const std::string& folder : {dir.path(), longFolder.path()}) {
    for (DWORD sharing :
         {DWORD{0}, DWORD{FILE_SHARE_READ}, DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE}}) {
      SCOPED_TRACE((folder == dir.path() ? "short name" : "long name") + std::string(", sharing ") +
                   std::to_string(sharing));
      const std::string name = folder + "\\held.bin";
      ASSERT_TRUE(writeLongFile(name, kOld));
      HANDLE held = CreateFileW(quillet_test::longForm(name).c_str(), GENERIC_READ, sharing,
                                nullptr, OPEN_EXISTING, 0, nullptr);
      ASSERT_NE(held, INVALID_HANDLE_VALUE);
      Outcome outcome = writeOutput(name, true, kImage);
      CloseHandle(held);
      EXPECT_TRUE(outcome.created);
      EXPECT_FALSE(outcome.finished);
      EXPECT_EQ(outcome.messages, writeError(EACCES));
      EXPECT_EQ(readLongFile(name), kOld);
      const std::vector<std::string> left = namesInLongFolder(folder);
      EXPECT_EQ(std::count_if(
                    left.begin(), left.end(),
                    [](const std::string& entry) { return entry.find(".~") != std::string::npos; }),
                0)
          << "no temporary file is left";
      DeleteFileW(quillet_test::longForm(name).c_str());
    }
  }
}

#else

struct stat statusOf(const std::string& path) {
  struct stat status;
  EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
  return status;
}

unsigned modeOf(const std::string& path) {
  return statusOf(path).st_mode & 07777;
}

// A link to an open descriptor names what the descriptor has open: it is written through the
// name, the same file, and never replaced by a new one.
TEST(OutputFile, LinksToOpenDescriptorsAreWrittenThroughTheirName) {
  if (!fs::exists("/proc/self/fd") || !fs::exists("/dev/fd")) {
    GTEST_SKIP() << "no /proc/self/fd or /dev/fd";
  }
  for (const std::string prefix : {"/dev/fd/", "/proc/self/fd/"}) {
    for (bool overwrite : {true, false}) {
      SCOPED_TRACE(prefix + (overwrite ? "" : ", without overwrite"));
      TempDir dir;
      dir.write("held.bin", kOld);
      fs::create_hard_link(dir.file("held.bin"), dir.file("other.bin"));
      const ino_t inode = statusOf(dir.file("held.bin")).st_ino;
      const int held = open(dir.file("held.bin").c_str(), O_RDWR);
      ASSERT_GE(held, 0);
      const std::string name = prefix + std::to_string(held);
      FaultyDisk faulty;
      Making making;
      making.disk = &faulty.disk();
      Outcome outcome = writeOutput(name, overwrite, kImage, making);
      close(held);
      EXPECT_EQ(outcome.created, overwrite);
      EXPECT_EQ(outcome.finished, overwrite);
      EXPECT_EQ(outcome.messages, overwrite ? "" : existsLine(name));
      EXPECT_EQ(faulty.count(DiskCall::kCreate) + faulty.count(DiskCall::kRename), 0);
      EXPECT_EQ(entriesIn(dir.path()), (std::vector<std::string>{"held.bin", "other.bin"}));
      EXPECT_EQ(dir.read("held.bin"), overwrite ? kImage : kOld);
      EXPECT_EQ(dir.read("other.bin"), overwrite ? kImage : kOld) << "the same file";
      EXPECT_EQ(statusOf(dir.file("held.bin")).st_ino, inode);
    }
  }
}

// Descriptors 1 and 2 on other files for as long as the object lives; gtest must not print
// meanwhile.
class StandardDescriptorsOn {
 public:
  StandardDescriptorsOn(int output, int messages) : output_(dup(1)), messages_(dup(2)) {
    fflush(nullptr);
    dup2(output, 1);
    dup2(messages, 2);
  }
  ~StandardDescriptorsOn() {
    fflush(nullptr);
    dup2(output_, 1);
    dup2(messages_, 2);
    close(output_);
    close(messages_);
  }
  StandardDescriptorsOn(const StandardDescriptorsOn&) = delete;
  StandardDescriptorsOn& operator=(const StandardDescriptorsOn&) = delete;

 private:
  int output_;
  int messages_;
};

// Standard output, by "-" or by any name that reaches what descriptor 1 has open, gets the
// image on descriptor 1 itself: no temporary file, no existence test, and descriptor 1 stays
// open for the rest of the run.
TEST(OutputFile, StandardOutputGetsTheImageOnDescriptorOne) {
  TempDir dir;
  dir.write("taken.bin", kOld);
  const ino_t inode = statusOf(dir.file("taken.bin")).st_ino;
  // As a shell's "> taken.bin" opens it.
  const int taken = open(dir.file("taken.bin").c_str(), O_WRONLY | O_TRUNC);
  ASSERT_GE(taken, 0);
  std::vector<std::string> names = {"-", dir.file("taken.bin")};
  for (const char* name : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
    if (fs::exists(name)) {
      names.push_back(name);
    }
  }
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    ASSERT_EQ(ftruncate(taken, 0), 0);
    ASSERT_EQ(lseek(taken, 0, SEEK_SET), 0);
    FaultyDisk faulty;
    Making making;
    making.disk = &faulty.disk();
    Outcome outcome;
    bool standard = false;
    bool stillOpen = false;
    {
      StandardDescriptorsOn redirected(taken, taken);
      standard = namesStandardOutput(name.c_str());
      outcome = writeOutput(name, false, kImage, making);
      stillOpen = fcntl(1, F_GETFD) != -1;
    }
    EXPECT_TRUE(standard);
    EXPECT_TRUE(outcome.created);
    EXPECT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.messages, "");
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(faulty.callNames(), std::vector<std::string>{"write"}) << "one write, nothing else";
    EXPECT_EQ(entriesIn(dir.path()), std::vector<std::string>{"taken.bin"});
    EXPECT_EQ(dir.read("taken.bin"), kImage);
    EXPECT_EQ(statusOf(dir.file("taken.bin")).st_ino, inode);
  }
  // The name of another file, or a standard output open for reading only (as main.cpp leaves
  // one that was closed), is no standard output.
  const int readOnly = open(dir.file("taken.bin").c_str(), O_RDONLY);
  ASSERT_GE(readOnly, 0);
  dir.write("other.bin", kOld);
  bool otherFile = true;
  bool readOnlyFile = true;
  {
    StandardDescriptorsOn redirected(taken, taken);
    otherFile = namesStandardOutput(dir.file("other.bin").c_str());
  }
  {
    StandardDescriptorsOn redirected(readOnly, taken);
    readOnlyFile = namesStandardOutput(dir.file("taken.bin").c_str());
  }
  EXPECT_FALSE(otherFile);
  EXPECT_FALSE(readOnlyFile);
  close(readOnly);
  close(taken);
}

// The messages would be mixed into the image only where descriptors 1 and 2 reach the same
// file or pipe; a terminal or /dev/null for both mixes nothing that a reader keeps.
TEST(OutputFile, MessagesShareStandardOutputInOneFileOrPipe) {
  TempDir dir;
  const int a = open(dir.file("a").c_str(), O_WRONLY | O_CREAT, 0600);
  const int aAgain = open(dir.file("a").c_str(), O_WRONLY);
  const int b = open(dir.file("b").c_str(), O_WRONLY | O_CREAT, 0600);
  const int null = open("/dev/null", O_WRONLY);
  int pipeA[2];
  int pipeB[2];
  ASSERT_EQ(pipe(pipeA), 0);
  ASSERT_EQ(pipe(pipeB), 0);
  const struct {
    const char* row;
    int output;
    int messages;
    bool shared;
  } rows[] = {
      {"one file for both", a, a, true},
      {"the same file opened twice", a, aAgain, true},
      {"two files", a, b, false},
      {"one pipe for both", pipeA[1], pipeA[1], true},
      {"two pipes", pipeA[1], pipeB[1], false},
      {"a pipe and a file", pipeA[1], a, false},
      {"/dev/null for both", null, null, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.row);
    bool shared = !row.shared;
    {
      StandardDescriptorsOn redirected(row.output, row.messages);
      shared = messagesShareStandardOutput();
    }
    EXPECT_EQ(shared, row.shared);
  }
  for (int fd : {a, aAgain, b, null, pipeA[0], pipeA[1], pipeB[0], pipeB[1]}) {
    close(fd);
  }
}

// The umask for as long as the object lives.
class Umask {
 public:
  explicit Umask(mode_t mask) : saved_(umask(mask)) {}
  ~Umask() { umask(saved_); }

 private:
  mode_t saved_;
};

TEST(OutputFile, ModeOfTheOutput) {
  const struct {
    const char* row;
    mode_t umask;
    int existingMode;  // -1: no output before
    unsigned mode;
  } rows[] = {
      {"new output, umask 022", 022, -1, 0644},
      {"new output, umask 077", 077, -1, 0600},
      {"new output, umask 0", 0, -1, 0666},
      {"replaced output keeps its bits", 022, 0640, 0640},
      {"replaced output keeps them against the umask", 077, 0666, 0666},
      {"execute bits carry over", 022, 0755, 0755},
      {"set-ID and sticky bits do not", 022, 07755, 0755},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.row);
    TempDir dir;
    if (row.existingMode >= 0) {
      dir.write("out.bin", kOld);
      ASSERT_EQ(chmod(dir.file("out.bin").c_str(), static_cast<mode_t>(row.existingMode)), 0);
    }
    Umask mask(row.umask);
    Outcome outcome = writeOutput(dir.file("out.bin"), true, kImage);
    EXPECT_TRUE(outcome.finished) << outcome.messages;
    EXPECT_EQ(modeOf(dir.file("out.bin")), row.mode);
    EXPECT_EQ(dir.read("out.bin"), kImage);
  }
}

// The calls a replaced output makes, in order: the image is written, given its mode, synced
// and closed before it takes its name, and its folder is synced after that.
TEST(OutputFile, CallsInTheirOrder) {
  const struct {
    const char* row;
    bool existing;
    bool overwrite;
    std::vector<std::string> calls;
    bool replaces;
  } rows[] = {
      {"a new output",
       false,
       false,
       {"openFolder", "create", "write", "chmod", "sync", "close", "rename", "syncFolder"},
       false},
      {"a new output under overwrite",
       false,
       true,
       {"openFolder", "create", "write", "chmod", "sync", "close", "rename", "syncFolder"},
       true},
      {"an output replaced",
       true,
       true,
       {"openFolder", "open", "create", "write", "chmod", "sync", "close", "rename", "syncFolder"},
       true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.row);
    TempDir dir;
    if (row.existing) {
      dir.write("out.bin", kOld);
    }
    FaultyDisk faulty;
    Making making;
    making.disk = &faulty.disk();
    Outcome outcome = writeOutput(dir.file("out.bin"), row.overwrite, kImage, making);
    EXPECT_TRUE(outcome.finished) << outcome.messages;
    EXPECT_EQ(faulty.callNames(), row.calls);
    EXPECT_EQ(faulty.renameReplaces, std::vector<bool>{row.replaces});
  }
}

// The new image is its owner's alone until complete: made with mode 0600, given its final
// mode only once written, so that no one else reads a private output's image meanwhile.
TEST(OutputFile, TemporaryFileIsPrivateUntilComplete) {
  const struct {
    const char* row;
    int existingMode;  // -1: no output before
    mode_t umask;
    unsigned finalMode;
  } rows[] = {
      {"a private output", 0600, 022, 0600},
      {"an output open to all", 0644, 022, 0644},
      {"a new output", -1, 022, 0644},
      {"a new output, umask 0", -1, 0, 0666},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.row);
    TempDir dir;
    if (row.existingMode >= 0) {
      dir.write("out.bin", kOld);
      ASSERT_EQ(chmod(dir.file("out.bin").c_str(), static_cast<mode_t>(row.existingMode)), 0);
    }
    Umask mask(row.umask);
    FaultyDisk faulty;
    std::vector<unsigned> modesWhileWritten;
    faulty.before = [&](DiskCall call, int fd) {
      struct stat status;
      if (call == DiskCall::kWrite && fstat(fd, &status) == 0) {
        modesWhileWritten.push_back(status.st_mode & 07777);
      }
    };
    Making making;
    making.disk = &faulty.disk();
    Outcome outcome = writeOutput(dir.file("out.bin"), true, kImage, making);
    EXPECT_TRUE(outcome.finished) << outcome.messages;
    EXPECT_EQ(faulty.createModes, std::vector<int>{0600});
    EXPECT_EQ(modesWhileWritten, std::vector<unsigned>{0600});
    EXPECT_EQ(faulty.chmodModes, std::vector<unsigned>{row.finalMode});
    EXPECT_EQ(modeOf(dir.file("out.bin")), row.finalMode);
  }
}

// A link made where a rename cannot refuse to replace: when the temporary name cannot go, the
// run fails and the new name goes again, since nothing was there before it.
TEST(OutputFile, LinkWhoseTemporaryNameCannotGo) {
  TempDir dir;
  FaultyDisk faulty;
  faulty.failOnce(DiskCall::kRename, EINVAL);
  faulty.failOnce(DiskCall::kUnlink, EIO);
  Making making;
  making.disk = &faulty.disk();
  Outcome outcome = writeOutput(dir.file("out.bin"), false, kImage, making);
  EXPECT_TRUE(outcome.created);
  EXPECT_FALSE(outcome.finished);
  EXPECT_EQ(outcome.messages, writeError(EIO));
  EXPECT_TRUE(entriesIn(dir.path()).empty());
}

std::string linkText(const std::string& path) {
  std::error_code error;
  fs::path target = fs::read_symlink(path, error);
  return error ? "(not a link)" : target.string();
}

// The output is named through symbolic links; the file at their end gets the image, every
// link stays as it was, and no temporary file is left in any folder.
TEST(OutputFile, SymbolicLinksAreFollowedToTheirFile) {
  struct Row {
    const char* row;
    std::vector<std::pair<std::string, std::string>> links;  // link, text
    std::vector<std::string> files;                          // hold kOld before the run
    std::string output;
    std::string reached;
  };
  const std::vector<Row> rows = {
      {"a link to a file beside it", {{"out.bin", "t.bin"}}, {"t.bin"}, "out.bin", "t.bin"},
      {"a chain of links",
       {{"out.bin", "l2"}, {"l2", "b/t.bin"}},
       {"b/t.bin"},
       "out.bin",
       "b/t.bin"},
      {"a link read from its own folder",
       {{"a/out.bin", "../b/t.bin"}},
       {"b/t.bin", "a/t.bin"},
       "a/out.bin",
       "b/t.bin"},
      {"a link to a link in another folder",
       {{"out.bin", "b/l"}, {"b/l", "t.bin"}},
       {"b/t.bin", "t.bin"},
       "out.bin",
       "b/t.bin"},
      {"an absolute link", {{"out.bin", "/ABS/b/t.bin"}}, {"b/t.bin"}, "out.bin", "b/t.bin"},
      {"a dangling link", {{"out.bin", "b/made.bin"}}, {"b/keep"}, "out.bin", "b/made.bin"},
  };
  for (const Row& row : rows) {
    for (bool written : {true, false}) {
      SCOPED_TRACE(std::string(row.row) + (written ? "" : ", write error"));
      TempDir dir;
      for (const std::string& file : row.files) {
        fs::create_directories(fs::path(dir.file(file)).parent_path());
        dir.write(file, kOld);
      }
      for (const auto& link : row.links) {
        fs::create_directories(fs::path(dir.file(link.first)).parent_path());
        std::string text = link.second;
        if (text.rfind("/ABS/", 0) == 0) {
          text = dir.file(text.substr(5));
        }
        fs::create_symlink(text, dir.file(link.first));
      }
      const bool reachedExisted = fs::exists(dir.file(row.reached));
      std::vector<std::string> expected = entriesIn(dir.path());
      if (written && !reachedExisted) {
        expected.push_back(row.reached);
        std::sort(expected.begin(), expected.end());
      }
      std::vector<std::string> texts;
      for (const auto& link : row.links) {
        texts.push_back(linkText(dir.file(link.first)));
      }

      Outcome outcome = writeOutput(dir.file(row.output), true, kImage, Making{nullptr, written});
      EXPECT_TRUE(outcome.created) << outcome.messages;
      EXPECT_EQ(outcome.finished, written);
      EXPECT_EQ(entriesIn(dir.path()), expected);
      for (size_t i = 0; i < row.links.size(); ++i) {
        EXPECT_EQ(linkText(dir.file(row.links[i].first)), texts[i]) << row.links[i].first;
      }
      for (const std::string& file : row.files) {
        EXPECT_EQ(dir.read(file), written && file == row.reached ? kImage : kOld) << file;
      }
      if (written) {
        EXPECT_EQ(dir.read(row.reached), kImage);
      }
    }
  }
}

TEST(OutputFile, HardLinksOfAReplacedOutputKeepTheOldBytes) {
  TempDir dir;
  dir.write("out.bin", kOld);
  fs::create_hard_link(dir.file("out.bin"), dir.file("other.bin"));
  Outcome outcome = writeOutput(dir.file("out.bin"), true, kImage);
  EXPECT_TRUE(outcome.finished);
  EXPECT_EQ(dir.read("out.bin"), kImage);
  EXPECT_EQ(dir.read("other.bin"), kOld);
  EXPECT_EQ(statusOf(dir.file("out.bin")).st_nlink, 1u);
}

// Every signal that ends a process by default and can be caught, as far as the tests know them.
std::vector<int> endingSignals() {
  std::vector<int> signals = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                              SIGFPE,  SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                              SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS};
#ifdef __linux__
  signals.insert(signals.end(), {SIGSTKFLT, SIGPOLL, SIGPWR});
#endif
#ifdef SIGRTMIN
  signals.insert(signals.end(), {SIGRTMIN, SIGRTMIN + 1, SIGRTMAX});
#endif
  return signals;
}

// Whatever started the tests may have blocked them; the tests need them free to begin with.
void freeEndingSignals() {
  sigset_t ending;
  sigemptyset(&ending);
  for (int signal : endingSignals()) {
    sigaddset(&ending, signal);
  }
  sigprocmask(SIG_UNBLOCK, &ending, nullptr);
}

// How many of the ending signals are held now.
size_t heldSignals() {
  sigset_t mask;
  sigprocmask(SIG_BLOCK, nullptr, &mask);
  size_t held = 0;
  for (int signal : endingSignals()) {
    held += sigismember(&mask, signal) == 1 ? 1 : 0;
  }
  return held;
}

bool noSignalHeld() {
  return heldSignals() == 0;
}

// A device or a pipe is written as it is: no temporary file beside it, and the signals stay
// free, since such a write may wait for as long as the reader likes.
TEST(OutputFile, DevicesAndPipesAreWrittenDirectly) {
  freeEndingSignals();
  TempDir dir;
  ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0600), 0);
  fs::create_symlink("/dev/null", dir.file("null"));
  // A reader, so that opening the pipe for writing does not wait.
  int reader = open(dir.file("pipe").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const std::vector<std::string> before = entriesIn(dir.path());
  for (const std::string& name : {std::string("/dev/null"), dir.file("null"), dir.file("pipe")}) {
    SCOPED_TRACE(name);
    StringSink out;
    Sink sink = out.sink();
    OutputFile file;
    ASSERT_TRUE(createOutputFile(file, name.c_str(), true, sink));
    EXPECT_TRUE(noSignalHeld());
    ASSERT_TRUE(writeBytes(file, kImage, sink));
    EXPECT_TRUE(finishOutputFile(file, true, sink));
    EXPECT_EQ(out.text, "");
    EXPECT_EQ(entriesIn(dir.path()), before);
  }
  char got[64];
  EXPECT_EQ(read(reader, got, sizeof got), static_cast<ssize_t>(kImage.size()));
  EXPECT_EQ(std::string(got, kImage.size()), kImage);
  close(reader);
  EXPECT_TRUE(S_ISFIFO(statusOf(dir.file("pipe")).st_mode));
  EXPECT_EQ(linkText(dir.file("null")), "/dev/null");
}

// The signals of a fault of the process itself, which are never held.
bool reportsAFault(int signal) {
  return signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE || signal == SIGILL ||
         signal == SIGTRAP || signal == SIGABRT || signal == SIGSYS;
}

// "held" when every ending signal but those of faults is held, "free" when none is, and what
// is held otherwise.
std::string holdState() {
  sigset_t mask;
  sigprocmask(SIG_BLOCK, nullptr, &mask);
  size_t held = 0;
  size_t holdable = 0;
  std::string odd;
  for (int signal : endingSignals()) {
    const bool isHeld = sigismember(&mask, signal) == 1;
    holdable += reportsAFault(signal) ? 0 : 1;
    held += isHeld && !reportsAFault(signal) ? 1 : 0;
    if (isHeld && reportsAFault(signal)) {
      odd += std::string(" ") + strsignal(signal);
    }
  }
  std::string state = held == 0 ? "free" : held == holdable ? "held" : "partly held";
  if (!odd.empty()) {
    state += ", fault signals held:" + odd;
  }
  return state;
}

// The messages of a run, and the state of the signals at each flush.
struct WatchedSink {
  std::string text;
  std::vector<std::string>* states;

  Sink sink() {
    Sink sink{&WatchedSink::append, this};
    sink.flush = &WatchedSink::flush;
    return sink;
  }
  static void append(void* context, const char* data, size_t length) {
    static_cast<WatchedSink*>(context)->text.append(data, length);
  }
  static bool flush(void* context) {
    WatchedSink& self = *static_cast<WatchedSink*>(context);
    self.states->push_back("flush: " + holdState());
    return true;
  }
};

// The ending signals are held only while the output takes its name (and while a file to remove
// is made); the image is written, synced and the messages flushed with every signal free to end
// the run (a handler removes the half-made file first). The signals of faults are never held.
TEST(OutputFile, SignalsAreHeldOnlyWhileTheOutputTakesItsName) {
  freeEndingSignals();
  const std::string kHalfMade = "free";
  const std::string kHeld = "held";
  const struct {
    const char* row;
    bool existing;
    bool inPlace;  // the folder refuses the temporary file
    bool written;
    std::vector<std::string> states;
  } rows[] = {
      {"a new output",
       false,
       false,
       true,
       {"openFolder: free", "create: " + kHeld, "write: " + kHalfMade, "chmod: " + kHalfMade,
        "sync: " + kHalfMade, "close: " + kHalfMade, "flush: " + kHalfMade, "rename: " + kHeld,
        "syncFolder: " + kHalfMade}},
      {"an output replaced",
       true,
       false,
       true,
       {"openFolder: free", "open: " + kHalfMade, "create: " + kHeld, "write: " + kHalfMade,
        "chmod: " + kHalfMade, "sync: " + kHalfMade, "close: " + kHalfMade, "flush: " + kHalfMade,
        "rename: " + kHeld, "syncFolder: " + kHalfMade}},
      {"a write error",
       true,
       false,
       false,
       {"openFolder: free", "open: " + kHalfMade, "create: " + kHeld, "write: " + kHalfMade,
        "close: " + kHalfMade, "unlink: " + kHalfMade}},
      // The old image goes once the messages are out.
      {"an output written in place",
       true,
       true,
       true,
       {"openFolder: free", "open: " + kHalfMade, "create: " + kHeld, "flush: " + kHalfMade,
        "truncate: " + kHeld, "write: " + kHalfMade, "sync: " + kHalfMade, "close: " + kHalfMade,
        "flush: " + kHalfMade}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.row);
    TempDir dir;
    if (row.existing) {
      dir.write("out.bin", kOld);
    }
    const std::string name = dir.file("out.bin");
    std::vector<std::string> states;
    FaultyDisk faulty;
    if (row.inPlace) {
      faulty.failOnce(DiskCall::kCreate, EACCES);
    }
    if (!row.written) {
      faulty.failOnce(DiskCall::kWrite, EIO);
    }
    faulty.before = [&states](DiskCall call, int) {
      states.push_back(quillet_test::callName(call) + ": " + holdState());
    };
    WatchedSink out{"", &states};
    Sink sink = out.sink();
    {
      OutputFile file(faulty.disk());
      ASSERT_TRUE(createOutputFile(file, name.c_str(), true, sink));
      ByteOutput bytes;
      ASSERT_TRUE(startWriting(file, sink, &bytes));
      const bool written =
          bytes.write(bytes.context, reinterpret_cast<const uint8_t*>(kImage.data()),
                      kImage.size()) == 0;
      EXPECT_EQ(finishOutputFile(file, written, sink), row.written) << out.text;
      EXPECT_EQ(holdState(), "free");
    }
    EXPECT_EQ(states, row.states);
    EXPECT_EQ(holdState(), "free");
  }
  {
    SCOPED_TRACE("never finished");
    TempDir dir;
    const std::string name = dir.file("out.bin");
    StringSink out;
    Sink sink = out.sink();
    {
      OutputFile file;
      ASSERT_TRUE(createOutputFile(file, name.c_str(), true, sink));
      EXPECT_EQ(holdState(), kHalfMade);
    }
    EXPECT_EQ(holdState(), "free");
    EXPECT_TRUE(entriesIn(dir.path()).empty());
  }
  {
    SCOPED_TRACE("refused");
    TempDir dir;
    EXPECT_FALSE(writeOutput(dir.file("missing/out.bin"), true, kImage).created);
    EXPECT_EQ(holdState(), "free");
  }
}

// A run that waits on a slow disk ends at once on SIGINT or SIGTERM, and leaves the folder as
// it was: the signal is not held while the image is written or synced.
TEST(OutputFile, SignalEndsARunThatWaitsOnTheDisk) {
  freeEndingSignals();
  for (int signal : {SIGINT, SIGTERM}) {
    for (DiskCall waiting : {DiskCall::kWrite, DiskCall::kSync}) {
      for (bool existing : {false, true}) {
        SCOPED_TRACE(std::string(strsignal(signal)) + " while the " +
                     quillet_test::callName(waiting) + " waits" +
                     (existing ? ", replacing" : ", new"));
        TempDir dir;
        if (existing) {
          dir.write("out.bin", kOld);
        }
        const std::vector<std::string> before = entriesIn(dir.path());
        const std::string name = dir.file("out.bin");
        int started[2];
        int never[2];
        ASSERT_EQ(pipe(started), 0);
        ASSERT_EQ(pipe(never), 0);
        fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
          close(started[0]);
          close(never[1]);
          FaultyDisk faulty;
          faulty.before = [&](DiskCall call, int) {
            if (call == waiting) {
              char byte = 1;
              char none;
              // A disk that never answers: the read waits for a writer that writes nothing.
              if (write(started[1], &byte, 1) != 1 || read(never[0], &none, 1) >= 0) {
                _exit(3);
              }
            }
          };
          StringSink out;
          Sink sink = out.sink();
          OutputFile file(faulty.disk());
          if (!createOutputFile(file, name.c_str(), true, sink) ||
              !writeBytes(file, kImage, sink)) {
            _exit(2);
          }
          _exit(finishOutputFile(file, true, sink) ? 0 : 1);
        }
        close(started[1]);
        close(never[0]);
        char byte = 0;
        ASSERT_EQ(read(started[0], &byte, 1), 1) << "the child never reached the disk";
        ASSERT_EQ(kill(pid, signal), 0);
        // The child must end by itself; the writer end of the pipe it waits on stays open.
        int status = 0;
        pid_t ended = 0;
        for (int wait = 0; wait < 10000 && ended == 0; ++wait) {
          ended = waitpid(pid, &status, WNOHANG);
          if (ended == 0) {
            usleep(1000);
          }
        }
        if (ended == 0) {
          kill(pid, SIGKILL);
          waitpid(pid, &status, 0);
          ADD_FAILURE() << "the signal did not end the run";
        } else {
          EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
        }
        close(started[0]);
        close(never[1]);
        EXPECT_EQ(entriesIn(dir.path()), before);
        if (existing) {
          EXPECT_EQ(dir.read("out.bin"), kOld);
        }
      }
    }
  }
}

struct ChildEnd {
  int exitStatus = -1;  // -1: did not exit
  int signal = 0;       // the signal that ended it, or 0
  std::string messages;
};

// Runs body in a child process, as the unprivileged user 65534 when asked and we are root
// (root ignores permission bits). body's messages come back; its result is the exit status.
ChildEnd inChild(const std::function<int(Sink&)>& body, bool unprivileged = false) {
  int pipeEnds[2];
  EXPECT_EQ(pipe(pipeEnds), 0);
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    close(pipeEnds[0]);
    if (unprivileged && geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) {
      _exit(120);
    }
    StringSink out;
    Sink sink = out.sink();
    int status = body(sink);
    if (write(pipeEnds[1], out.text.data(), out.text.size()) < 0) {
      _exit(121);
    }
    _exit(status);
  }
  close(pipeEnds[1]);
  ChildEnd end;
  char buffer[4096];
  ssize_t got;
  while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0) {
    end.messages.append(buffer, static_cast<size_t>(got));
  }
  close(pipeEnds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) {
    end.exitStatus = WEXITSTATUS(status);
  }
  if (WIFSIGNALED(status)) {
    end.signal = WTERMSIG(status);
  }
  return end;
}

// Any signal that would end the process while the temporary file exists ends it, but only once
// the file is gone: the folder is as it was before the run.
TEST(OutputFile, EndingSignalWhileTheTemporaryFileExistsRemovesIt) {
  freeEndingSignals();
  for (int signal : endingSignals()) {
    for (bool existing : {false, true}) {
      for (bool finished : {true, false}) {
        SCOPED_TRACE(std::to_string(signal) + " " + strsignal(signal) +
                     (existing ? ", replacing" : ", new") +
                     (finished ? ", then finished" : ", then abandoned"));
        TempDir dir;
        if (existing) {
          dir.write("out.bin", kOld);
        }
        const std::vector<std::string> before = entriesIn(dir.path());
        const std::string name = dir.file("out.bin");
        ChildEnd end = inChild([&](Sink& sink) {
          ::signal(signal, SIG_DFL);
          // Some of the signals dump core; none is wanted.
          const struct rlimit noCore = {0, 0};
          setrlimit(RLIMIT_CORE, &noCore);
          OutputFile file;
          if (!createOutputFile(file, name.c_str(), true, sink)) {
            return 2;
          }
          if (!writeBytes(file, kImage, sink)) {
            return 5;
          }
          if (entriesIn(dir.path()).size() != before.size() + 1) {
            return 3;  // no temporary file to remove: the test would prove nothing
          }
          raise(signal);
          if (finished) {
            return finishOutputFile(file, true, sink) ? 0 : 1;
          }
          return 4;
        });
        EXPECT_EQ(end.signal, signal) << "exit status " << end.exitStatus;
        EXPECT_EQ(entriesIn(dir.path()), before);
        if (existing) {
          EXPECT_EQ(dir.read("out.bin"), kOld);
        }
      }
    }
  }
}

// nohup ignores SIGHUP: a hang-up must not cost such a run its output.
TEST(OutputFile, IgnoredSignalLetsTheOutputComplete) {
  TempDir dir;
  dir.write("out.bin", kOld);
  const std::string name = dir.file("out.bin");
  ChildEnd end = inChild([&](Sink& sink) {
    ::signal(SIGHUP, SIG_IGN);
    OutputFile file;
    if (!createOutputFile(file, name.c_str(), true, sink)) {
      return 2;
    }
    if (!writeBytes(file, kImage, sink)) {
      return 5;
    }
    raise(SIGHUP);
    return finishOutputFile(file, true, sink) ? 0 : 1;
  });
  EXPECT_EQ(end.signal, 0);
  EXPECT_EQ(end.exitStatus, 0);
  EXPECT_EQ(dir.read("out.bin"), kImage);
  EXPECT_EQ(entriesIn(dir.path()), std::vector<std::string>{"out.bin"});
}

// Folders that take no new file and outputs that may not be written, as a user whom the
// permission bits bind.
TEST(OutputFile, UnwritableFoldersAndOutputs) {
  const struct {
    const char* row;
    mode_t folderMode;
    int outputMode;  // -1: no output before
    bool written;
    bool created;
    bool finished;
    std::string left;  // the output's bytes after the run
    bool sameFile;     // the output is still the file it was (written in place, or untouched)
    bool rootOnly;     // needs an output that belongs to another user
    bool asRoot;       // root runs, and the output belongs to user 65534
  } rows[] = {
      {"read-only folder, no output", 0555, -1, true, false, false, "", false, false, false},
      {"read-only folder, writable output is written in place", 0555, 0666, true, true, true,
       kImage, true, false, false},
      {"read-only folder, write error empties the output written in place", 0555, 0666, false, true,
       false, "", true, false, false},
      {"read-only folder, read-only output", 0555, 0444, true, false, false, kOld, true, false,
       false},
      {"writable folder, read-only output is not replaced", 0777, 0444, true, false, false, kOld,
       true, false, false},
      {"sticky folder, another user's writable output is written in place", 01777, 0666, true, true,
       true, kImage, true, true, false},
      // Root may rename over any file, so it needs no write in place.
      {"sticky folder, root replaces another user's output through the temporary file", 01777, 0644,
       true, true, true, kImage, false, true, true},
      {"sticky folder, root's write error leaves another user's output", 01777, 0644, false, true,
       false, kOld, true, true, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.row);
    if (row.rootOnly && geteuid() != 0) {
      continue;
    }
    TempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    const std::string folder = dir.file("f");
    const std::string name = folder + "/out.bin";
    ASSERT_TRUE(fs::create_directory(folder));
    if (row.outputMode >= 0) {
      dir.write("f/out.bin", kOld);
      ASSERT_EQ(chmod(name.c_str(), static_cast<mode_t>(row.outputMode)), 0);
      if (row.asRoot) {
        ASSERT_EQ(chown(name.c_str(), 65534, 65534), 0);
      }
    }
    ASSERT_EQ(chmod(folder.c_str(), row.folderMode), 0);
    const ino_t inode = row.outputMode >= 0 ? statusOf(name).st_ino : 0;

    const bool written = row.written;
    ChildEnd end = inChild(
        [&](Sink& sink) {
          OutputFile file;
          if (!createOutputFile(file, name.c_str(), true, sink)) {
            return 0;
          }
          if (!writeBytes(file, kImage, sink)) {
            return 5;
          }
          return finishOutputFile(file, written, sink) ? 3 : 1;
        },
        !row.asRoot);
    ASSERT_NE(end.exitStatus, 120) << "cannot become user 65534";
    EXPECT_EQ(end.exitStatus, (row.created ? 1 : 0) | (row.finished ? 2 : 0));
    EXPECT_EQ(end.messages, row.created ? "" : createLine(name));
    EXPECT_EQ(entriesIn(folder), row.outputMode >= 0 || row.finished
                                     ? std::vector<std::string>{"out.bin"}
                                     : std::vector<std::string>{});
    if (row.outputMode >= 0) {
      EXPECT_EQ(dir.read("f/out.bin"), row.left);
      EXPECT_EQ(modeOf(name), static_cast<unsigned>(row.outputMode));
      EXPECT_EQ(statusOf(name).st_ino == inode, row.sameFile);
    }
    chmod(folder.c_str(), 0755);
  }
}

#endif  // _WIN32

}  // namespace
}  // namespace quillet
