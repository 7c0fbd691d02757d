#ifndef QUILLET_TESTS_SUPPORT_IN_PROCESS_RUN_H_
#define QUILLET_TESTS_SUPPORT_IN_PROCESS_RUN_H_

#include <memory>
#include <string>
#include <vector>

#include "image/image.h"
#include "run/disk.h"
#include "run/run_context.h"
#include "run/run_sequence.h"
#include "support/string_sink.h"

namespace quillet_test {

struct Outcome {
  int status;
  std::string out;
};

// How an in-process run meets the world: the disk its output goes through (the system's when
// null), and whether its messages are lost.
struct RunWorld {
  const quillet::Disk* disk = nullptr;
  bool messagesLost = false;
};

// Runs the program in-process over words (word 0 is the program's path), with a fresh
// context, and gives its exit status and everything it printed. As the program's entry does,
// a run whose messages were lost by its end fails.
inline Outcome runWords(const std::vector<std::string>& words, const RunWorld& world = {}) {
  StringSink messages;
  messages.losing = world.messagesLost;
  auto context = std::make_unique<quillet::RunContext>(messages.sink());
  if (world.disk != nullptr) {
    context->disk = world.disk;
  }
  std::vector<std::string> copies = words;
  std::vector<char*> argv;
  for (std::string& word : copies) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  int status = quillet::runQuillet(*context, static_cast<int>(copies.size()), argv.data());
  if (!quillet::sinkFlush(context->sink)) {
    status = 255;
  }
  return Outcome{status, messages.text};
}

}  // namespace quillet_test

#endif  // QUILLET_TESTS_SUPPORT_IN_PROCESS_RUN_H_
