// A whole run in process: a command file and up to two input files made from the fuzzer's
// bytes, written into a fresh folder, and the run's words and options chosen by a header.
//
// Input layout: six header bytes, then the command file, the first input and the second input,
// separated by the marker "\n~~\n".
//   header[0]: options (bit 0 -OV, bits 1-2 Convert none/HEX/DBG/plain switch, bit 3 -F=FF,
//              bit 4 -S=100, bit 5 -L=20, bit 6 -B, bit 7 -O=out.bin)
//   header[1]: names (bits 0-2 first input, bits 3-4 second input, bit 5 command file saved as
//              cmd.QLC, bit 6 second input named on the command line with binary parameters,
//              bit 7 that word before "@cmd")
//   header[2..5]: load address (two bytes), data length and data offset of that word
//
// After each run: the status is 0 or 255; 255 leaves the folder exactly as it was (no output
// file appears, none changes); 0 leaves the output file in place with the size its summary
// line gives. Every message is a whole, short line.
//
// The run opens files relative to the current folder, so each iteration runs inside its own
// folder; "/" in the command file becomes "_", so no name can lead out of that folder.

#include <dirent.h>
#include <fcntl.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "image/image.h"
#include "run/run_context.h"
#include "run/run_sequence.h"
#include "support/string_sink.h"

// The harness drives the library from outside it.
using namespace quillet;

namespace {

constexpr size_t kHeaderSize = 6;
constexpr char kMarker[] = "\n~~\n";

const char* const kFirstNames[] = {"a.s19", "a.hex", "a.dbg", "a.bin",
                                   "a.img", "a",     "A.BIN", "a.txt"};
const char* const kSecondNames[] = {"b.hex", "b.s19", "b.bin", "b.img"};
const char* const kPreviousOutput = "previous output\n";

std::string gOriginalFolder;
std::string gSandbox;

[[noreturn]] void fail(const char* what, const std::string& output) {
  fprintf(stderr, "whole run: %s\n--- output ---\n%.6000s\n", what, output.c_str());
  abort();
}

void setUpSandbox() {
  char* cwd = getcwd(nullptr, 0);
  gOriginalFolder = cwd != nullptr ? cwd : ".";
  free(cwd);
  const char* tmp = getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/quillet-fuzz-run-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    perror("mkdtemp");
    abort();
  }
  gSandbox = pattern;
  atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(gSandbox, ignored);
  });
}

void writeFile(const std::string& name, const std::string& bytes) {
  FILE* file = fopen(name.c_str(), "wb");
  if (file == nullptr) {
    perror(name.c_str());
    abort();
  }
  fwrite(bytes.data(), 1, bytes.size(), file);
  fclose(file);
}

std::string readFile(const std::string& name) {
  std::string bytes;
  FILE* file = fopen(name.c_str(), "rb");
  if (file == nullptr) {
    return bytes;
  }
  char chunk[4096];
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) {
    bytes.append(chunk, got);
  }
  fclose(file);
  return bytes;
}

// Every entry of the current folder with its kind and, for files, its bytes.
std::map<std::string, std::string> snapshot() {
  std::map<std::string, std::string> entries;
  DIR* dir = opendir(".");
  if (dir == nullptr) {
    abort();
  }
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") {
      continue;
    }
    struct stat status;
    if (lstat(name.c_str(), &status) != 0) {
      continue;
    }
    entries[name] = S_ISREG(status.st_mode) ? "f" + readFile(name) : "other";
  }
  closedir(dir);
  return entries;
}

