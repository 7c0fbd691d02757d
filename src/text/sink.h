#ifndef QUILLET_TEXT_SINK_H_
#define QUILLET_TEXT_SINK_H_

#include <stdarg.h>
#include <stddef.h>

namespace quillet {

// What is being read, by level: the command file, and the input within it.
enum class Reading { kCommandFile = 0, kInput = 1 };

// The lines that name what is being read, kept by a quiet sink until a failure needs them.
struct HeldLines {
  static constexpr int kLevels = 2;
  // A name of up to 4095 characters and the longest line around it.
  static constexpr size_t kLineSize = 4352;
  char text[kLevels][kLineSize];
  size_t length[kLevels] = {0, 0};
};

// Where every message of a run goes: standard output in the program (standard error once the
// image takes standard output), a string in tests.
struct Sink {
  void (*write)(void* context, const char* data, size_t length);
  void* context;
  // A quiet sink passes on the messages of failures only.
  bool quiet = false;
  // Where a quiet sink keeps the lines that name what is being read; without it they go.
  HeldLines* held = nullptr;
  // Pushes out what write has buffered; false when any message handed over so far was lost.
  // Null for a sink that neither buffers nor loses anything.
  bool (*flush)(void* context) = nullptr;
  // Set once a flush has found a message lost; it stays set.
  bool lost = false;
  // Sends every later message to standard error, for the image to have standard output to
  // itself; false when a message of the run went to standard output before. Null for a sink
  // that does not write to standard output.
  bool (*leaveStandardOutput)(void* context) = nullptr;
};

// Formats like printf and hands the whole result to the sink in one piece. Results of up to
// 8191 bytes are formatted on the stack, longer ones in memory from the heap; only when that
// memory cannot be had is a result cut at 8191 bytes.
void sinkError(Sink& sink, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// As sinkError, with the arguments as a va_list.
void sinkVError(Sink& sink, const char* format, va_list args);

// As sinkError, for a message that tells what the run did rather than why it failed: a quiet
// sink drops it. sinkError hands a quiet sink's held lines on first, so that a failure names
// its input.
void sinkNote(Sink& sink, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// As sinkNote, for the line that names what is being read at level (a command file's Processing
// line, an input's format line): a quiet sink keeps it, replacing what the level and the levels
// within it held, to print it before a failure met while it lasts.
void sinkReading(Sink& sink, Reading level, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;

// The reading at level (and within it) is over: its held lines go.
void sinkDoneReading(Sink& sink, Reading level);

// From now on every message goes to standard error. False when a message of the run already
// went to standard output, where the image would follow it.
[[nodiscard]] bool sinkLeaveStandardOutput(Sink& sink);

// Pushes out every message handed over so far. False when any message of the run was lost,
// now or at an earlier flush.
[[nodiscard]] bool sinkFlush(Sink& sink);

}  // namespace quillet

#endif  // QUILLET_TEXT_SINK_H_
