#include <signal.h>
#include <stdio.h>
#include <stdlib.h>

#ifndef _WIN32
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>
#endif

#include <new>

#include "image/image.h"
#include "run/run_context.h"
#include "run/run_sequence.h"
#include "text/sink.h"

namespace {

// Where the messages go: standard output, or standard error once the image has standard
// output to itself.
struct MessageStream {
  FILE* stream = stdout;
  // Whether a message went to standard output.
  bool printed = false;
};

void writeMessage(void* context, const char* data, size_t length) {
  MessageStream& messages = *static_cast<MessageStream*>(context);
  messages.printed = messages.printed || messages.stream == stdout;
  fwrite(data, 1, length, messages.stream);
}

// ferror keeps a write that failed earlier, when a full buffer went out.
bool flushMessages(void* context) {
  FILE* stream = static_cast<MessageStream*>(context)->stream;
  return fflush(stream) == 0 && ferror(stream) == 0;
}

bool leaveStandardOutput(void* context) {
  MessageStream& messages = *static_cast<MessageStream*>(context);
  messages.stream = stderr;
  return !messages.printed;
}

#ifndef _WIN32
// A standard descriptor that the program was started without would be given to the first file
// it opens, and what is meant for standard output would go into that file. Each gets /dev/null,
// opened for reading only, so that writing to it fails as on the closed descriptor and the
// messages are known to be lost. False when there is no /dev/null to be had.
bool fillStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
      continue;
    }
    // The lowest free descriptor, which is fd, since those below it are open.
    const int opened = open("/dev/null", O_RDONLY);
    if (opened < 0) {
      return false;
    }
    if (opened != fd) {
      const bool moved = dup2(opened, fd) == fd;
      close(opened);
      if (!moved) {
        return false;
      }
    }
  }
  return true;
}
#endif

}  // namespace

int main(int argc, char** argv) {
#ifndef _WIN32
  if (!fillStandardDescriptors()) {
    return quillet::kFailure;
  }
  // A reader of standard output that has gone is a write error like any other, which fails
  // the run, rather than the end of the process at a moment it cannot choose.
  signal(SIGPIPE, SIG_IGN);
#endif
#ifdef SIGXFSZ
  // A file-size limit must end the writing with a write error, which leaves the old output
  // in place, rather than kill the process in the middle of it.
  signal(SIGXFSZ, SIG_IGN);
#endif
  MessageStream messages;
  quillet::Sink sink{writeMessage, &messages};
  sink.flush = flushMessages;
  sink.leaveStandardOutput = leaveStandardOutput;
  // The context holds every buffer of the run (about 100 KiB); the heap keeps it off small
  // default stacks. Without it the run has no memory, as without its image.
  void* storage = malloc(sizeof(quillet::RunContext));
  if (storage == nullptr) {
    quillet::reportNoImage("binary", sink);
    static_cast<void>(quillet::sinkFlush(sink));
    return quillet::kFailure;
  }
  quillet::RunContext* context = new (storage) quillet::RunContext(sink);
  int status = quillet::runQuillet(*context, argc, argv);
  // A message lost to the end fails the run, even the last line about a published output:
  // whoever reads the messages did not get what the run said.
  if (!quillet::sinkFlush(context->sink)) {
    status = quillet::kFailure;
  }
  context->~RunContext();
  free(storage);
  return status;
}
