// Standard output as the output: "-", or any name that reaches what descriptor 1 has open,
// gets the image on descriptor 1 and nothing else; every message goes to standard error. A
// standard error that reaches the same file or pipe fails the run before any input is read,
// unless the run is quiet. Links to other open descriptors are written through their name.
// And a run that waits on a full pipe ends at once on SIGINT or SIGTERM, leaving no file.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "support/e2e.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;
using quillet_test::kBanner;
using quillet_test::RunResult;
using quillet_test::TempDir;

const std::string kInput = quillet_test::s1(0x0100, "ABC") + "\n";
const std::string kLoaded = quillet_test::formatLine("a.s19", quillet_test::kS19Name) +
                            quillet_test::summaryLine(1, "a.s19", 0x0100, 0x0102);

std::string outputLine(const std::string& name) {
  return quillet_test::outputLine(name, 3, 0x0100, 0x0102);
}

// Where descriptor 1 of the run goes, and whether descriptor 2 goes there too (2>&1).
enum class Out { kPipe, kFile, kPipeWithMessages, kFileWithMessages };

bool toFile(Out out) {
  return out == Out::kFile || out == Out::kFileWithMessages;
}

bool withMessages(Out out) {
  return out == Out::kPipeWithMessages || out == Out::kFileWithMessages;
}

std::string shown(Out out) {
  switch (out) {
    case Out::kPipe:
      return "to a pipe";
    case Out::kFile:
      return "to a file";
    case Out::kPipeWithMessages:
      return "to a pipe, 2>&1";
    case Out::kFileWithMessages:
      return "to a file, 2>&1";
  }
  return "";
}

void PrintTo(Out out, std::ostream* os) {
  *os << shown(out);
}

// What reached descriptor 1's pipe or file, and standard error where it was apart.
struct Streams {
  std::string out;
  std::string err;
  int status = -1;
};

// The file that a redirected standard output goes to, in the run's folder.
const char kStdoutFile[] = "stdout.bin";

Streams runTo(const TempDir& dir, const std::vector<std::string>& args, Out out,
              const std::function<void()>& more = {}) {
  const std::string file = dir.file(kStdoutFile);
  RunResult result = quillet_test::runProgram(
      QUILLET_EXE, args, dir.path(), "", quillet_test::kRunTimeout, [&file, out, &more] {
        if (toFile(out)) {
          const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
          dup2(fd, 1);
          close(fd);
        }
        if (withMessages(out)) {
          dup2(1, 2);
        }
        if (more) {
          more();
        }
      });
  Streams streams;
  streams.status = result.status;
  streams.out = toFile(out) ? dir.read(kStdoutFile) : result.out;
  streams.err = result.err;
  return streams;
}

