#ifndef QUILLET_TESTS_SUPPORT_PROCESS_H_
#define QUILLET_TESTS_SUPPORT_PROCESS_H_

// Runs the real executable for end-to-end tests and gives temporary folders to run it in.

#include <stdlib.h>

#ifndef _WIN32
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace quillet_test {

#ifndef _WIN32
// Starting the program needs fork and exec; the Windows build runs only the unit tests, which
// use TempDir alone.
struct RunResult {
  std::string out;
  std::string err;
  int status = -1;        // exit status, or -1 when the process did not exit normally
  bool timedOut = false;  // killed at its time limit; err then ends with a line that says so
};

// Far beyond what any run takes, even under valgrind: only a run that hangs reaches it.
inline constexpr std::chrono::milliseconds kRunTimeout{60000};

// The words of $QUILLET_TEST_WRAPPER (for instance "valgrind --error-exitcode=1 -q"), which
// every run is started under.
inline std::vector<std::string> wrapperWords() {
  std::vector<std::string> words;
  const char* wrapper = getenv("QUILLET_TEST_WRAPPER");
  if (wrapper != nullptr) {
    std::istringstream stream(wrapper);
    std::string word;
    while (stream >> word) {
      words.push_back(word);
    }
  }
  return words;
}

// Runs program with args (word 0 is set to program) in folder cwd, with no standard input.
// A run still going after timeout is killed, with everything it started, and fails: status
// -1, timedOut set. childSetup, when given, runs in the child just before the program starts,
// to change its descriptors or limits; what it takes away from standard output and error is
// missing from out and err.
inline RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                            const std::string& cwd, const std::string& argv0 = "",
                            std::chrono::milliseconds timeout = kRunTimeout,
                            const std::function<void()>& childSetup = {}) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + timeout;
  std::vector<std::string> words = wrapperWords();
  size_t programIndex = words.size();
  words.push_back(program);
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) {
    argv.push_back(w.data());
  }
  argv.push_back(nullptr);
  std::string shownArgv0 = argv0.empty() ? program : argv0;
  if (programIndex == 0) {
    argv[0] = shownArgv0.data();
  }

  int outPipe[2];
  int errPipe[2];
  if (pipe(outPipe) != 0) {
    return RunResult{};
  }
  if (pipe(errPipe) != 0) {
    close(outPipe[0]);
    close(outPipe[1]);
    return RunResult{};
  }
  pid_t pid = fork();
  if (pid < 0) {
    for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) {
      close(fd);
    }
    return RunResult{};
  }
  if (pid == 0) {
    // A process group of its own, so that a hanging run is killed together with whatever it
    // started (a wrapper's children, a shell's commands).
    setpgid(0, 0);
    int devNull = open("/dev/null", O_RDONLY);
    dup2(devNull, 0);
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    close(outPipe[0]);
    close(errPipe[0]);
    if (chdir(cwd.c_str()) != 0) {
      _exit(127);
    }
    if (childSetup) {
      childSetup();
    }
    execv(words[0].c_str(), argv.data());
    _exit(127);
  }
  // Set on both sides: whichever runs first, the group exists before it could be killed.
  setpgid(pid, pid);
  close(outPipe[1]);
  close(errPipe[1]);

  RunResult result;
  auto millisecondsLeft = [&deadline]() {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, 1 << 30));
  };
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  int open = 2;
  char buffer[65536];
  while (open > 0 && !result.timedOut) {
    int left = millisecondsLeft();
    int ready = left > 0 ? poll(fds, 2, left) : 0;
    if (ready < 0 && errno == EINTR) {
      continue;
    }
    if (ready < 0) {
      break;
    }
    if (ready == 0) {
      result.timedOut = true;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
        ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
          continue;
        }
        if (got <= 0) {
          close(fds[i].fd);
          fds[i].fd = -1;
          --open;
        } else {
          (i == 0 ? result.out : result.err).append(buffer, static_cast<size_t>(got));
        }
      }
    }
  }
  for (pollfd& entry : fds) {
    if (entry.fd >= 0) {
      close(entry.fd);
    }
  }

  // The streams may close before the process ends; its end is awaited within the same limit.
  // It is usually a matter of microseconds, so the pauses start short.
  int status = 0;
  pid_t ended = 0;
  long pauseNanoseconds = 10000;
  while (!result.timedOut) {
    ended = waitpid(pid, &status, WNOHANG);
    if (ended != 0 && !(ended < 0 && errno == EINTR)) {
      break;
    }
    if (millisecondsLeft() == 0) {
      result.timedOut = true;
      break;
    }
    const timespec pause = {0, pauseNanoseconds};
    nanosleep(&pause, nullptr);
    pauseNanoseconds = std::min(pauseNanoseconds * 2, 1000000L);
  }
  if (result.timedOut) {
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    while ((ended = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    result.status = -1;
    result.err += "[runProgram: " + program + " killed after " + std::to_string(timeout.count()) +
                  " ms without finishing]\n";
    return result;
  }
  result.status = ended == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}
#endif  // _WIN32

// A fresh temporary folder, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir() {
#ifdef _WIN32
    // No mkdtemp: numbered names are tried until one is created fresh. Tests name files by
    // paths relative to the current folder, which do not exist across drives, so the folder
    // goes to the current drive when the temporary folder is on another.
    static unsigned counter = 0;
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    std::filesystem::path base = std::filesystem::temp_directory_path();
    if (base.root_name() != std::filesystem::current_path().root_name()) {
      base = std::filesystem::current_path();
    }
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      std::filesystem::path candidate =
          base / ("quillet-test-" + std::to_string(stamp) + "-" + std::to_string(counter++));
      std::error_code error;
      if (std::filesystem::create_directory(candidate, error)) {
        path_ = candidate.string();
      }
    }
#else
    std::string pattern = (std::filesystem::temp_directory_path() / "quillet-test-XXXXXX").string();
    path_ = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
#endif
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const {
    return path_;
  }
  std::string file(const std::string& name) const {
    return path_ + "/" + name;
  }

  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream stream(file(name), std::ios::binary);
    stream << bytes;
  }
  std::string read(const std::string& name) const {
    std::ifstream stream(file(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
  }
  bool exists(const std::string& name) const {
    return std::filesystem::exists(file(name));
  }

 private:
  std::string path_;
};

}  // namespace quillet_test

#endif  // QUILLET_TESTS_SUPPORT_PROCESS_H_
