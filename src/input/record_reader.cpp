#include "input/record_reader.h"

#include <stdarg.h>
#include <stdint.h>
#include <string.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "image/store.h"
#include "text/chars.h"

namespace quillet {

namespace {

// The most data bytes a record holds: an Intel HEX record's count byte at its largest. A record
// decoded in place from FFFF on runs past the image into the slack behind it, and the bytes of
// a record of another type than data are decoded there.
constexpr uint32_t kMostRecordData = 255;
static_assert(kImageSlack >= kMostRecordData,
              "every record decoded into the image's block must stay inside it");

// What reading one file changes: its target, whose range is the file's own (the run's range
// widens over it once every line of the file has loaded), and what the file's records have said
// so far.
struct FileState {
  LoadTarget target;
  // Intel HEX extended address: the last 02 or 04 record's base, until the file ends; 0 before
  // the first.
  uint64_t base;
  // The part of an S19 file that an S5 or S6 record counts the data records of: from the file's
  // start or the last S0, S7, S8 or S9 record on. Every line of the part is a record, and all but
  // its S5 and S6 records are data records, so the data records need no count of their own:
  // partStart is the number of the part's first line, partCounts the S5 and S6 records in it.
  uint32_t partStart;
  uint32_t partCounts;
  Sink& sink;
};

// The text a record is read from: a whole line (whole set), as readLine delivered it, which ends
// at its line feed, the end of the input or the end of a piece; or a block's text, the rest of
// the reader's block from the line's start, in which the line ends somewhere behind the record
// or not at all. A record is read the same way from either: a line feed in a column that is
// examined fails it as any other wrong character would, and so does a short whole line. Read
// from a block's text, a record that fails, or whose line goes on beyond the block, gives
// kNeedLine and prints nothing; the line loop then has readLine deliver the same line whole and
// reads the record again from it, which prints the failure. So every message comes from a whole
// line, and when a read error keeps the line from arriving, the read error is what is reported.
struct LineText {
  TextView view;
  bool whole;
  // The line's number in messages, counted from 0.
  uint32_t number;
};

// What reading a line gives: taken (length characters of it, its line feed included), failed
// with the message printed, or, for a block's text, to be read again from the whole line.
enum class LineOutcome : uint8_t { kTaken, kFailed, kNeedLine };

// A line taken may have stored count data bytes, decoded into the image from start on; the line
// loop adds them to the pending stores. Eight bytes, which a function returns in a register.
struct Parse {
  LineOutcome outcome;
  uint8_t count;
  uint16_t start;
  uint32_t length;
};

inline Parse taken(size_t length) {
  return Parse{LineOutcome::kTaken, 0, 0, static_cast<uint32_t>(length)};
}

inline Parse stored(size_t length, uint32_t start, uint32_t count) {
  return Parse{LineOutcome::kTaken, static_cast<uint8_t>(count), static_cast<uint16_t>(start),
               static_cast<uint32_t>(length)};
}

constexpr Parse kFailed{LineOutcome::kFailed, 0, 0, 0};
constexpr Parse kNeedLine{LineOutcome::kNeedLine, 0, 0, 0};

// Prints a failure met in a whole line and gives kFailed; a failure met in a block's text gives
// kNeedLine, for the whole line to report (see LineText).
Parse lineError(const FileState& state, LineText line, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;

Parse lineError(const FileState& state, LineText line, const char* format, ...) {
  if (!line.whole) {
    return kNeedLine;
  }
  va_list args;
  va_start(args, format);
  sinkVError(state.sink, format, args);
  va_end(args);
  return kFailed;
}

Parse formatError(const FileState& state, LineText line, const char* format) {
  return lineError(state, line, "Invalid %s format at line %lu.\n", format,
                   static_cast<unsigned long>(line.number));
}

Parse hexDigitError(const FileState& state, LineText line) {
  return lineError(state, line, "Invalid data file - expecting HEX digit at line %lu.\n",
                   static_cast<unsigned long>(line.number));
}

Parse checksumError(const FileState& state, LineText line, uint32_t computed, uint32_t read) {
  return lineError(state, line, "Checksum error line %lu (calculated $%02X, read $%02X).\n",
                   static_cast<unsigned long>(line.number), computed & 0xFF, read & 0xFF);
}

Parse addressTooWide(const FileState& state, LineText line) {
  return lineError(state, line, "Address wider than 16 bits at line %lu.\n",
                   static_cast<unsigned long>(line.number));
}

Parse recordCountError(const FileState& state, LineText line, uint32_t counted, uint32_t read) {
  return lineError(state, line, "Record count error line %lu (counted $%04lX, read $%04lX).\n",
                   static_cast<unsigned long>(line.number), static_cast<unsigned long>(counted),
                   static_cast<unsigned long>(read));
}

// The byte spelt by the two digits at text. Their table values are or-ed into bad, which so
// stays below 0x10 while every digit was a hex digit: a record is decoded whole and tested once.
inline uint32_t readHexByte(const char* text, uint32_t& bad) {
  uint32_t high = hexValue(text[0]);
  uint32_t low = hexValue(text[1]);
  bad |= high | low;
  return high << 4 | low;
}

inline bool anyBad(uint32_t bad) {
  return bad > 0x0F;
}

// The decoders below put the bytes they decode into out, where they belong: into the image, and a
// part beyond 0xFFFF into the slack behind it. The image's bytes are the record's only once it
// passed every test; a record that fails ends the run, so nothing shows what it left there. Each
// decoder first puts each byte it overwrites kReplacedOffset behind it, so that the write log
// can tell a rewrite that changes bytes from one that does not. A record is decoded only once a
// block's text shows its line end: read again from its whole line, it would find its own bytes
// in the image, not those it replaced.

#if defined(__SSE2__)
// Sixteen bytes from the 32 digits at text into out, sixteen characters to a register: the
// same values as the table gives, tested and turned into values at once, the pairs joined by
// shifts. Returns the bytes' sum; a character that is not a hex digit sets bad.
inline uint32_t decodeSixteen(const char* text, uint8_t* out, uint32_t& bad) {
  const __m128i zero = _mm_set1_epi8('0');
  const __m128i nine = _mm_set1_epi8(9);
  const __m128i lowerCase = _mm_set1_epi8(0x20);
  const __m128i letterA = _mm_set1_epi8('a');
  const __m128i five = _mm_set1_epi8(5);
  const __m128i ten = _mm_set1_epi8(10);
  const __m128i lowByte = _mm_set1_epi16(0x00FF);
  __m128i joined[2];
  int valid = 0xFFFF;
  for (int half = 0; half < 2; ++half) {
    __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 16 * half));
    // Distances from '0' and, folded to lower case, from 'a', as unsigned bytes: a digit is
    // at most 9 from '0', a letter at most 5 from 'a'; every other character lies further off.
    __m128i digit = _mm_sub_epi8(c, zero);
    __m128i letter = _mm_sub_epi8(_mm_or_si128(c, lowerCase), letterA);
    __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(digit, nine), digit);
    __m128i isLetter = _mm_cmpeq_epi8(_mm_min_epu8(letter, five), letter);
    valid &= _mm_movemask_epi8(_mm_or_si128(isDigit, isLetter));
    // A digit's value is its distance from '0', a letter's 10 more than its distance from 'a':
    // for each the smaller of the two.
    __m128i value = _mm_min_epu8(digit, _mm_add_epi8(letter, ten));
    // Each 16-bit lane holds a pair, its first digit in the low byte.
    joined[half] =
        _mm_or_si128(_mm_slli_epi16(_mm_and_si128(value, lowByte), 4), _mm_srli_epi16(value, 8));
  }
  __m128i bytes = _mm_packus_epi16(joined[0], joined[1]);
  const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + kReplacedOffset), old);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
  // Any invalid character leaves a bit above the low nibble.
  bad |= static_cast<uint32_t>(valid ^ 0xFFFF) << 4;
  __m128i sums = _mm_sad_epu8(bytes, _mm_setzero_si128());
  return static_cast<uint32_t>(_mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4));
}
#endif

