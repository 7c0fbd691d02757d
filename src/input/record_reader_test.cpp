#include "input/record_reader.h"

#include <ctype.h>
#include <gtest/gtest.h>
#include <stdio.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "image/image.h"
#include "input/byte_source.h"
#include "input/text_reader.h"
#include "options/run_settings.h"
#include "support/string_sink.h"

namespace {

// Addresses that no record writes keep this value, so that a stored 0 is told from "untouched".
constexpr uint8_t kUntouched = 0xEE;
const char* const kHexDigit = "Invalid data file - expecting HEX digit.\n";

// The program reads text inputs through a 64 KiB block; the small ones put line ends, carriage
// returns and Ctrl-Z bytes on every side of a block boundary, and take lines away from the
// whole-line fast path.
const size_t kBlockSizes[] = {65536, 1, 2, 3, 7, 61, 4096};

std::string hex2(unsigned value) {
  char text[8];
  snprintf(text, sizeof text, "%02X", value & 0xFFu);
  return text;
}

std::string hex4(unsigned value) {
  char text[8];
  snprintf(text, sizeof text, "%04X", value & 0xFFFFu);
  return text;
}

using Bytes = std::vector<uint8_t>;

uint8_t sumOf(const Bytes& bytes) {
  unsigned sum = 0;
  for (uint8_t b : bytes) {
    sum += b;
  }
  return static_cast<uint8_t>(sum);
}

// S19 checksum: one's complement of the byte sum; Intel HEX: two's complement.
uint8_t s19Sum(const Bytes& bytes) {
  return static_cast<uint8_t>(~sumOf(bytes));
}
uint8_t hexSum(const Bytes& bytes) {
  return static_cast<uint8_t>(0x100 - sumOf(bytes));
}

std::string hexDigits(const Bytes& bytes) {
  std::string text;
  for (uint8_t b : bytes) {
    text += hex2(b);
  }
  return text;
}

// An S-record of type 1 with its correct count and checksum, without its line feed.
std::string s1(unsigned address, const Bytes& data) {
  Bytes summed = {static_cast<uint8_t>(data.size() + 3), static_cast<uint8_t>(address >> 8),
                  static_cast<uint8_t>(address)};
  summed.insert(summed.end(), data.begin(), data.end());
  return "S1" + hexDigits(summed) + hex2(s19Sum(summed));
}

// An S-record of any type and count; the checksum covers count, address and data as given.
std::string srec(char type, unsigned count, unsigned address, const Bytes& data) {
  Bytes summed = {static_cast<uint8_t>(count), static_cast<uint8_t>(address >> 8),
                  static_cast<uint8_t>(address)};
  summed.insert(summed.end(), data.begin(), data.end());
  return std::string("S") + type + hexDigits(summed) + hex2(s19Sum(summed));
}

// An Intel HEX record; the checksum covers count, address, type and data as given.
std::string ihex(unsigned count, unsigned address, unsigned type, const Bytes& data) {
  Bytes summed = {static_cast<uint8_t>(count), static_cast<uint8_t>(address >> 8),
                  static_cast<uint8_t>(address), static_cast<uint8_t>(type)};
  summed.insert(summed.end(), data.begin(), data.end());
  return ":" + hexDigits(summed) + hex2(hexSum(summed));
}

std::string ihex(unsigned address, const Bytes& data) {
  return ihex(static_cast<unsigned>(data.size()), address, 0, data);
}

// A memory dump line: bytes at columns 11 + 3k, a hyphen after the eighth, the character
// column behind them.
std::string dbg(const std::string& segment, unsigned offset, const Bytes& data) {
  std::string line = segment + ":" + hex4(offset) + "  ";
  for (size_t k = 0; k < data.size(); ++k) {
    if (k > 0) {
      line += k == 8 ? "-" : " ";
    }
    line += hex2(data[k]);
  }
  if (data.size() == 16) {
    line += "   ";
    for (uint8_t b : data) {
      line += b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '.';
    }
  }
  return line;
}

Bytes counting(uint8_t first, size_t count) {
  Bytes bytes;
  for (size_t i = 0; i < count; ++i) {
    bytes.push_back(static_cast<uint8_t>(first + i));
  }
  return bytes;
}

struct Options {
  RunSettings settings;
  AddressRange range;
  size_t failAt = static_cast<size_t>(-1);
  const char* name = "in.s19";
};

struct Load {
  int16_t result = 0;
  std::string messages;
  AddressRange range;
  uint8_t format = 0;
  Bytes image;
};

// Reads text into an existing image, as loadInput does for one text input.
int16_t readInto(ImageBuffer& image, AddressRange& range, RunSettings& settings,
                 const std::string& text, size_t blockSize, size_t failAt, const char* name,
                 StringSink& out) {
  ByteSource source = memorySource(text.data(), text.size());
  source.failAt = failAt;
  std::vector<uint8_t> block(blockSize);
  TextReader reader = textReader(source, block.data(), block.size());
  static char lineBuffer[kLineBufferSize];
  Sink sink = out.sink();
  return readHexFile(reader, name, settings, image, range, lineBuffer, sink);
}

Load loadOnce(const std::string& text, const Options& options, size_t blockSize) {
  StringSink out;
  Sink sink = out.sink();
  ImageBuffer image = allocateImage("test", sink);
  fillImage(image, kUntouched);
  Load load;
  load.range = options.range;
  RunSettings settings = options.settings;
  load.result =
      readInto(image, load.range, settings, text, blockSize, options.failAt, options.name, out);
  load.messages = out.text;
  load.format = settings.inputFormat;
  load.image.assign(image.bytes, image.bytes + kImageSize);
  releaseImage(image);
  return load;
}

// Reads text with every block size and checks that all of them give the same outcome.
Load load(const std::string& text, const Options& options = Options()) {
  Load first = loadOnce(text, options, kBlockSizes[0]);
  for (size_t blockSize : kBlockSizes) {
    if (blockSize == kBlockSizes[0]) {
      continue;
    }
    SCOPED_TRACE("block size " + std::to_string(blockSize));
    Load other = loadOnce(text, options, blockSize);
    EXPECT_EQ(other.result, first.result);
    EXPECT_EQ(other.messages, first.messages);
    EXPECT_EQ(other.range.lowAddress, first.range.lowAddress);
    EXPECT_EQ(other.range.highAddress, first.range.highAddress);
    EXPECT_EQ(other.format, first.format);
    EXPECT_TRUE(other.image == first.image) << "image differs";
  }
  return first;
}

Load load(const std::string& text, const char* name) {
  Options options;
  options.name = name;
  return load(text, options);
}

// Runs of bytes expected in the image: every other address must be untouched.
using Stores = std::vector<std::pair<unsigned, Bytes>>;

void expectImage(const Load& load, const Stores& stores) {
  std::map<unsigned, uint8_t> expected;
  for (const auto& run : stores) {
    for (size_t i = 0; i < run.second.size(); ++i) {
      expected[(run.first + i) & 0xFFFF] = run.second[i];
    }
  }
  int reported = 0;
  for (unsigned address = 0; address < kImageSize; ++address) {
    auto found = expected.find(address);
    uint8_t want = found != expected.end() ? found->second : kUntouched;
    if (load.image[address] != want && reported++ < 8) {
      ADD_FAILURE() << "address $" << hex4(address) << ": expected $" << hex2(want) << ", got $"
                    << hex2(load.image[address]);
    }
  }
}

void expectRange(const AddressRange& range, unsigned low, unsigned high) {
  EXPECT_EQ(hex4(range.lowAddress), hex4(low));
  EXPECT_EQ(hex4(range.highAddress), hex4(high));
}

std::string formatLine(const char* name, const char* format) {
  return std::string("File \"") + name + "\" is " + format + " format.\n";
}

std::string summary(unsigned lines, const char* name, unsigned low, unsigned high) {
  return std::to_string(lines) + " lines read from \"" + name + "\", range from $" + hex4(low) +
         " to $" + hex4(high) + "\n";
}

std::string checksumError(unsigned line, unsigned computed, unsigned read) {
  return "Checksum error line " + std::to_string(line) + " (calculated $" + hex2(computed) +
         ", read $" + hex2(read) + ").\n";
}

std::string repeat(const std::string& text, unsigned times) {
  std::string all;
  for (unsigned i = 0; i < times; ++i) {
    all += text;
  }
  return all;
}

const char* const kS19 = "S19 (Motorola)";
const char* const kHex = "HEX (Intel)";
const char* const kDbg = "DBG (Microsoft)";
const char* const kInvalid = "Invalid";

// --- Main paths ------------------------------------------------------------------------------

TEST(ReadHexFile, S19StoresTypeOneRecordsOnlyAndSkipsOtherChecksums) {
  const Bytes first = counting(0x40, 16);
  const Bytes second = {0xDE, 0xAD, 0xBE, 0xEF};
  // The header and end records carry wrong checksums: only type 1 records are tested.
  const std::string text = "S00600004844521C\n" + s1(0x1000, first) + "\n" + s1(0x1010, second) +
                           "\nS5030002FF\nS9030000FF\n";
  Load result = load(text);
  EXPECT_EQ(result.result, 0);
  EXPECT_EQ(result.messages, formatLine("in.s19", kS19) + summary(5, "in.s19", 0x1000, 0x1013));
  EXPECT_EQ(result.format, kFormatS19);
  expectRange(result.range, 0x1000, 0x1013);
  expectImage(result, {{0x1000, first}, {0x1010, second}});
}

TEST(ReadHexFile, IntelHexIgnoresEndAndExtendedAddressRecords) {
  const Bytes first = counting(0x00, 16);
  const Bytes second = {0x12, 0xAB};
  // Types 02 and 04 name bases that would move the data; they are ignored, as is everything
  // behind the end record's type field.
  std::string lowerCase = ihex(0x0080, second);
  for (char& c : lowerCase) {
    c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  }
  const std::string text = ":020000021000EC\n:020000040001F9\n" + ihex(0x0100, first) + "\n" +
                           lowerCase + "\n:00000001FF\n";
  Load result = load(text, "app.hex");
  EXPECT_EQ(result.result, 0);
  EXPECT_EQ(result.messages, formatLine("app.hex", kHex) + summary(5, "app.hex", 0x0080, 0x010F));
  EXPECT_EQ(result.format, kFormatHex);
  expectRange(result.range, 0x0080, 0x010F);
  expectImage(result, {{0x0100, first}, {0x0080, second}});
}

TEST(ReadHexFile, DbgOffsetsAreOneHundredAboveTheAddress) {
  const Bytes a = counting(0x30, 16);
  const Bytes b = counting(0x80, 16);
  const Bytes c = counting(0xF0, 16);
  // Offset 0100 is address 0000, offset 0000 wraps to FF00; the segment is not looked at.
  const std::string text =
      dbg("0F00", 0x0100, a) + "\n" + dbg("9ABC", 0x0000, b) + "\n" + dbg("1234", 0x0110, c) + "\n";
  Load result = load(text, "dump.dbg");
  EXPECT_EQ(result.result, 0);
  EXPECT_EQ(result.messages, formatLine("dump.dbg", kDbg) + summary(3, "dump.dbg", 0x0000, 0xFF0F));
  EXPECT_EQ(result.format, kFormatDbg);
  expectRange(result.range, 0x0000, 0xFF0F);
  expectImage(result, {{0x0000, a}, {0xFF00, b}, {0x0010, c}});
}

TEST(ReadHexFile, DbgColumnsBetweenBytesAreNotExamined) {
  const Bytes data = counting(0xA0, 16);
  std::string line = dbg("0000", 0x0200, data);
  // Columns 1-3, 9-10 and the separators may hold anything that does not end the line.
  line[1] = 'Z';
  line[2] = '#';
  line[3] = 'q';
  line[9] = '*';
  line[10] = 'G';
  for (size_t k = 0; k < 15; ++k) {
    line[13 + 3 * k] = static_cast<char>('g' + k);
  }
  Load result = load(line + "\n" + line + "\n", "dump.dbg");
  EXPECT_EQ(result.result, 0);
  EXPECT_EQ(result.messages, formatLine("dump.dbg", kDbg) + summary(2, "dump.dbg", 0x0100, 0x010F));
  expectImage(result, {{0x0100, data}});
}

TEST(ReadHexFile, EmptyFileChoosesNoFormatAndLeavesRange) {
  Options options;
  options.range = {0x1000, 0x2000};
  Load result = load("", options);
  EXPECT_EQ(result.result, 0);
  EXPECT_EQ(result.messages, summary(0, "in.s19", 0xFFFF, 0x0000));
  expectRange(result.range, 0x1000, 0x2000);
  expectImage(result, {});
}

TEST(ReadHexFile, LaterFileReplacesBytesAndRangeOnlyGrows) {
  StringSink out;
  Sink sink = out.sink();
  ImageBuffer image = allocateImage("test", sink);
  fillImage(image, kUntouched);
  AddressRange range;
  RunSettings settings;
  EXPECT_EQ(readInto(image, range, settings, s1(0x0100, {0xAA, 0xAA}) + "\n", 65536,
                     static_cast<size_t>(-1), "a.s19", out),
            0);
  EXPECT_EQ(readInto(image, range, settings, ihex(0x00FF, {0xBB, 0xBB}) + "\n", 65536,
                     static_cast<size_t>(-1), "b.hex", out),
            0);
  EXPECT_EQ(out.text, formatLine("a.s19", kS19) + summary(1, "a.s19", 0x0100, 0x0101) +
                          formatLine("b.hex", kHex) + summary(1, "b.hex", 0x00FF, 0x0100));
  EXPECT_EQ(image.bytes[0x00FF], 0xBB);
  EXPECT_EQ(image.bytes[0x0100], 0xBB);
  EXPECT_EQ(image.bytes[0x0101], 0xAA);
  expectRange(range, 0x00FF, 0x0101);
  releaseImage(image);
}

// --- Format choice ---------------------------------------------------------------------------

struct FirstLineCase {
  const char* name;
  std::string text;
  std::string messages;
  int16_t result;
  uint8_t format;
};

TEST(ReadHexFile, FirstLineChoosesTheFormat) {
  const FirstLineCase cases[] = {
      {"S selects S19", s1(0, {1}) + "\n", formatLine("f", kS19) + summary(1, "f", 0, 0), 0,
       kFormatS19},
      {"colon selects HEX", ihex(0, {1}) + "\n", formatLine("f", kHex) + summary(1, "f", 0, 0), 0,
       kFormatHex},
      {"colon in column 4 selects DBG", dbg("0000", 0x100, counting(0, 16)) + "\n",
       formatLine("f", kDbg) + summary(1, "f", 0, 0x0F), 0, kFormatDbg},
      {"S without digit is an S19 error at line 0", "SX0000\n",
       formatLine("f", kS19) + "Invalid S19 format at line 0.\n", -1, kFormatS19},
      {"colon and letter is a HEX error at line 0", ":A0000000\n",
       formatLine("f", kHex) + "Invalid HEX format at line 0.\n", -1, kFormatHex},
      {"segment starting with a letter is a DBG error at line 0", "A000:0100  00\n",
       formatLine("f", kDbg) + "Invalid DBG format at line 0.\n", -1, kFormatDbg},
      {"lower-case s selects nothing", "s" + s1(0, {1}).substr(1) + "\n",
       formatLine("f", kInvalid) + summary(1, "f", 0xFFFF, 0), 0, kFormatInvalid},
      {"blank first line selects nothing", "\n" + s1(0, {1}) + "\n\n",
       formatLine("f", kInvalid) + summary(3, "f", 0xFFFF, 0), 0, kFormatInvalid},
      {"four characters have no column 4", "0000\n0000:0100\n",
       formatLine("f", kInvalid) + summary(2, "f", 0xFFFF, 0), 0, kFormatInvalid},
      {"colon in column 3 is not DBG", "000:0100  00\n",
       formatLine("f", kInvalid) + summary(1, "f", 0xFFFF, 0), 0, kFormatInvalid},
      {"plain text is only counted", "hello\nS1 world\n:\n\n",
       formatLine("f", kInvalid) + summary(4, "f", 0xFFFF, 0), 0, kFormatInvalid},
  };
  for (const FirstLineCase& row : cases) {
    SCOPED_TRACE(row.name);
    Load result = load(row.text, "f");
    EXPECT_EQ(result.result, row.result);
    EXPECT_EQ(result.messages, row.messages);
    EXPECT_EQ(result.format, row.format);
    if (row.format == kFormatInvalid) {
      expectImage(result, {});
    }
    if (row.result < 0) {
      expectRange(result.range, 0xFFFF, 0x0000);
    }
  }
}

TEST(ReadHexFile, FormatZeroFileIsOnlyCounted) {
  Options options;
  options.range = {0x0100, 0x0200};
  const std::string text = "; listing\n" + s1(0x0000, {1, 2}) + "\n" + ihex(0x0300, {3}) + "\n\n" +
                           dbg("0000", 0x100, counting(0, 16)) + "\nS1ZZ\n";
  Load result = load(text, options);
  EXPECT_EQ(result.result, 0);
  EXPECT_EQ(result.messages, formatLine("in.s19", kInvalid) + summary(6, "in.s19", 0xFFFF, 0));
  expectRange(result.range, 0x0100, 0x0200);
  expectImage(result, {});
}

// --- Convert option --------------------------------------------------------------------------

struct ConvertCase {
  const char* name;
  const char* text;
  std::string input;
  std::string messages;
  int16_t result;
  uint8_t format;
};

TEST(ReadHexFile, ConvertTextChoosesTheFormatWhateverTheContent) {
  const std::string s19File = s1(0x0200, {1, 2, 3}) + "\nS9030000FC\n";
  const std::string hexFile = ihex(0x0200, {1, 2, 3}) + "\n:00000001FF\n";
  const ConvertCase cases[] = {
      {"HEX on an S19 file", "HEX", s19File,
       formatLine("f", kHex) + "Invalid HEX format at line 0.\n", -1, kFormatHex},
      {"hex in lower case", "hex", s19File,
       formatLine("f", kHex) + "Invalid HEX format at line 0.\n", -1, kFormatHex},
      {"S19 on a HEX file", "S19", hexFile,
       formatLine("f", kS19) + "Invalid S19 format at line 0.\n", -1, kFormatS19},
      {"DBG on an S19 file", "DBG", s19File,
       formatLine("f", kDbg) + "Invalid DBG format at line 0.\n", -1, kFormatDbg},
      {"S19 on an S19 file", "s19", s19File,
       formatLine("f", kS19) + summary(2, "f", 0x0200, 0x0202), 0, kFormatS19},
      {"HEX on a HEX file", "Hex", hexFile, formatLine("f", kHex) + summary(2, "f", 0x0200, 0x0202),
       0, kFormatHex},
      {"BIN only counts", "BIN", s19File,
       formatLine("f", "BIN (Raw Binary)") + summary(2, "f", 0xFFFF, 0), 0, kFormatBin},
      {"unknown text only counts", "XYZ", s19File,
       formatLine("f", kInvalid) + summary(2, "f", 0xFFFF, 0), 0, kFormatInvalid},
      {"part of a keyword is no keyword", "HE", hexFile,
       formatLine("f", kInvalid) + summary(2, "f", 0xFFFF, 0), 0, kFormatInvalid},
      {"keyword with more behind it", "HEXA", hexFile,
       formatLine("f", kInvalid) + summary(2, "f", 0xFFFF, 0), 0, kFormatInvalid},
      {"empty text only counts", "", hexFile,
       formatLine("f", kInvalid) + summary(2, "f", 0xFFFF, 0), 0, kFormatInvalid},
      {"absent text only counts", nullptr, hexFile,
       formatLine("f", kInvalid) + summary(2, "f", 0xFFFF, 0), 0, kFormatInvalid},
  };
  for (const ConvertCase& row : cases) {
    SCOPED_TRACE(row.name);
    Options options;
    options.name = "f";
    options.settings.convertFlag = 1;
    options.settings.convertText = row.text;
    Load result = load(row.input, options);
    EXPECT_EQ(result.result, row.result);
    EXPECT_EQ(result.messages, row.messages);
    EXPECT_EQ(result.format, row.format);
    if (row.result == 0 && row.format != kFormatS19 && row.format != kFormatHex) {
      expectImage(result, {});
      expectRange(result.range, 0xFFFF, 0x0000);
    }
  }
}

TEST(ReadHexFile, ConvertTextIsIgnoredWhileTheFlagIsClear) {
  Options options;
  options.settings.convertText = "HEX";
  Load result = load(s1(0x10, {7}) + "\n", options);
  EXPECT_EQ(result.result, 0);
  EXPECT_EQ(result.format, kFormatS19);
}

// --- Line errors -----------------------------------------------------------------------------

struct ErrorCase {
  const char* name;
  std::string text;
  std::string messages;  // after the format line
};

TEST(ReadHexFile, FormatErrorsNameTheirLine) {
  const std::string s0 = s1(0x0000, {0x11}) + "\n";
  const std::string h0 = ihex(0x0000, {0x11}) + "\n";
  const std::string d0 = dbg("0000", 0x0100, counting(0, 16)) + "\n";
  const ErrorCase cases[] = {
      {"S19 blank line", s0 + "\n" + s0, "Invalid S19 format at line 1.\n"},
      {"S19 empty last line", s0 + s0 + "\n", "Invalid S19 format at line 2.\n"},
      {"S19 lower-case s", s0 + s0 + "s" + s0.substr(1), "Invalid S19 format at line 2.\n"},
      {"S19 letter as type", s0 + "SA" + s0.substr(2), "Invalid S19 format at line 1.\n"},
      {"S19 only the S", s0 + "S", "Invalid S19 format at line 1.\n"},
      {"S19 S and line feed", s0 + "S\n", "Invalid S19 format at line 1.\n"},
      {"S19 leading space", s0 + " " + s0, "Invalid S19 format at line 1.\n"},
      {"S19 HEX record inside", s0 + h0, "Invalid S19 format at line 1.\n"},
      {"HEX blank line", h0 + "\n", "Invalid HEX format at line 1.\n"},
      {"HEX count A0", h0 + ihex(0xA0, 0x0000, 0, counting(0, 0xA0)) + "\n",
       "Invalid HEX format at line 1.\n"},
      {"HEX count F0", h0 + h0 + ":F0" + h0.substr(3), "Invalid HEX format at line 2.\n"},
      {"HEX colon alone", h0 + ":\n", "Invalid HEX format at line 1.\n"},
      {"HEX colon at the file end", h0 + ":", "Invalid HEX format at line 1.\n"},
      {"HEX S19 record inside", h0 + s0, "Invalid HEX format at line 1.\n"},
      {"DBG blank line", d0 + "\n", "Invalid DBG format at line 1.\n"},
      {"DBG segment A000", d0 + "A" + d0.substr(1), "Invalid DBG format at line 1.\n"},
      {"DBG segment F000", d0 + d0 + "F" + d0.substr(1), "Invalid DBG format at line 2.\n"},
      {"DBG no colon in column 4", d0 + "0000-0100  00\n", "Invalid DBG format at line 1.\n"},
      {"DBG four characters", d0 + "0000\n", "Invalid DBG format at line 1.\n"},
  };
  for (const ErrorCase& row : cases) {
    SCOPED_TRACE(row.name);
    Options options;
    options.name = "f";
    options.range = {0x4000, 0x4000};
    Load result = load(row.text, options);
    EXPECT_EQ(result.result, -1);
    const char* format = row.text[0] == 'S' ? kS19 : row.text[0] == ':' ? kHex : kDbg;
    EXPECT_EQ(result.messages, formatLine("f", format) + row.messages);
    // The file's range is merged only after a successful end.
    expectRange(result.range, 0x4000, 0x4000);
  }
}

TEST(ReadHexFile, LineNumbersAreNotCutToSixteenBits) {
  const std::string record = s1(0x2000, {0x5A}) + "\n";
  Load counted = load(repeat(record, 70000));
  EXPECT_EQ(counted.result, 0);
  EXPECT_EQ(counted.messages,
            formatLine("in.s19", kS19) + summary(70000, "in.s19", 0x2000, 0x2000));
  Load failed = load(repeat(record, 70000) + "\n" + record);
  EXPECT_EQ(failed.result, -1);
  EXPECT_EQ(failed.messages, formatLine("in.s19", kS19) + "Invalid S19 format at line 70000.\n");
  Load checksum = load(repeat(record, 65537) + "S1032000FF\n");
  EXPECT_EQ(checksum.messages,
            formatLine("in.s19", kS19) + checksumError(65537, s19Sum({0x03, 0x20, 0x00}), 0xFF));
}

// --- Record mutations ------------------------------------------------------------------------

struct MutationCase {
  const char* name;
  std::string line;
  std::string messages;  // between the format line and the summary (or the end)
  int16_t result;
  Stores stores;  // besides line 0's byte
  unsigned low;   // the file's range when the result is 0
  unsigned high;
};

void runMutations(const std::string& firstLine, unsigned firstAddress, uint8_t firstByte,
                  const char* format, const std::vector<MutationCase>& cases) {
  for (const MutationCase& row : cases) {
    SCOPED_TRACE(row.name);
    SCOPED_TRACE("line 1: " + row.line);
    Options options;
    options.name = "m";
    Load result = load(firstLine + "\n" + row.line + "\n", options);
    EXPECT_EQ(result.result, row.result);
    std::string expected = formatLine("m", format) + row.messages;
    if (row.result == 0) {
      expected += summary(2, "m", row.low, row.high);
      expectRange(result.range, row.low, row.high);
    } else {
      expectRange(result.range, 0xFFFF, 0x0000);
    }
    EXPECT_EQ(result.messages, expected);
    Stores stores = row.stores;
    stores.push_back({firstAddress, {firstByte}});
    expectImage(result, stores);
  }
}

TEST(ReadHexFile, S19RecordMutations) {
  // Line 0 stores 0x55 at 0x0800, so every row's range shows what line 1 added.
  const std::string first = s1(0x0800, {0x55});
  const Bytes data = {0x0A, 0x0B, 0x0C, 0x0D};
  const std::string base = s1(0x1234, data);  // S10712340A0B0C0D84
  ASSERT_EQ(base, "S10712340A0B0C0D84");
  const std::vector<MutationCase> cases = {
      {"unchanged", base, "", 0, {{0x1234, data}}, 0x0800, 0x1237},
      {"address changed, checksum repaired",
       s1(0x0432, data),
       "",
       0,
       {{0x0432, data}},
       0x0432,
       0x0800},
      {"data byte changed, checksum repaired",
       s1(0x1234, {0x0A, 0xFF, 0x0C, 0x0D}),
       "",
       0,
       {{0x1234, {0x0A, 0xFF, 0x0C, 0x0D}}},
       0x0800,
       0x1237},
      {"data byte changed, checksum kept",
       "S10712340AFF0C0D84",
       checksumError(1, s19Sum({0x07, 0x12, 0x34, 0x0A, 0xFF, 0x0C, 0x0D}), 0x84),
       -1,
       {{0x1234, {0x0A, 0xFF, 0x0C, 0x0D}}},
       0,
       0},
      {"checksum changed",
       "S10712340A0B0C0D85",
       checksumError(1, 0x84, 0x85),
       -1,
       {{0x1234, data}},
       0,
       0},
      {"address changed, checksum kept",
       "S10712350A0B0C0D84",
       checksumError(1, 0x83, 0x84),
       -1,
       {{0x1235, data}},
       0,
       0},
      {"count lowered, checksum repaired, old tail ignored",
       srec('1', 0x06, 0x1234, {0x0A, 0x0B, 0x0C}) + "0D84",
       "",
       0,
       {{0x1234, {0x0A, 0x0B, 0x0C}}},
       0x0800,
       0x1236},
      {"count lowered, checksum kept",
       "S10612340A0B0C0D84",
       checksumError(1, s19Sum({0x06, 0x12, 0x34, 0x0A, 0x0B, 0x0C}), 0x0D),
       -1,
       {{0x1234, {0x0A, 0x0B, 0x0C}}},
       0,
       0},
      // The old checksum becomes the fifth data byte; the checksum read meets the line end.
      {"count raised",
       "S10812340A0B0C0D84",
       std::string(kHexDigit) +
           checksumError(1, s19Sum({0x08, 0x12, 0x34, 0x0A, 0x0B, 0x0C, 0x0D, 0x84}), 0x00),
       -1,
       {{0x1234, {0x0A, 0x0B, 0x0C, 0x0D, 0x84}}},
       0,
       0},
      {"type 5 is not examined", "S50712340A0B0C0D00", "", 0, {}, 0x0800, 0x0800},
      {"type 9 with garbage", "S9zz", "", 0, {}, 0x0800, 0x0800},
      {"type 0 with wrong checksum", "S00712340A0B0C0D00", "", 0, {}, 0x0800, 0x0800},
      {"type letter", "SX0712340A0B0C0D84", "Invalid S19 format at line 1.\n", -1, {}, 0, 0},
      {"lower-case digits", "S10712340a0b0c0d84", "", 0, {{0x1234, data}}, 0x0800, 0x1237},
      {"count 3, checksum repaired", srec('1', 0x03, 0x1234, {}), "", 0, {}, 0x0800, 0x0800},
      {"count 2, checksum repaired", srec('1', 0x02, 0x1234, {}), "", 0, {}, 0x0800, 0x0800},
      {"count 0, checksum repaired", srec('1', 0x00, 0x1234, {}), "", 0, {}, 0x0800, 0x0800},
      {"count 2, checksum over count and address",
       "S1021234FF",
       checksumError(1, s19Sum({0x02, 0x12, 0x34}), 0xFF),
       -1,
       {},
       0,
       0},
      // 'G' is taken alone; every later byte is read one column late: 23 40 A0 B0 C0, D8.
      {"first digit of the address not hex",
       "S107G2340A0B0C0D84",
       std::string(kHexDigit) +
           checksumError(1, s19Sum({0x07, 0x23, 0x40, 0xA0, 0xB0, 0xC0}), 0xD8),
       -1,
       {{0x0023, {0x40, 0xA0, 0xB0, 0xC0}}},
       0,
       0},
      {"first digit of a data byte not hex",
       "S10712340AGB0C0D84",
       std::string(kHexDigit) +
           checksumError(1, s19Sum({0x07, 0x12, 0x34, 0x0A, 0xB0, 0xC0}), 0xD8),
       -1,
       {{0x1234, {0x0A, 0x00, 0xB0, 0xC0}}},
       0,
       0},
      {"second digit of a data byte not hex",
       "S10712340A0G0C0D84",
       std::string(kHexDigit) + checksumError(1, 0x84 + 0x0B, 0x84),
       -1,
       {{0x1234, {0x0A, 0x00, 0x0C, 0x0D}}},
       0,
       0},
      {"second digit not hex, checksum agreeing with the bytes read",
       "S10712340A0G0C0D8F",
       kHexDigit,
       0,
       {{0x1234, {0x0A, 0x00, 0x0C, 0x0D}}},
       0x0800,
       0x1237},
      {"checksum digit not hex",
       "S10712340A0B0C0D8G",
       std::string(kHexDigit) + checksumError(1, 0x84, 0x00),
       -1,
       {{0x1234, data}},
       0,
       0},
      {"trailing text after the checksum",
       base + " ; comment",
       "",
       0,
       {{0x1234, data}},
       0x0800,
       0x1237},
  };
  runMutations(first, 0x0800, 0x55, kS19, cases);
}

TEST(ReadHexFile, IntelHexRecordMutations) {
  const std::string first = ihex(0x0800, {0x55});
  const Bytes data = {0x0A, 0x0B, 0x0C, 0x0D};
  const std::string base = ihex(0x1234, data);
  ASSERT_EQ(base, ":041234000A0B0C0D88");
  const Bytes big = counting(0x10, 0x9F);
  const std::vector<MutationCase> cases = {
      {"unchanged", base, "", 0, {{0x1234, data}}, 0x0800, 0x1237},
      {"address changed, checksum repaired",
       ihex(0x0432, data),
       "",
       0,
       {{0x0432, data}},
       0x0432,
       0x0800},
      {"data byte changed, checksum repaired",
       ihex(0x1234, {0x0A, 0x0B, 0xC0, 0x0D}),
       "",
       0,
       {{0x1234, {0x0A, 0x0B, 0xC0, 0x0D}}},
       0x0800,
       0x1237},
      {"data byte changed, checksum kept",
       ":041234000A0B0CFF88",
       checksumError(1, hexSum({0x04, 0x12, 0x34, 0x00, 0x0A, 0x0B, 0x0C, 0xFF}), 0x88),
       -1,
       {{0x1234, {0x0A, 0x0B, 0x0C, 0xFF}}},
       0,
       0},
      {"checksum changed",
       ":041234000A0B0C0D89",
       checksumError(1, 0x88, 0x89),
       -1,
       {{0x1234, data}},
       0,
       0},
      {"count lowered, checksum repaired, old tail ignored",
       ihex(0x03, 0x1234, 0, {0x0A, 0x0B, 0x0C}) + "0D88",
       "",
       0,
       {{0x1234, {0x0A, 0x0B, 0x0C}}},
       0x0800,
       0x1236},
      {"count raised",
       ":051234000A0B0C0D88",
       std::string(kHexDigit) +
           checksumError(1, hexSum({0x05, 0x12, 0x34, 0x00, 0x0A, 0x0B, 0x0C, 0x0D, 0x88}), 0),
       -1,
       {{0x1234, {0x0A, 0x0B, 0x0C, 0x0D, 0x88}}},
       0,
       0},
      {"count 9F is the largest accepted",
       ihex(0x2000, big),
       "",
       0,
       {{0x2000, big}},
       0x0800,
       0x209E},
      {"count A0 is refused",
       ihex(0x2000, counting(0, 0xA0)),
       "Invalid HEX format at line 1.\n",
       -1,
       {},
       0,
       0},
      {"type 01 is not examined further", ":041234010A0B0C0D00", "", 0, {}, 0x0800, 0x0800},
      {"type 02 is ignored", ":020000021000EC", "", 0, {}, 0x0800, 0x0800},
      {"type 04 with garbage", ":02000004zz", "", 0, {}, 0x0800, 0x0800},
      {"type 05 with wrong checksum", ":041234050A0B0C0D00", "", 0, {}, 0x0800, 0x0800},
      {"count 0, checksum repaired", ihex(0x00, 0x1234, 0, {}), "", 0, {}, 0x0800, 0x0800},
      {"count 0, checksum over count, address and type",
       ":0012340000",
       checksumError(1, hexSum({0x00, 0x12, 0x34}), 0x00),
       -1,
       {},
       0,
       0},
      // A bad type reads as 00, which the checksum does not see: the record still passes.
      {"type digit not hex", ":0412340G0A0B0C0D88", kHexDigit, 0, {{0x1234, data}}, 0x0800, 0x1237},
      // 'G' is taken alone; the bytes behind it are read one column late: B0 C0, then D8.
      {"first digit of a data byte not hex",
       ":041234000AGB0C0D88",
       std::string(kHexDigit) +
           checksumError(1, hexSum({0x04, 0x12, 0x34, 0x00, 0x0A, 0xB0, 0xC0}), 0xD8),
       -1,
       {{0x1234, {0x0A, 0x00, 0xB0, 0xC0}}},
       0,
       0},
      {"lower-case digits", ":041234000a0b0c0d88", "", 0, {{0x1234, data}}, 0x0800, 0x1237},
      {"count's first digit a letter",
       ":A41234000A0B0C0D88",
       "Invalid HEX format at line 1.\n",
       -1,
       {},
       0,
       0},
  };
  runMutations(first, 0x0800, 0x55, kHex, cases);
}

TEST(ReadHexFile, DbgBadDigits) {
  const std::string first = dbg("0000", 0x0900, {0x55});
  // The first line stores 0x55 and fifteen zeros (its bytes are missing) at 0x0800.
  Bytes firstBytes(16, 0x00);
  firstBytes[0] = 0x55;
  const Bytes data = counting(0x20, 16);
  const std::string base = dbg("0000", 0x1334, data);
  std::string secondDigit = base;
  secondDigit[12 + 3 * 3] = 'G';  // byte 3: "2G"
  std::string firstDigit = base;
  firstDigit[11 + 3 * 14] = 'G';  // byte 14: "GE"
  Bytes secondDigitBytes = data;
  secondDigitBytes[3] = 0;
  // The 'G' is taken alone, the skip before byte 15 takes the 'E', and byte 15 is then read
  // from its separator and first digit: a second message.
  Bytes firstDigitBytes = data;
  firstDigitBytes[14] = 0;
  firstDigitBytes[15] = 0;
  for (const auto& row : std::vector<std::pair<std::string, std::pair<std::string, Bytes>>>{
           {"second digit", {secondDigit, secondDigitBytes}},
           {"first digit", {firstDigit, firstDigitBytes}}}) {
    SCOPED_TRACE(row.first);
    Load result = load(first + "\n" + row.second.first + "\n", "d");
    unsigned messages = row.first == "first digit" ? 2 : 1;
    EXPECT_EQ(result.result, 0);
    EXPECT_EQ(result.messages, formatLine("d", kDbg) + repeat(kHexDigit, 15) +
                                   repeat(kHexDigit, messages) + summary(2, "d", 0x0800, 0x1243));
    expectImage(result, {{0x0800, firstBytes}, {0x1234, row.second.second}});
  }
}

TEST(ReadHexFile, DbgLineWithEightBytesStoresZerosOverSixteenAddresses) {
  const Bytes eight = counting(0x71, 8);
  const std::string line = dbg("0000", 0x0500, eight);
  ASSERT_EQ(line, "0000:0500  71 72 73 74 75 76 77 78");
  Bytes stored = eight;
  stored.resize(16, 0x00);
  for (const char* end : {"\n", ""}) {
    SCOPED_TRACE(*end ? "with line feed" : "without line feed");
    Load result = load(line + end, "d");
    EXPECT_EQ(result.result, 0);
    EXPECT_EQ(result.messages,
              formatLine("d", kDbg) + repeat(kHexDigit, 8) + summary(1, "d", 0x0400, 0x040F));
    expectImage(result, {{0x0400, stored}});
    expectRange(result.range, 0x0400, 0x040F);
  }
}

// --- Truncated records -----------------------------------------------------------------------

// The outcome of line 1 being a prefix of a valid record, derived from the reading rules: every
// hex byte whose two digits lie inside the prefix reads as in the full record; every other one
// reads as 0 with one message (the cursor never passes the line end, and a line feed, taken as
// a bad digit, leaves only the end behind it).
struct Expectation {
  std::string messages;
  int16_t result = 0;
  unsigned lines = 0;
  Stores stores;
  AddressRange fileRange;
};

void widen(AddressRange& range, unsigned low, unsigned high) {
  if ((low & 0xFFFF) < range.lowAddress) {
    range.lowAddress = static_cast<uint16_t>(low);
  }
  if ((high & 0xFFFF) > range.highAddress) {
    range.highAddress = static_cast<uint16_t>(high);
  }
}

unsigned byteAt(const std::string& record, size_t column) {
  return static_cast<unsigned>(std::stoul(record.substr(column, 2), nullptr, 16));
}

// Line 1 is every prefix of record: at the end of the file without and with its line feed,
// followed by a further line, which must be read on its own, and with a NUL byte in column n
// (the NUL ends the line's text just as the prefix's end does).
void checkPrefixes(const std::string& firstLine, const Stores& firstStores, unsigned firstLow,
                   unsigned firstHigh, const std::string& record, const char* format,
                   Expectation (*expect)(const std::string& record, size_t n),
                   const std::string& lastLine, const Stores& lastStores, unsigned lastLow,
                   unsigned lastHigh) {
  for (size_t n = 0; n <= record.size(); ++n) {
    for (int ending = 0; ending < 4; ++ending) {
      const std::string prefix = record.substr(0, n);
      const char* const endings[] = {"", " and line feed", " and a further line",
                                     ", NUL in place of the next column, and a further line"};
      SCOPED_TRACE("prefix \"" + prefix + "\"" + endings[ending]);
      Expectation want;
      if (n == 0 && ending == 0) {
        want.lines = 1;  // nothing follows line 0
      } else {
        want = expect(record, n);
        want.lines = 2;
      }
      std::string text = firstLine + "\n" + prefix;
      if (ending == 3) {
        // The NUL takes the place of column n, so every later character keeps its column.
        text += std::string(1, '\0') + (n < record.size() ? record.substr(n + 1) : "");
      }
      if (ending > 0) {
        text += "\n";
      }
      if (ending >= 2) {
        text += lastLine + "\n";
      }
      Load result = load(text, "t");
      std::string messages = formatLine("t", format) + want.messages;
      Stores stores = firstStores;
      stores.insert(stores.end(), want.stores.begin(), want.stores.end());
      if (want.result == 0) {
        AddressRange file;
        widen(file, firstLow, firstHigh);
        widen(file, want.fileRange.lowAddress, want.fileRange.highAddress);
        if (ending >= 2) {
          ++want.lines;
          widen(file, lastLow, lastHigh);
          stores.insert(stores.end(), lastStores.begin(), lastStores.end());
        }
        messages += summary(want.lines, "t", file.lowAddress, file.highAddress);
        expectRange(result.range, file.lowAddress, file.highAddress);
      } else {
        expectRange(result.range, 0xFFFF, 0x0000);
      }
      EXPECT_EQ(result.result, want.result);
      EXPECT_EQ(result.messages, messages);
      expectImage(result, stores);
    }
  }
}

Expectation s19Prefix(const std::string& record, size_t n) {
  Expectation want;
  if (n < 2) {
    want.messages = "Invalid S19 format at line 1.\n";
    want.result = -1;
    return want;
  }
  // Byte k (k = 0: the count) sits at columns 2 + 2k and 3 + 2k.
  auto present = [&](unsigned k) { return 3 + 2 * k < n; };
  auto value = [&](unsigned k) { return present(k) ? byteAt(record, 2 + 2 * k) : 0u; };
  unsigned count = value(0);
  unsigned checksumAt = count >= 3 ? count : 3;
  unsigned sum = 0;
  for (unsigned k = 0; k <= checksumAt; ++k) {
    if (!present(k)) {
      want.messages += kHexDigit;
    } else if (k < checksumAt) {
      sum += value(k);
    }
  }
  unsigned start = value(1) << 8 | value(2);
  if (count > 3) {
    Bytes stored;
    for (unsigned k = 3; k < count; ++k) {
      stored.push_back(static_cast<uint8_t>(value(k)));
    }
    want.stores.push_back({start, stored});
    widen(want.fileRange, start, start + count - 4);
  }
  unsigned computed = ~sum & 0xFF;
  unsigned read = value(checksumAt);
  if (computed != read) {
    want.messages += checksumError(1, computed, read);
    want.result = -1;
  }
  return want;
}

Expectation hexPrefix(const std::string& record, size_t n) {
  Expectation want;
  if (n < 2) {
    want.messages = "Invalid HEX format at line 1.\n";
    want.result = -1;
    return want;
  }
  // Byte k (k = 0: the count, 3: the type) sits at columns 1 + 2k and 2 + 2k.
  auto present = [&](unsigned k) { return 2 + 2 * k < n; };
  auto value = [&](unsigned k) { return present(k) ? byteAt(record, 1 + 2 * k) : 0u; };
  unsigned last = value(3) != 0 ? 3 : 4 + value(0);
  unsigned sum = 0;
  for (unsigned k = 0; k <= last; ++k) {
    if (!present(k)) {
      want.messages += kHexDigit;
    } else if (k < 4 + value(0)) {
      sum += value(k);
    }
  }
  if (value(3) != 0) {
    return want;
  }
  unsigned count = value(0);
  unsigned start = value(1) << 8 | value(2);
  if (count > 0) {
    Bytes stored;
    for (unsigned k = 4; k < 4 + count; ++k) {
      stored.push_back(static_cast<uint8_t>(value(k)));
    }
    want.stores.push_back({start, stored});
    widen(want.fileRange, start, start + count - 1);
  }
  unsigned computed = (0x100 - (sum & 0xFF)) & 0xFF;
  unsigned read = value(4 + count);
  if (computed != read) {
    want.messages += checksumError(1, computed, read);
    want.result = -1;
  }
  return want;
}

Expectation dbgPrefix(const std::string& record, size_t n) {
  Expectation want;
  if (n < 5) {
    want.messages = "Invalid DBG format at line 1.\n";
    want.result = -1;
    return want;
  }
  auto pair = [&](size_t column) {
    if (column + 1 < n) {
      return byteAt(record, column);
    }
    want.messages += kHexDigit;
    return 0u;
  };
  unsigned high = pair(5);
  unsigned low = pair(7);
  unsigned start = ((high << 8 | low) - 0x100) & 0xFFFF;
  Bytes stored;
  for (size_t k = 0; k < 16; ++k) {
    stored.push_back(static_cast<uint8_t>(pair(11 + 3 * k)));
  }
  want.stores.push_back({start, stored});
  widen(want.fileRange, start, start + 15);
  return want;
}

TEST(ReadHexFile, EveryPrefixOfAnS19Record) {
  const Stores first = {{0x0800, {0x55}}};
  const std::string line0 = s1(0x0800, {0x55});
  const std::string last = s1(0x3000, {0x66, 0x77});
  const Stores lastStores = {{0x3000, {0x66, 0x77}}};
  checkPrefixes(line0, first, 0x0800, 0x0800, s1(0x1234, {0x0A, 0xB1, 0x0C, 0xD2}), kS19, s19Prefix,
                last, lastStores, 0x3000, 0x3001);
  // Sixteen bytes that run past 0xFFFF.
  checkPrefixes(line0, first, 0x0800, 0x0800, s1(0xFFF8, counting(0xC0, 16)), kS19, s19Prefix, last,
                lastStores, 0x3000, 0x3001);
}

TEST(ReadHexFile, EveryPrefixOfAnIntelHexRecord) {
  const Stores first = {{0x0800, {0x55}}};
  const std::string line0 = ihex(0x0800, {0x55});
  const std::string last = ihex(0x3000, {0x66, 0x77});
  const Stores lastStores = {{0x3000, {0x66, 0x77}}};
  checkPrefixes(line0, first, 0x0800, 0x0800, ihex(0x1234, {0x0A, 0xB1, 0x0C, 0xD2}), kHex,
                hexPrefix, last, lastStores, 0x3000, 0x3001);
  checkPrefixes(line0, first, 0x0800, 0x0800, ihex(0xFFFE, {0x0A, 0xB1, 0x0C, 0xD2}), kHex,
                hexPrefix, last, lastStores, 0x3000, 0x3001);
  checkPrefixes(line0, first, 0x0800, 0x0800, ":00000001FF", kHex, hexPrefix, last, lastStores,
                0x3000, 0x3001);
  checkPrefixes(line0, first, 0x0800, 0x0800, ":020000040001F9", kHex, hexPrefix, last, lastStores,
                0x3000, 0x3001);
}

TEST(ReadHexFile, EveryPrefixOfADbgLine) {
  const Bytes first(16, 0x55);
  const std::string last = dbg("0000", 0x3100, counting(0x60, 16));
  checkPrefixes(dbg("0000", 0x0900, first), {{0x0800, first}}, 0x0800, 0x080F,
                dbg("0000", 0x1334, counting(0xA1, 16)), kDbg, dbgPrefix, last,
                {{0x3000, counting(0x60, 16)}}, 0x3000, 0x300F);
  // Offset 00F8 runs from FFF8 across the image end.
  checkPrefixes(dbg("0000", 0x0900, first), {{0x0800, first}}, 0x0800, 0x080F,
                dbg("0000", 0x00F8, counting(0xA1, 16)), kDbg, dbgPrefix, last,
                {{0x3000, counting(0x60, 16)}}, 0x3000, 0x300F);
}

TEST(ReadHexFile, PrefixModelMatchesAHandCountedCase) {
  // "S10712" and its line feed: the count and the address's high byte are read; the low byte,
  // the four data bytes and the checksum give one message each, and the sum holds 07 and 12.
  Load result = load(s1(0x0800, {0x55}) + "\nS10712\n", "t");
  EXPECT_EQ(result.messages, formatLine("t", kS19) + repeat(kHexDigit, 6) +
                                 checksumError(1, s19Sum({0x07, 0x12}), 0x00));
  expectImage(result, {{0x0800, {0x55}}, {0x1200, {0, 0, 0, 0}}});
}

// --- Addresses and counts --------------------------------------------------------------------

TEST(ReadHexFile, RecordsWrapPastFFFF) {
  const Bytes four = {0x01, 0x02, 0x03, 0x04};
  const std::pair<std::string, const char*> files[] = {{s1(0xFFFE, four) + "\n", kS19},
                                                       {ihex(0xFFFE, four) + "\n", kHex}};
  for (const auto& file : files) {
    SCOPED_TRACE(file.second);
    Load result = load(file.first, "w");
    EXPECT_EQ(result.result, 0);
    EXPECT_EQ(result.messages, formatLine("w", file.second) + summary(1, "w", 0xFFFE, 0x0001));
    expectRange(result.range, 0xFFFE, 0x0001);
    expectImage(result, {{0xFFFE, four}});
  }
  // Offset 0000 stores at FF00; an offset of 00F8 runs from FFF8 across the end.
  Load dump = load(dbg("0000", 0x00F8, counting(0x10, 16)) + "\n", "w");
  EXPECT_EQ(dump.messages, formatLine("w", kDbg) + summary(1, "w", 0xFFF8, 0x0007));
  expectImage(dump, {{0xFFF8, counting(0x10, 16)}});
}

TEST(ReadHexFile, RecordEndingAtFFFFDoesNotWrap) {
  Load s19 = load(s1(0x0000, {5}) + "\n" + s1(0xFFFC, {9, 8, 7, 6}) + "\n");
  EXPECT_EQ(s19.messages, formatLine("in.s19", kS19) + summary(2, "in.s19", 0x0000, 0xFFFF));
  expectImage(s19, {{0x0000, {5}}, {0xFFFC, {9, 8, 7, 6}}});
  Load hex = load(ihex(0x0000, {5}) + "\n" + ihex(0xFFFC, {9, 8, 7, 6}) + "\n");
  EXPECT_EQ(hex.messages, formatLine("in.s19", kHex) + summary(2, "in.s19", 0x0000, 0xFFFF));
  expectImage(hex, {{0x0000, {5}}, {0xFFFC, {9, 8, 7, 6}}});
}

TEST(ReadHexFile, EmptyRecordsDoNotWidenTheRange) {
  // The end of some files is a data record of count 0 at address 0000.
  Load memon = load(ihex(0xF800, {0xC3, 0x00, 0xF8}) + "\n:0000000000\n", "m.hex");
  EXPECT_EQ(memon.result, 0);
  EXPECT_EQ(memon.messages, formatLine("m.hex", kHex) + summary(2, "m.hex", 0xF800, 0xF802));
  expectRange(memon.range, 0xF800, 0xF802);

  Load only = load(":0000000000\n", "m.hex");
  EXPECT_EQ(only.messages, formatLine("m.hex", kHex) + summary(1, "m.hex", 0xFFFF, 0x0000));
  expectRange(only.range, 0xFFFF, 0x0000);
  expectImage(only, {});

  Load s19 = load(srec('1', 0x02, 0x0000, {}) + "\n" + srec('1', 0x03, 0x0010, {}) + "\n");
  EXPECT_EQ(s19.messages, formatLine("in.s19", kS19) + summary(2, "in.s19", 0xFFFF, 0x0000));
  expectImage(s19, {});
}

// --- Text form -------------------------------------------------------------------------------

TEST(ReadHexFile, CtrlZEndsTheFile) {
  const std::string a = s1(0x0100, {1}) + "\n";
  const std::string b = s1(0x0200, {2});
  struct Row {
    const char* name;
    std::string text;
    std::string messages;
    Stores stores;
  } rows[] = {
      {"Ctrl-Z line after line 0",
       a + "\x1A" + "garbage\n" + b + "\n",
       formatLine("in.s19", kS19) + summary(1, "in.s19", 0x0100, 0x0100),
       {{0x0100, {1}}}},
      {"Ctrl-Z behind a last line without line feed",
       a + b + "\x1A\n" + "junk",
       formatLine("in.s19", kS19) + summary(2, "in.s19", 0x0100, 0x0200),
       {{0x0100, {1}}, {0x0200, {2}}}},
      {"Ctrl-Z as the first byte", "\x1A" + a, summary(0, "in.s19", 0xFFFF, 0x0000), {}},
      {"Ctrl-Z inside a record",
       a + "S1\x1A" + "0702000102030400\n",
       formatLine("in.s19", kS19) + repeat(kHexDigit, 4) + checksumError(1, 0xFF, 0x00),
       {{0x0100, {1}}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Load result = load(row.text);
    EXPECT_EQ(result.messages, row.messages);
    expectImage(result, row.stores);
  }
}

TEST(ReadHexFile, CarriageReturnsAreDropped) {
  const std::string a = s1(0x0100, {0x11, 0x22});
  const std::string b = ihex(0x0100, {0x11, 0x22});
  std::string crInside = a;
  crInside.insert(6, "\r");
  crInside.insert(2, "\r\r");
  Load s19 = load(a + "\r\n" + crInside + "\n\r" + a + "\r\r\n");
  EXPECT_EQ(s19.result, 0);
  EXPECT_EQ(s19.messages, formatLine("in.s19", kS19) + summary(3, "in.s19", 0x0100, 0x0101));
  expectImage(s19, {{0x0100, {0x11, 0x22}}});

  Load hex = load("\r" + b + "\r\n" + b + "\r\n");
  EXPECT_EQ(hex.messages, formatLine("in.s19", kHex) + summary(2, "in.s19", 0x0100, 0x0101));

  // A line holding only a carriage return is blank.
  Load blank = load(a + "\r\n\r\n");
  EXPECT_EQ(blank.messages, formatLine("in.s19", kS19) + "Invalid S19 format at line 1.\n");
}

TEST(ReadHexFile, LongLinesArriveInPiecesOf4095) {
  // 9,000 characters and a line feed: pieces of 4095, 4095 and 811.
  Load plain = load(std::string(9000, 'x') + "\n");
  EXPECT_EQ(plain.messages, formatLine("in.s19", kInvalid) + summary(3, "in.s19", 0xFFFF, 0));

  const std::string a = s1(0x0100, {1, 2});
  const std::string b = s1(0x0200, {3, 4});
  std::string line = a + std::string(4095 - a.size(), 'x') + b;
  line += std::string(8190 - line.size(), 'y') + "S9030000FC";
  line += std::string(9000 - line.size(), 'z') + "\n";
  Load pieces = load(line);
  EXPECT_EQ(pieces.result, 0);
  EXPECT_EQ(pieces.messages, formatLine("in.s19", kS19) + summary(3, "in.s19", 0x0100, 0x0201));
  expectImage(pieces, {{0x0100, {1, 2}}, {0x0200, {3, 4}}});

  // The second piece begins with 'x': it is no record.
  Load broken = load(a + std::string(9000 - a.size(), 'x') + "\n");
  EXPECT_EQ(broken.messages, formatLine("in.s19", kS19) + "Invalid S19 format at line 1.\n");

  // A piece that is a whole record with its line feed.
  Load exact = load(a + "\n" + a + std::string(4095 - a.size(), ' ') + b + "\n");
  EXPECT_EQ(exact.messages, formatLine("in.s19", kS19) + summary(3, "in.s19", 0x0100, 0x0201));
}

TEST(ReadHexFile, LineOf4095CharactersIsOneLine) {
  const std::string a = s1(0x0100, {1, 2});
  const std::string d = dbg("0000", 0x0200, counting(0x40, 16));
  struct Row {
    const char* name;
    std::string text;
    std::string messages;
  } rows[] = {
      {"S19 4094 and line feed", a + std::string(4094 - a.size(), ' ') + "\n" + a + "\n",
       formatLine("in.s19", kS19) + summary(2, "in.s19", 0x0100, 0x0101)},
      {"S19 4095 and line feed", a + std::string(4095 - a.size(), ' ') + "\n" + a + "\n",
       formatLine("in.s19", kS19) + "Invalid S19 format at line 1.\n"},
      {"DBG 4094 and line feed", d + "\n" + d + std::string(4094 - d.size(), '.') + "\n",
       formatLine("in.s19", kDbg) + summary(2, "in.s19", 0x0100, 0x010F)},
      {"DBG 4095 and line feed", d + "\n" + d + std::string(4095 - d.size(), '.') + "\n",
       formatLine("in.s19", kDbg) + "Invalid DBG format at line 2.\n"},
      {"plain 4095 and line feed", std::string(4095, 'q') + "\n" + std::string(4094, 'q') + "\n",
       formatLine("in.s19", kInvalid) + summary(3, "in.s19", 0xFFFF, 0)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(load(row.text).messages, row.messages);
  }
}

TEST(ReadHexFile, NulByteEndsTheLinesText) {
  const std::string a = s1(0x0100, {0x11});
  std::string cut = s1(0x2000, {1, 2, 3, 4});  // S1072000010203 04 F0
  cut.insert(12, std::string(1, '\0'));
  struct Row {
    const char* name;
    std::string text;
    std::string messages;
    Stores stores;
  } rows[] = {
      {"inside the data",
       a + "\n" + cut + "\n",
       formatLine("in.s19", kS19) + repeat(kHexDigit, 3) +
           checksumError(1, s19Sum({0x07, 0x20, 0x00, 0x01, 0x02}), 0x00),
       {{0x0100, {0x11}}, {0x2000, {1, 2, 0, 0}}}},
      {"behind the checksum",
       a + "\n" + a + std::string(1, '\0') + "GARBAGE\n",
       formatLine("in.s19", kS19) + summary(2, "in.s19", 0x0100, 0x0100),
       {{0x0100, {0x11}}}},
      {"first character of line 1",
       a + "\n" + std::string(1, '\0') + a + "\n",
       formatLine("in.s19", kS19) + "Invalid S19 format at line 1.\n",
       {{0x0100, {0x11}}}},
      {"first character of line 0",
       std::string(1, '\0') + a + "\n" + a + "\n",
       formatLine("in.s19", kInvalid) + summary(2, "in.s19", 0xFFFF, 0),
       {}},
      {"HEX line",
       ihex(0, {1}) + "\n" + std::string(1, '\0') + ":\n",
       formatLine("in.s19", kHex) + "Invalid HEX format at line 1.\n",
       {{0x0000, {1}}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Load result = load(row.text);
    EXPECT_EQ(result.messages, row.messages);
    expectImage(result, row.stores);
  }
  // In a dump line the bytes behind the NUL are missing; the character column may hold one.
  std::string dump = dbg("0000", 0x0100, counting(0x30, 16));
  std::string early = dump;
  early[11 + 3 * 10] = '\0';
  Bytes missing = counting(0x30, 16);
  for (size_t k = 10; k < 16; ++k) {
    missing[k] = 0;
  }
  Load cutDump = load(dump + "\n" + early + "\n");
  EXPECT_EQ(cutDump.messages,
            formatLine("in.s19", kDbg) + repeat(kHexDigit, 6) + summary(2, "in.s19", 0, 0x0F));
  expectImage(cutDump, {{0x0000, missing}});
  std::string late = dump;
  late[60] = '\0';
  Load tail = load(dump + "\n" + late + "\n");
  EXPECT_EQ(tail.messages, formatLine("in.s19", kDbg) + summary(2, "in.s19", 0, 0x0F));
}

TEST(ReadHexFile, ReadErrorEndsTheFileWithoutSummary) {
  const std::string line0 = s1(0x0100, {1, 2}) + "\n";
  const std::string line1 = s1(0x0200, {3, 4}) + "\n";
  const std::string text = line0 + line1 + line0;
  const std::string cannot = "Cannot read input file \"in.s19\".\n";
  struct Row {
    size_t failAt;
    std::string messages;
  } rows[] = {
      {0, cannot},
      {5, cannot},
      {line0.size() - 1, cannot},
      {line0.size(), formatLine("in.s19", kS19) + cannot},
      {line0.size() + 4, formatLine("in.s19", kS19) + cannot},
      {text.size() - 1, formatLine("in.s19", kS19) + cannot},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("fail at " + std::to_string(row.failAt));
    Options options;
    options.failAt = row.failAt;
    options.range = {0x0300, 0x0300};
    Load result = load(text, options);
    EXPECT_EQ(result.result, -1);
    EXPECT_EQ(result.messages, row.messages);
    expectRange(result.range, 0x0300, 0x0300);
  }
  // A format error met before the failing read is reported on its own.
  Options options;
  options.failAt = line0.size() + 3;
  Load early = load(line0 + "\n" + line1, options);
  EXPECT_EQ(early.messages, formatLine("in.s19", kS19) + "Invalid S19 format at line 1.\n");
}

TEST(ReadHexFile, ReadFailureBehindCtrlZIsNeverMet) {
  // Nothing behind a Ctrl-Z is part of the text, so a fault in the bytes there cannot matter.
  const std::string line0 = s1(0x0100, {1, 2}) + "\n";
  Options options;
  options.failAt = line0.size() + 4;
  Load result = load(line0 + "\x1A" + "more bytes\n", options);
  EXPECT_EQ(result.result, 0);
  EXPECT_EQ(result.messages, formatLine("in.s19", kS19) + summary(1, "in.s19", 0x0100, 0x0101));
}

// --- Range merge -----------------------------------------------------------------------------

TEST(ReadHexFile, FileRangeWidensEachEndOnItsOwn) {
  struct Row {
    const char* name;
    std::string text;
    AddressRange before;
    unsigned fileLow, fileHigh;
    unsigned low, high;
  } rows[] = {
      {"inside", s1(0x2800, {1, 2, 3, 4}) + "\n", {0x2000, 0x3000}, 0x2800, 0x2803, 0x2000, 0x3000},
      {"below", s1(0x1000, {1, 2, 3, 4}) + "\n", {0x2000, 0x3000}, 0x1000, 0x1003, 0x1000, 0x3000},
      {"above", s1(0x4000, {1}) + "\n", {0x2000, 0x3000}, 0x4000, 0x4000, 0x2000, 0x4000},
      {"both sides",
       s1(0x1000, {1}) + "\n" + s1(0x4000, {1}) + "\n",
       {0x2000, 0x3000},
       0x1000,
       0x4000,
       0x1000,
       0x4000},
      {"wrapping record",
       s1(0xFFFE, {1, 2, 3, 4}) + "\n",
       {0x2000, 0x3000},
       0xFFFE,
       0x0001,
       0x2000,
       0x3000},
      {"into nothing", s1(0x4000, {1}) + "\n", {0xFFFF, 0x0000}, 0x4000, 0x4000, 0x4000, 0x4000},
      {"nothing written", "S9030000FC\n", {0x2000, 0x3000}, 0xFFFF, 0x0000, 0x2000, 0x3000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Options options;
    options.range = row.before;
    Load result = load(row.text, options);
    EXPECT_EQ(result.result, 0);
    const unsigned lines =
        static_cast<unsigned>(std::count(row.text.begin(), row.text.end(), '\n'));
    EXPECT_EQ(result.messages,
              formatLine("in.s19", kS19) + summary(lines, "in.s19", row.fileLow, row.fileHigh));
    expectRange(result.range, row.low, row.high);
  }
}

// --- readHexByte ------------------------------------------------------------------------------

TEST(ReadHexByte, TakesTwoDigitsOrReportsAndGivesZero) {
  struct Row {
    const char* text;
    size_t length;
    uint8_t value;
    size_t taken;
    uint16_t sumBefore;
    uint16_t sumAfter;
    bool message;
  } rows[] = {
      {"0a", 2, 0x0A, 2, 0, 0x0A, false},
      {"Ff", 2, 0xFF, 2, 0x0001, 0x0100, false},
      {"9C7", 3, 0x9C, 2, 0, 0x9C, false},
      {"80", 2, 0x80, 2, 0xFFF0, 0x0070, false},  // the sum wraps at 16 bits
      {"G1", 2, 0, 1, 5, 5, true},                // the second digit is not taken
      {"1G", 2, 0, 2, 5, 5, true},
      {" 12", 3, 0, 1, 0, 0, true},
      {"\n", 1, 0, 1, 0, 0, true},
      {"1", 1, 0, 1, 0, 0, true},  // the end of the line is no digit
      {"", 0, 0, 0, 7, 7, true},
      {"12", 1, 0, 1, 0, 0, true},  // the line ends after one digit
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string("text \"") + row.text + "\" length " + std::to_string(row.length));
    StringSink out;
    Sink sink = out.sink();
    RecordLine line{row.text, row.text + row.length, row.sumBefore};
    EXPECT_EQ(readHexByte(line, sink), row.value);
    EXPECT_EQ(static_cast<size_t>(line.cursor - row.text), row.taken);
    EXPECT_EQ(line.checksumSum, row.sumAfter);
    EXPECT_EQ(out.text, row.message ? kHexDigit : "");
  }
}

}  // namespace
