#include "image/write_log.h"

#include <stdlib.h>
#include <string.h>

#include "image/image.h"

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

// Notes the writes of one run of addresses that does not wrap. Most records of a file either
// write fresh addresses or, in files that repeat themselves, only written ones; both are done as
// whole blocks, in loops the compiler turns into vector code. The usual record sizes get loops
// of a fixed length, which need no lead-in or tail.
template <uint32_t kFixed>
void noteRun(WriteLog& log, uint32_t start, uint32_t runLength, const uint8_t* bytes) {
  const uint32_t count = kFixed != 0 ? kFixed : runLength;
  const uint32_t current = log.current;
  uint32_t* __restrict first = log.firstWriter + start;
  uint32_t* __restrict last = log.lastWriter + start;
  uint8_t* __restrict rewritten = log.rewritten + start;
  uint8_t* __restrict held = log.held + start;
  uint32_t written = 0;
  uint32_t fresh = 0;
  for (uint32_t i = 0; i < count; ++i) {
    written |= last[i];
    fresh += last[i] == 0 ? 1u : 0u;
  }
  if (written == 0) {
    for (uint32_t i = 0; i < count; ++i) {
      first[i] = current;
    }
    memcpy(held, bytes, count);
  } else if (fresh == 0 && memcmp(held, bytes, count) == 0) {
    // A file that repeats itself stores the bytes it stored before: nothing changes.
    for (uint32_t i = 0; i < count; ++i) {
      rewritten[i] |= kRewritten;
    }
  } else {
    for (uint32_t i = 0; i < count; ++i) {
      if (last[i] == 0) {
        first[i] = current;
      } else {
        rewritten[i] |= held[i] != bytes[i] ? kRewritten | kChanged : kRewritten;
      }
    }
    memcpy(held, bytes, count);
  }
  for (uint32_t i = 0; i < count; ++i) {
    last[i] = current;
  }
}

// Whether any address has all the bits of mask in its rewritten byte.
bool anyRewritten(const WriteLog& log, uint8_t mask) {
  for (uint32_t a = 0; a < kImageSize; ++a) {
    if ((log.rewritten[a] & mask) == mask) {
      return true;
    }
  }
  return false;
}

}  // namespace

void noteWrites(WriteLog& log, uint32_t start, uint32_t count, const uint8_t* bytes) {
  start &= 0xFFFF;
  const uint32_t first = count < kImageSize - start ? count : kImageSize - start;
  if (first == 16) {
    noteRun<16>(log, start, 16, bytes);
  } else if (first == 32) {
    noteRun<32>(log, start, 32, bytes);
  } else {
    noteRun<0>(log, start, first, bytes);
  }
  if (count > first) {
    noteRun<0>(log, 0, count - first, bytes + first);
  }
}

WriteLog::~WriteLog() {
  free(firstWriter);
  free(lastWriter);
  free(rewritten);
  free(held);
  free(names);
  free(nameStarts);
}

void reportNoMemoryForMap(Sink& sink) {
  sinkError(sink, "Cannot grab memory for the memory map.\n");
}

bool openWriteLog(WriteLog& log) {
  log.firstWriter = static_cast<uint32_t*>(calloc(kImageSize, sizeof(uint32_t)));
  log.lastWriter = static_cast<uint32_t*>(calloc(kImageSize, sizeof(uint32_t)));
  log.rewritten = static_cast<uint8_t*>(calloc(kImageSize, 1));
  log.held = static_cast<uint8_t*>(calloc(kImageSize, 1));
  return log.firstWriter != nullptr && log.lastWriter != nullptr && log.rewritten != nullptr &&
         log.held != nullptr;
}

void watchAddresses(WriteLog& log, uint32_t start, uint32_t count) {
  log.watchStart = start;
  log.watchCount = count < kMostWatched ? count : kMostWatched;
}

uint32_t lastWriterOf(const WriteLog& log, uint32_t address) {
  if (keepsWriters(log)) {
    return address < kImageSize ? log.lastWriter[address] : 0;
  }
  const uint32_t i = address - log.watchStart;
  return i < log.watchCount ? log.watchWriter[i] : 0;
}

const char* inputName(const WriteLog& log, uint32_t input) {
  return input >= 1 && input <= log.inputCount ? log.names + log.nameStarts[input - 1] : "";
}

bool beginInput(WriteLog& log, const char* name) {
  const size_t length = strlen(name);
  if (log.inputCount == UINT32_MAX || length >= SIZE_MAX - log.namesUsed ||
      !reserve(log.nameStarts, log.startsSize, static_cast<size_t>(log.inputCount) + 1) ||
      !reserve(log.names, log.namesSize, log.namesUsed + length + 1)) {
    return false;
  }
  memcpy(log.names + log.namesUsed, name, length + 1);
  log.nameStarts[log.inputCount] = log.namesUsed;
  log.namesUsed += length + 1;
  log.current = ++log.inputCount;
  return true;
}

bool hasOverlaps(const WriteLog& log) {
  return anyRewritten(log, kRewritten);
}

bool changesBytes(const WriteLog& log) {
  return anyRewritten(log, kRewritten | kChanged);
}

void printMemoryMap(const WriteLog& log, uint8_t fillByte, uint32_t slotStart, uint32_t slotCount,
                    Sink& sink) {
  // What the map shows at an address: its last writer, 0 for none, or the checksum, which no
  // input number can stand for.
  constexpr uint64_t kChecksum = uint64_t{1} << 32;
  auto entry = [&log, slotStart, slotCount](uint32_t address) -> uint64_t {
    return address - slotStart < slotCount ? kChecksum : log.lastWriter[address];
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
  uint32_t a = 0;
  while (a < kImageSize) {
    const uint8_t kind = log.rewritten[a];
    if (kind == 0) {
      ++a;
      continue;
    }
    const uint32_t first = log.firstWriter[a];
    const uint32_t last = log.lastWriter[a];
    uint32_t b = a + 1;
    while (b < kImageSize && log.rewritten[b] == kind && log.firstWriter[b] == first &&
           log.lastWriter[b] == last) {
      ++b;
    }
    // Overlaps that fail the run are its error messages; otherwise, and where the bytes stayed
    // as they were, they are part of the map.
    const bool changed = (kind & kChanged) != 0;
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
