#ifndef QUILLET_TESTS_SUPPORT_PROCESS_H_
#define QUILLET_TESTS_SUPPORT_PROCESS_H_

// Runs the real executable for end-to-end tests and gives temporary folders to run it in.

#include <stdlib.h>

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <fstream>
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
  int status = -1;  // exit status, or -1 when the process did not exit normally
};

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
inline RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                            const std::string& cwd, const std::string& argv0 = "") {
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
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0) {
    return RunResult{};
  }
  pid_t pid = fork();
  if (pid == 0) {
    int devNull = open("/dev/null", O_RDONLY);
    dup2(devNull, 0);
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    close(outPipe[0]);
    close(errPipe[0]);
    if (chdir(cwd.c_str()) != 0) {
      _exit(127);
    }
    execv(words[0].c_str(), argv.data());
    _exit(127);
  }
  close(outPipe[1]);
  close(errPipe[1]);
  RunResult result;
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  int open = 2;
  char buffer[65536];
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) {
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
        ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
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
  int status = 0;
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