// The names in the folder, sorted.
std::vector<std::string> namesIn(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> inputsAnd(Out out, std::vector<std::string> names) {
  if (toFile(out)) {
    names.push_back(kStdoutFile);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// ---- the image on standard output, the messages on standard error ----

struct NameRow {
  const char* row;
  std::string name;
  bool needsProc;
};

void PrintTo(const NameRow& row, std::ostream* os) {
  *os << row.name;
}

std::vector<NameRow> standardOutputNames() {
  return {{"Dash", "-", false},
          {"DevStdout", "/dev/stdout", true},
          {"DevFd1", "/dev/fd/1", true},
          {"ProcSelfFd1", "/proc/self/fd/1", true}};
}

class StandardOutputName
    : public ::testing::TestWithParam<std::tuple<NameRow, Out, bool /* quiet */>> {};

TEST_P(StandardOutputName, GetsTheImageAloneAndTheMessagesGoToStandardError) {
  const NameRow& name = std::get<0>(GetParam());
  const Out out = std::get<1>(GetParam());
  const bool quiet = std::get<2>(GetParam());
  if (name.needsProc && !fs::exists(name.name)) {
    GTEST_SKIP() << "no " << name.name;
  }
  TempDir dir;
  dir.write("a.s19", kInput);
  // -OV is not needed, and the messages would be the same with it.
  std::vector<std::string> args = {"a.s19", "-O=" + name.name};
  if (quiet) {
    args.push_back("-Q");
  }
  Streams streams = runTo(dir, args, out);
  if (withMessages(out) && !quiet) {
    // Refused before the input is read: no format line.
    EXPECT_EQ(streams.status, 255);
    EXPECT_EQ(streams.out, kBanner + quillet_test::sharedStandardOutputLine(name.name));
    EXPECT_EQ(streams.err, "");
  } else {
    EXPECT_EQ(streams.status, 0);
    EXPECT_EQ(streams.out, "ABC");
    EXPECT_EQ(streams.err, quiet ? "" : kBanner + kLoaded + outputLine(name.name));
  }
  EXPECT_EQ(namesIn(dir), inputsAnd(out, {"a.s19"})) << "no file of the run is left";
}

INSTANTIATE_TEST_SUITE_P(, StandardOutputName,
                         ::testing::Combine(::testing::ValuesIn(standardOutputNames()),
                                            ::testing::Values(Out::kPipe, Out::kFile,
                                                              Out::kPipeWithMessages,
                                                              Out::kFileWithMessages),
                                            ::testing::Bool()),
                         [](const ::testing::TestParamInfo<StandardOutputName::ParamType>& info) {
                           std::string out = shown(std::get<1>(info.param));
                           std::string name = std::string(std::get<0>(info.param).row) + "_";
                           for (char c : out) {
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           }
                           return name + (std::get<2>(info.param) ? "_Quiet" : "");
                         });

// The file standard output was redirected to, named as itself: the image is written into that
// very file (which exists, since the shell made it, and needs no -OV), never renamed over it.
TEST(StandardOutput, TheFileItWasRedirectedToIsStandardOutput) {
  for (bool defaultName : {false, true}) {
    SCOPED_TRACE(defaultName ? "the default output name" : "named by -O");
    TempDir dir;
    dir.write("a.s19", kInput);
    const std::string file = defaultName ? "a.BIN" : "log.bin";
    dir.write(file, quillet_test::kPreviousOutput);
    struct stat before;
    ASSERT_EQ(stat(dir.file(file).c_str(), &before), 0);
    std::vector<std::string> args = {"a.s19"};
    if (!defaultName) {
      args.push_back("-O=" + file);
    }
    const std::string path = dir.file(file);
    RunResult result = quillet_test::runProgram(
        QUILLET_EXE, args, dir.path(), "", quillet_test::kRunTimeout, [&path] {
          const int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
          dup2(fd, 1);
          close(fd);
        });
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, kBanner + kLoaded + outputLine(file));
    EXPECT_EQ(dir.read(file), "ABC");
    struct stat after;
    ASSERT_EQ(stat(dir.file(file).c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
    std::vector<std::string> expected = {file, "a.s19"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesIn(dir), expected);
  }
}

// A run that fails is a failure like any other: before the image, standard output gets nothing;
// once bytes have gone, the reader has what came (here a file-size limit cuts the stream).
TEST(StandardOutput, FailedRunsGiveTheirMessagesOnStandardError) {
  {
    SCOPED_TRACE("a checksum error");
    TempDir dir;
    std::string bad = kInput;
    bad[bad.size() - 2] = bad[bad.size() - 2] == '0' ? '1' : '0';
    dir.write("a.s19", bad);
    Streams streams = runTo(dir, {"a.s19", "-O=-"}, Out::kPipe);
    EXPECT_EQ(streams.status, 255);
    EXPECT_EQ(streams.out, "");
    EXPECT_EQ(streams.err, kBanner + quillet_test::formatLine("a.s19", quillet_test::kS19Name) +
                               quillet_test::checksumError(0, 0x32, 0x30));
  }
  {
    SCOPED_TRACE("a full device");
    TempDir dir;
    dir.write("a.s19", kInput);
    RunResult result = quillet_test::runProgram(QUILLET_EXE, {"a.s19", "-O=-"}, dir.path(), "",
                                                quillet_test::kRunTimeout, [] {
                                                  const int fd = open("/dev/full", O_WRONLY);
                                                  dup2(fd, 1);
                                                  close(fd);
                                                });
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(result.err,
              kBanner + kLoaded + quillet_test::writeErrorLine("No space left on device"));
  }
  {
    SCOPED_TRACE("a file-size limit part way through the image");
    TempDir dir;
    dir.write("whole.bin", quillet_test::patternBytes(0x10000, 13));
    const rlim_t room = 5000;
    Streams streams = runTo(dir, {"whole.bin", "-O=-"}, Out::kFile, [room] {
      const struct rlimit limit = {room, room};
      setrlimit(RLIMIT_FSIZE, &limit);
    });
    EXPECT_EQ(streams.status, 255);
    EXPECT_EQ(streams.out.size(), room);
    EXPECT_TRUE(streams.out == quillet_test::patternBytes(0x10000, 13).substr(0, room));
    EXPECT_EQ(streams.err, kBanner + quillet_test::binaryLines("whole.bin", 0, 0x10000, 0) +
                               quillet_test::chunkLines(0x10000) +
                               quillet_test::writeErrorLine("File too large"));
  }
  {
    SCOPED_TRACE("the messages are lost: no byte of the image is written");
    TempDir dir;
    dir.write("a.s19", kInput);
    Streams streams = runTo(dir, {"a.s19", "-O=-"}, Out::kPipe, [] { close(2); });
    EXPECT_EQ(streams.status, 255);
    EXPECT_EQ(streams.out, "");
  }
}

// A command file that names standard output is read after the first messages went out: a
// quiet run, which printed none, gets the image alone; any other is refused there, on standard
// error, before a byte of the image follows the messages.
TEST(StandardOutput, CommandFileThatNamesStandardOutput) {
  for (bool quiet : {false, true}) {
    SCOPED_TRACE(quiet ? "quiet" : "not quiet");
    TempDir dir;
    dir.write("a.s19", kInput);
    dir.write("cmd.qlc", "a.s19\n-O=-\n");
    std::vector<std::string> args = {"@cmd.qlc"};
    if (quiet) {
      args.push_back("-Q");
    }
    Streams streams = runTo(dir, args, Out::kPipe);
    if (quiet) {
      EXPECT_EQ(streams.status, 0);
      EXPECT_EQ(streams.out, "ABC");
      EXPECT_EQ(streams.err, "");
    } else {
      EXPECT_EQ(streams.status, 255);
      EXPECT_EQ(streams.out, kBanner + quillet_test::processing("cmd.qlc") + kLoaded +
                                 quillet_test::accepted("-O=-"));
      EXPECT_EQ(streams.err, quillet_test::sharedStandardOutputLine("-"));
    }
    EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"a.s19", "cmd.qlc"}));
  }
}

// Standard output appended to an input is still that input: the image must not go into it.
TEST(StandardOutput, StandardOutputOpenOnAnInputIsRefused) {
  TempDir dir;
  dir.write("a.s19", kInput);
  const std::string input = dir.file("a.s19");
  RunResult result = quillet_test::runProgram(
      QUILLET_EXE, {"a.s19", "-O=-", "-Q"}, dir.path(), "", quillet_test::kRunTimeout, [&input] {
        const int fd = open(input.c_str(), O_WRONLY | O_APPEND);
        dup2(fd, 1);
        close(fd);
      });
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.err, quillet_test::isAnInputLine("-"));
  EXPECT_EQ(dir.read("a.s19"), kInput);
}

