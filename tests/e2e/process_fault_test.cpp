// Faults of the process around the program: standard descriptors that are closed, a standard
// output that takes no byte (a full device, a pipe or FIFO without a reader, a file-size limit)
// and a small limit of open files. Every message must reach standard output, or the run ends
// with status 255 and publishes no output; no message may end up in a file.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;
using quillet_test::kBanner;
using quillet_test::kPreviousOutput;
using quillet_test::RunResult;
using quillet_test::TempDir;

const std::string kInputA = quillet_test::s1(0x0100, "ABC") + "\n";
const std::string kInputB = quillet_test::s1(0x0103, "DEF") + "\n";

std::string loaded(const std::string& name, unsigned low, unsigned high) {
  return quillet_test::formatLine(name, quillet_test::kS19Name) +
         quillet_test::summaryLine(1, name, low, high);
}

// What a run of a.s19 to out.bin prints before its output is published, and the line after.
const std::string kBeforePublishing = kBanner + loaded("a.s19", 0x0100, 0x0102);
const std::string kOutputLine = quillet_test::outputLine("out.bin", 3, 0x0100, 0x0102);

// The names in the folder, sorted; nothing is opened, so FIFOs may be among them.
std::vector<std::string> namesIn(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

RunResult runWith(const TempDir& dir, const std::vector<std::string>& args,
                  const std::function<void()>& childSetup) {
  return quillet_test::runProgram(QUILLET_EXE, args, dir.path(), "", quillet_test::kRunTimeout,
                                  childSetup);
}

// Everything the descriptor holds until its writers are gone; it must not block.
std::string drain(int fd) {
  std::string bytes;
  char buffer[4096];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) {
    bytes.append(buffer, static_cast<size_t>(got));
  }
  return bytes;
}

// ---- closed standard descriptors ----

struct ClosedRow {
  const char* name;
  std::vector<int> closed;
  std::vector<std::string> args;
  int status;  // 0: the image is published; 255: no output is
};

void PrintTo(const ClosedRow& row, std::ostream* os) {
  *os << row.name;
}

