// parseOption on arbitrary words. The input is split at NUL bytes into up to eight words, each
// copied to an exactly sized heap block and applied in turn to one RunSettings, as the words
// of one command line are; text values must keep referring into the words they came from.

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "options/option_parser.h"
#include "options/run_settings.h"
#include "text/scan.h"

// The harness drives the library from outside it.
using namespace quillet;

namespace {

constexpr size_t kMaxWords = 8;

[[noreturn]] void fail(const char* what, const char* word) {
  fprintf(stderr, "option parser: %s\nword: \"%.200s\"\n", what, word);
  abort();
}

bool inside(const char* text, const std::vector<char*>& words, const std::vector<size_t>& lengths) {
  for (size_t i = 0; i < words.size(); ++i) {
    if (text >= words[i] && text <= words[i] + lengths[i]) {
      return true;
    }
  }
  return false;
}

// The values the table lets through: Startaddr to FFFF, Length to 10000, Fill to FF.
bool valuesValid(const RunSettings& s) {
  return s.startAddress <= 0xFFFF && s.outputLength <= 0x10000 && s.fillValue <= 0xFF;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<char*> words;
  std::vector<size_t> lengths;
  size_t start = 0;
  while (start <= size && words.size() < kMaxWords) {
    const void* nul = memchr(data + start, '\0', size - start);
    size_t end =
        nul != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - data) : size;
    size_t length = end - start;
    char* word = static_cast<char*>(malloc(length + 1));
    memcpy(word, data + start, length);
    word[length] = '\0';
    words.push_back(word);
    lengths.push_back(length);
    start = end + 1;
  }

  // The first byte chooses where the words come from: the command line or a command file.
  const OptionPlace place =
      size > 0 && (data[0] & 1) != 0 ? OptionPlace::kCommandFile : OptionPlace::kCommandLine;
  RunSettings settings;
  for (char* word : words) {
    const RunSettings before = settings;
    bool taken = parseOption(word, optionTable, settings, place);
    if (!valuesValid(settings)) {
      fail("a value larger than its option can hold", word);
    }
    if (settings.optionErrorText == nullptr) {
      fail("no reason text", word);
    }
    if (!taken && settings.optionErrorText[0] == '\0') {
      fail("a refusal without a reason", word);
    }
    if (place == OptionPlace::kCommandFile &&
        (settings.fillValue != before.fillValue || settings.version)) {
      fail("a command-line-only option took effect in a command file", word);
    }
    if (settings.convertText != nullptr && settings.convertText != before.convertText &&
        matchKeyword(viewOf(settings.convertText), kConvertKeywords) == 0) {
      fail("a Convert text that names no format", word);
    }
    // Every text still readable, and inside one of the words.
    for (const char* text : {settings.convertText, settings.outputName}) {
      if (text != nullptr && (!inside(text, words, lengths) || strlen(text) > size)) {
        fail("a text value does not refer into a word", word);
      }
    }
    if (strlen(settings.optionErrorText) > 40) {
      fail("reason text too long", word);
    }
  }
  for (char* word : words) {
    free(word);
  }
  return 0;
}