// Decodes count bytes from the digits at text into out; returns their sum.
inline uint32_t decodeBytes(const char* text, uint32_t count, uint8_t* out, uint32_t& bad) {
  uint32_t sum = 0;
  uint32_t i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= count; i += 16) {
    sum += decodeSixteen(text + 2 * i, out + i, bad);
  }
#endif
  for (; i < count; ++i) {
    uint32_t byte = readHexByte(text + 2 * i, bad);
    out[i + kReplacedOffset] = out[i];
    out[i] = static_cast<uint8_t>(byte);
    sum += byte;
  }
  return sum;
}

// Takes the area of the full address first for the image, or refuses a record that starts
// outside the area the run already holds. One that runs on into the next area runs past FFFF
// at its 16-bit address, which storeBytes refuses.
bool claimArea(FileState& state, uint64_t first) {
  AddressArea& area = state.target.area;
  if (!area.known) {
    area.known = true;
    area.value = first >> 16;
  }
  return (first >> 16) == area.value;
}

// claimArea for a record of 16-bit addresses, which lie in area 0.
inline bool claimLowArea(FileState& state) {
  AddressArea& area = state.target.area;
  if (area.known) {
    return area.value == 0;
  }
  area.known = true;
  area.value = 0;
  return true;
}

// Whether the count bytes that a record decoded from start on lie below 0x10000: wrapped to
// 0x0000 they would land where their file never put them.
inline bool fitsImage(uint32_t start, uint32_t count) {
  return start + count <= kImageSize;
}

