#ifndef QUILLET_TEXT_SINK_H_
#define QUILLET_TEXT_SINK_H_

#include <stddef.h>

namespace quillet {

// Where every message of a run goes: standard output in the program, a string in tests.
struct Sink {
  void (*write)(void* context, const char* data, size_t length);
  void* context;
  // A quiet sink passes on the messages of failures only.
  bool quiet = false;
  // Pushes out what write has buffered; false when any message handed over so far was lost.
  // Null for a sink that neither buffers nor loses anything.
  bool (*flush)(void* context) = nullptr;
  // Set once a flush has found a message lost; it stays set.
  bool lost = false;
};

// Formats like printf and hands the whole result to the sink in one piece. Results of up to
// 8191 bytes are formatted on the stack, longer ones in memory from the heap; only when that
// memory cannot be had is a result cut at 8191 bytes.
void sinkPrintf(Sink& sink, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// As sinkPrintf, for a message that tells what the run did rather than why it failed: a quiet
// sink drops it.
void sinkNote(Sink& sink, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// Hands the text unchanged to the sink.
void sinkWrite(Sink& sink, const char* text);

// Pushes out every message handed over so far. False when any message of the run was lost,
// now or at an earlier flush.
[[nodiscard]] bool sinkFlush(Sink& sink);

}  // namespace quillet

#endif  // QUILLET_TEXT_SINK_H_
