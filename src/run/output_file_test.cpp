#include "run/output_file.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>

#ifndef _WIN32
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/process.h"
#include "support/string_sink.h"

namespace quillet {
namespace {

namespace fs = std::filesystem;
using quillet_test::TempDir;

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

struct Outcome {
  bool created = false;
  bool finished = false;
  std::string messages;
};

// Creates the output called name, writes bytes to it, and finishes it with the writer's
// verdict: written false stands for a write error that the writer has reported.
Outcome writeOutput(const char* name, bool overwrite, const std::string& bytes,
                    bool written = true) {
  StringSink out;
  Sink sink = out.sink();
  Outcome outcome;
  OutputFile file;
  outcome.created = createOutputFile(file, name, overwrite, sink);
  if (outcome.created) {
    EXPECT_NE(file.stream, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), file.stream);
    outcome.finished = finishOutputFile(file, written, sink);
    EXPECT_EQ(file.stream, nullptr);
  }
  outcome.messages = out.text;
  return outcome;
}

Outcome writeOutput(const std::string& name, bool overwrite, const std::string& bytes,
                    bool written = true) {
  return writeOutput(name.c_str(), overwrite, bytes, written);
}

std::string cannotCreate(const std::string& name) {
  return "Cannot create output file \"" + name + "\".\n";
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
      StringSink out;
      Sink sink = out.sink();
      {
        OutputFile file;
        ASSERT_TRUE(createOutputFile(file, dir.file("out.bin").c_str(), true, sink));
        fwrite(kImage.data(), 1, kImage.size(), file.stream);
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
  EXPECT_EQ(outcome.messages,
            "Output file \"" + dir.file("out.bin") + "\" already exists (use -OV option).\n");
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
      // Whatever opens for reading is there; on some systems a folder does.
      FILE* reading = row.absent ? nullptr : fopen(row.name.c_str(), "r");
      const bool existenceTest = !overwrite && reading != nullptr;
      if (reading != nullptr) {
        fclose(reading);
      }
      EXPECT_EQ(outcome.messages, existenceTest ? "Output file \"" + row.name +
                                                      "\" already exists (use -OV option).\n"
                                                : cannotCreate(row.absent ? "(null)" : row.name));
      EXPECT_EQ(entriesIn(dir.path()), before);
    }
  }
  EXPECT_EQ(dir.read("sub/keep"), "k");
  EXPECT_EQ(dir.read("plain"), kOld);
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

#else

struct stat statusOf(const std::string& path) {
  struct stat status;
  EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
  return status;
}

unsigned modeOf(const std::string& path) {
  return statusOf(path).st_mode & 07777;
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
    std::vector<std::pair<std::string, std::string> > links;  // link, text
    std::vector<std::string> files;                           // hold kOld before the run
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

      Outcome outcome = writeOutput(dir.file(row.output), true, kImage, written);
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

// Whatever started the tests may have blocked them; the tests need them free to begin with.
void freeStopSignals() {
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  sigaddset(&stops, SIGHUP);
  sigprocmask(SIG_UNBLOCK, &stops, nullptr);
}

bool stopSignalsHeld() {
  sigset_t mask;
  sigprocmask(SIG_BLOCK, nullptr, &mask);
  return sigismember(&mask, SIGINT) == 1 && sigismember(&mask, SIGTERM) == 1 &&
         sigismember(&mask, SIGHUP) == 1;
}

// A device or a pipe is written as it is: no temporary file beside it, and the stop signals
// stay free, since such a write may wait for as long as the reader likes.
TEST(OutputFile, DevicesAndPipesAreWrittenDirectly) {
  freeStopSignals();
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
    EXPECT_FALSE(stopSignalsHeld());
    fwrite(kImage.data(), 1, kImage.size(), file.stream);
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

TEST(OutputFile, StopSignalsAreHeldOnlyWhileAFileIsHalfMade) {
  freeStopSignals();
  for (bool existing : {false, true}) {
    for (bool written : {true, false}) {
      SCOPED_TRACE(std::string(existing ? "replacing" : "new") + (written ? "" : ", failing"));
      TempDir dir;
      if (existing) {
        dir.write("out.bin", kOld);
      }
      StringSink out;
      Sink sink = out.sink();
      {
        OutputFile file;
        ASSERT_TRUE(createOutputFile(file, dir.file("out.bin").c_str(), true, sink));
        EXPECT_TRUE(stopSignalsHeld());
        EXPECT_EQ(finishOutputFile(file, written, sink), written);
        EXPECT_FALSE(stopSignalsHeld());
      }
      EXPECT_FALSE(stopSignalsHeld());
    }
  }
  {
    SCOPED_TRACE("never finished");
    TempDir dir;
    StringSink out;
    Sink sink = out.sink();
    {
      OutputFile file;
      ASSERT_TRUE(createOutputFile(file, dir.file("out.bin").c_str(), true, sink));
    }
    EXPECT_FALSE(stopSignalsHeld());
  }
  {
    SCOPED_TRACE("refused");
    TempDir dir;
    EXPECT_FALSE(writeOutput(dir.file("missing/out.bin"), true, kImage).created);
    EXPECT_FALSE(stopSignalsHeld());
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

// A stop signal that comes while the temporary file exists ends the process, but only once the
// file is gone: the folder is as it was before the run.
TEST(OutputFile, StopSignalWhileTheTemporaryFileExistsRemovesIt) {
  freeStopSignals();
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    for (bool existing : {false, true}) {
      for (bool finished : {true, false}) {
        SCOPED_TRACE(std::string(strsignal(signal)) + (existing ? ", replacing" : ", new") +
                     (finished ? ", then finished" : ", then abandoned"));
        TempDir dir;
        if (existing) {
          dir.write("out.bin", kOld);
        }
        const std::vector<std::string> before = entriesIn(dir.path());
        const std::string name = dir.file("out.bin");
        ChildEnd end = inChild([&](Sink& sink) {
          ::signal(signal, SIG_DFL);
          OutputFile file;
          if (!createOutputFile(file, name.c_str(), true, sink)) {
            return 2;
          }
          fwrite(kImage.data(), 1, kImage.size(), file.stream);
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
TEST(OutputFile, IgnoredStopSignalLetsTheOutputComplete) {
  TempDir dir;
  dir.write("out.bin", kOld);
  const std::string name = dir.file("out.bin");
  ChildEnd end = inChild([&](Sink& sink) {
    ::signal(SIGHUP, SIG_IGN);
    OutputFile file;
    if (!createOutputFile(file, name.c_str(), true, sink)) {
      return 2;
    }
    fwrite(kImage.data(), 1, kImage.size(), file.stream);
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
  } rows[] = {
      {"read-only folder, no output", 0555, -1, true, false, false, "", false, false},
      {"read-only folder, writable output is written in place", 0555, 0666, true, true, true,
       kImage, true, false},
      {"read-only folder, write error empties the output written in place", 0555, 0666, false, true,
       false, "", true, false},
      {"read-only folder, read-only output", 0555, 0444, true, false, false, kOld, true, false},
      {"writable folder, read-only output is not replaced", 0777, 0444, true, false, false, kOld,
       true, false},
      {"sticky folder, another user's writable output is written in place", 01777, 0666, true, true,
       true, kImage, true, true},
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
          fwrite(kImage.data(), 1, kImage.size(), file.stream);
          return finishOutputFile(file, written, sink) ? 3 : 1;
        },
        true);
    ASSERT_NE(end.exitStatus, 120) << "cannot become user 65534";
    EXPECT_EQ(end.exitStatus, (row.created ? 1 : 0) | (row.finished ? 2 : 0));
    EXPECT_EQ(end.messages, row.created ? "" : cannotCreate(name));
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
