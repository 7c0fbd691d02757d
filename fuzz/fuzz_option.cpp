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

bool flagsValid(const RunSettings& s) {
  const uint16_t flags[] = {s.binaryFlag, s.convertFlag, s.fillFlag, s.outputFlag, s.overwriteFlag,
                            s.startFlag,  s.lengthFlag,  s.helpFlag, s.verboseFlag};
  for (uint16_t flag : flags) {
    if (flag > 1) {
      return false;
    }
  }
  return true;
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

  RunSettings settings;
  for (char* word : words) {
    const RunSettings before = settings;
    int16_t result = parseOption(word, optionTable, settings);
    if (result < 0 || result > kSwitchOrCharacter) {
      fail("result out of range", word);
    }
    if (!flagsValid(settings)) {
      fail("a flag is neither 0 nor 1", word);
    }
    if (settings.inputFormat != before.inputFormat) {
      fail("an option changed the input format", word);
    }
    if (settings.optionErrorText == nullptr) {
      fail("no reason text", word);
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
