#include "text/sink.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace quillet {

namespace {

// A failure is named by the lines of what was being read when it came, outermost first.
void handOnHeldLines(Sink& sink) {
  HeldLines* held = sink.held;
  if (held == nullptr) {
    return;
  }
  for (int level = 0; level < HeldLines::kLevels; ++level) {
    if (held->length[level] > 0) {
      sink.write(sink.context, held->text[level], held->length[level]);
      held->length[level] = 0;
    }
  }
}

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

void sinkError(Sink& sink, const char* format, ...) {
  va_list args;
  va_start(args, format);
  sinkVError(sink, format, args);
  va_end(args);
}

void sinkVError(Sink& sink, const char* format, va_list args) {
  handOnHeldLines(sink);
  sinkFormat(sink, format, args);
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

void sinkReading(Sink& sink, Reading level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  if (!sink.quiet) {
    sinkFormat(sink, format, args);
  } else if (sink.held != nullptr) {
    sinkDoneReading(sink, level);
    HeldLines& held = *sink.held;
    const int index = static_cast<int>(level);
    int length = vsnprintf(held.text[index], sizeof held.text[index], format, args);
    // Names are shorter than the line; one that is not would only be shown cut.
    held.length[index] = length <= 0 ? 0
                         : static_cast<size_t>(length) < sizeof held.text[index]
                             ? static_cast<size_t>(length)
                             : sizeof held.text[index] - 1;
  }
  va_end(args);
}

void sinkDoneReading(Sink& sink, Reading level) {
  if (sink.held == nullptr) {
    return;
  }
  for (int index = static_cast<int>(level); index < HeldLines::kLevels; ++index) {
    sink.held->length[index] = 0;
  }
}

bool sinkLeaveStandardOutput(Sink& sink) {
  return sink.leaveStandardOutput == nullptr || sink.leaveStandardOutput(sink.context);
}

bool sinkFlush(Sink& sink) {
  if (sink.flush != nullptr && !sink.flush(sink.context)) {
    sink.lost = true;
  }
  return !sink.lost;
}

}  // namespace quillet
