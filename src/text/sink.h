#ifndef QUILLET_TEXT_SINK_H_
#define QUILLET_TEXT_SINK_H_

#include <stddef.h>

// Where every message of a run goes: standard output in the program, a string in tests.
struct Sink {
  void (*write)(void* context, const char* data, size_t length);
  void* context;
};

// Formats like printf and hands the result to the sink in one piece. A result longer than
// 8191 bytes is cut there; every message of the program is far shorter.
void sinkPrintf(Sink& sink, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// Hands the text unchanged to the sink.
void sinkWrite(Sink& sink, const char* text);

#endif  // QUILLET_TEXT_SINK_H_