// The longest line that readLine delivers: a longer one comes in pieces of this length, each a
// whole line of its own.
constexpr size_t kLinePieceLimit = kLineBufferSize - 1;

// The text ran out before a line feed: a whole line ends there, and so does a piece of the
// longest length that the block holds; any other block's text may have been cut by the block's
// end, and the line is read again whole.
inline Parse endOfText(LineText line) {
  if (line.whole || line.view.size() == kLinePieceLimit) {
    return taken(line.view.size());
  }
  return kNeedLine;
}

// What recordLineLength gives for a block's text that ends before the line does, and for a line
// on which something other than blanks follows the record.
constexpr size_t kTextRanOut = 0;
constexpr size_t kNoLineEnd = SIZE_MAX;

// The length, its line feed included, of the line of a record that took examined characters of
// it (at least 1): only spaces and tabs may follow the record, so that two records run together,
// or digits left behind the checksum, are not passed over. kNoLineEnd when anything else follows
// it; kTextRanOut when a block's text ends first, and the line is wanted whole. A data record
// looks for its line end before it is decoded and reports it after: a record that a block cuts
// is read whole before its bytes go into the image (see decodeBytes).
inline size_t recordLineLength(LineText line, size_t examined) {
  const char* p = line.view.begin + examined;
  const char* end = line.view.end;
  if (p < end && *p == '\n') {
    return examined + 1;
  }
  while (p < end && isBlank(*p)) {
    ++p;
  }
  if (p == end) {
    const Parse ended = endOfText(line);
    return ended.outcome == LineOutcome::kTaken ? ended.length : kTextRanOut;
  }
  if (*p != '\n') {
    return kNoLineEnd;
  }
  return static_cast<size_t>(p - line.view.begin) + 1;
}

// The line end of a record that took examined characters, as a Parse: a line with more behind
// the record fails with the format error of format.
inline Parse recordLineEnd(const FileState& state, LineText line, size_t examined,
                           const char* format) {
  const size_t length = recordLineLength(line, examined);
  if (length == kTextRanOut) {
    return kNeedLine;
  }
  if (length == kNoLineEnd) {
    return formatError(state, line, format);
  }
  return taken(length);
}

// The line of a record that nothing behind column from is examined in.
inline Parse lineEndFrom(LineText line, size_t from) {
  const void* feed = memchr(line.view.begin + from, '\n', line.view.size() - from);
  if (feed == nullptr) {
    return endOfText(line);
  }
  return taken(static_cast<size_t>(static_cast<const char*>(feed) - line.view.begin) + 1);
}

// The record needs more characters than the text holds.
inline Parse runsOut(LineText line, const FileState& state) {
  return hexDigitError(state, line);
}

