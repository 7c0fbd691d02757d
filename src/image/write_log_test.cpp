#include "image/write_log.h"

#include <gtest/gtest.h>
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "image/image.h"
#include "image/store.h"
#include "support/messages.h"
#include "support/string_sink.h"

namespace quillet {
namespace {

using quillet_test::checksumMapLine;
using quillet_test::fillLine;
using quillet_test::kEmptyMapLine;
using quillet_test::kMapHeading;
using quillet_test::mapLine;
using quillet_test::overlapLine;
using quillet_test::rewriteLine;
using quillet_test::sameBytesLine;
using quillet_test::sameRewriteLine;

struct Write {
  uint32_t start;
  uint32_t count;
  // The bytes stored, one value for all; without one every byte differs from the one it
  // replaces.
  int value = -1;
};

// Its place in the row's list, counted from 1, is the writer number the log gives it. Two inputs
// of the same name therefore remain two writers.
struct Input {
  std::string name;
  std::vector<Write> writes;
};

// An image of fill bytes 00, and a log of the stores into it.
struct Logged {
  Logged() {
    StringSink quiet;
    Sink sink = quiet.sink();
    image = allocateImage("test", sink);
    fillImage(image, 0);
  }

  ImageBuffer image;
  AddressRange range;
  AddressArea area;
  WriteLog log;
  LoadTarget target{image, log, range, area};
};

// How the bytes of a write reach the image: copied from bytes of their own, as a binary input's
// are, or decoded in place, the bytes they replace kept behind the image, and added to pending
// stores, as a text input's records are.
enum class Way { kCopied, kDecodedInPlace };

const char* nameOf(Way way) {
  return way == Way::kCopied ? "copied" : "decoded in place";
}

// Stores a write as the loaders do: one that runs past FFFF as two, the second from 0000, which
// the log's list then joins again.
void store(Logged& logged, const Write& write, Way way, PendingStores& pending) {
  uint32_t start = write.start & 0xFFFF;
  uint32_t left = write.count;
  while (left > 0) {
    const uint32_t count = left < kImageSize - start ? left : kImageSize - start;
    std::vector<uint8_t> bytes(count);
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t held = logged.image.bytes[start + i];
      bytes[i] =
          write.value >= 0 ? static_cast<uint8_t>(write.value) : static_cast<uint8_t>(held + 1);
    }
    if (way == Way::kCopied) {
      ASSERT_TRUE(storeBytes(logged.target, start, bytes.data(), count));
    } else {
      uint8_t* place = logged.image.bytes + start;
      for (uint32_t i = 0; i < count; ++i) {
        place[i + kReplacedOffset] = place[i];
        place[i] = bytes[i];
      }
      addPending(pending, logged.log, logged.image, start, count);
    }
    start = (start + count) & 0xFFFF;
    left -= count;
  }
}

void store(Logged& logged, const Write& write) {
  PendingStores none;
  store(logged, write, Way::kCopied, none);
}

// Stores the writes of each input, and has the log note them before the next input begins, as
// the loaders do.
void storeInputs(Logged& logged, const std::vector<Input>& inputs, Way way = Way::kCopied) {
  for (const Input& input : inputs) {
    beginInput(logged.log, input.name.c_str());
    ASSERT_FALSE(logged.log.lost);
    PendingStores pending;
    for (const Write& write : input.writes) {
      store(logged, write, way, pending);
    }
    notePending(pending, logged.log, logged.image);
  }
}

struct Row {
  std::string name;
  std::vector<Input> inputs;
  uint8_t fill;
  std::string map;       // the lines after "Memory map:"
  std::string overlaps;  // the Overlap lines
  // "y" or "n": whether a rewrite changed a byte; empty for "whenever there are overlaps".
  std::string changed = "";
  // The Overlap lines that fail a run under NOoverlap; the same as overlaps unless given.
  std::string failing = "-";
};

std::vector<Row> fixedRows() {
  return {
      {"nothing loaded", {}, 0x00, kEmptyMapLine, ""},
      {"an input that wrote nothing", {{"empty.s19", {}}}, 0x00, kEmptyMapLine, ""},
      {"one input", {{"app.hex", {{0x0000, 0x5EA}}}}, 0x00, mapLine(0x0000, 0x05E9, "app.hex"), ""},
      {"nothing is listed below the first or above the last written address",
       {{"a.s19", {{0x1234, 7}}}},
       0xFF,
       mapLine(0x1234, 0x123A, "a.s19"),
       ""},
      {"the whole image",
       {{"whole.bin", {{0x0000, 0x10000}}}},
       0x00,
       mapLine(0x0000, 0xFFFF, "whole.bin"),
       ""},
      {"the first and the last address, the rest a gap",
       {{"low.s19", {{0x0000, 1}}}, {"high.s19", {{0xFFFF, 1}}}},
       0x0A,
       mapLine(0x0000, 0x0000, "low.s19") + fillLine(0x0001, 0xFFFE, 0x0A) +
           mapLine(0xFFFF, 0xFFFF, "high.s19"),
       ""},
      {"merged image with a gap and an overlap",
       {{"app.hex", {{0x0000, 0x5EA}, {0x8000, 0x10}}}, {"logo.img", {{0x8000, 0x200}}}},
       0xFF,
       mapLine(0x0000, 0x05E9, "app.hex") + fillLine(0x05EA, 0x7FFF, 0xFF) +
           mapLine(0x8000, 0x81FF, "logo.img"),
       overlapLine(0x8000, 0x800F, "app.hex", "logo.img")},
      {"gaps between the records of one input",
       {{"a.s19", {{0x0100, 16}, {0x0120, 16}, {0x0200, 2}}}},
       0x00,
       mapLine(0x0100, 0x010F, "a.s19") + fillLine(0x0110, 0x011F, 0x00) +
           mapLine(0x0120, 0x012F, "a.s19") + fillLine(0x0130, 0x01FF, 0x00) +
           mapLine(0x0200, 0x0201, "a.s19"),
       ""},
      {"records of one input that touch make one line",
       {{"a.s19", {{0x0110, 16}, {0x0100, 16}, {0x0120, 5}}}},
       0x00,
       mapLine(0x0100, 0x0124, "a.s19"),
       ""},
      {"adjacent inputs",
       {{"a.s19", {{0x0100, 16}}}, {"b.s19", {{0x0110, 16}}}},
       0x00,
       mapLine(0x0100, 0x010F, "a.s19") + mapLine(0x0110, 0x011F, "b.s19"),
       ""},
      {"adjacent inputs of the same name are two inputs",
       {{"a.s19", {{0x0100, 16}}}, {"a.s19", {{0x0110, 16}}}},
       0x00,
       mapLine(0x0100, 0x010F, "a.s19") + mapLine(0x0110, 0x011F, "a.s19"),
       ""},
      {"the later input overlaps the end of the earlier one",
       {{"a.s19", {{0x0100, 32}}}, {"b.s19", {{0x0110, 32}}}},
       0x00,
       mapLine(0x0100, 0x010F, "a.s19") + mapLine(0x0110, 0x012F, "b.s19"),
       overlapLine(0x0110, 0x011F, "a.s19", "b.s19")},
      {"the later input lies inside the earlier one",
       {{"a.s19", {{0x0100, 64}}}, {"b.s19", {{0x0110, 16}}}},
       0x00,
       mapLine(0x0100, 0x010F, "a.s19") + mapLine(0x0110, 0x011F, "b.s19") +
           mapLine(0x0120, 0x013F, "a.s19"),
       overlapLine(0x0110, 0x011F, "a.s19", "b.s19")},
      {"the later input covers the earlier one",
       {{"a.s19", {{0x0110, 16}}}, {"b.s19", {{0x0100, 64}}}},
       0x00,
       mapLine(0x0100, 0x013F, "b.s19"),
       overlapLine(0x0110, 0x011F, "a.s19", "b.s19")},
      {"a file named twice overlaps itself as two inputs",
       {{"a.s19", {{0x0100, 16}}}, {"a.s19", {{0x0100, 16}}}},
       0x00,
       mapLine(0x0100, 0x010F, "a.s19"),
       overlapLine(0x0100, 0x010F, "a.s19", "a.s19")},
      {"overlaps in address order, each with its own pair",
       {{"a.s19", {{0x0300, 8}, {0x0100, 8}}}, {"b.s19", {{0x0304, 8}, {0x0104, 8}}}},
       0x00,
       mapLine(0x0100, 0x0103, "a.s19") + mapLine(0x0104, 0x010B, "b.s19") +
           fillLine(0x010C, 0x02FF, 0x00) + mapLine(0x0300, 0x0303, "a.s19") +
           mapLine(0x0304, 0x030B, "b.s19"),
       overlapLine(0x0104, 0x0107, "a.s19", "b.s19") +
           overlapLine(0x0304, 0x0307, "a.s19", "b.s19")},
      {"a record that rewrites its own file's bytes",
       {{"bank.s19", {{0x0100, 16}, {0x0108, 16}}}},
       0x00,
       mapLine(0x0100, 0x0117, "bank.s19"),
       rewriteLine(0x0108, 0x010F, "bank.s19")},
      {"a rewrite inside one input beside an overlap with another",
       {{"a.s19", {{0x0100, 16}, {0x0100, 8}}}, {"b.s19", {{0x0108, 16}}}},
       0x00,
       mapLine(0x0100, 0x0107, "a.s19") + mapLine(0x0108, 0x0117, "b.s19"),
       rewriteLine(0x0100, 0x0107, "a.s19") + overlapLine(0x0108, 0x010F, "a.s19", "b.s19")},
      {"an overlap that ends where the rewrites end, not where the writer changes",
       {{"a.s19", {{0x0100, 8}}}, {"b.s19", {{0x0100, 16}}}},
       0x00,
       mapLine(0x0100, 0x010F, "b.s19"),
       overlapLine(0x0100, 0x0107, "a.s19", "b.s19")},
      {"a write of 4 bytes from $FFFE wraps to $0000",
       {{"wrap.s19", {{0xFFFE, 4}}}},
       0x00,
       mapLine(0x0000, 0x0001, "wrap.s19") + fillLine(0x0002, 0xFFFD, 0x00) +
           mapLine(0xFFFE, 0xFFFF, "wrap.s19"),
       ""},
      {"a write of 2 bytes from $FFFF wraps its last byte",
       {{"wrap.s19", {{0xFFFF, 2}}}},
       0x00,
       mapLine(0x0000, 0x0000, "wrap.s19") + fillLine(0x0001, 0xFFFE, 0x00) +
           mapLine(0xFFFF, 0xFFFF, "wrap.s19"),
       ""},
      {"a write past $FFFF rewrites the start of the image",
       {{"low.s19", {{0x0000, 8}}}, {"wrap.s19", {{0xFFFC, 8}}}},
       0xFF,
       mapLine(0x0000, 0x0003, "wrap.s19") + mapLine(0x0004, 0x0007, "low.s19") +
           fillLine(0x0008, 0xFFFB, 0xFF) + mapLine(0xFFFC, 0xFFFF, "wrap.s19"),
       overlapLine(0x0000, 0x0003, "low.s19", "wrap.s19")},
      {"rewrites on both sides of the wrap are listed in address order",
       {{"wrap.s19", {{0xFFF8, 16}, {0xFFFC, 8}}}},
       0x00,
       mapLine(0x0000, 0x0007, "wrap.s19") + fillLine(0x0008, 0xFFF7, 0x00) +
           mapLine(0xFFF8, 0xFFFF, "wrap.s19"),
       rewriteLine(0x0000, 0x0003, "wrap.s19") + rewriteLine(0xFFFC, 0xFFFF, "wrap.s19")},
      {"a write of 16 that ends at $FFFF does not wrap",
       {{"top.s19", {{0xFFF0, 16}}}, {"zero.s19", {{0x0000, 1}}}},
       0x00,
       mapLine(0x0000, 0x0000, "zero.s19") + fillLine(0x0001, 0xFFEF, 0x00) +
           mapLine(0xFFF0, 0xFFFF, "top.s19"),
       ""},
      {"a write of 32 that wraps after 16",
       {{"top.s19", {{0xFFF8, 8}, {0x0008, 8}}}, {"wrap.s19", {{0xFFF0, 32}}}},
       0x00,
       mapLine(0x0000, 0x000F, "wrap.s19") + fillLine(0x0010, 0xFFEF, 0x00) +
           mapLine(0xFFF0, 0xFFFF, "wrap.s19"),
       overlapLine(0x0008, 0x000F, "top.s19", "wrap.s19") +
           overlapLine(0xFFF8, 0xFFFF, "top.s19", "wrap.s19")},
      {"a whole image from $8000 wraps onto itself nowhere",
       {{"whole.bin", {{0x8000, 0x10000}}}},
       0x00,
       mapLine(0x0000, 0xFFFF, "whole.bin"),
       ""},
      {"three writers on one address: the first and the last are named",
       {{"a.s19", {{0x0200, 1}}}, {"b.s19", {{0x0200, 1}}}, {"c.s19", {{0x0200, 1}}}},
       0x00,
       mapLine(0x0200, 0x0200, "c.s19"),
       overlapLine(0x0200, 0x0200, "a.s19", "c.s19")},
      {"a middle writer does not split a run of the same first and last writer",
       {{"a.s19", {{0x0200, 16}}}, {"b.s19", {{0x0204, 8}}}, {"c.s19", {{0x0208, 12}}}},
       0x00,
       mapLine(0x0200, 0x0203, "a.s19") + mapLine(0x0204, 0x0207, "b.s19") +
           mapLine(0x0208, 0x0213, "c.s19"),
       overlapLine(0x0204, 0x0207, "a.s19", "b.s19") +
           overlapLine(0x0208, 0x020F, "a.s19", "c.s19")},
      {"a third writer over fresh and rewritten addresses of the second",
       {{"a.s19", {{0x0104, 4}}}, {"b.s19", {{0x0100, 16}}}, {"c.s19", {{0x0100, 16}}}},
       0x00,
       mapLine(0x0100, 0x010F, "c.s19"),
       overlapLine(0x0100, 0x0103, "b.s19", "c.s19") +
           overlapLine(0x0104, 0x0107, "a.s19", "c.s19") +
           overlapLine(0x0108, 0x010F, "b.s19", "c.s19")},
      // A rewrite that stores the byte an address holds changes nothing: its line says so, and
      // it fails no run, so a quiet sink drops it.
      {"two inputs write the same reset vectors",
       {{"boot.hex", {{0xFFFC, 4, 0x80}}}, {"app.hex", {{0x8000, 16}, {0xFFFC, 4, 0x80}}}},
       0xFF,
       mapLine(0x8000, 0x800F, "app.hex") + fillLine(0x8010, 0xFFFB, 0xFF) +
           mapLine(0xFFFC, 0xFFFF, "app.hex"),
       sameBytesLine(0xFFFC, 0xFFFF, "boot.hex", "app.hex"),
       "n",
       ""},
      {"an input that rewrites its own bytes with the same",
       {{"bank.s19", {{0x0100, 16, 0x11}, {0x0108, 16, 0x11}}}},
       0x00,
       mapLine(0x0100, 0x0117, "bank.s19"),
       sameRewriteLine(0x0108, 0x010F, "bank.s19"),
       "n",
       ""},
      {"a run split where the bytes begin to differ",
       {{"a.s19", {{0x0100, 16, 0x22}}}, {"b.s19", {{0x0108, 4, 0x22}, {0x010C, 12, 0x33}}}},
       0x00,
       mapLine(0x0100, 0x0107, "a.s19") + mapLine(0x0108, 0x0117, "b.s19"),
       sameBytesLine(0x0108, 0x010B, "a.s19", "b.s19") +
           overlapLine(0x010C, 0x010F, "a.s19", "b.s19"),
       "y",
       overlapLine(0x010C, 0x010F, "a.s19", "b.s19")},
      {"changed bytes between same ones",
       {{"a.s19", {{0x0100, 12, 0x44}}},
        {"b.s19", {{0x0100, 4, 0x44}, {0x0104, 4}, {0x0108, 4, 0x44}}}},
       0x00,
       mapLine(0x0100, 0x010B, "b.s19"),
       sameBytesLine(0x0100, 0x0103, "a.s19", "b.s19") +
           overlapLine(0x0104, 0x0107, "a.s19", "b.s19") +
           sameBytesLine(0x0108, 0x010B, "a.s19", "b.s19"),
       "y",
       overlapLine(0x0104, 0x0107, "a.s19", "b.s19")},
      {"three writers of the same bytes",
       {{"a.s19", {{0x0200, 4, 0x55}}},
        {"b.s19", {{0x0200, 4, 0x55}}},
        {"c.s19", {{0x0200, 4, 0x55}}}},
       0x00,
       mapLine(0x0200, 0x0203, "c.s19"),
       sameBytesLine(0x0200, 0x0203, "a.s19", "c.s19"),
       "n",
       ""},
      {"three writers, the last of which changes the bytes",
       {{"a.s19", {{0x0200, 4, 0x55}}},
        {"b.s19", {{0x0200, 4, 0x55}}},
        {"c.s19", {{0x0200, 4, 0x66}}}},
       0x00,
       mapLine(0x0200, 0x0203, "c.s19"),
       overlapLine(0x0200, 0x0203, "a.s19", "c.s19")},
      {"a change stays a change when a later writer puts the first byte back",
       {{"a.s19", {{0x0200, 4, 0x55}}},
        {"b.s19", {{0x0200, 2, 0x66}}},
        {"c.s19", {{0x0200, 4, 0x55}}}},
       0x00,
       mapLine(0x0200, 0x0203, "c.s19"),
       overlapLine(0x0200, 0x0201, "a.s19", "c.s19") +
           sameBytesLine(0x0202, 0x0203, "a.s19", "c.s19"),
       "y",
       overlapLine(0x0200, 0x0201, "a.s19", "c.s19")},
      {"a rewrite with the fill byte's value is the same byte only where it was written so",
       {{"a.s19", {{0x0300, 2, 0x00}}}, {"b.s19", {{0x0300, 4, 0x00}}}},
       0x00,
       mapLine(0x0300, 0x0303, "b.s19"),
       sameBytesLine(0x0300, 0x0301, "a.s19", "b.s19"),
       "n",
       ""},
  };
}

// The buffer must hold the prefix, up to 8 hex digits and the terminator; snprintf would cut off a
// longer text. "input-" with 299 gives "input-12B".
std::string hexName(const char* prefix, uint32_t value) {
  char text[32];
  snprintf(text, sizeof text, "%s%X", prefix, value);
  return text;
}

// Each write length through the same three inputs: a writes one byte in the middle, b then
// writes fresh bytes around it in one write, c rewrites all of them, and d writes fresh bytes
// behind them. Whatever path a length takes, the first writer of each address must come out.
std::vector<Row> lengthRows() {
  std::vector<Row> rows;
  // noteWrites has loops of fixed length for 16 and 32 and a general one for the rest, so the
  // lengths next to those two are here as well.
  for (uint32_t length : {1u, 2u, 7u, 15u, 16u, 17u, 31u, 32u, 33u, 48u, 64u, 255u, 256u}) {
    const uint32_t low = 0x1000;
    const uint32_t high = low + length - 1;
    // For length 1 this is low itself, for length 2 it is high, and for length 16 it is 0x1008,
    // with fresh bytes on both sides.
    const uint32_t middle = low + length / 2;
    Row row;
    row.name = "writes of " + std::to_string(length) + " bytes";
    row.fill = 0x00;
    // From length 2 on, these inputs take noteRun through each of its branches: b meets fresh and
    // written addresses mixed, c only written ones, and d only fresh ones. With length 1, b finds
    // its single address already written by a.
    row.inputs = {{"a", {{middle, 1}}},
                  {"b", {{low, length}}},
                  {"c", {{low, length}}},
                  {"d", {{high + 1, length}}}};
    // c rewrote everything from low to high, so a and b are gone from the map. d starts right
    // behind c and overlaps nothing.
    row.map = mapLine(low, high, "c") + mapLine(high + 1, high + length, "d");
    // b was first at the addresses around the middle, a at the middle itself, so c's rewrite
    // splits into up to three lines. Without these checks length 1 would expect lines whose end
    // lies below their start.
    if (middle > low) {
      row.overlaps += overlapLine(low, middle - 1, "b", "c");
    }
    row.overlaps += overlapLine(middle, middle, "a", "c");
    if (middle < high) {
      row.overlaps += overlapLine(middle + 1, high, "b", "c");
    }
    rows.push_back(row);
  }
  return rows;
}

// More inputs and longer names than the log first has room for.
Row manyInputsRow() {
  Row row;
  row.name = "many inputs with long names";
  row.fill = 0x00;
  // 300 inputs take the list of name starts from its first 64 entries through 128 and 256 to 512,
  // and the block of names grows several times too. The blocks may move as they grow, so each name
  // must still be found by its offset afterwards.
  for (uint32_t i = 0; i < 300; ++i) {
    // The hex number makes each name unique, and the 0 to 39 letters behind it vary the lengths,
    // so a wrong offset would show as a wrong name.
    const std::string name = hexName("input-", i) + std::string(i % 40, 'x') + ".hex";
    row.inputs.push_back({name, {{0x4000 + i, 1}}});
  }
  // A single write over all 300 addresses. The last writer is the same everywhere, which gives one
  // line in the map, but each address has its own first writer, which gives 300 overlap lines of
  // one address each.
  row.inputs.push_back({"last.hex", {{0x4000, 300}}});
  row.map = mapLine(0x4000, 0x4000 + 299, "last.hex");
  for (uint32_t i = 0; i < 300; ++i) {
    row.overlaps += overlapLine(0x4000 + i, 0x4000 + i, row.inputs[i].name, "last.hex");
  }
  return row;
}

// What one log prints: the map, the overlaps as part of the map, and the same overlaps as errors.
struct Outputs {
  std::string map;
  std::string overlaps;
  std::string failingOverlaps;
};

Outputs print(const WriteLog& log, uint8_t fill, bool quiet) {
  Outputs outputs;
  StringSink map;
  Sink mapSink = map.sink();
  mapSink.quiet = quiet;
  printMemoryMap(log, fill, 0, 0, mapSink);
  outputs.map = map.text;
  StringSink overlaps;
  Sink overlapSink = overlaps.sink();
  overlapSink.quiet = quiet;
  printOverlaps(log, false, overlapSink);
  outputs.overlaps = overlaps.text;
  StringSink failing;
  Sink failingSink = failing.sink();
  failingSink.quiet = quiet;
  printOverlaps(log, true, failingSink);
  outputs.failingOverlaps = failing.text;
  return outputs;
}

TEST(WriteLog, MapAndOverlaps) {
  std::vector<Row> rows = fixedRows();
  for (const Row& row : lengthRows()) {
    rows.push_back(row);
  }
  rows.push_back(manyInputsRow());
  for (const Row& row : rows) {
    for (Way way : {Way::kCopied, Way::kDecodedInPlace}) {
      SCOPED_TRACE(row.name + ", " + nameOf(way));
      Logged logged;
      storeInputs(logged, row.inputs, way);
      EXPECT_EQ(changesBytes(logged.log),
                row.changed.empty() ? !row.overlaps.empty() : row.changed == "y");
      ASSERT_TRUE(buildWriterTable(logged.log));
      const WriteLog& log = logged.log;
      {
        SCOPED_TRACE("a sink that prints everything");
        const Outputs outputs = print(log, row.fill, false);
        EXPECT_EQ(outputs.map, kMapHeading + row.map);
        EXPECT_EQ(outputs.overlaps, row.overlaps);
        EXPECT_EQ(outputs.failingOverlaps, row.overlaps);
      }
      {
        // The map and the overlaps of Map alone tell what the run did; overlaps that fail the
        // run are its error messages.
        SCOPED_TRACE("a quiet sink");
        const Outputs outputs = print(log, row.fill, true);
        EXPECT_EQ(outputs.map, "");
        EXPECT_EQ(outputs.overlaps, "");
        EXPECT_EQ(outputs.failingOverlaps, row.failing == "-" ? row.overlaps : row.failing);
      }
    }
  }
}

// The checksum's slot is shown as such, over data or fill or beyond the data, whoever wrote it.
TEST(WriteLog, TheChecksumSlotInTheMap) {
  const struct {
    const char* name;
    std::vector<Write> writes;  // of app.hex
    uint32_t slotStart;
    uint32_t slotCount;
    std::string map;
  } rows[] = {
      {"at the end of the data",
       {{0x0000, 0x100}},
       0x00FE,
       2,
       mapLine(0x0000, 0x00FD, "app.hex") + checksumMapLine(0x00FE, 0x00FF)},
      {"inside the data",
       {{0x0000, 0x100}},
       0x0010,
       4,
       mapLine(0x0000, 0x000F, "app.hex") + checksumMapLine(0x0010, 0x0013) +
           mapLine(0x0014, 0x00FF, "app.hex")},
      {"above the data, behind fill",
       {{0x0000, 0x10}},
       0x7FFE,
       2,
       mapLine(0x0000, 0x000F, "app.hex") + fillLine(0x0010, 0x7FFD, 0xFF) +
           checksumMapLine(0x7FFE, 0x7FFF)},
      {"below the data, the first address",
       {{0x0100, 0x10}},
       0x0000,
       1,
       checksumMapLine(0x0000, 0x0000) + fillLine(0x0001, 0x00FF, 0xFF) +
           mapLine(0x0100, 0x010F, "app.hex")},
      {"at the last address",
       {{0xFFF0, 0x10}},
       0xFFFC,
       4,
       mapLine(0xFFF0, 0xFFFB, "app.hex") + checksumMapLine(0xFFFC, 0xFFFF)},
      {"with nothing loaded", {}, 0x7FFE, 2, checksumMapLine(0x7FFE, 0x7FFF)},
      {"no slot and nothing loaded", {}, 0x0000, 0, kEmptyMapLine},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Logged logged;
    storeInputs(logged, {{"app.hex", row.writes}});
    ASSERT_TRUE(buildWriterTable(logged.log));
    StringSink out;
    Sink sink = out.sink();
    printMemoryMap(logged.log, 0xFF, row.slotStart, row.slotCount, sink);
    EXPECT_EQ(out.text, kMapHeading + row.map);
  }
}

// The last writer of an address, which the checksum's note names, is the same from the list of
// writes and from the table made of it.
TEST(WriteLog, LastWritersFromTheListAndFromTheTable) {
  const std::vector<Input> inputs = {
      {"a", {{0x7FF0, 16}}}, {"b", {{0x7FFD, 1}}}, {"c", {{0x8000, 16}}}, {"d", {{0x7FF8, 6}}}};
  Logged logged;
  storeInputs(logged, inputs);
  const struct {
    uint32_t address;
    const char* writer;
  } rows[] = {{0x7FEF, ""},  {0x7FF7, "a"}, {0x7FF8, "d"}, {0x7FFC, "d"}, {0x7FFD, "d"},
              {0x7FFE, "a"}, {0x7FFF, "a"}, {0x8000, "c"}, {0x8010, ""}};
  const WriteLog& log = logged.log;
  for (const auto& row : rows) {
    SCOPED_TRACE(hexName("$", row.address) + " from the list");
    EXPECT_STREQ(inputName(log, lastWriterOf(log, row.address)), row.writer);
  }
  ASSERT_TRUE(buildWriterTable(logged.log));
  for (const auto& row : rows) {
    SCOPED_TRACE(hexName("$", row.address) + " from the table");
    EXPECT_STREQ(inputName(log, lastWriterOf(log, row.address)), row.writer);
  }
}

// Stores of 16 bytes each from start on, count of them, address step apart (step below 0 for a
// file written from its end down), all of value.
std::vector<Write> records(uint32_t start, uint32_t count, int step, int value) {
  std::vector<Write> writes;
  for (uint32_t i = 0; i < count; ++i) {
    writes.push_back(
        {static_cast<uint32_t>(static_cast<int>(start) + step * static_cast<int>(i)), 16, value});
  }
  return writes;
}

std::vector<Write> times(std::vector<Write> writes, int count) {
  std::vector<Write> all;
  for (int i = 0; i < count; ++i) {
    all.insert(all.end(), writes.begin(), writes.end());
  }
  return all;
}

// The list of writes stays as short as the runs of addresses the inputs wrote, whatever their
// length: a 90 MB file of one image's records repeated costs one entry.
TEST(WriteLog, StoresThatGoOnShareAnEntry) {
  const struct {
    const char* name;
    std::vector<Input> inputs;
    size_t entries;
    std::string map;
    std::string overlaps;
  } rows[] = {
      {"one image's records, read three times over",
       {{"rom.hex", times(records(0, 4096, 16, 0x5A), 3)}},
       1,
       mapLine(0x0000, 0xFFFF, "rom.hex"),
       sameRewriteLine(0x0000, 0xFFFF, "rom.hex")},
      {"a file written from its end down",
       {{"down.s19", records(0xFFF0, 4096, -16, 0x5A)}},
       1,
       mapLine(0x0000, 0xFFFF, "down.s19"),
       ""},
      {"records with gaps between them",
       {{"gaps.hex", records(0x1000, 3, 32, 0x5A)}},
       3,
       mapLine(0x1000, 0x100F, "gaps.hex") + fillLine(0x1010, 0x101F, 0) +
           mapLine(0x1020, 0x102F, "gaps.hex") + fillLine(0x1030, 0x103F, 0) +
           mapLine(0x1040, 0x104F, "gaps.hex"),
       ""},
      {"two inputs, the second going on where the first ends",
       {{"a.hex", records(0x1000, 2, 16, 0x5A)}, {"b.hex", records(0x1020, 2, 16, 0x5A)}},
       2,
       mapLine(0x1000, 0x101F, "a.hex") + mapLine(0x1020, 0x103F, "b.hex"),
       ""},
  };
  for (const auto& row : rows) {
    for (Way way : {Way::kCopied, Way::kDecodedInPlace}) {
      SCOPED_TRACE(std::string(row.name) + ", " + nameOf(way));
      Logged logged;
      storeInputs(logged, row.inputs, way);
      EXPECT_EQ(logged.log.writeCount, row.entries);
      ASSERT_TRUE(buildWriterTable(logged.log));
      const Outputs outputs = print(logged.log, 0, false);
      EXPECT_EQ(outputs.map, kMapHeading + row.map);
      EXPECT_EQ(outputs.overlaps, row.overlaps);
    }
  }
}

// Inputs that write more separate runs of addresses than the list may hold have the list
// turned into the table of writers as they go: the memory stays bounded, and the map is the
// same.
TEST(WriteLog, AFullListTurnsIntoTheTable) {
  const uint32_t separate = static_cast<uint32_t>(kMostLoggedWrites) + 100;
  Logged logged;
  WriteLog& log = logged.log;
  beginInput(log, "sparse.hex");
  for (uint32_t k = 0; k < separate; ++k) {
    store(logged, {2 * k, 1, 0x11});
    if (k + 1 == kMostLoggedWrites) {
      EXPECT_EQ(log.writeCount, kMostLoggedWrites);
      EXPECT_LE(log.writeCapacity, kMostLoggedWrites);
      EXPECT_EQ(log.table, nullptr);
    }
  }
  EXPECT_NE(log.table, nullptr);
  EXPECT_EQ(log.writeCount, 0u);
  EXPECT_STREQ(inputName(log, lastWriterOf(log, 2 * (separate - 1))), "sparse.hex");
  beginInput(log, "dense.hex");
  store(logged, {0x0000, 4, 0x11});
  ASSERT_TRUE(buildWriterTable(log));
  std::string map = mapLine(0x0000, 0x0003, "dense.hex");
  for (uint32_t k = 2; k < separate; ++k) {
    map += mapLine(2 * k, 2 * k, "sparse.hex");
    if (k + 1 < separate) {
      map += fillLine(2 * k + 1, 2 * k + 1, 0xFF);
    }
  }
  const Outputs outputs = print(log, 0xFF, false);
  EXPECT_EQ(outputs.map, kMapHeading + map);
  EXPECT_EQ(outputs.overlaps, sameBytesLine(0x0000, 0x0000, "sparse.hex", "dense.hex") +
                                  sameBytesLine(0x0002, 0x0002, "sparse.hex", "dense.hex"));
}

// A name is copied when its input begins: the caller's buffer holds the next input's word by
// the time the map is printed.
TEST(WriteLog, KeepsItsOwnCopyOfEachName) {
  Logged logged;
  char word[16] = "first.s19";
  beginInput(logged.log, word);
  store(logged, {0x0100, 16, 1});
  snprintf(word, sizeof word, "second.s19");
  beginInput(logged.log, word);
  store(logged, {0x0108, 16, 2});
  snprintf(word, sizeof word, "changed");
  ASSERT_TRUE(buildWriterTable(logged.log));
  StringSink out;
  Sink sink = out.sink();
  printMemoryMap(logged.log, 0x00, 0, 0, sink);
  printOverlaps(logged.log, false, sink);
  EXPECT_EQ(out.text, kMapHeading + mapLine(0x0100, 0x0107, "first.s19") +
                          mapLine(0x0108, 0x0117, "second.s19") +
                          overlapLine(0x0108, 0x010F, "first.s19", "second.s19"));
}

// The names of very many inputs: their sizes must never wrap, which once made the growth of a
// 2 GiB block loop for ever. The log is made to believe it holds that much already; only its
// first bytes are real.
TEST(WriteLog, NameSizesNeverWrap) {
  const struct {
    const char* row;
    size_t used;   // bytes of names the log believes it holds
    bool refused;  // the name cannot even be counted
  } rows[] = {
      {"past 2 GiB: the block grows to 4 GiB, or its memory cannot be had", size_t{1} << 31, false},
      {"a size that a size_t cannot count", SIZE_MAX - 4, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.row);
    WriteLog log;
    beginInput(log, "first.s19");
    ASSERT_FALSE(log.lost);
    log.namesUsed = row.used;
    log.namesSize = row.used;
    char* const before = log.names;
    beginInput(log, "second.s19");
    // A name the log cannot keep loses it.
    const bool begun = !log.lost;
    if (row.refused) {
      EXPECT_FALSE(begun);
    }
    if (!begun) {
      // Nothing changed: the log still names its first input alone.
      EXPECT_EQ(log.inputCount, 1u);
      EXPECT_EQ(log.names, before);
      EXPECT_EQ(log.namesUsed, row.used);
      EXPECT_STREQ(log.names, "first.s19");
    } else {
      EXPECT_EQ(log.inputCount, 2u);
      EXPECT_GE(log.namesSize, row.used + 11);
      EXPECT_STREQ(log.names, "first.s19");
      EXPECT_STREQ(log.names + row.used, "second.s19");
    }
  }
}

}  // namespace
}  // namespace quillet
