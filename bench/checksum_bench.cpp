// Cost of the Checksum option's computation over a whole 64 KiB image, for a sum and for each
// kind of CRC loop (bytes reflected or not): the image bytes per second, tables included.

#include <benchmark/benchmark.h>
#include <stdint.h>

#include <vector>

#include "image/checksum.h"

// The harness drives the library from outside it.
using namespace quillet;

namespace {

std::vector<uint8_t> imageBytes() {
  std::vector<uint8_t> bytes(0x10000);
  uint32_t state = 12345;
  for (uint8_t& byte : bytes) {
    state = (state * 1103515245u + 12345u) & 0x7FFFFFFFu;
    byte = static_cast<uint8_t>(state >> 16);
  }
  return bytes;
}

// number is the kind's number in image/checksum.h.
void checksumOfImage(benchmark::State& state, uint32_t number) {
  static const std::vector<uint8_t> image = imageBytes();
  const ChecksumKind& kind = *checksumKind(number);
  CrcTables tables;
  for (auto _ : state) {
    ChecksumState sum = startChecksum(kind, tables);
    addToChecksum(sum, image.data(), image.size());
    uint32_t value = checksumValue(sum);
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(image.size()));
}

void BM_ChecksumSum8(benchmark::State& state) {
  checksumOfImage(state, 1);
}
void BM_ChecksumCrc16Xmodem(benchmark::State& state) {
  checksumOfImage(state, 6);
}
void BM_ChecksumCrc16Kermit(benchmark::State& state) {
  checksumOfImage(state, 9);
}
void BM_ChecksumCrc32(benchmark::State& state) {
  checksumOfImage(state, 12);
}
void BM_ChecksumCrc32Mpeg2(benchmark::State& state) {
  checksumOfImage(state, 14);
}

BENCHMARK(BM_ChecksumSum8);
BENCHMARK(BM_ChecksumCrc16Xmodem);
BENCHMARK(BM_ChecksumCrc16Kermit);
BENCHMARK(BM_ChecksumCrc32);
BENCHMARK(BM_ChecksumCrc32Mpeg2);

}  // namespace