// The rest of an S1, S2 or S3 record, whose count and type are read: its address of
// addressBytes bytes, data, checksum.
//
// S1 records run once a line, millions of times for a large file. Left out of the line loop, as
// the compiler leaves them, they take half as long again (bench/compare.sh, the 90 MB S19 file);
// inlined, they keep the line's values in registers.
template <uint32_t addressBytes>
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline Parse
readSData(LineText line, FileState& state, uint32_t count) {
  const uint32_t dataCount = count > addressBytes ? count - addressBytes - 1 : 0;
  const size_t examined = 4 + 2 * (addressBytes + dataCount + 1);
  if (line.view.size() < examined) {
    return runsOut(line, state);
  }
  const size_t length = recordLineLength(line, examined);
  if (length == kTextRanOut) {
    return kNeedLine;
  }
  uint32_t bad = 0;
  const char* digits = line.view.begin + 4;
  uint64_t address = 0;
  uint32_t sum = count;
  for (uint32_t i = 0; i < addressBytes; ++i, digits += 2) {
    uint32_t byte = readHexByte(digits, bad);
    address = address << 8 | byte;
    sum += byte;
  }
  const uint32_t start = static_cast<uint32_t>(address & 0xFFFF);
  sum += decodeBytes(digits, dataCount, state.target.image.bytes + start, bad);
  const uint32_t read = readHexByte(digits + 2 * dataCount, bad);
  if (anyBad(bad)) {
    return hexDigitError(state, line);
  }
  const uint8_t computed = static_cast<uint8_t>(~sum);
  if (computed != read) {
    return checksumError(state, line, computed, read);
  }
  if (length == kNoLineEnd) {
    return formatError(state, line, "S19");
  }
  if (dataCount == 0) {
    return taken(length);
  }
  const bool claimed = addressBytes == 2 ? claimLowArea(state) : claimArea(state, address);
  if (!claimed || !fitsImage(start, dataCount)) {
    return addressTooWide(state, line);
  }
  return stored(length, start, dataCount);
}

// S2 and S3 records, kept out of the line loop, which S1 files fill.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
Parse readWideSData(LineText line, FileState& state, uint32_t count) {
  return line.view.begin[1] == '2' ? readSData<3>(line, state, count)
                                   : readSData<4>(line, state, count);
}

// The part that an S5 or S6 record counts starts behind line.
void openPart(FileState& state, LineText line) {
  state.partStart = line.number + 1;
  state.partCounts = 0;
}

// Whether an S5 to S9 record may carry count: S5 and S6 hold the number of data records in an
// address field of 2, 3 or 4 bytes (writers of S3 records use 4), S7, S8 and S9 a start
// address of 4, 3 and 2 bytes. Any other count is a damaged record, likely a data record whose
// type digit changed.
bool isControlCount(char type, uint32_t count) {
  switch (type) {
    case '5':
    case '6':
      return count >= 3 && count <= 5;
    case '7':
      return count == 5;
    case '8':
      return count == 4;
    default:
      return count == 3;
  }
}

// An S5 to S9 record, whose count and type are read: its address field, the checksum, the line
// end; then an S5 or S6 must count the data records before it, and S7 to S9 end a part.
Parse readSControl(LineText line, FileState& state, uint32_t count) {
  const char type = line.view.begin[1];
  if (!isControlCount(type, count)) {
    return formatError(state, line, "S19");
  }
  const size_t examined = 4 + 2 * count;
  if (line.view.size() < examined) {
    return runsOut(line, state);
  }
  uint32_t bad = 0;
  const char* digits = line.view.begin + 4;
  uint32_t value = 0;
  uint32_t sum = count;
  for (uint32_t i = 0; i + 1 < count; ++i, digits += 2) {
    const uint32_t byte = readHexByte(digits, bad);
    value = value << 8 | byte;
    sum += byte;
  }
  const uint32_t read = readHexByte(digits, bad);
  if (anyBad(bad)) {
    return hexDigitError(state, line);
  }
  const uint8_t computed = static_cast<uint8_t>(~sum);
  if (computed != read) {
    return checksumError(state, line, computed, read);
  }
  const Parse end = recordLineEnd(state, line, examined, "S19");
  if (end.outcome != LineOutcome::kTaken) {
    return end;
  }
  if (type == '5' || type == '6') {
    // Every record of a part is a data record, or a count before this one. A record of no data
    // counts too: its writer counted it.
    const uint32_t counted = line.number - state.partStart - state.partCounts;
    if (value != counted) {
      return recordCountError(state, line, counted, value);
    }
    ++state.partCounts;
  } else {
    openPart(state, line);
  }
  return end;
}

