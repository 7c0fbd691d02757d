// Throughput of readTextInput on a 64 KiB image held in memory, for each text format: the
// input bytes per second, with no file system and no process start in the way.

#include <benchmark/benchmark.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "image/image.h"
#include "image/store.h"
#include "image/write_log.h"
#include "input/byte_source.h"
#include "input/record_reader.h"
#include "input/text_reader.h"
#include "support/records.h"
#include "text/sink.h"

// The harness drives the library from outside it.
using namespace quillet;

namespace {

constexpr size_t kBlockSize = 65536;

// The same deterministic bytes on every run, so that figures compare across builds.
std::vector<uint8_t> imageBytes() {
  std::vector<uint8_t> bytes(kImageSize);
  uint32_t state = 12345;
  for (uint8_t& byte : bytes) {
    state = (state * 1103515245u + 12345u) & 0x7FFFFFFFu;
    byte = static_cast<uint8_t>(state >> 16);
  }
  return bytes;
}

std::string bytesAt(const std::vector<uint8_t>& image, uint32_t address) {
  return std::string(reinterpret_cast<const char*>(image.data()) + address, 16);
}

// 16-byte data records and an end-of-file record; trailer is put behind every data record.
std::string hexText(const std::vector<uint8_t>& image, const char* trailer) {
  std::string text;
  for (uint32_t address = 0; address < kImageSize; address += 16) {
    text += quillet_test::ihex(address, bytesAt(image, address)) + trailer + "\n";
  }
  return text + quillet_test::kHexEnd + "\n";
}

// A header, 16-byte data records, their count and an end record.
std::string s19Text(const std::vector<uint8_t>& image) {
  std::string text = quillet_test::sRecord('0', 0, "HDR") + "\n";
  for (uint32_t address = 0; address < kImageSize; address += 16) {
    text += quillet_test::s1(address, bytesAt(image, address)) + "\n";
  }
  return text + quillet_test::s5(kImageSize / 16) + "\n" + quillet_test::sRecord('9', 0, "") + "\n";
}

// The last address a dump reaches: its bytes lie 0x100 below their offsets, which end at FFFF.
constexpr uint16_t kDbgHighAddress = 0xFEFF;

// A debugger's dump: segment:offset, 16 bytes with a hyphen in the middle, then characters.
std::string dbgText(const std::vector<uint8_t>& image) {
  std::string text;
  for (uint32_t address = 0; address < kDbgHighAddress; address += 16) {
    text += quillet_test::dbgLine(0x1234, address + 0x100, bytesAt(image, address)) + "\n";
  }
  return text;
}

void discard(void*, const char*, size_t) {}

// Reads text, which covers the image from 0000 to highAddress, as one input per iteration into
// an image obtained and filled once, noting its stores in a log of its own, as a run's first
// input does.
void readText(benchmark::State& state, const std::string& text, uint16_t highAddress = 0xFFFF) {
  Sink sink{discard, nullptr};
  ImageBuffer image = allocateImage("binary", sink);
  fillImage(image, 0);
  std::vector<uint8_t> block(kBlockSize);
  static char lineBuffer[kLineBufferSize];
  const FormatChoice byContent;
  {
    // A figure for a reader that fails part way would be worth nothing.
    AddressRange range;
    AddressArea area;
    WriteLog log;
    beginInput(log, "bench");
    LoadTarget target{image, log, range, area};
    ByteSource source = memorySource(text.data(), text.size());
    TextReader reader = textReader(source, block.data(), block.size());
    if (!readTextInput(reader, "bench", byContent, target, lineBuffer, sink) ||
        range.lowAddress != 0 || range.highAddress != highAddress) {
      state.SkipWithError("the input was not read whole");
    }
  }
  for (auto _ : state) {
    AddressRange range;
    AddressArea area;
    WriteLog log;
    beginInput(log, "bench");
    LoadTarget target{image, log, range, area};
    ByteSource source = memorySource(text.data(), text.size());
    TextReader reader = textReader(source, block.data(), block.size());
    bool read = readTextInput(reader, "bench", byContent, target, lineBuffer, sink);
    benchmark::DoNotOptimize(read);
    benchmark::DoNotOptimize(range);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}

void BM_ReadIntelHex(benchmark::State& state) {
  static const std::string text = hexText(imageBytes(), "");
  readText(state, text);
}

void BM_ReadS19(benchmark::State& state) {
  static const std::string text = s19Text(imageBytes());
  readText(state, text);
}

void BM_ReadDbg(benchmark::State& state) {
  static const std::string text = dbgText(imageBytes());
  readText(state, text, kDbgHighAddress);
}

// Carriage returns, dropped while a block is read, as files from DOS tool chains have them.
void BM_ReadIntelHexCrLf(benchmark::State& state) {
  static const std::string text = [] {
    std::string lf = hexText(imageBytes(), "");
    std::string crlf;
    for (char c : lf) {
      if (c == '\n') {
        crlf += '\r';
      }
      crlf += c;
    }
    return crlf;
  }();
  readText(state, text);
}

// Records followed by blanks: the line end is looked for behind each record.
void BM_ReadIntelHexTrailingBlanks(benchmark::State& state) {
  static const std::string text = hexText(imageBytes(), "  ");
  readText(state, text);
}

BENCHMARK(BM_ReadIntelHex);
BENCHMARK(BM_ReadS19);
BENCHMARK(BM_ReadDbg);
BENCHMARK(BM_ReadIntelHexCrLf);
BENCHMARK(BM_ReadIntelHexTrailingBlanks);

}  // namespace
