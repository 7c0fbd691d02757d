#ifndef QUILLET_IMAGE_WRITE_LOG_H_
#define QUILLET_IMAGE_WRITE_LOG_H_

#include <stddef.h>
#include <stdint.h>

#include "text/sink.h"

namespace quillet {

// Bits of WriteLog::rewritten: the address was written more than once; and one of those writes
// stored a byte other than the one it held.
constexpr uint8_t kRewritten = 1;
constexpr uint8_t kChanged = 2;

// At most this many addresses are watched without the full log: the widest checksum slot.
constexpr uint32_t kMostWatched = 4;

// Who wrote each address of the image: for every address its first and its last writer, and
// whether it was written more than once and changed by that. Writers are the inputs of a run,
// numbered from 1 in the order they are loaded; 0 means not written. Without its full memory
// (openWriteLog) the log only names the inputs and the last writers of a few watched addresses.
struct WriteLog {
  WriteLog() = default;
  WriteLog(const WriteLog&) = delete;
  WriteLog& operator=(const WriteLog&) = delete;
  ~WriteLog();

  uint32_t* firstWriter = nullptr;
  uint32_t* lastWriter = nullptr;
  uint8_t* rewritten = nullptr;
  // Each address's byte as its last writer stored it.
  uint8_t* held = nullptr;
  // Without the full memory: the last writer of each address from watchStart on.
  uint32_t watchStart = 0;
  uint32_t watchCount = 0;
  uint32_t watchWriter[kMostWatched] = {};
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

// Whether the log has its full memory, and so knows every address.
inline bool keepsWriters(const WriteLog& log) {
  return log.lastWriter != nullptr;
}

// Has a log without its full memory note the last writers of count addresses (at most
// kMostWatched) from start on.
void watchAddresses(WriteLog& log, uint32_t start, uint32_t count);

// Starts a new input called name: the writer of every byte noted from now on. False when there
// is no memory for the name, or the log has no room to count it.
[[nodiscard]] bool beginInput(WriteLog& log, const char* name);

// Notes in a log with its full memory that the current input wrote count bytes from start on
// (wrapping past 0xFFFF), which now hold bytes[0] to bytes[count - 1].
void noteWrites(WriteLog& log, uint32_t start, uint32_t count, const uint8_t* bytes);

// As noteWrites for a log in either state; without the full memory only the watched addresses
// are noted. Called for every record, so it is always inlined.
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline void
noteStore(WriteLog& log, uint32_t start, uint32_t count, const uint8_t* bytes) {
  if (keepsWriters(log)) {
    noteWrites(log, start, count, bytes);
    return;
  }
  // Most stores miss the few watched addresses, which one pair of compares tells.
  if (start >= log.watchStart + log.watchCount || start + count <= log.watchStart) {
    return;
  }
  for (uint32_t i = 0; i < log.watchCount; ++i) {
    if (log.watchStart + i - start < count) {
      log.watchWriter[i] = log.current;
    }
  }
}

// The last writer of address, 0 when none is known.
uint32_t lastWriterOf(const WriteLog& log, uint32_t address);

// The name of input number input, as its messages showed it; "" for none.
const char* inputName(const WriteLog& log, uint32_t input);

// True when any address was written more than once.
bool hasOverlaps(const WriteLog& log);

// True when any write into an address already written changed its byte.
bool changesBytes(const WriteLog& log);

// Prints "Memory map:" and one line per run of addresses with the same last writer, the gaps
// between them naming fillByte, or "  (empty)". The slotCount addresses from slotStart on are
// the run's checksum, shown as such whoever wrote them.
void printMemoryMap(const WriteLog& log, uint8_t fillByte, uint32_t slotStart, uint32_t slotCount,
                    Sink& sink);

// Prints one "Overlap:" line per run of addresses written more than once by the same first and
// last writer, and changed by that or not (those end "(same bytes)."). The lines of changed
// bytes are errors, which a quiet sink passes on, when they fail the run.
void printOverlaps(const WriteLog& log, bool failing, Sink& sink);

}  // namespace quillet

#endif  // QUILLET_IMAGE_WRITE_LOG_H_