// A link to another open descriptor is written through the name: the file that descriptor has
// open gets the image, and stays the same file.
class LinksToOtherDescriptors : public ::testing::TestWithParam<std::string> {};

TEST_P(LinksToOtherDescriptors, AreWrittenThroughTheirName) {
  const std::string& prefix = GetParam();
  if (!fs::exists(prefix)) {
    GTEST_SKIP() << "no " << prefix;
  }
  for (bool overwrite : {true, false}) {
    SCOPED_TRACE(overwrite ? "with -OV" : "without -OV");
    TempDir dir;
    dir.write("a.s19", kInput);
    dir.write("held.bin", quillet_test::kPreviousOutput);
    struct stat before;
    ASSERT_EQ(stat(dir.file("held.bin").c_str(), &before), 0);
    const std::string name = prefix + "3";
    std::vector<std::string> args = {"a.s19", "-O=" + name};
    if (overwrite) {
      args.push_back("-OV");
    }
    const std::string held = dir.file("held.bin");
    RunResult result = quillet_test::runProgram(QUILLET_EXE, args, dir.path(), "",
                                                quillet_test::kRunTimeout, [&held] {
                                                  const int fd = open(held.c_str(), O_RDWR);
                                                  if (fd != 3) {
                                                    dup2(fd, 3);
                                                    close(fd);
                                                  }
                                                });
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, overwrite ? 0 : 255);
    EXPECT_EQ(result.out,
              kBanner + kLoaded + (overwrite ? outputLine(name) : quillet_test::existsLine(name)));
    EXPECT_EQ(dir.read("held.bin"), overwrite ? "ABC" : quillet_test::kPreviousOutput);
    struct stat after;
    ASSERT_EQ(stat(dir.file("held.bin").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"a.s19", "held.bin"}));
  }
}

INSTANTIATE_TEST_SUITE_P(StandardOutput, LinksToOtherDescriptors,
                         ::testing::Values("/dev/fd/", "/proc/self/fd/"),
                         quillet_test::wordParamName);