// An S0 record, or an S5 to S9 record. An S0 header opens a part of the file: some writers end
// their records with an S5 count and no end record, so files joined together hold an S0 behind
// data. Nothing behind its type is examined, its count and checksum included: it holds no part
// of the image.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
Parse readSOther(LineText line, FileState& state) {
  if (line.view.begin[1] == '0') {
    const Parse end = lineEndFrom(line, 2);
    if (end.outcome == LineOutcome::kTaken) {
      openPart(state, line);
    }
    return end;
  }
  if (line.view.size() < 4) {
    return runsOut(line, state);
  }
  uint32_t bad = 0;
  const uint32_t count = readHexByte(line.view.begin + 2, bad);
  if (anyBad(bad)) {
    return hexDigitError(state, line);
  }
  return readSControl(line, state, count);
}

// "S" type count address data checksum: S1, S2 and S3 carry data at 16, 24 and 32-bit
// addresses; S0 is a header, S5 and S6 count the data records, S7 to S9 end them; S4 is no
// record type.
inline Parse readS19Line(LineText line, FileState& state) {
  const char* text = line.view.begin;
  if (line.view.size() < 2) {
    return formatError(state, line, "S19");
  }
  if (text[0] != 'S' || !isDecimalDigit(text[1]) || text[1] == '4') {
    return formatError(state, line, "S19");
  }
  if (text[1] < '1' || text[1] > '3') {
    // Headers, counts and end records, a few lines of a file, are read from their whole line:
    // kept out of the loop over the block, they leave it as small as data records need.
    if (!line.whole) {
      return kNeedLine;
    }
    return readSOther(line, state);
  }
  if (line.view.size() < 4) {
    return runsOut(line, state);
  }
  uint32_t bad = 0;
  const uint32_t count = readHexByte(text + 2, bad);
  if (anyBad(bad)) {
    return hexDigitError(state, line);
  }
  if (text[1] == '1') {
    return readSData<2>(line, state, count);
  }
  return readWideSData(line, state, count);
}

// Intel HEX record types: data, end of file, extended segment address, start segment address,
// extended linear address, start linear address.
constexpr uint32_t kHexData = 0;
constexpr uint32_t kHexEndOfFile = 1;
constexpr uint32_t kHexSegmentBase = 2;
constexpr uint32_t kHexSegmentStart = 3;
constexpr uint32_t kHexLinearBase = 4;
constexpr uint32_t kHexLinearStart = 5;

// Whether a record of a type other than data has the shape of its type: an end of file record
// holds nothing (its address is not looked at: old tools put the start address there), an
// extended address record a base of two bytes, a start address record four bytes, both at
// address 0000. Any other shape is a damaged record.
bool isHexControlShape(uint32_t type, uint32_t count, uint32_t address) {
  switch (type) {
    case kHexEndOfFile:
      return count == 0;
    case kHexSegmentBase:
    case kHexLinearBase:
      return count == 2 && address == 0;
    case kHexSegmentStart:
    case kHexLinearStart:
      return count == 4 && address == 0;
    default:
      return false;
  }
}

// The rest of an Intel HEX record behind its type: count bytes decoded to target, the checksum
// tested against headerSum, the sum of the bytes before them, and the line end.
inline Parse readHexBody(LineText line, FileState& state, uint32_t count, uint32_t headerSum,
                         uint8_t* target) {
  const size_t examined = 9 + 2 * count + 2;
  if (line.view.size() < examined) {
    return runsOut(line, state);
  }
  const size_t length = recordLineLength(line, examined);
  if (length == kTextRanOut) {
    return kNeedLine;
  }
  uint32_t bad = 0;
  const uint32_t sum = headerSum + decodeBytes(line.view.begin + 9, count, target, bad);
  const uint32_t read = readHexByte(line.view.begin + 9 + 2 * count, bad);
  if (anyBad(bad)) {
    return hexDigitError(state, line);
  }
  const uint8_t computed = static_cast<uint8_t>(0x100 - (sum & 0xFF));
  if (computed != read) {
    return checksumError(state, line, computed, read);
  }
  if (length == kNoLineEnd) {
    return formatError(state, line, "HEX");
  }
  return taken(length);
}

