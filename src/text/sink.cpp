#include "text/sink.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace quillet {

namespace {

void sinkFormat(Sink& sink, const char* format, va_list args) {
  char buffer[8192];
  va_list again;
  va_copy(again, args);
  int length = vsnprintf(buffer, sizeof buffer, format, args);
  char* text = buffer;
  if (length > 0 && static_cast<size_t>(length) >= sizeof buffer) {
    // Only a message that shows a very long name gets here; it is formatted once more, whole.
    text = static_cast<char*>(malloc(static_cast<size_t>(length) + 1));
    if (text == nullptr ||
        vsnprintf(text, static_cast<size_t>(length) + 1, format, again) != length) {
      // Without the memory the message is given cut rather than not at all.
      free(text);
      text = buffer;
      length = static_cast<int>(sizeof buffer - 1);
    }
  }
  va_end(again);
  if (length <= 0) {
    return;
  }
  sink.write(sink.context, text, static_cast<size_t>(length));
  if (text != buffer) {
    free(text);
  }
}

}  // namespace

void sinkPrintf(Sink& sink, const char* format, ...) {
  va_list args;
  va_start(args, format);
  sinkFormat(sink, format, args);
  va_end(args);
}

void sinkNote(Sink& sink, const char* format, ...) {
  if (sink.quiet) {
    return;
  }
  va_list args;
  va_start(args, format);
  sinkFormat(sink, format, args);
  va_end(args);
}

void sinkWrite(Sink& sink, const char* text) {
  sink.write(sink.context, text, strlen(text));
}

bool sinkFlush(Sink& sink) {
  if (sink.flush != nullptr && !sink.flush(sink.context)) {
    sink.lost = true;
  }
  return !sink.lost;
}

}  // namespace quillet
