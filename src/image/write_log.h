#ifndef QUILLET_IMAGE_WRITE_LOG_H_
#define QUILLET_IMAGE_WRITE_LOG_H_

#include <stddef.h>
#include <stdint.h>

#include "text/sink.h"

namespace quillet {

// Who wrote each address of the image: for every address its first and its last writer, and
// whether it was written more than once. Writers are the inputs of a run, numbered from 1 in
// the order they are loaded; 0 means not written.
struct WriteLog {
  WriteLog() = default;
  WriteLog(const WriteLog&) = delete;
  WriteLog& operator=(const WriteLog&) = delete;
  ~WriteLog();

  uint32_t* firstWriter = nullptr;
  uint32_t* lastWriter = nullptr;
  uint8_t* rewritten = nullptr;
  // The input whose bytes are being stored.
  uint32_t current = 0;
  // The inputs' names as their messages show them, one after another, each with its terminator.
  // Sizes count in size_t, so that no number of names can make them wrap.
  char* names = nullptr;
  size_t* nameStarts = nullptr;
  uint32_t inputCount = 0;
  size_t namesUsed = 0;
  size_t namesSize = 0;
  size_t startsSize = 0;
};

// Prints "Cannot grab memory for the memory map.": the log cannot have the memory it needs.
void reportNoMemoryForMap(Sink& sink);

// Obtains the log's memory; false when there is none to be had.
[[nodiscard]] bool openWriteLog(WriteLog& log);

// Starts a new input called name: the writer of every byte noted from now on. False when there
// is no memory for the name, or the log has no room to count it.
[[nodiscard]] bool beginInput(WriteLog& log, const char* name);

// Notes that the current input wrote count bytes from start on (wrapping past 0xFFFF).
void noteWrites(WriteLog& log, uint32_t start, uint32_t count);

// True when any address was written more than once.
bool hasOverlaps(const WriteLog& log);

// Prints "Memory map:" and one line per run of addresses with the same last writer, the gaps
// between them naming fillByte, or "  (empty)".
void printMemoryMap(const WriteLog& log, uint8_t fillByte, Sink& sink);

// Prints one "Overlap:" line per run of addresses written more than once by the same first and
// last writer; as errors, which a quiet sink passes on, when they fail the run.
void printOverlaps(const WriteLog& log, bool failing, Sink& sink);

}  // namespace quillet

#endif  // QUILLET_IMAGE_WRITE_LOG_H_
