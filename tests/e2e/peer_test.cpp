// Differential tests against SRecord's srec_cat: files that the peer writes are converted by
// both programs, and the images must agree byte for byte.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/e2e.h"

namespace {

using quillet_test::expectRun;
using quillet_test::formatLine;
using quillet_test::outputLine;
using quillet_test::patternBytes;
using quillet_test::runProgram;
using quillet_test::runQuillet;
using quillet_test::summaryLine;
using quillet_test::TempDir;

const char kPeer[] = "/usr/bin/srec_cat";

bool peerMissing() {
  return access(kPeer, X_OK) != 0;
}

// Runs the peer in dir; its warnings on standard error are its own business.
void peer(const TempDir& dir, const std::vector<std::string>& args) {
  auto result = runProgram(kPeer, args, dir.path());
  ASSERT_EQ(result.status, 0) << result.out << result.err;
}

unsigned lineCount(const std::string& text) {
  return static_cast<unsigned>(std::count(text.begin(), text.end(), '\n'));
}

struct PeerCase {
  std::string name;
  std::string file;
  std::string peerFormat;             // -intel or -motorola
  std::vector<std::string> generate;  // the peer's words that write the file
  unsigned low;
  unsigned high;
};

std::string hexText(unsigned value) {
  char text[16];
  snprintf(text, sizeof text, "0x%X", value);
  return text;
}

void compareWithPeer(const PeerCase& row) {
  SCOPED_TRACE(row.name);
  TempDir dir;
  std::vector<std::string> generate = row.generate;
  generate.insert(generate.end(), {"-o", row.file, row.peerFormat});
  if (row.peerFormat == "-motorola") {
    generate.push_back("-address-length=2");
  }
  ASSERT_NO_FATAL_FAILURE(peer(dir, generate));
  // The peer's image: gaps filled with 00 inside the file's range, moved down to 0 so that
  // it starts, like ours, at the lowest address written.
  ASSERT_NO_FATAL_FAILURE(
      peer(dir, {"(", row.file, row.peerFormat, "-fill", "0x00", "-over", row.file, row.peerFormat,
                 ")", "-offset", "-" + hexText(row.low), "-o", "peer.bin", "-binary"}));
  const std::string text = dir.read(row.file);
  const std::string format = row.peerFormat == "-intel" ? "HEX (Intel)" : "S19 (Motorola)";
  const unsigned long size = row.high - row.low + 1UL;
  expectRun(runQuillet(dir, {row.file, "-O=ours.bin"}), 0,
            formatLine(row.file, format) +
                summaryLine(lineCount(text), row.file, row.low, row.high) +
                outputLine("ours.bin", size, row.low, row.high));
  const std::string theirs = dir.read("peer.bin");
  EXPECT_EQ(theirs.size(), size);
  EXPECT_TRUE(dir.read("ours.bin") == theirs) << "images differ";
}

TEST(Peer, FilesWrittenByThePeer) {
  if (peerMissing()) {
    GTEST_SKIP() << kPeer << " not installed";
  }
  const std::vector<PeerCase> rows = {
      {"intel hex, one block",
       "f.hex",
       "-intel",
       {"-generate", "0x100", "0x2000", "-repeat-data", "1", "2", "3"},
       0x100,
       0x1FFF},
      {"intel hex, three blocks with gaps, 32-byte records, CR LF",
       "g.hex",
       "-intel",
       {"-generate", "0x0", "0x80", "-repeat-data", "0xAA", "0x55", "-generate", "0x4000", "0x4100",
        "-constant", "0x00", "-generate", "0xC000", "0xC011", "-repeat-string", "XYZ", "-obs=32",
        "-CRLF"},
       0x0,
       0xC010},
      {"intel hex up to FFFF in 128-byte records",
       "h.hex",
       "-intel",
       {"-generate", "0xF000", "0x10000", "-repeat-data", "0", "1", "2", "3", "4", "-obs=128"},
       0xF000,
       0xFFFF},
      {"s19 low block and top of memory, 16-byte records, CR LF",
       "f.s19",
       "-motorola",
       {"-generate", "0x10", "0x40", "-repeat-string", "Hi", "-generate", "0xFFF0", "0x10000",
        "-constant", "0x7E", "-obs=16", "-CRLF"},
       0x10,
       0xFFFF},
      {"s19 with start address record, odd block sizes",
       "g.s19",
       "-motorola",
       {"-generate", "0x1001", "0x1234", "-repeat-data", "0x12", "0x34", "0x56", "-generate",
        "0x2000", "0x2001", "-constant", "0xFF", "-execution-start-address=0x1001", "-obs=23"},
       0x1001,
       0x2000},
  };
  for (const PeerCase& row : rows) {
    compareWithPeer(row);
  }
}

TEST(Peer, BytesEncodedByThePeerComeBackUnchanged) {
  if (peerMissing()) {
    GTEST_SKIP() << kPeer << " not installed";
  }
  struct Row {
    std::string file;
    std::string peerFormat;
    std::vector<std::string> extra;
    std::string format;
  };
  const std::vector<Row> rows = {
      {"r.s19", "-motorola", {"-address-length=2"}, "S19 (Motorola)"},
      {"r.hex", "-intel", {"-obs=64"}, "HEX (Intel)"},
  };
  const std::string data = patternBytes(0x3000, 77);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    TempDir dir;
    dir.write("data.raw", data);
    std::vector<std::string> args = {"data.raw", "-binary", "-offset",     "0x2000",
                                     "-o",       row.file,  row.peerFormat};
    args.insert(args.end(), row.extra.begin(), row.extra.end());
    ASSERT_NO_FATAL_FAILURE(peer(dir, args));
    expectRun(runQuillet(dir, {row.file, "-O=back.bin"}), 0,
              formatLine(row.file, row.format) +
                  summaryLine(lineCount(dir.read(row.file)), row.file, 0x2000, 0x4FFF) +
                  outputLine("back.bin", 0x3000, 0x2000, 0x4FFF));
    EXPECT_TRUE(dir.read("back.bin") == data) << "bytes differ";
  }
}

// Where the peer and we part: counts of 0xA0 and more are refused here.
TEST(Peer, LongIntelRecordsThatThePeerReadsAreRefused) {
  if (peerMissing()) {
    GTEST_SKIP() << kPeer << " not installed";
  }
  TempDir dir;
  ASSERT_NO_FATAL_FAILURE(peer(dir, {"-generate", "0x0", "0x100", "-constant", "0x42", "-o",
                                     "long.hex", "-intel", "-obs=160"}));
  const std::string text = dir.read("long.hex");
  ASSERT_NE(text.find(":A0"), std::string::npos) << text;
  const unsigned line = lineCount(text.substr(0, text.find(":A0")));
  expectRun(runQuillet(dir, {"long.hex"}), 255,
            formatLine("long.hex", "HEX (Intel)") + "Invalid HEX format at line " +
                std::to_string(line) + ".\n");
  EXPECT_FALSE(dir.exists("long.BIN"));
}

}  // namespace