std::vector<std::string> splitParts(const uint8_t* data, size_t size) {
  std::string rest(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> parts;
  size_t start = 0;
  while (parts.size() < 2) {
    size_t at = rest.find(kMarker, start);
    if (at == std::string::npos) {
      break;
    }
    parts.push_back(rest.substr(start, at - start));
    start = at + sizeof kMarker - 1;
  }
  parts.push_back(rest.substr(start));
  parts.resize(3);
  return parts;
}

std::string hex(unsigned value) {
  char text[8];
  snprintf(text, sizeof text, "%X", value);
  return text;
}

void checkMessages(const std::string& output) {
  if (output.empty() || output.back() != '\n') {
    fail("the output does not end with a whole line", output);
  }
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find('\n', start);
    // The longest message holds a command-file line of 255 characters and a fixed text.
    if (end - start > 400) {
      fail("a message line is longer than any message", output);
    }
    start = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHeaderSize) {
    return 0;
  }
  if (gSandbox.empty()) {
    setUpSandbox();
  }
  const uint8_t options = data[0];
  const uint8_t names = data[1];
  std::vector<std::string> parts = splitParts(data + kHeaderSize, size - kHeaderSize);
  std::string& commandFile = parts[0];
  for (char& c : commandFile) {
    if (c == '/') {
      c = '_';
    }
  }

  const std::string folder = gSandbox + "/run";
  if (mkdir(folder.c_str(), 0700) != 0 || chdir(folder.c_str()) != 0) {
    perror(folder.c_str());
    abort();
  }

  const std::string first = kFirstNames[names & 7];
  const std::string second = kSecondNames[(names >> 3) & 3];
  writeFile((names & 0x20) != 0 ? "cmd.QLC" : "cmd", commandFile);
  writeFile(first, parts[1]);
  writeFile(second, parts[2]);
  // Outputs that already exist must survive every failed run unchanged.
  if ((data[5] & 1) != 0) {
    writeFile("out.bin", kPreviousOutput);
    writeFile("cmd.BIN", kPreviousOutput);
  }

  std::vector<std::string> words = {"quillet"};
  std::string binaryWord;
  if ((names & 0x40) != 0) {
    binaryWord = second + "=" + hex(static_cast<unsigned>(data[2] << 8 | data[3])) + "," +
                 hex(data[4]) + "," + hex(data[5]);
  }
  if (!binaryWord.empty() && (names & 0x80) != 0) {
    words.push_back(binaryWord);
  }
  words.push_back("@cmd");
  if (!binaryWord.empty() && (names & 0x80) == 0) {
    words.push_back(binaryWord);
  }
  if ((options & 0x01) != 0) {
    words.push_back("-OV");
  }
  static const char* const kConvert[] = {nullptr, "-C=HEX", "-c:dbg", "-C"};
  if (kConvert[(options >> 1) & 3] != nullptr) {
    words.push_back(kConvert[(options >> 1) & 3]);
  }
  if ((options & 0x08) != 0) {
    words.push_back("-F=FF");
  }
  if ((options & 0x10) != 0) {
    words.push_back("-S=100");
  }
  if ((options & 0x20) != 0) {
    words.push_back("-L=20");
  }
  if ((options & 0x40) != 0) {
    words.push_back("-B");
  }
  if ((options & 0x80) != 0) {
    words.push_back("-O=out.bin");
  }
  std::vector<char*> argv;
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);

  const std::map<std::string, std::string> before = snapshot();

  StringSink output;
  void* storage = malloc(sizeof(RunContext));
  RunContext* context = new (storage) RunContext(output.sink());
  int status = runQuillet(*context, static_cast<int>(argv.size()) - 1, argv.data());
  const char* named = outputFileName(context->settings, context->defaultOutputName);
  std::string outputName = named != nullptr ? named : "";
  context->~RunContext();
  free(storage);

  if (status != 0 && status != 255) {
    fail("the status is neither 0 nor 255", output.text);
  }
  checkMessages(output.text);
  if (status == 255) {
    if (snapshot() != before) {
      fail("a failed run changed the folder", output.text);
    }
  } else {
    struct stat file;
    if (outputName.empty() || stat(outputName.c_str(), &file) != 0 || !S_ISREG(file.st_mode)) {
      fail("a successful run left no output file", output.text);
    }
    size_t last = output.text.rfind('\n', output.text.size() - 2);
    std::string summary = output.text.substr(last == std::string::npos ? 0 : last + 1);
    std::string expectedStart = "Output file \"" + outputName + "\" has ";
    unsigned long count = 0;
    if (summary.compare(0, expectedStart.size(), expectedStart) != 0 ||
        sscanf(summary.c_str() + expectedStart.size(), "%lu bytes", &count) != 1) {
      fail("a successful run does not end with the output summary", output.text);
    }
    if (static_cast<unsigned long>(file.st_size) != count) {
      fail("the output file's size differs from its summary", output.text);
    }
  }

  if (chdir(gOriginalFolder.c_str()) != 0) {
    abort();
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return 0;
}
