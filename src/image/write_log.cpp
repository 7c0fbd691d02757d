#include "image/write_log.h"

#include <stdlib.h>
#include <string.h>

namespace quillet {

namespace {

// Grows a block to hold at least needed elements, doubling as it goes but never past the
// most elements whose bytes a size_t can count. False, with the block as it was, when that is
// too few or the memory cannot be had.
template <typename T>
bool reserve(T*& block, size_t& capacity, size_t needed) {
  if (needed <= capacity) {
    return true;
  }
  const size_t most = SIZE_MAX / sizeof(T);
  if (needed > most) {
    return false;
  }
  size_t grown = capacity < 64 ? 64 : capacity;
  while (grown < needed) {
    grown = grown > most / 2 ? most : grown * 2;
  }
  void* moved = realloc(block, grown * sizeof(T));
  if (moved == nullptr) {
    return false;
  }
  block = static_cast<T*>(moved);
  capacity = grown;
  return true;
}

// Calls visit(word, mask) for each word of per-address bits that the count addresses from start
// on touch (count at least 1, start + count at most 0x10000), mask holding their bits. A record
// of up to 64 bytes touches one word, or two.
template <typename Visit>
void forEachAddressWord(uint32_t start, uint32_t count, Visit visit) {
  const uint32_t last = start + count - 1;
  const uint32_t firstWord = start >> 6;
  const uint32_t lastWord = last >> 6;
  const uint64_t head = ~uint64_t{0} << (start & 63);
  const uint64_t tail = ~uint64_t{0} >> (63 - (last & 63));
  if (firstWord == lastWord) {
    visit(firstWord, head & tail);
    return;
  }
  visit(firstWord, head);
  for (uint32_t word = firstWord + 1; word < lastWord; ++word) {
    visit(word, ~uint64_t{0});
  }
  visit(lastWord, tail);
}

// Whether any of the count addresses from start on (at least 1, not past FFFF) was written.
bool writesOver(const WriteLog& log, uint32_t start, uint32_t count) {
  uint64_t any = 0;
  forEachAddressWord(start, count, [&log, &any](uint32_t word, uint64_t mask) {
    any |= log.written[word] & mask;
  });
  return any != 0;
}

bool hasBit(const uint64_t* bits, uint32_t address) {
  return ((bits[address >> 6] >> (address & 63)) & 1) != 0;
}

void setBit(uint64_t* bits, uint32_t address) {
  bits[address >> 6] |= uint64_t{1} << (address & 63);
}

// Enters into table that input stored count bytes from start on, going on at 0000 past FFFF.
// Each run of addresses below FFFF is one loop without branches, which the compiler turns into
// vector code: a log whose list is full enters every store here.
void enterWrite(WriterTable& table, uint32_t start, uint32_t count, uint32_t input) {
  start &= 0xFFFF;
  while (count > 0) {
    const uint32_t run = count < kImageSize - start ? count : kImageSize - start;
    uint32_t* __restrict first = table.first + start;
    uint32_t* __restrict last = table.last + start;
    uint32_t* __restrict rewritten = table.rewritten + start;
    for (uint32_t i = 0; i < run; ++i) {
      const uint32_t written = last[i] != 0 ? 1 : 0;
      first[i] = written != 0 ? first[i] : input;
      rewritten[i] |= written;
      last[i] = input;
    }
    count -= run;
    start = 0;
  }
}

// Frees what the log holds of who wrote what: once lost it can tell nothing.
void loseLog(WriteLog& log) {
  log.lost = true;
  free(log.writes);
  log.writes = nullptr;
  log.writeCount = 0;
  log.writeCapacity = 0;
  free(log.table);
  log.table = nullptr;
}

// Turns the list of writes into the table of writers, which takes its place.
void makeTable(WriteLog& log) {
  log.table = static_cast<WriterTable*>(calloc(1, sizeof(WriterTable)));
  if (log.table == nullptr) {
    loseLog(log);
    return;
  }
  for (size_t i = 0; i < log.writeCount; ++i) {
    const LoggedWrite& write = log.writes[i];
    enterWrite(*log.table, write.start, write.count, write.input);
  }
  free(log.writes);
  log.writes = nullptr;
  log.writeCount = 0;
  log.writeCapacity = 0;
}

}  // namespace

WriteLog::~WriteLog() {
  free(writes);
  free(table);
  free(names);
  free(nameStarts);
}

void reportNoMemoryForMap(Sink& sink) {
  sinkError(sink, "Cannot grab memory for the memory map.\n");
}

void beginInput(WriteLog& log, const char* name) {
  if (log.lost) {
    return;
  }
  const size_t length = strlen(name);
  if (log.inputCount == UINT32_MAX || length >= SIZE_MAX - log.namesUsed ||
      !reserve(log.nameStarts, log.startsSize, static_cast<size_t>(log.inputCount) + 1) ||
      !reserve(log.names, log.namesSize, log.namesUsed + length + 1)) {
    loseLog(log);
    return;
  }
  memcpy(log.names + log.namesUsed, name, length + 1);
  log.nameStarts[log.inputCount] = log.namesUsed;
  log.namesUsed += length + 1;
  log.current = ++log.inputCount;
}

void noteStore(WriteLog& log, uint32_t start, uint32_t count, const uint8_t* old,
               const uint8_t* now) {
  // Most stores that rewrite addresses put back the bytes they hold: one pass over the bytes,
  // eight at a time, tells.
  uint64_t differ = 0;
  uint32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    uint64_t before;
    uint64_t after;
    memcpy(&before, old + i, 8);
    memcpy(&after, now + i, 8);
    differ |= before ^ after;
  }
  for (; i < count; ++i) {
    differ |= static_cast<uint8_t>(old[i] ^ now[i]);
  }
  if (differ != 0 && writesOver(log, start, count)) {
    for (uint32_t i = 0; i < count; ++i) {
      if (old[i] != now[i] && hasBit(log.written, start + i)) {
        setBit(log.changed, start + i);
      }
    }
  }
  forEachAddressWord(start, count,
                     [&log](uint32_t word, uint64_t mask) { log.written[word] |= mask; });
  if (log.table != nullptr) {
    enterWrite(*log.table, start, count, log.current);
    return;
  }
  if (log.lost) {
    return;
  }
  if (log.writeCount != 0) {
    LoggedWrite& last = log.writes[log.writeCount - 1];
    if (last.input == log.current) {
      // An entry that counts every address twice tells all that more stores of its input could.
      if (last.count >= kMostLoggedCount) {
        return;
      }
      const bool goesOn = ((last.start + last.count) & 0xFFFF) == start;
      // A file written from its end down: the store ends where the entry starts.
      const bool endsAtStart = ((start + count) & 0xFFFF) == last.start;
      if (goesOn || endsAtStart) {
        const uint32_t grown = last.count + count;
        last.start = goesOn ? last.start : start;
        last.count = grown < kMostLoggedCount ? grown : kMostLoggedCount;
        return;
      }
    }
  }
  if (log.writeCount == kMostLoggedWrites ||
      !reserve(log.writes, log.writeCapacity, log.writeCount + 1)) {
    makeTable(log);
    if (log.table != nullptr) {
      enterWrite(*log.table, start, count, log.current);
    }
    return;
  }
  log.writes[log.writeCount++] = LoggedWrite{start, count, log.current};
}