// A record of any type but data, of its type's shape: its bytes are decoded into the slack behind
// the image, which no output shows; an extended address record (02: a segment, value x 16; 04:
// the upper 16 bits) sets the base of the file's records from here on.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
Parse readOtherHexRecord(LineText line, FileState& state, uint32_t type, uint32_t count,
                         uint32_t headerSum) {
  // Read again from its digits, which were tested: passed along, the address would cost the
  // data records a register.
  uint32_t tested = 0;
  const uint32_t address =
      readHexByte(line.view.begin + 3, tested) << 8 | readHexByte(line.view.begin + 5, tested);
  if (!isHexControlShape(type, count, address)) {
    return formatError(state, line, "HEX");
  }
  // Decoded into the slack behind the image, which no output shows.
  uint8_t* data = state.target.image.bytes + kImageSize;
  const Parse end = readHexBody(line, state, count, headerSum, data);
  if (end.outcome == LineOutcome::kTaken && (type == kHexSegmentBase || type == kHexLinearBase)) {
    const uint64_t value = static_cast<uint64_t>(data[0]) << 8 | data[1];
    state.base = type == kHexSegmentBase ? value << 4 : value << 16;
  }
  return end;
}

// ":" count address type data checksum, of types 00 to 05; the other types have their shapes.
inline Parse readHexLine(LineText line, FileState& state) {
  const char* text = line.view.begin;
  if (line.view.size() < 2) {
    return formatError(state, line, "HEX");
  }
  if (text[0] != ':' || !isDecimalDigit(text[1])) {
    return formatError(state, line, "HEX");
  }
  if (line.view.size() < 9) {
    return runsOut(line, state);
  }
  uint32_t bad = 0;
  const uint32_t count = readHexByte(text + 1, bad);
  const uint32_t high = readHexByte(text + 3, bad);
  const uint32_t low = readHexByte(text + 5, bad);
  const uint32_t type = readHexByte(text + 7, bad);
  if (anyBad(bad)) {
    return hexDigitError(state, line);
  }
  if (type != kHexData) {
    return readOtherHexRecord(line, state, type, count, count + high + low + type);
  }
  const uint32_t address = high << 8 | low;
  // Without a base the base is 0, which changes nothing.
  const uint64_t full = state.base + address;
  const uint32_t start = static_cast<uint32_t>(full & 0xFFFF);
  const Parse end =
      readHexBody(line, state, count, count + high + low, state.target.image.bytes + start);
  if (end.outcome != LineOutcome::kTaken || count == 0) {
    return end;
  }
  // Behind a base the full addresses must lie in the image's area as well. A segment base (02)
  // need not be a multiple of 64 KiB, so the full addresses may run on where the record's own
  // 16-bit offset runs past FFFF: a processor with segments wraps that offset to the segment's
  // start, so such a record is refused, though storeBytes would take its full addresses.
  const bool claimed = state.base == 0 ? claimLowArea(state)
                                       : address + count <= kImageSize && claimArea(state, full);
  if (!claimed || !fitsImage(start, count)) {
    return addressTooWide(state, line);
  }
  return stored(end.length, start, count);
}

// The columns of a dump line: "SSSS:OOOO  b0 b1 ... b15". Column 9 and the column before each
// byte separate; the bytes sit at 11 + 3k and 12 + 3k and belong at the offset minus 0x100.
constexpr size_t kDbgDataEnd = 58;
constexpr uint32_t kDbgOrigin = 0x100;

enum class DbgColumn : uint8_t { kFree, kDigit, kSeparator };

struct DbgLayout {
  DbgColumn column[kDbgDataEnd];
};

constexpr DbgLayout makeDbgLayout() {
  DbgLayout layout{};
  for (size_t c = 5; c < 9; ++c) {
    layout.column[c] = DbgColumn::kDigit;
  }
  layout.column[9] = DbgColumn::kSeparator;
  for (size_t k = 0; k < 16; ++k) {
    layout.column[10 + 3 * k] = DbgColumn::kSeparator;
    layout.column[11 + 3 * k] = DbgColumn::kDigit;
    layout.column[12 + 3 * k] = DbgColumn::kDigit;
  }
  return layout;
}

inline constexpr DbgLayout kDbgLayout = makeDbgLayout();

// A dump separates its columns with blanks, and its eighth and ninth byte with a hyphen.
inline bool isDbgSeparator(char c) {
  return c == ' ' || c == '\t' || c == '-';
}

