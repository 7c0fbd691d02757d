// parseInputSpec on arbitrary words. Each word is parsed as a command-file line twice: at the end
// of an exactly sized heap block, where a read past its terminator is caught, and in a 4096-byte
// buffer whose bytes behind the terminator hold "=1,2,3", which must change nothing. Then once
// more as a command-line word, which must come out the same unless a ';' stands in its line.

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>

#include "input/input_spec.h"
#include "support/string_sink.h"

// The harness drives the library from outside it.
using namespace quillet;

namespace {

constexpr size_t kBufferSize = 4096;

struct Parsed {
  InputSpecResult result;
  BinarySpec spec;
  std::string word;  // the buffer's bytes up to the word's original length, after the call
  std::string output;
};

[[noreturn]] void fail(const char* what, const std::string& word, const Parsed& parsed) {
  fprintf(stderr, "input spec: %s\nword: \"%.200s\" result %d\noutput: %.2000s\n", what,
          word.c_str(), static_cast<int>(parsed.result), parsed.output.c_str());
  abort();
}

Parsed parse(char* buffer, size_t length, InputPlace place = InputPlace::kCommandFile) {
  Parsed parsed;
  StringSink output;
  Sink sink = output.sink();
  // A value left from the word before must never be taken for this one's.
  parsed.spec.endAddress = 0x1234;
  parsed.result = parseInputSpec(buffer, parsed.spec, place, sink);
  parsed.word.assign(buffer, length + 1);
  parsed.output = output.text;
  return parsed;
}

bool sameSpec(const BinarySpec& a, const BinarySpec& b) {
  return a.isBinary == b.isBinary && a.hasParameters == b.hasParameters &&
         a.loadAddress == b.loadAddress && a.dataLength == b.dataLength &&
         a.dataOffset == b.dataOffset && a.endAddress == b.endAddress;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const void* nul = memchr(data, '\0', size);
  size_t length =
      nul != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - data) : size;
  if (length >= kBufferSize) {
    length = kBufferSize - 1;
  }
  const std::string word(reinterpret_cast<const char*>(data), length);

  char* exact = static_cast<char*>(malloc(length + 1));
  memcpy(exact, word.c_str(), length + 1);
  Parsed tight = parse(exact, length);
  free(exact);

  char* roomy = static_cast<char*>(malloc(kBufferSize));
  memset(roomy, ',', kBufferSize);
  memcpy(roomy, word.c_str(), length + 1);
  if (length + 7 < kBufferSize) {
    memcpy(roomy + length + 1, "=1,2,3", 7);
  }
  Parsed loose = parse(roomy, length);
  free(roomy);

  char* commandLine = static_cast<char*>(malloc(length + 1));
  memcpy(commandLine, word.c_str(), length + 1);
  Parsed onCommandLine = parse(commandLine, length, InputPlace::kCommandLine);
  free(commandLine);

  if (tight.result != loose.result || !sameSpec(tight.spec, loose.spec) ||
      tight.word != loose.word || tight.output != loose.output) {
    fail("bytes behind the terminator changed the outcome", word, tight);
  }
  const Parsed& p = tight;
  const BinarySpec& spec = p.spec;
  if (spec.endAddress != 0x1234) {
    fail("the end address was touched", word, p);
  }
  if (spec.dataLength < 0 || spec.dataLength > 0x10000 || (spec.hasParameters && !spec.isBinary)) {
    fail("a field is out of its range", word, p);
  }
  // The name is one: from the first character that is no blank up to the first "=", ",", ";" or
  // line end, without trailing blanks.
  size_t nameStart = word.find_first_not_of(" \t");
  if (nameStart == std::string::npos) {
    nameStart = length;
  }
  size_t nameEnd = word.find_first_of("=,;\r\n", nameStart);
  if (nameEnd == std::string::npos) {
    nameEnd = length;
  }
  while (nameEnd > nameStart && (word[nameEnd - 1] == ' ' || word[nameEnd - 1] == '\t')) {
    --nameEnd;
  }
  const std::string name = word.substr(nameStart, nameEnd - nameStart);
  const size_t lineEnd = std::min(word.find_first_of("\r\n"), word.size());
  const size_t comment = word.find(';');
  if (!name.empty() && comment < lineEnd) {
    std::string shown = word.substr(comment, lineEnd - comment);
    shown.erase(shown.find_last_not_of(" \t") + 1);
    const std::string expected = "Invalid parameter \"" + shown + "\" (file \"" + name + "\").\n";
    if (onCommandLine.result != InputSpecResult::kRefused || onCommandLine.output != expected) {
      fail("a command-line word with a ';' was not refused from there", word, onCommandLine);
    }
  } else if (onCommandLine.result != tight.result || !sameSpec(onCommandLine.spec, tight.spec) ||
             onCommandLine.word != tight.word || onCommandLine.output != tight.output) {
    fail("a command-line word without a ';' came out otherwise than a line", word, onCommandLine);
  }
  if (name.empty()) {
    const bool blank = word.find_first_not_of(" \t\r\n") == std::string::npos;
    const bool refused = p.result == InputSpecResult::kRefused &&
                         p.output.compare(0, 7, "Input \"") == 0 &&
                         p.output.find("\" names no file.\n") == p.output.size() - 17;
    if ((p.result == InputSpecResult::kNoName) != blank || (!blank && !refused) ||
        p.word != word + std::string(1, '\0') || spec.isBinary || spec.hasParameters ||
        spec.dataLength != 0 || spec.loadAddress != 0 || spec.dataOffset != 0 ||
        (blank && !p.output.empty())) {
      fail("a word without a name was not passed over or refused alone", word, p);
    }
    return 0;
  }
  if (p.result == InputSpecResult::kNoName || strcmp(p.word.c_str(), name.c_str()) != 0) {
    fail("the name is not the word's name, cut out", word, p);
  }
  if (p.result == InputSpecResult::kRefused) {
    const bool wraps = p.output.find("would cause buffer wrap around.\n") != std::string::npos &&
                       static_cast<int32_t>(spec.loadAddress) + spec.dataLength > 0x10000 &&
                       spec.isBinary && spec.hasParameters;
    const bool invalid = p.output.compare(0, 19, "Invalid parameter \"") == 0 &&
                         p.output.find("\" (file \"" + name + "\").\n") != std::string::npos;
    if ((!wraps && !invalid) || std::count(p.output.begin(), p.output.end(), '\n') != 1 ||
        p.output.back() != '\n') {
      fail("a refusal without its reason", word, p);
    }
    return 0;
  }
  if (static_cast<int32_t>(spec.loadAddress) + spec.dataLength > 0x10000) {
    fail("an accepted word wraps the image", word, p);
  }
  // An accepted word prints nothing: the length of a word without one is told once the file is
  // open.
  if (!p.output.empty()) {
    fail("unexpected output", word, p);
  }
  return 0;
}
