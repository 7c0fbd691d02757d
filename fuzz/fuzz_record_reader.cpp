// The record reader on arbitrary file contents. The first byte picks how the format is chosen
// (by content, or by a Convert text that names S19, HEX, DBG, BIN or nothing valid), whether
// the source fails part way as a disk would, and whether the text reader works through a tiny
// block; the rest is the file.

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "image/image.h"
#include "input/byte_source.h"
#include "input/record_reader.h"
#include "input/text_reader.h"
#include "options/run_settings.h"
#include "support/string_sink.h"

namespace {

constexpr const char* kInputName = "in.hex";

// Convert texts that match no keyword, as a user might type them.
const char* const kJunkTexts[] = {nullptr, "", "S1", "HEXA", "x", "s19 ", "BINS", "DB"};

const char* const kConvertTexts[] = {nullptr, "S19", "hex", "DbG", "BIN"};

[[noreturn]] void fail(const char* what, const std::string& output) {
  fprintf(stderr, "record reader: %s\n--- output ---\n%.4000s\n", what, output.c_str());
  abort();
}

// The highest count a summary line may show: every byte of the file could end a line, and a
// line too long for the buffer is counted in pieces.
size_t lineBound(size_t size) {
  return size + 1;
}

// Every message the reader prints is one short line; the longest is the summary with the name.
void checkLines(const std::string& output, size_t fileSize) {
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
  // Per line of the file at most one message per hex byte it can ask for (a count of 255 plus
  // address and checksum), plus the format line and the summary.
  if (lines > 2 + lineBound(fileSize) * 262) {
    fail("more messages than the file can cause", output);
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

  const uint8_t control = data[0];
  const uint8_t* file = data + 1;
  const size_t fileSize = size - 1;

  RunSettings settings;
  const int mode = control % 6;
  if (mode >= 1 && mode <= 4) {
    settings.convertFlag = 1;
    settings.convertText = kConvertTexts[mode];
  } else if (mode == 5) {
    settings.convertFlag = 1;
    settings.convertText = kJunkTexts[(control / 6) % 8];
  }
  // Some runs start with a range already holding something, as a second input would.
  AddressRange range;
  if ((control & 0x40) != 0) {
    range.lowAddress = 0x4000;
    range.highAddress = 0x40FF;
  }
  const AddressRange before = range;

  // The file lies at the end of an exactly sized heap block, so any read past it is caught.
  uint8_t* copy = static_cast<uint8_t*>(malloc(fileSize > 0 ? fileSize : 1));
  memcpy(copy, file, fileSize);
  ByteSource source = memorySource(copy, fileSize);
  const bool failing = (control & 0x80) != 0;
  if (failing) {
    source.failAt = fileSize / 2;
  }
  const size_t blockSize = (control & 0x20) != 0 ? 7 : 65536;
  uint8_t* block = static_cast<uint8_t*>(malloc(blockSize));
  TextReader reader = textReader(source, block, blockSize);
  auto* lineBuffer = static_cast<char(*)[kLineBufferSize]>(malloc(sizeof(char[kLineBufferSize])));

  StringSink output;
  Sink sink = output.sink();
  int16_t result = readHexFile(reader, kInputName, settings, image, range, *lineBuffer, sink);

  free(lineBuffer);
  free(block);
  free(copy);

  if (result != 0 && result != -1) {
    fail("result is neither 0 nor -1", output.text);
  }
  checkLines(output.text, fileSize);
  if (result < 0) {
    if (range.lowAddress != before.lowAddress || range.highAddress != before.highAddress) {
      fail("a failed file changed the run's range", output.text);
    }
    return 0;
  }
  if (range.lowAddress > before.lowAddress || range.highAddress < before.highAddress) {
    fail("the range shrank", output.text);
  }
  // The summary closes a loaded file and names the file's own range, which widened the run's.
  size_t last = output.text.rfind('\n', output.text.size() - 2);
  std::string summary = output.text.substr(last == std::string::npos ? 0 : last + 1);
  unsigned long lines = 0;
  unsigned low = 0;
  unsigned high = 0;
  char name[32];
  if (sscanf(summary.c_str(), "%lu lines read from \"%31[^\"]\", range from $%4X to $%4X\n", &lines,
             name, &low, &high) != 4 ||
      strcmp(name, kInputName) != 0) {
    fail("a loaded file does not end with its summary line", output.text);
  }
  if (lines > lineBound(fileSize)) {
    fail("the summary counts more lines than the file holds", output.text);
  }
  AddressRange expected = before;
  widenRange(expected, static_cast<uint16_t>(low), static_cast<uint16_t>(high));
  if (range.lowAddress != expected.lowAddress || range.highAddress != expected.highAddress) {
    fail("the run's range is not widened by the file's range", output.text);
  }
  if (settings.inputFormat > kFormatBin) {
    fail("the format is out of range", output.text);
  }
  return 0;
}