// The first wrong column of a dump line whose text ends at length, in column order: a
// separator that is none, or a digit that is missing or none.
Parse dbgColumnError(const FileState& state, LineText line, size_t length) {
  const char* text = line.view.begin;
  for (size_t c = 5; c < length; ++c) {
    if (kDbgLayout.column[c] == DbgColumn::kSeparator && !isDbgSeparator(text[c])) {
      return formatError(state, line, "DBG");
    }
    if (kDbgLayout.column[c] == DbgColumn::kDigit && hexValue(text[c]) == kNotHex) {
      return hexDigitError(state, line);
    }
  }
  return hexDigitError(state, line);
}

// A dump line: the segment is not looked at beyond its first digit, and the character column
// behind the bytes not at all.
inline Parse readDbgLine(LineText line, FileState& state) {
  const char* text = line.view.begin;
  // A line feed or a NUL byte ends the line's text, wherever it stands.
  size_t length = line.view.size() < kDbgDataEnd ? line.view.size() : kDbgDataEnd;
  bool ended = false;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] == '\n' || text[i] == '\0') {
      length = i;
      ended = true;
      break;
    }
  }
  if (length < kDbgDataEnd && !ended && !line.whole) {
    return kNeedLine;
  }
  if (length < 5 || text[4] != ':' || !isDecimalDigit(text[0])) {
    return formatError(state, line, "DBG");
  }
  if (length < kDbgDataEnd) {
    return dbgColumnError(state, line, length);
  }
  // A block's text that holds no line end is read once more whole, before the bytes are decoded.
  const Parse end = lineEndFrom(line, kDbgDataEnd);
  if (end.outcome != LineOutcome::kTaken) {
    return end;
  }
  uint32_t bad = 0;
  uint32_t offset = readHexByte(text + 5, bad) << 8;
  offset |= readHexByte(text + 7, bad);
  const uint32_t start = (offset - kDbgOrigin) & 0xFFFF;
  uint8_t* data = state.target.image.bytes + start;
  memcpy(data + kReplacedOffset, data, 16);
  bool separated = isDbgSeparator(text[9]);
  for (uint32_t k = 0; k < 16; ++k) {
    separated &= isDbgSeparator(text[10 + 3 * k]);
    data[k] = static_cast<uint8_t>(readHexByte(text + 11 + 3 * k, bad));
  }
  if (anyBad(bad) || !separated) {
    return dbgColumnError(state, line, length);
  }
  // An offset below the origin would put the bytes below 0000.
  if (offset < kDbgOrigin || !claimLowArea(state) || !fitsImage(start, 16)) {
    return addressTooWide(state, line);
  }
  return stored(end.length, start, 16);
}

FormatId formatByContent(TextView line) {
  const char* text = line.begin;
  size_t length = line.size();
  // A NUL byte ends the line's text.
  const void* nul = memchr(text, '\0', length);
  if (nul != nullptr) {
    length = static_cast<size_t>(static_cast<const char*>(nul) - text);
  }
  if (length >= 1 && text[0] == 'S') {
    return FormatId::kS19;
  }
  if (length >= 1 && text[0] == ':') {
    return FormatId::kHex;
  }
  if (length >= 5 && text[4] == ':') {
    return FormatId::kDbg;
  }
  return FormatId::kInvalid;
}

using RecordReader = Parse (*)(LineText, FileState&);

// A record read from a whole line: only the lines that a block's end cuts, and those that
// fail, are, so it is kept out of the loop over the block.
template <RecordReader readRecord>
#if defined(__GNUC__)
__attribute__((noinline))
#endif
Parse readWholeLine(LineText line, FileState& state) {
  return readRecord(line, state);
}

