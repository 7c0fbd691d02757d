// The record reader on arbitrary file contents, read twice: through a block of 7 bytes, where
// nearly every line is cut by the block and read whole, and through the program's block of
// 64 KiB, where records are read straight from the block. Both must give the same outcome, and a
// run that loads its files the same memory map and overlaps.
//
// The first byte sets up the run:
//   bits 0-2  how the format is chosen: 1 S19, 2 HEX, 3 DBG, 4 Invalid forced; else by content
//   bits 3-4  the area the run holds already: none, 0, 1 or FFFF
//   bit 5     the rest is several files of one run, each ended by a byte FF
//   bit 6     the run's range holds 4000-40FF already, as after an earlier input
//   bit 7     the last file's source fails half way, as a disk would
// The rest is the file (or the files).

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "image/image.h"
#include "image/store.h"
#include "image/write_log.h"
#include "input/byte_source.h"
#include "input/record_reader.h"
#include "input/text_reader.h"
#include "support/string_sink.h"

// The harness drives the library from outside it.
using namespace quillet;

namespace {

constexpr const char* kInputName = "in.hex";
constexpr uint8_t kUntouched = 0xEE;
constexpr uint8_t kFileEnd = 0xFF;

[[noreturn]] void fail(const char* what, const std::string& output) {
  fprintf(stderr, "record reader: %s\n--- output ---\n%.4000s\n", what, output.c_str());
  __builtin_trap();
}

struct Run {
  FormatChoice choice;
  AddressRange range;
  AddressArea area;
  std::vector<std::vector<uint8_t>> files;
  bool failing = false;
};

struct Outcome {
  bool ok = true;
  size_t filesRead = 0;
  std::string messages;
  AddressRange range;
  AddressArea area;
  FormatId chosen = static_cast<FormatId>(0xEE);
  std::vector<uint8_t> image;
  // The memory map and the overlaps, same bytes or not, of a run whose files all loaded.
  std::string writes;
};

Run runOf(const uint8_t* data, size_t size) {
  Run run;
  const uint8_t control = data[0];
  switch (control & 7) {
    case 1:
      run.choice = {true, FormatId::kS19};
      break;
    case 2:
      run.choice = {true, FormatId::kHex};
      break;
    case 3:
      run.choice = {true, FormatId::kDbg};
      break;
    case 4:
      run.choice = {true, FormatId::kInvalid};
      break;
    default:
      break;
  }
  const uint64_t areas[] = {0, 0, 1, 0xFFFF};
  const int area = (control >> 3) & 3;
  run.area = {area != 0, areas[area]};
  if ((control & 0x40) != 0) {
    run.range = {0x4000, 0x40FF};
  }
  run.failing = (control & 0x80) != 0;
  const uint8_t* text = data + 1;
  const uint8_t* end = data + size;
  if ((control & 0x20) == 0) {
    run.files.emplace_back(text, end);
    return run;
  }
  while (text < end) {
    const uint8_t* stop = static_cast<const uint8_t*>(memchr(text, kFileEnd, end - text));
    const uint8_t* fileEnd = stop != nullptr ? stop : end;
    run.files.emplace_back(text, fileEnd);
    text = stop != nullptr ? stop + 1 : end;
  }
  if (run.files.empty()) {
    run.files.emplace_back();
  }
  return run;
}

// Reads the files in order, as a run does, through one block of blockSize bytes.
Outcome read(const Run& run, ImageBuffer& image, size_t blockSize) {
  fillImage(image, kUntouched);
  StringSink output;
  Sink sink = output.sink();
  Outcome outcome;
  outcome.range = run.range;
  outcome.area = run.area;
  uint8_t* block = static_cast<uint8_t*>(malloc(blockSize));
  auto* lineBuffer = static_cast<char(*)[kLineBufferSize]>(malloc(sizeof(char[kLineBufferSize])));
  WriteLog log;
  LoadTarget target{image, log, outcome.range, outcome.area};
  for (size_t i = 0; i < run.files.size() && outcome.ok; ++i) {
    const std::vector<uint8_t>& file = run.files[i];
    // Each file lies at the end of an exactly sized heap block, so any read past it is caught.
    uint8_t* copy = static_cast<uint8_t*>(malloc(file.size() > 0 ? file.size() : 1));
    if (!file.empty()) {
      memcpy(copy, file.data(), file.size());
    }
    ByteSource source = memorySource(copy, file.size());
    if (run.failing && i + 1 == run.files.size()) {
      source.failAt = file.size() / 2;
    }
    TextReader reader = textReader(source, block, blockSize);
    ++outcome.filesRead;
    const AddressRange before = outcome.range;
    outcome.chosen = static_cast<FormatId>(0xEE);
    beginInput(log, kInputName);
    outcome.ok =
        readTextInput(reader, kInputName, run.choice, target, *lineBuffer, sink, &outcome.chosen);
    free(copy);
    if (!outcome.ok && (outcome.range.lowAddress != before.lowAddress ||
                        outcome.range.highAddress != before.highAddress)) {
      fail("a failed file changed the run's range", output.text);
    }
    if (outcome.ok && (outcome.range.lowAddress > before.lowAddress ||
                       outcome.range.highAddress < before.highAddress)) {
      fail("the range shrank", output.text);
    }
  }
  free(lineBuffer);
  free(block);
  outcome.messages = output.text;
  if (outcome.ok) {
    StringSink writes;
    Sink writesSink = writes.sink();
    if (!buildWriterTable(log)) {
      fail("no memory for the table of writers", output.text);
    }
    printMemoryMap(log, 0, 0, 0, writesSink);
    printOverlaps(log, false, writesSink);
    outcome.writes = writes.text;
  }
  outcome.image.assign(image.bytes, image.bytes + kImageSize);
  return outcome;
}

// Every message is one short line, and a file prints at most two: its format line, then its
// summary or the one message that ended it.
void checkMessages(const Outcome& outcome) {
  const std::string& output = outcome.messages;
  size_t lines = 0;
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find('\n', start);
    if (end == std::string::npos) {
      fail("output does not end with a line end", output);
    }
    if (end - start > 120) {
      fail("a message line is longer than any message", output);
    }
    ++lines;
    start = end + 1;
  }
  if (lines > 2 * outcome.filesRead) {
    fail("more messages than the files can cause", output);
  }
  if (outcome.filesRead > 0 && outcome.chosen != static_cast<FormatId>(0xEE) &&
      static_cast<uint8_t>(outcome.chosen) > static_cast<uint8_t>(FormatId::kDbg)) {
    fail("the chosen format is out of range", output);
  }
  if (!outcome.ok) {
    return;
  }
  // A loaded file ends with its summary, which names the file's own range.
  size_t last = output.rfind('\n', output.size() - 2);
  std::string summary = output.substr(last == std::string::npos ? 0 : last + 1);
  unsigned long count = 0;
  unsigned low = 0;
  unsigned high = 0;
  char name[32];
  if (sscanf(summary.c_str(), "%lu lines read from \"%31[^\"]\", range from $%4X to $%4X\n", &count,
             name, &low, &high) != 4 ||
      strcmp(name, kInputName) != 0) {
    fail("a loaded file does not end with its summary line", output);
  }
}

