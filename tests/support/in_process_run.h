#ifndef QUILLET_TESTS_SUPPORT_IN_PROCESS_RUN_H_
#define QUILLET_TESTS_SUPPORT_IN_PROCESS_RUN_H_

#include <memory>
#include <string>
#include <vector>

#include "image/image.h"
#include "run/run_context.h"
#include "run/run_sequence.h"
#include "support/string_sink.h"

namespace quillet_test {

struct Outcome {
  int status;
  std::string out;
};

// Runs the program in-process over words (word 0 is the program's path), with a fresh
// context, and gives its exit status and everything it printed.
inline Outcome runWords(const std::vector<std::string>& words) {
  StringSink messages;
  auto context = std::make_unique<quillet::RunContext>(messages.sink());
  std::vector<std::string> copies = words;
  std::vector<char*> argv;
  for (std::string& word : copies) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  int status = quillet::runQuillet(*context, static_cast<int>(copies.size()), argv.data());
  quillet::releaseImage(context->image);
  return Outcome{status, messages.text};
}

}  // namespace quillet_test

#endif  // QUILLET_TESTS_SUPPORT_IN_PROCESS_RUN_H_