bool buildWriterTable(WriteLog& log) {
  if (log.table == nullptr && !log.lost) {
    makeTable(log);
  }
  return log.table != nullptr;
}

uint32_t lastWriterOf(const WriteLog& log, uint32_t address) {
  if (address >= kImageSize) {
    return 0;
  }
  if (log.table != nullptr) {
    return log.table->last[address];
  }
  for (size_t i = log.writeCount; i > 0; --i) {
    const LoggedWrite& write = log.writes[i - 1];
    if (((address - write.start) & 0xFFFF) < write.count || write.count >= kImageSize) {
      return write.input;
    }
  }
  return 0;
}

const char* inputName(const WriteLog& log, uint32_t input) {
  return input >= 1 && input <= log.inputCount ? log.names + log.nameStarts[input - 1] : "";
}

bool changesBytes(const WriteLog& log) {
  for (uint64_t word : log.changed) {
    if (word != 0) {
      return true;
    }
  }
  return false;
}

void printMemoryMap(const WriteLog& log, uint8_t fillByte, uint32_t slotStart, uint32_t slotCount,
                    Sink& sink) {
  // What the map shows at an address: its last writer, 0 for none, or the checksum, which no
  // input number can stand for.
  constexpr uint64_t kChecksum = uint64_t{1} << 32;
  const uint32_t* last = log.table->last;
  auto entry = [last, slotStart, slotCount](uint32_t address) -> uint64_t {
    return address - slotStart < slotCount ? kChecksum : last[address];
  };
  sinkNote(sink, "Memory map:\n");
  uint32_t a = 0;
  while (a < kImageSize && entry(a) == 0) {
    ++a;
  }
  if (a == kImageSize) {
    sinkNote(sink, "  (empty)\n");
    return;
  }
  uint32_t end = kImageSize;
  while (entry(end - 1) == 0) {
    --end;
  }
  while (a < end) {
    const uint64_t shown = entry(a);
    uint32_t b = a + 1;
    while (b < end && entry(b) == shown) {
      ++b;
    }
    if (shown == 0) {
      sinkNote(sink, "  $%04X-$%04X  fill $%02X\n", a, b - 1, fillByte);
    } else if (shown == kChecksum) {
      sinkNote(sink, "  $%04X-$%04X  checksum\n", a, b - 1);
    } else {
      sinkNote(sink, "  $%04X-$%04X  %s\n", a, b - 1, inputName(log, static_cast<uint32_t>(shown)));
    }
    a = b;
  }
}

void printOverlaps(const WriteLog& log, bool failing, Sink& sink) {
  const WriterTable& table = *log.table;
  // 0 for an address written at most once; else 1, and 2 more when a rewrite changed its byte.
  auto kindOf = [&log, &table](uint32_t address) {
    if (table.rewritten[address] == 0) {
      return 0;
    }
    return hasBit(log.changed, address) ? 3 : 1;
  };
  uint32_t a = 0;
  while (a < kImageSize) {
    const int kind = kindOf(a);
    if (kind == 0) {
      ++a;
      continue;
    }
    const uint32_t first = table.first[a];
    const uint32_t last = table.last[a];
    uint32_t b = a + 1;
    while (b < kImageSize && kindOf(b) == kind && table.first[b] == first &&
           table.last[b] == last) {
      ++b;
    }
    // Overlaps that fail the run are its error messages; otherwise, and where the bytes stayed
    // as they were, they are part of the map.
    const bool changed = kind == 3;
    void (*print)(Sink&, const char*, ...) = failing && changed ? sinkError : sinkNote;
    const char* ending = changed ? "." : " (same bytes).";
    if (first == last) {
      print(sink, "Overlap: $%04X-$%04X written more than once by %s%s\n", a, b - 1,
            inputName(log, first), ending);
    } else {
      print(sink, "Overlap: $%04X-$%04X written by %s, then by %s%s\n", a, b - 1,
            inputName(log, first), inputName(log, last), ending);
    }
    a = b;
  }
}

}  // namespace quillet
