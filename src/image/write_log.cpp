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

const char* nameOf(const WriteLog& log, uint32_t input) {
  return input >= 1 && input <= log.inputCount ? log.names + log.nameStarts[input - 1] : "";
}

// Notes the writes of one run of addresses that does not wrap. Most records of a file either
// write fresh addresses or, in files that repeat themselves, only written ones; both are done as
// whole blocks, in loops the compiler turns into vector code. The usual record sizes get loops
// of a fixed length, which need no lead-in or tail.
template <uint32_t kFixed>
void noteRun(WriteLog& log, uint32_t start, uint32_t runLength) {
  const uint32_t count = kFixed != 0 ? kFixed : runLength;
  const uint32_t current = log.current;
  uint32_t* __restrict first = log.firstWriter + start;
  uint32_t* __restrict last = log.lastWriter + start;
  uint8_t* __restrict rewritten = log.rewritten + start;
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
  } else if (fresh == 0) {
    memset(rewritten, 1, count);
  } else {
    for (uint32_t i = 0; i < count; ++i) {
      if (last[i] == 0) {
        first[i] = current;
      } else {
        rewritten[i] = 1;
      }
    }
  }
  for (uint32_t i = 0; i < count; ++i) {
    last[i] = current;
  }
}

}  // namespace

void noteWrites(WriteLog& log, uint32_t start, uint32_t count) {
  start &= 0xFFFF;
  const uint32_t first = count < kImageSize - start ? count : kImageSize - start;
  if (first == 16) {
    noteRun<16>(log, start, 16);
  } else if (first == 32) {
    noteRun<32>(log, start, 32);
  } else {
    noteRun<0>(log, start, first);
  }
  if (count > first) {
    noteRun<0>(log, 0, count - first);
  }
}

WriteLog::~WriteLog() {
  free(firstWriter);
  free(lastWriter);
  free(rewritten);
  free(names);
  free(nameStarts);
}

void reportNoMemoryForMap(Sink& sink) {
  sinkPrintf(sink, "Cannot grab memory for the memory map.\n");
}

bool openWriteLog(WriteLog& log) {
  log.firstWriter = static_cast<uint32_t*>(calloc(kImageSize, sizeof(uint32_t)));
  log.lastWriter = static_cast<uint32_t*>(calloc(kImageSize, sizeof(uint32_t)));
  log.rewritten = static_cast<uint8_t*>(calloc(kImageSize, 1));
  return log.firstWriter != nullptr && log.lastWriter != nullptr && log.rewritten != nullptr;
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
  for (uint32_t a = 0; a < kImageSize; ++a) {
    if (log.rewritten[a] != 0) {
      return true;
    }
  }
  return false;
}

void printMemoryMap(const WriteLog& log, uint8_t fillByte, Sink& sink) {
  sinkNote(sink, "Memory map:\n");
  uint32_t a = 0;
  while (a < kImageSize && log.lastWriter[a] == 0) {
    ++a;
  }
  if (a == kImageSize) {
    sinkNote(sink, "  (empty)\n");
    return;
  }
  uint32_t end = kImageSize;
  while (log.lastWriter[end - 1] == 0) {
    --end;
  }
  while (a < end) {
    const uint32_t writer = log.lastWriter[a];
    uint32_t b = a + 1;
    while (b < end && log.lastWriter[b] == writer) {
      ++b;
    }
    if (writer == 0) {
      sinkNote(sink, "  $%04X-$%04X  fill $%02X\n", a, b - 1, fillByte);
    } else {
      sinkNote(sink, "  $%04X-$%04X  %s\n", a, b - 1, nameOf(log, writer));
    }
    a = b;
  }
}

void printOverlaps(const WriteLog& log, bool failing, Sink& sink) {
  // Overlaps that fail the run are its error messages; otherwise they are part of the map.
  void (*print)(Sink&, const char*, ...) = failing ? sinkPrintf : sinkNote;
  uint32_t a = 0;
  while (a < kImageSize) {
    if (log.rewritten[a] == 0) {
      ++a;
      continue;
    }
    const uint32_t first = log.firstWriter[a];
    const uint32_t last = log.lastWriter[a];
    uint32_t b = a + 1;
    while (b < kImageSize && log.rewritten[b] != 0 && log.firstWriter[b] == first &&
           log.lastWriter[b] == last) {
      ++b;
    }
    if (first == last) {
      print(sink, "Overlap: $%04X-$%04X written more than once by %s.\n", a, b - 1,
            nameOf(log, first));
    } else {
      print(sink, "Overlap: $%04X-$%04X written by %s, then by %s.\n", a, b - 1, nameOf(log, first),
            nameOf(log, last));
    }
    a = b;
  }
}

}  // namespace quillet
