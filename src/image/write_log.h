#ifndef QUILLET_IMAGE_WRITE_LOG_H_
#define QUILLET_IMAGE_WRITE_LOG_H_

#include <stddef.h>
#include <stdint.h>

#include "image/image.h"
#include "text/sink.h"

namespace quillet {

// Who wrote which addresses of the image, for the memory map, the overlap guard and the
// checksum's note on the data it replaces. A run notes every store in it from its first input
// on, since a command file may ask for the map after its inputs. The terms below are defined
// once here and in ARCHITECTURE.md.
//
// Writers are the inputs of a run, numbered from 1 in the order they begin; 0 means none. A
// rewrite is a store into an address that was written before; it changes the address when it
// puts a byte there other than the one the address held. As stores are noted the log keeps:
// - the list of writes, in the order they were stored: each entry a run of addresses from its
//   start on (past FFFF it goes on at 0000) that one input wrote. A store of the same input that
//   goes on where the last entry ends, or ends where it starts, lengthens that entry, so that a
//   file of consecutive records costs one entry, as does a file that repeats them;
// - two bits for each address: written, and changed by a rewrite (16 KiB in all).
// The list holds at most kMostLoggedWrites entries of 12 bytes. A run that needs more has the
// list turned into the table of writers, which every later store updates instead. The map and
// the overlaps are read from the table, which buildWriterTable makes from the list at the end
// of a run that asks for them. The readers hand the log a run of consecutive records in one
// store (see PendingStores in image/store.h).

// Entries of the list of writes at most: 192 KiB. The table of writers takes 768 KiB.
constexpr size_t kMostLoggedWrites = 16384;

// An entry of the list counts at most this many bytes: every address twice, after which more
// stores of its input change nothing the log tells.
constexpr uint32_t kMostLoggedCount = 2 * kImageSize;

// Words of the per-address bits.
constexpr uint32_t kAddressWords = kImageSize / 64;

// One entry of the list of writes: count bytes from start on, all stored by input.
struct LoggedWrite {
  uint32_t start;
  uint32_t count;
  uint32_t input;
};

// For every address its first and its last writer (0 for none), and whether more than one
// store reached it (1) or not (0). Of one width, so that entering a store is vector code.
struct WriterTable {
  uint32_t first[kImageSize];
  uint32_t last[kImageSize];
  uint32_t rewritten[kImageSize];
};

struct WriteLog {
  WriteLog() = default;
  WriteLog(const WriteLog&) = delete;
  WriteLog& operator=(const WriteLog&) = delete;
  ~WriteLog();

  // Bit a % 64 of word a / 64: address a was written; a rewrite changed it.
  uint64_t written[kAddressWords] = {};
  uint64_t changed[kAddressWords] = {};
  LoggedWrite* writes = nullptr;
  size_t writeCount = 0;
  size_t writeCapacity = 0;
  // Once made, the table takes the list's place: writeCount is then 0.
  WriterTable* table = nullptr;
  // Memory for the list, the table or a name could not be had: the log can no longer tell who
  // wrote what, and a run that asks for it fails at its end.
  bool lost = false;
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

// Prints "Cannot grab memory for the memory map.": the log could not have the memory it needs.
void reportNoMemoryForMap(Sink& sink);

// Starts a new input called name: the writer of every store noted from now on. Without memory
// for the name, or room to count it, the log is lost instead.
void beginInput(WriteLog& log, const char* name);

// Notes that the current input stored count bytes (at least 1) from start on, not past FFFF,
// each address once: now[i] is the byte stored at start + i, old[i] the byte it replaced. A
// written address whose byte that changes is changed.
void noteStore(WriteLog& log, uint32_t start, uint32_t count, const uint8_t* old,
               const uint8_t* now);

// Gives the log its table of writers, made from its list of writes, for the map and the
// overlaps. False when the log is lost, or the table's memory cannot be had (the log is then
// lost).
[[nodiscard]] bool buildWriterTable(WriteLog& log);

// The last writer of address, 0 when none is known.
uint32_t lastWriterOf(const WriteLog& log, uint32_t address);

// The name of input number input, as its messages showed it; "" for none.
const char* inputName(const WriteLog& log, uint32_t input);

// True when any rewrite changed an address.
bool changesBytes(const WriteLog& log);

// Prints "Memory map:" and one line per run of addresses with the same last writer, the gaps
// between them naming fillByte, or "  (empty)". The slotCount addresses from slotStart on are
// the run's checksum, shown as such whoever wrote them. Needs the table (buildWriterTable).
void printMemoryMap(const WriteLog& log, uint8_t fillByte, uint32_t slotStart, uint32_t slotCount,
                    Sink& sink);

// Prints one "Overlap:" line per run of addresses written more than once by the same first and
// last writer, and changed by that or not (those end "(same bytes)."). The lines of changed
// addresses are errors, which a quiet sink passes on, when they fail the run. Needs the table.
void printOverlaps(const WriteLog& log, bool failing, Sink& sink);

}  // namespace quillet

#endif  // QUILLET_IMAGE_WRITE_LOG_H_
