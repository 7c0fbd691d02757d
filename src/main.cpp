#include <signal.h>
#include <stdio.h>
#include <stdlib.h>

#include <new>

#include "run/run_context.h"
#include "run/run_sequence.h"
#include "text/sink.h"

namespace {

void writeToStdout(void*, const char* data, size_t length) {
  fwrite(data, 1, length, stdout);
}

}  // namespace

int main(int argc, char** argv) {
#ifdef SIGXFSZ
  // A file-size limit must end the writing with a write error, which leaves the old output
  // in place, rather than kill the process in the middle of it.
  signal(SIGXFSZ, SIG_IGN);
#endif
  // The context holds every buffer of the run (about 80 KiB); the heap keeps it off small
  // default stacks.
  void* storage = malloc(sizeof(quillet::RunContext));
  if (storage == nullptr) {
    printf("Cannot grab 64k byte segment for %s (error %d).\n", "binary", -1);
    return 255;
  }
  quillet::RunContext* context =
      new (storage) quillet::RunContext(quillet::Sink{writeToStdout, nullptr});
  int status = quillet::runQuillet(*context, argc, argv);
  quillet::releaseImage(context->image);
  context->~RunContext();
  free(storage);
  fflush(stdout);
  return status;
}
