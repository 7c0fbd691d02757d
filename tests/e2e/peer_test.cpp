// Differential tests against SRecord's srec_cat: files that the peer writes are converted by
// both programs, and the images must agree byte for byte. Files whose addresses lie in one
// 64 KiB area above the first give that area's image, which the peer makes by moving the
// file down to 0.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "support/e2e.h"

namespace {

using quillet_test::expectRun;
using quillet_test::formatLine;
using quillet_test::kHexName;
using quillet_test::kS19Name;
using quillet_test::outputLine;
using quillet_test::patternBytes;
using quillet_test::runProgram;
using quillet_test::runQuillet;
using quillet_test::summaryLine;
using quillet_test::TempDir;

// Found at configure time; empty where it was not.
const char kPeer[] = QUILLET_SREC_CAT;
// Given as the reason for skipping, so a machine without the peer reports these tests as skipped
// and not as failed.
const char kPeerMissing[] = "srec_cat not found (Debian: apt-get install srecord)";

// An empty path means that configuring found no peer. The access check runs each time because the
// program may have been removed or lost its execute permission since then.
bool peerMissing() {
  return kPeer[0] == '\0' || access(kPeer, X_OK) != 0;
}

// Runs the peer in dir; its warnings on standard error are its own business.
void peer(const TempDir& dir, const std::vector<std::string>& args) {
  // It runs inside the folder, so the rows can use bare file names. A failed ASSERT leaves only
  // this function, which is why callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop as well.
  auto result = runProgram(kPeer, args, dir.path());
  ASSERT_EQ(result.status, 0) << result.out << result.err;
}

// Counts newline characters, so a CR LF pair is one line. A last line without a newline would not
// be counted.
unsigned lineCount(const std::string& text) {
  return static_cast<unsigned>(std::count(text.begin(), text.end(), '\n'));
}

// The peer's ranges exclude their end and high includes it: "-generate 0x100 0x2000" goes with a
// high of 0x1FFF. Low and high span all blocks of a row, and both must lie in one 64 KiB area.
struct PeerCase {
  std::string name;
  std::string file;
  std::string peerFormat;             // -intel or -motorola
  std::vector<std::string> generate;  // the peer's words that write the file, after -o file
  unsigned long low;                  // the lowest and highest address written, all bits
  unsigned long high;
};

void PrintTo(const PeerCase& row, std::ostream* os) {
  *os << row.name;
}

void compareWithPeer(const PeerCase& row) {
  TempDir dir;
  std::vector<std::string> generate = row.generate;
  auto output = std::find(generate.begin(), generate.end(), "-o");
  ASSERT_NE(output, generate.end()) << "the row names no output of the peer";
  generate.insert(output + 1, {row.file, row.peerFormat});
  ASSERT_NO_FATAL_FAILURE(peer(dir, generate));
  // The peer's image: gaps filled with 00 inside the file's range, moved down to 0 so that
  // it starts, like ours, at the lowest address written.
  ASSERT_NO_FATAL_FAILURE(
      peer(dir, {"(", row.file, row.peerFormat, "-fill", "0x00", "-over", row.file, row.peerFormat,
                 ")", "-offset", "-" + std::to_string(row.low), "-o", "peer.bin", "-binary"}));
  const std::string text = dir.read(row.file);
  const std::string format = row.peerFormat == "-intel" ? kHexName : kS19Name;
  const unsigned low = row.low & 0xFFFF;
  const unsigned high = row.high & 0xFFFF;
  const unsigned long size = row.high - row.low + 1UL;
  expectRun(runQuillet(dir, {row.file, "-O=ours.bin"}), 0,
            formatLine(row.file, format) + summaryLine(lineCount(text), row.file, low, high) +
                outputLine("ours.bin", size, low, high));
  const std::string theirs = dir.read("peer.bin");
  EXPECT_EQ(theirs.size(), size);
  EXPECT_TRUE(dir.read("ours.bin") == theirs) << "images differ";
}

std::vector<PeerCase> peerCases() {
  return {
      {"intel hex, one block",
       "f.hex",
       "-intel",
       {"-generate", "0x100", "0x2000", "-repeat-data", "1", "2", "3", "-o"},
       0x100,
       0x1FFF},
      {"intel hex, three blocks with gaps, 32-byte records, CR LF",
       "g.hex",
       "-intel",
       {"-generate", "0x0", "0x80", "-repeat-data", "0xAA", "0x55", "-generate", "0x4000", "0x4100",
        "-constant", "0x00", "-generate", "0xC000", "0xC011", "-repeat-string", "XYZ", "-o",
        "-obs=32", "-CRLF"},
       0x0,
       0xC010},
      {"intel hex up to FFFF in 128-byte records",
       "h.hex",
       "-intel",
       {"-generate", "0xF000", "0x10000", "-repeat-data", "0", "1", "2", "3", "4", "-o",
        "-obs=128"},
       0xF000,
       0xFFFF},
      {"s19 low block and top of memory, 16-byte records, CR LF",
       "f.s19",
       "-motorola",
       {"-generate", "0x10", "0x40", "-repeat-string", "Hi", "-generate", "0xFFF0", "0x10000",
        "-constant", "0x7E", "-o", "-address-length=2", "-obs=16", "-CRLF"},
       0x10,
       0xFFFF},
      {"s19 with start address record, odd block sizes",
       "g.s19",
       "-motorola",
       {"-generate", "0x1001", "0x1234", "-repeat-data", "0x12", "0x34", "0x56", "-generate",
        "0x2000", "0x2001", "-constant", "0xFF", "-execution-start-address=0x1001", "-o",
        "-address-length=2", "-obs=23"},
       0x1001,
       0x2000},
      {"intel hex, linear base 0001",
       "l.hex",
       "-intel",
       {"-generate", "0x12000", "0x13000", "-repeat-data", "9", "8", "7", "6", "-o"},
       0x12000,
       0x12FFF},
      {"intel hex, linear base 0800 alone, blocks with gaps, CR LF",
       "m.hex",
       "-intel",
       {"-generate", "0x08000100", "0x08000400", "-repeat-string", "ROM", "-generate", "0x0800F000",
        "0x0800F011", "-constant", "0x5A", "-execution-start-address=0x08000100", "-o", "-obs=16",
        "-CRLF"},
       0x08000100,
       0x0800F010},
      {"intel hex, linear base 0003 over a whole area",
       "w.hex",
       "-intel",
       {"-generate", "0x30000", "0x40000", "-repeat-data", "0", "0x11", "0x22", "-o", "-obs=32"},
       0x30000,
       0x3FFFF},
      {"intel hex, segment bases within area 0005",
       "s.hex",
       "-intel",
       {"-generate", "0x50010", "0x50200", "-repeat-data", "1", "2", "-generate", "0x5FF00",
        "0x60000", "-constant", "0xC3", "-o", "-address-length=3"},
       0x50010,
       0x5FFFF},
      {"s19 with S2 records above 64 KiB and an S8 end record",
       "a.s19",
       "-motorola",
       {"-generate", "0x1F000", "0x1F800", "-repeat-data", "0x10", "0x20", "0x30", "-generate",
        "0x1FF00", "0x20000", "-constant", "0x99", "-execution-start-address=0x1F000", "-o"},
       0x1F000,
       0x1FFFF},
      {"s19 with S2 records in the low area",
       "b.s19",
       "-motorola",
       {"-generate", "0x100", "0x2000", "-repeat-string", "S2", "-o", "-address-length=3",
        "-obs=32", "-CRLF"},
       0x100,
       0x1FFF},
      {"s19 with S3 records and an S7 end record",
       "c.s19",
       "-motorola",
       {"-generate", "0x80010000", "0x80011000", "-repeat-data", "0xDE", "0xAD", "-generate",
        "0x8001A000", "0x8001A010", "-constant", "0x01", "-execution-start-address=0x80010000",
        "-o", "-address-length=4"},
       0x80010000,
       0x8001A00F},
  };
}

class FilesWrittenByThePeer : public ::testing::TestWithParam<PeerCase> {};

TEST_P(FilesWrittenByThePeer, GiveThePeersImage) {
  if (peerMissing()) {
    GTEST_SKIP() << kPeerMissing;
  }
  compareWithPeer(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Peer, FilesWrittenByThePeer, ::testing::ValuesIn(peerCases()),
                         quillet_test::rowName<PeerCase>);

struct EncodedRow {
  std::string file;
  std::string peerFormat;
  std::vector<std::string> extra;
  std::string offset;  // where the peer places the bytes
  std::string format;
};

void PrintTo(const EncodedRow& row, std::ostream* os) {
  *os << row.file;
}

std::vector<EncodedRow> encodedRows() {
  return {
      {"r.s19", "-motorola", {"-address-length=2"}, "0x2000", kS19Name},
      {"r.hex", "-intel", {"-obs=64"}, "0x2000", kHexName},
      {"s2.s19", "-motorola", {"-address-length=3"}, "0x52000", kS19Name},
      {"s3.s19", "-motorola", {"-address-length=4"}, "0x7F002000", kS19Name},
      {"linear.hex", "-intel", {"-obs=64"}, "0x72000", kHexName},
      {"segment.hex", "-intel", {"-address-length=3"}, "0x92000", kHexName},
  };
}

class BytesEncodedByThePeer : public ::testing::TestWithParam<EncodedRow> {};

TEST_P(BytesEncodedByThePeer, ComeBackUnchanged) {
  if (peerMissing()) {
    GTEST_SKIP() << kPeerMissing;
  }
  const EncodedRow& row = GetParam();
  const std::string data = patternBytes(0x3000, 77);
  TempDir dir;
  dir.write("data.raw", data);
  std::vector<std::string> args = {"data.raw", "-binary", "-offset",     row.offset,
                                   "-o",       row.file,  row.peerFormat};
  args.insert(args.end(), row.extra.begin(), row.extra.end());
  ASSERT_NO_FATAL_FAILURE(peer(dir, args));
  expectRun(runQuillet(dir, {row.file, "-O=back.bin"}), 0,
            formatLine(row.file, row.format) +
                summaryLine(lineCount(dir.read(row.file)), row.file, 0x2000, 0x4FFF) +
                outputLine("back.bin", 0x3000, 0x2000, 0x4FFF));
  EXPECT_TRUE(dir.read("back.bin") == data) << "bytes differ";
}

INSTANTIATE_TEST_SUITE_P(Peer, BytesEncodedByThePeer, ::testing::ValuesIn(encodedRows()),
                         [](const ::testing::TestParamInfo<EncodedRow>& info) {
                           return quillet_test::testName(info.param.file);
                         });

// The checksums both programs compute, stored at the top of a 32 KiB ROM whose gaps hold FF:
// the peer's image is its file filled up to the slot, with its checksum filter; ours comes from
// the same file with Length, Fill and Checksum. The peer's names for the same kinds: its default
// CRC-16 is CRC-16/SPI-FUJITSU (CRC-16/AUG-CCITT), its -xmodem with the bits of each byte least
// significant first is CRC-16/KERMIT, and with the IBM polynomial CRC-16/ARC.
struct PeerChecksumRow {
  std::string checksum;  // our Checksum option's value
  unsigned slot;
  std::vector<std::string> filter;  // the peer's words for the same
};

void PrintTo(const PeerChecksumRow& row, std::ostream* os) {
  *os << row.checksum;
}

std::vector<PeerChecksumRow> peerChecksumRows() {
  return {
      {"CRC-32,7FFC,LE", 0x7FFC, {"-crc32-l-e", "0x7FFC"}},
      {"CRC-32/ISO-HDLC,7FFC,BE", 0x7FFC, {"-crc32-b-e", "0x7FFC"}},
      {"CRC-16/XMODEM,7FFE,BE", 0x7FFE, {"-crc16-b-e", "0x7FFE", "-xmodem"}},
      {"CRC-16/XMODEM,7FFE,LE", 0x7FFE, {"-crc16-l-e", "0x7FFE", "-xmodem"}},
      {"CRC-16/AUG-CCITT,7FFE,BE", 0x7FFE, {"-crc16-b-e", "0x7FFE"}},
      {"CRC-16/KERMIT,7FFE,LE", 0x7FFE, {"-crc16-l-e", "0x7FFE", "-xmodem", "-least-to-most"}},
      {"CRC-16/ARC,7FFE,LE",
       0x7FFE,
       {"-crc16-l-e", "0x7FFE", "-polynomial", "ibm", "-xmodem", "-least-to-most"}},
      {"SUM8,7FFF", 0x7FFF, {"-checksum-positive-little-endian", "0x7FFF", "1", "1"}},
      {"SUM8-2C,7FFF", 0x7FFF, {"-checksum-negative-little-endian", "0x7FFF", "1", "1"}},
      {"SUM16,7FFE,BE", 0x7FFE, {"-checksum-positive-big-endian", "0x7FFE", "2", "1"}},
  };
}

class ChecksumsAsThePeerComputesThem : public ::testing::TestWithParam<PeerChecksumRow> {};

TEST_P(ChecksumsAsThePeerComputesThem, Agree) {
  if (peerMissing()) {
    GTEST_SKIP() << kPeerMissing;
  }
  const PeerChecksumRow& row = GetParam();
  TempDir dir;
  ASSERT_NO_FATAL_FAILURE(peer(
      dir, {"-generate", "0x0", "0x3000", "-repeat-data", "1", "2", "3", "5", "8", "13", "21",
            "-generate", "0x5000", "0x5011", "-repeat-string", "ROM", "-o", "rom.hex", "-intel"}));
  std::vector<std::string> args = {"rom.hex", "-intel", "-fill",
                                   "0xFF",    "0",      "0x" + quillet_test::hexWord(row.slot)};
  args.insert(args.end(), row.filter.begin(), row.filter.end());
  args.insert(args.end(), {"-o", "peer.bin", "-binary"});
  ASSERT_NO_FATAL_FAILURE(peer(dir, args));
  const auto ours =
      runQuillet(dir, {"rom.hex", "-L=8000", "-F=FF", std::string("-CH=") + row.checksum,
                       "-O=ours.bin", "-OV", "-Q"});
  ASSERT_EQ(ours.status, 0) << ours.out;
  EXPECT_EQ(ours.out, "");
  const std::string theirs = dir.read("peer.bin");
  EXPECT_EQ(theirs.size(), 0x8000u);
  EXPECT_TRUE(dir.read("ours.bin") == theirs) << "images differ";
}

INSTANTIATE_TEST_SUITE_P(Peer, ChecksumsAsThePeerComputesThem,
                         ::testing::ValuesIn(peerChecksumRows()),
                         [](const ::testing::TestParamInfo<PeerChecksumRow>& info) {
                           return quillet_test::testName(info.param.checksum);
                         });

// Where the peer and we part: counts of 0xA0 and more are refused here.
TEST(Peer, LongIntelRecordsThatThePeerReadsAreRefused) {
  if (peerMissing()) {
    GTEST_SKIP() << kPeerMissing;
  }
  TempDir dir;
  // 256 bytes in blocks of 160 make the first data record carry a count of A0, the lowest count
  // that is refused.
  ASSERT_NO_FATAL_FAILURE(peer(dir, {"-generate", "0x0", "0x100", "-constant", "0x42", "-o",
                                     "long.hex", "-intel", "-obs=160"}));
  const std::string text = dir.read("long.hex");
  // Makes sure the peer did write such a record; without one the refusal below would be about
  // something else.
  ASSERT_NE(text.find(":A0"), std::string::npos) << text;
  // Counts the lines before the record, so the number is zero-based: a record on the first line
  // would give 0.
  const unsigned line = lineCount(text.substr(0, text.find(":A0")));
  expectRun(runQuillet(dir, {"long.hex"}), 255,
            formatLine("long.hex", kHexName) + quillet_test::formatError("HEX", line));
  EXPECT_FALSE(dir.exists("long.BIN"));
}

// Where the peer and we part: a file that spans two 64 KiB areas has no one image here.
TEST(Peer, FileOverTwoAreasIsRefused) {
  if (peerMissing()) {
    GTEST_SKIP() << kPeerMissing;
  }
  TempDir dir;
  // 32 bytes around the border: 16 at 0xFFF0 to 0xFFFF and 16 at 0x10000 to 0x1000F.
  ASSERT_NO_FATAL_FAILURE(peer(dir, {"-generate", "0xFFF0", "0x10010", "-constant", "0x42", "-o",
                                     "two.hex", "-intel", "-obs=16"}));
  const std::string text = dir.read("two.hex");
  // An Intel HEX extended linear address record that sets the upper 16 address bits to 0001. It
  // marks where the second area begins.
  const size_t base = text.find(":020000040001");
  ASSERT_NE(base, std::string::npos) << text;
  // The first data record after the base record is the first in the second area.
  const unsigned line = lineCount(text.substr(0, base)) + 1;
  // The refusal comes at the first data in the new area, after the format line and without a
  // summary, and the file must leave no output even though its first half had loaded.
  quillet_test::expectFailure(dir, {"two.hex"},
                              formatLine("two.hex", kHexName) + quillet_test::widerError(line),
                              "two.BIN");
}

}  // namespace