std::vector<ClosedRow> closedRows() {
  const std::vector<std::string> words = {"a.s19", "b.s19", "-O=out.bin"};
  auto with = [&words](std::initializer_list<const char*> more) {
    std::vector<std::string> args = words;
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  return {
      {"standard input and output closed", {0, 1}, with({"-OV", "-V"}), 255},
      {"standard output closed", {1}, with({"-OV"}), 255},
      {"standard input, output and error closed", {0, 1, 2}, with({"-OV", "-V"}), 255},
      {"standard input and output closed, quiet", {0, 1}, with({"-OV", "-Q"}), 0},
      {"all three closed, quiet", {0, 1, 2}, with({"-OV", "-Q"}), 0},
      {"standard error closed", {2}, with({"-OV"}), 0},
  };
}

// A descriptor that the program finds closed must not become one of its files: the messages
// meant for it would be written into that file. Where messages were printed they are lost,
// which fails the run; a quiet run loses nothing.
class NoMessageReachesAFile : public ::testing::TestWithParam<ClosedRow> {};

TEST_P(NoMessageReachesAFile, AndLostMessagesFailTheRun) {
  const ClosedRow& row = GetParam();
  for (bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "an output before" : "no output before");
    TempDir dir;
    dir.write("a.s19", kInputA);
    dir.write("b.s19", kInputB);
    if (existing) {
      dir.write("out.bin", kPreviousOutput);
    }
    const std::vector<int> closed = row.closed;
    RunResult result = runWith(dir, row.args, [&closed] {
      for (int fd : closed) {
        close(fd);
      }
    });
    EXPECT_EQ(result.status, row.status);
    EXPECT_EQ(result.err, "");
    const bool stdoutOpen = std::find(closed.begin(), closed.end(), 1) == closed.end();
    if (stdoutOpen) {
      EXPECT_EQ(result.out, kBanner + loaded("a.s19", 0x0100, 0x0102) +
                                loaded("b.s19", 0x0103, 0x0105) +
                                quillet_test::outputLine("out.bin", 6, 0x0100, 0x0105));
    }
    std::vector<std::string> expected = {"a.s19", "b.s19"};
    if (existing || row.status == 0) {
      expected.push_back("out.bin");
    }
    EXPECT_EQ(namesIn(dir), expected) << "no temporary file is left";
    if (row.status == 0) {
      EXPECT_EQ(dir.read("out.bin"), "ABCDEF");
    } else if (existing) {
      EXPECT_EQ(dir.read("out.bin"), kPreviousOutput);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(ClosedDescriptors, NoMessageReachesAFile,
                         ::testing::ValuesIn(closedRows()), quillet_test::rowName<ClosedRow>);

// With standard output closed a FIFO output was given its descriptor, and its reader got the
// messages behind the image.
TEST(ClosedDescriptors, FifoOutputGetsTheImageAlone) {
  for (bool quiet : {false, true}) {
    SCOPED_TRACE(quiet ? "quiet: nothing is lost" : "messages lost");
    TempDir dir;
    dir.write("a.s19", kInputA);
    ASSERT_EQ(mkfifo(dir.file("out.fifo").c_str(), 0600), 0);
    // A reader from the start, so that opening the FIFO for writing does not wait.
    int reader = open(dir.file("out.fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    std::vector<std::string> args = {"a.s19", "-O=out.fifo", "-OV"};
    if (quiet) {
      args.push_back("-Q");
    }
    RunResult result = runWith(dir, args, [] { close(1); });
    const std::string got = drain(reader);
    close(reader);
    EXPECT_EQ(result.err, "");
    if (quiet) {
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(got, "ABC");
    } else {
      // The messages were lost before the first byte of the image: none of it is sent.
      EXPECT_EQ(result.status, 255);
      EXPECT_EQ(got, "");
    }
  }
}

// ---- standard output that takes no byte ----

// Where standard output goes for one run; it prepares the descriptor in the test process and
// hands it to the child.
struct Destination {
  const char* name;
  std::function<int(const TempDir&)> open;  // the descriptor the child gets as standard output
};

int fullDevice(const TempDir&) {
  return open("/dev/full", O_WRONLY);
}

// A pipe whose reader has gone: every write fails with EPIPE, or SIGPIPE ends the writer.
int closedPipe(const TempDir&) {
  int ends[2];
  if (pipe(ends) != 0) {
    return -1;
  }
  close(ends[0]);
  return ends[1];
}

// A FIFO whose reader came and went before the program writes.
int fifoWithoutReader(const TempDir& dir) {
  const std::string path = dir.path() + "-messages";
  unlink(path.c_str());
  if (mkfifo(path.c_str(), 0600) != 0) {
    return -1;
  }
  int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  int writer = reader >= 0 ? open(path.c_str(), O_WRONLY) : -1;
  if (reader >= 0) {
    close(reader);
  }
  unlink(path.c_str());
  return writer;
}

std::vector<Destination> deadDestinations() {
  return {{"/dev/full", fullDevice},
          {"a pipe without a reader", closedPipe},
          {"a FIFO whose reader has gone", fifoWithoutReader}};
}

RunResult runToDestination(const TempDir& dir, const std::vector<std::string>& args,
                           const Destination& destination) {
  int fd = destination.open(dir);
  EXPECT_GE(fd, 0) << destination.name;
  RunResult result = runWith(dir, args, [fd] { dup2(fd, 1); });
  close(fd);
  return result;
}

void PrintTo(const Destination& destination, std::ostream* os) {
  *os << destination.name;
}

// Each test runs once for each way standard output can take no byte.
class ToADeadStandardOutput : public ::testing::TestWithParam<Destination> {};

TEST_P(ToADeadStandardOutput, HelpPageAndVersionFail) {
  if (!fs::is_character_file("/dev/full")) {
    GTEST_SKIP() << "no /dev/full on this system";
  }
  const Destination& destination = GetParam();
  for (const char* word : {"--help", "-?", "--version"}) {
    SCOPED_TRACE(word);
    TempDir dir;
    RunResult result = runToDestination(dir, {word}, destination);
    // An exit, not the end by SIGPIPE.
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(namesIn(dir).empty());
  }
}

// Messages lost before the output is published fail the run there: a build system must never
// see a fresh output from a run that failed.
TEST_P(ToADeadStandardOutput, ConversionFailsAndPublishesNothing) {
  if (!fs::is_character_file("/dev/full")) {
    GTEST_SKIP() << "no /dev/full on this system";
  }
  const Destination& destination = GetParam();
  for (bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "an output before" : "no output before");
    TempDir dir;
    dir.write("a.s19", kInputA);
    if (existing) {
      dir.write("out.bin", kPreviousOutput);
    }
    RunResult result = runToDestination(dir, {"a.s19", "-O=out.bin", "-OV"}, destination);
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(result.err, "");
    if (existing) {
      EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"a.s19", "out.bin"}));
      EXPECT_EQ(dir.read("out.bin"), kPreviousOutput);
    } else {
      EXPECT_EQ(namesIn(dir), std::vector<std::string>{"a.s19"});
    }
  }
}

TEST_P(ToADeadStandardOutput, QuietRunLosesNothing) {
  if (!fs::is_character_file("/dev/full")) {
    GTEST_SKIP() << "no /dev/full on this system";
  }
  TempDir dir;
  dir.write("a.s19", kInputA);
  RunResult result = runToDestination(dir, {"a.s19", "-O=out.bin", "-Q"}, GetParam());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(dir.read("out.bin"), "ABC");
}

INSTANTIATE_TEST_SUITE_P(LostMessages, ToADeadStandardOutput,
                         ::testing::ValuesIn(deadDestinations()),
                         quillet_test::rowName<Destination>);

// A FIFO whose reader stays gets every message, as a pipe does.
TEST(LostMessages, FifoReaderGetsEveryMessage) {
  TempDir dir;
  dir.write("a.s19", kInputA);
  const std::string path = dir.path() + "-messages";
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  int writer = open(path.c_str(), O_WRONLY);
  unlink(path.c_str());
  ASSERT_GE(reader, 0);
  ASSERT_GE(writer, 0);
  RunResult result = runWith(dir, {"a.s19", "-O=out.bin"}, [writer] { dup2(writer, 1); });
  close(writer);
  const std::string got = drain(reader);
  close(reader);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(got, kBeforePublishing + kOutputLine);
  EXPECT_EQ(dir.read("out.bin"), "ABC");
}

// Standard output is a file under a file-size limit that takes exactly `room` bytes. The
// messages printed before the output is published must all go out before it is; the line
// that reports the published output is the only one that can be lost after it.
struct RoomRow {
  const char* name;
  size_t room;  // the bytes standard output takes
  int status;
  bool published;
};

void PrintTo(const RoomRow& row, std::ostream* os) {
  *os << row.name;
}

std::vector<RoomRow> roomRows() {
  return {
      {"room for every message", kBeforePublishing.size() + kOutputLine.size(), 0, true},
      {"room for all but the last line", kBeforePublishing.size(), 255, true},
      {"one byte short before publishing", kBeforePublishing.size() - 1, 255, false},
      {"room for the banner alone", kBanner.size(), 255, false},
  };
}

class OnlyTheLastLineCanBeLostAfterPublishing : public ::testing::TestWithParam<RoomRow> {};

TEST_P(OnlyTheLastLineCanBeLostAfterPublishing, Run) {
  const RoomRow& row = GetParam();
  for (bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "an output before" : "no output before");
    TempDir dir;
    dir.write("a.s19", kInputA);
    if (existing) {
      dir.write("out.bin", kPreviousOutput);
    }
    const std::string messages = dir.file("messages.txt");
    const rlim_t room = row.room;
    RunResult result = runWith(dir, {"a.s19", "-O=out.bin", "-OV"}, [&messages, room] {
      int fd = open(messages.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(fd, 1);
      const struct rlimit limit = {room, room};
      setrlimit(RLIMIT_FSIZE, &limit);
    });
    EXPECT_EQ(result.status, row.status);
    EXPECT_EQ(result.err, "");
    const std::string printed = dir.read("messages.txt");
    EXPECT_EQ(printed, (kBeforePublishing + kOutputLine).substr(0, row.room));
    std::vector<std::string> expected = {"a.s19", "messages.txt"};
    if (existing || row.published) {
      expected.push_back("out.bin");
    }
    EXPECT_EQ(namesIn(dir), expected);
    if (row.published) {
      EXPECT_EQ(dir.read("out.bin"), "ABC");
    } else if (existing) {
      EXPECT_EQ(dir.read("out.bin"), kPreviousOutput);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(LostMessages, OnlyTheLastLineCanBeLostAfterPublishing,
                         ::testing::ValuesIn(roomRows()), quillet_test::rowName<RoomRow>);

// ---- a small limit of open files ----

std::function<void()> fileLimit(rlim_t files) {
  return [files] {
    const struct rlimit limit = {files, files};
    setrlimit(RLIMIT_NOFILE, &limit);
  };
}

// The smallest limit of open files under which the program starts at all: a dynamically
// linked one needs descriptors to load its libraries. 0 when there is none up to 64.
rlim_t startingLimit() {
  TempDir dir;
  for (rlim_t files = 3; files <= 64; ++files) {
    if (runWith(dir, {"--version"}, fileLimit(files)).status == 0) {
      return files;
    }
  }
  return 0;
}

// Under any limit of open files the run either publishes the whole image or leaves the old
// output as it was: the same file, with its other hard links untouched. When a temporary file
// cannot be had for lack of descriptors, the old output is not written in place.
TEST(DescriptorLimit, OutputIsReplacedWholeOrLeftAsItWas) {
  const rlim_t lowest = startingLimit();
  if (lowest == 0) {
    GTEST_SKIP() << "the program does not start under a limit of 64 open files";
  }
  for (bool sizeLimit : {false, true}) {
    bool published = false;
    for (rlim_t files = lowest; files <= lowest + 20; ++files) {
      SCOPED_TRACE("at most " + std::to_string(files) + " open files" +
                   (sizeLimit ? ", and a file-size limit below the image" : ""));
      TempDir dir;
      dir.write("whole.bin", quillet_test::patternBytes(0x10000, 13));
      dir.write("out.bin", kPreviousOutput);
      fs::create_hard_link(dir.file("out.bin"), dir.file("other.bin"));
      struct stat before;
      ASSERT_EQ(stat(dir.file("out.bin").c_str(), &before), 0);
      RunResult result = runWith(dir, {"whole.bin", "-O=out.bin", "-OV"}, [files, sizeLimit] {
        fileLimit(files)();
        if (sizeLimit) {
          const struct rlimit size = {20 * 512, 20 * 512};
          setrlimit(RLIMIT_FSIZE, &size);
        }
      });
      EXPECT_EQ(result.err, "");
      EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"other.bin", "out.bin", "whole.bin"}));
      EXPECT_EQ(dir.read("other.bin"), kPreviousOutput) << "a hard link of the output changed";
      if (result.status == 0) {
        published = true;
        EXPECT_TRUE(dir.read("out.bin") == quillet_test::patternBytes(0x10000, 13));
      } else {
        EXPECT_EQ(result.status, 255);
        struct stat after;
        ASSERT_EQ(stat(dir.file("out.bin").c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(dir.read("out.bin"), kPreviousOutput);
      }
    }
    EXPECT_EQ(published, !sizeLimit);
  }
}

}  // namespace
