#include "text/sink.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

void sinkPrintf(Sink& sink, const char* format, ...) {
  char buffer[8192];
  va_list args;
  va_start(args, format);
  int length = vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (length <= 0) {
    return;
  }
  size_t size = static_cast<size_t>(length);
  if (size >= sizeof buffer) {
    size = sizeof buffer - 1;
  }
  sink.write(sink.context, buffer, size);
}

void sinkWrite(Sink& sink, const char* text) {
  sink.write(sink.context, text, strlen(text));
}