// ---- signals while the run waits on a full pipe ----

// A pipe that takes no byte more: its writer end blocks until the reader reads.
struct FullPipe {
  int reader = -1;
  int writer = -1;
  FullPipe() {
    int ends[2];
    if (pipe(ends) != 0) {
      return;
    }
    reader = ends[0];
    writer = ends[1];
    const int flags = fcntl(writer, F_GETFL);
    fcntl(writer, F_SETFL, flags | O_NONBLOCK);
    char block[4096] = {};
    while (write(writer, block, sizeof block) > 0) {
    }
    while (write(writer, block, 1) > 0) {
    }
    fcntl(writer, F_SETFL, flags);
  }
  ~FullPipe() {
    close(reader);
    close(writer);
  }
  FullPipe(const FullPipe&) = delete;
  FullPipe& operator=(const FullPipe&) = delete;
};

// The state letter of the process in /proc ('S' while it waits), or 0.
char processState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The name in parentheses may hold any character; the state follows the last ')'.
  const size_t end = text.rfind(')');
  return end != std::string::npos && end + 2 < text.size() ? text[end + 2] : 0;
}

bool hasTemporaryFile(const TempDir& dir) {
  for (const std::string& name : namesIn(dir)) {
    if (name.rfind(".quillet-", 0) == 0) {
      return true;
    }
  }
  return false;
}

// Waits up to ten seconds for done; true when it came.
bool waitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 10000; ++i) {
    if (done()) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

// The run writes its messages to a pipe that nobody reads: it waits there, the temporary file
// made, when it flushes them before the output takes its name (or, with the image on standard
// output, while it writes the image). SIGINT or SIGTERM ends it at once, by that signal, and
// leaves the folder as it was. A row: the signal, whether an output is there before, and
// whether the image goes to standard output.
using SignalRow = std::tuple<int, bool, bool>;

class SignalEndsARunThatWaitsOnAFullPipe : public ::testing::TestWithParam<SignalRow> {};

TEST_P(SignalEndsARunThatWaitsOnAFullPipe, AndLeavesTheFolderAsItWas) {
  if (!fs::exists("/proc/self/stat")) {
    GTEST_SKIP() << "no /proc to see that the run waits";
  }
  const int signal = std::get<0>(GetParam());
  const bool existing = std::get<1>(GetParam());
  const bool standardOutput = std::get<2>(GetParam());
  TempDir dir;
  dir.write("a.s19", kInput);
  if (existing) {
    dir.write("out.bin", quillet_test::kPreviousOutput);
  }
  const std::vector<std::string> before = namesIn(dir);
  FullPipe full;
  ASSERT_GE(full.writer, 0);
  std::vector<std::string> words = {QUILLET_EXE, "a.s19"};
  if (standardOutput) {
    words.insert(words.end(), {"-O=-", "-Q"});
  } else {
    words.insert(words.end(), {"-O=out.bin", "-OV"});
  }
  std::vector<char*> argv;
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(full.writer, 1);
    dup2(null, 2);
    if (chdir(dir.path().c_str()) != 0) {
      _exit(127);
    }
    // The test's own handlers and mask must not pass to the run.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(signal, SIG_DFL);
    execv(argv[0], argv.data());
    _exit(127);
  }
  ASSERT_GT(pid, 0);
  const bool waiting = waitFor(
      [&] { return (standardOutput || hasTemporaryFile(dir)) && processState(pid) == 'S'; });
  EXPECT_TRUE(waiting) << "the run never waited on the pipe";
  kill(pid, signal);
  int status = 0;
  const bool ended = waitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; });
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    ADD_FAILURE() << "the signal did not end the run";
  } else {
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
  }
  EXPECT_EQ(namesIn(dir), before) << "no temporary file is left";
  if (existing) {
    EXPECT_EQ(dir.read("out.bin"), quillet_test::kPreviousOutput);
  }
}

INSTANTIATE_TEST_SUITE_P(StandardOutput, SignalEndsARunThatWaitsOnAFullPipe,
                         ::testing::Combine(::testing::Values(SIGINT, SIGTERM), ::testing::Bool(),
                                            ::testing::Bool()),
                         [](const ::testing::TestParamInfo<SignalRow>& info) {
                           return std::string(std::get<0>(info.param) == SIGINT ? "SIGINT"
                                                                                : "SIGTERM") +
                                  (std::get<1>(info.param) ? "_AnOutputBefore" : "") +
                                  (std::get<2>(info.param) ? "_TheImageOnStandardOutput" : "");
                         });

}  // namespace