void expectSame(const Outcome& small, const Outcome& large) {
  std::string both =
      "--- block 7 ---\n" + small.messages + "--- block 65536 ---\n" + large.messages;
  if (small.ok != large.ok || small.filesRead != large.filesRead) {
    fail("the result depends on the block size", both);
  }
  if (small.messages != large.messages) {
    fail("the messages depend on the block size", both);
  }
  if (small.range.lowAddress != large.range.lowAddress ||
      small.range.highAddress != large.range.highAddress) {
    fail("the range depends on the block size", both);
  }
  if (small.chosen != large.chosen) {
    fail("the chosen format depends on the block size", both);
  }
  // A failed file ends the run without an output, so what it left in the image and the area
  // shows nowhere: a record may be decoded in part before it fails, and one read from the
  // block may be stored before a read error cuts its line.
  if (!small.ok) {
    return;
  }
  if (small.area.known != large.area.known || small.area.value != large.area.value) {
    fail("the area depends on the block size", both);
  }
  if (small.image != large.image) {
    fail("the image depends on the block size", both);
  }
  // A record that a block cuts is read whole, but its bytes are compared with those it
  // replaces once only.
  if (small.writes != large.writes) {
    fail("the memory map or the overlaps depend on the block size",
         both + "--- writes, block 7 ---\n" + small.writes + "--- writes, block 65536 ---\n" +
             large.writes);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) {
    return 0;
  }
  static ImageBuffer image = [] {
    StringSink quiet;
    Sink sink = quiet.sink();
    return allocateImage("binary", sink);
  }();
  const Run run = runOf(data, size);
  const Outcome small = read(run, image, 7);
  const Outcome large = read(run, image, 65536);
  checkMessages(large);
  expectSame(small, large);
  return 0;
}