// Reads the lines of a file whose format is known, from the first, which the caller has taken,
// to the end, and has the log note their stores; *lines counts them. Nearly every line of a real
// file lies in the reader's block: its record is read from the block's text and its line end
// looked for right behind the record, so a line is scanned once. A line that the block's end
// cuts, and one that fails in the block, is read again from the whole line (see LineText).
template <RecordReader readRecord>
bool readLines(TextReader& reader, const char* inputName, char (&lineBuffer)[kLineBufferSize],
               FileState& state, LineText line, uint32_t* lines) {
  const char* block = reinterpret_cast<const char*>(reader.block);
  uint32_t number = 0;
  // Kept in locals, which stay in registers: the image's bytes are written every line.
  PendingStores pending;
  AddressRange range;
  auto store = [&pending, &range, &state](Parse read) {
    if (read.count != 0) {
      addPending(pending, state.target.log, state.target.image, read.start, read.count);
      widenRange(range, read.start, static_cast<uint16_t>(read.start + read.count - 1));
    }
  };
  // A file that fails has its stores noted too, though the run ends with it.
  auto finish = [&pending, &range, &state, lines, &number](bool read) {
    notePending(pending, state.target.log, state.target.image);
    widenRange(state.target.range, range.lowAddress, range.highAddress);
    *lines = number;
    return read;
  };
  for (;;) {
    const Parse whole = readWholeLine<readRecord>(line, state);
    if (whole.outcome == LineOutcome::kFailed) {
      return finish(false);
    }
    store(whole);
    ++number;
    // Kept in locals: the image stores may alias any memory, and these are read every line.
    size_t begin = reader.begin;
    const size_t end = reader.end;
    while (begin < end) {
      size_t available = end - begin;
      if (available > kLinePieceLimit) {
        available = kLinePieceLimit;
      }
      const char* text = block + begin;
      const Parse read = readRecord(LineText{{text, text + available}, false, number}, state);
      if (read.outcome != LineOutcome::kTaken) {
        break;
      }
      store(read);
      begin += read.length;
      ++number;
    }
    reader.begin = begin;
    line = LineText{{nullptr, nullptr}, true, number};
    LineStatus status = readLine(reader, lineBuffer, sizeof lineBuffer, &line.view);
    if (status != LineStatus::kRead) {
      return finish(status == LineStatus::kEnd || reportCannotRead(inputName, state.sink));
    }
  }
}

}  // namespace

const char* formatName(FormatId format) {
  switch (format) {
    case FormatId::kS19:
      return "S19 (Motorola)";
    case FormatId::kHex:
      return "HEX (Intel)";
    case FormatId::kDbg:
      return "DBG (Microsoft)";
    default:
      return "Invalid";
  }
}

bool readTextInput(TextReader& reader, const char* inputName, FormatChoice choice,
                   LoadTarget& target, char (&lineBuffer)[kLineBufferSize], Sink& sink,
                   FormatId* chosen) {
  AddressRange fileRange;
  FileState state{{target.image, target.log, fileRange, target.area}, 0, 0, 0, sink};
  LineText first{{nullptr, nullptr}, true, 0};
  uint32_t lines = 0;
  LineStatus status = readLine(reader, lineBuffer, sizeof lineBuffer, &first.view);
  if (status == LineStatus::kError) {
    return reportCannotRead(inputName, sink);
  }
  if (status == LineStatus::kUtf16) {
    // Every record would fail at its first byte; the reason is in the file's first two.
    return reportUtf16Text(inputName, sink);
  }
  if (status == LineStatus::kRead) {
    FormatId format = choice.forced ? choice.format : formatByContent(first.view);
    if (chosen != nullptr) {
      *chosen = format;
    }
    if (format == FormatId::kInvalid) {
      // A text of no known format would load nothing: that is a mistake, not an image. The
      // format line is this failure's message.
      sinkError(sink, "File \"%s\" is %s format.\n", inputName, formatName(format));
      return false;
    }
    sinkReading(sink, Reading::kInput, "File \"%s\" is %s format.\n", inputName,
                formatName(format));
    bool read = false;
    switch (format) {
      case FormatId::kS19:
        read = readLines<readS19Line>(reader, inputName, lineBuffer, state, first, &lines);
        break;
      case FormatId::kHex:
        read = readLines<readHexLine>(reader, inputName, lineBuffer, state, first, &lines);
        break;
      case FormatId::kDbg:
        read = readLines<readDbgLine>(reader, inputName, lineBuffer, state, first, &lines);
        break;
      default:
        break;
    }
    if (!read) {
      return false;
    }
  }
  // "1 lines read" too: the summary is the line users' scripts know.
  sinkNote(sink, "%lu lines read from \"%s\", range from $%04X to $%04X\n",
           static_cast<unsigned long>(lines), inputName, fileRange.lowAddress,
           fileRange.highAddress);
  widenRange(target.range, fileRange.lowAddress, fileRange.highAddress);
  return true;
}

}  // namespace quillet
