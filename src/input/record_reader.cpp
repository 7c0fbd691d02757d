#include "input/record_reader.h"

#include <string.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text/chars.h"

namespace quillet {

// The record readers run once a line, millions of times for a large file: inlined into the
// line loop, they keep the line's values in registers.
#if defined(__GNUC__)
#define QUILLET_HOT inline __attribute__((always_inline))
#else
#define QUILLET_HOT inline
#endif

namespace {

// Everything one file's records change, besides the image bytes themselves.
struct FileState {
  ImageBuffer& image;
  AddressRange range;
  AddressArea& area;
  // Intel HEX extended address: the last 02 or 04 record's base, until the file ends; 0 before
  // the first.
  uint64_t base;
  Sink& sink;
};

// The text of one record line. A whole line ends at its line feed (or as the reader delivered
// it); otherwise the text is the rest of the reader's block, in which the line ends somewhere
// behind the record or not at all. A record is read the same way from either: a line feed in a
// column that is examined fails it as any other wrong character would, and so does a short
// whole line, while the text of a block that runs out first asks for the line whole. A record
// that fails in a block's text is read once more from its whole line, which alone reports: the
// line might not arrive whole (a read error), and then that is the failure to report.
struct LineText {
  TextView view;
  bool whole;
  // The line's number in messages, counted from 0.
  uint32_t number;
};

// What reading a record gives: how many characters it took (at least 1), or one of these.
using Parse = size_t;
constexpr Parse kFailed = 0;
constexpr Parse kNeedLine = ~static_cast<size_t>(0);

Parse formatError(const FileState& state, LineText line, const char* format) {
  if (!line.whole) {
    return kNeedLine;
  }
  sinkPrintf(state.sink, "Invalid %s format at line %lu.\n", format,
             static_cast<unsigned long>(line.number));
  return kFailed;
}

Parse hexDigitError(const FileState& state, LineText line) {
  if (!line.whole) {
    return kNeedLine;
  }
  sinkPrintf(state.sink, "Invalid data file - expecting HEX digit at line %lu.\n",
             static_cast<unsigned long>(line.number));
  return kFailed;
}

Parse checksumError(const FileState& state, LineText line, uint32_t computed, uint32_t read) {
  if (!line.whole) {
    return kNeedLine;
  }
  sinkPrintf(state.sink, "Checksum error line %lu (calculated $%02X, read $%02X).\n",
             static_cast<unsigned long>(line.number), computed & 0xFF, read & 0xFF);
  return kFailed;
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

#if defined(__SSE2__)
// Sixteen bytes from the 32 digits at text into out, sixteen characters to a register: the
// same values as the table gives, tested and turned into values at once, the pairs joined by
// shifts. Returns the bytes' sum; a character that is not a hex digit sets bad.
inline uint32_t decodeSixteen(const char* text, uint8_t* out, uint32_t& bad) {
  const __m128i below0 = _mm_set1_epi8('0' - 1);
  const __m128i above9 = _mm_set1_epi8('9' + 1);
  const __m128i belowA = _mm_set1_epi8('a' - 1);
  const __m128i aboveF = _mm_set1_epi8('f' + 1);
  const __m128i lowerCase = _mm_set1_epi8(0x20);
  const __m128i lowNibble = _mm_set1_epi8(0x0F);
  const __m128i nine = _mm_set1_epi8(9);
  const __m128i lowByte = _mm_set1_epi16(0x00FF);
  __m128i joined[2];
  int valid = 0xFFFF;
  for (int half = 0; half < 2; ++half) {
    __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 16 * half));
    // Signed compares: characters from 0x80 on are negative and fall outside both ranges.
    __m128i isDigit = _mm_and_si128(_mm_cmpgt_epi8(c, below0), _mm_cmpgt_epi8(above9, c));
    __m128i folded = _mm_or_si128(c, lowerCase);
    __m128i isLetter =
        _mm_and_si128(_mm_cmpgt_epi8(folded, belowA), _mm_cmpgt_epi8(aboveF, folded));
    valid &= _mm_movemask_epi8(_mm_or_si128(isDigit, isLetter));
    // '0' to '9' keep their low nibble; 'A' to 'F' and 'a' to 'f' have 1 to 6 there.
    __m128i value = _mm_add_epi8(_mm_and_si128(c, lowNibble), _mm_and_si128(isLetter, nine));
    // Each 16-bit lane holds a pair, its first digit in the low byte.
    joined[half] =
        _mm_or_si128(_mm_slli_epi16(_mm_and_si128(value, lowByte), 4), _mm_srli_epi16(value, 8));
  }
  __m128i bytes = _mm_packus_epi16(joined[0], joined[1]);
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
    out[i] = static_cast<uint8_t>(byte);
    sum += byte;
  }
  return sum;
}

Parse addressTooWide(const FileState& state, LineText line) {
  if (!line.whole) {
    return kNeedLine;
  }
  sinkPrintf(state.sink, "Address wider than 16 bits at line %lu.\n",
             static_cast<unsigned long>(line.number));
  return kFailed;
}

// Takes the area of the addresses first to last (full addresses, one monotonic run) for the
// image, or refuses a record that reaches outside the area the run already holds.
bool claimArea(FileState& state, uint64_t first, uint64_t last) {
  if (!state.area.known) {
    state.area.known = true;
    state.area.value = first >> 16;
  }
  return (first >> 16) == state.area.value && (last >> 16) == state.area.value;
}

// claimArea for a record of 16-bit addresses, which lie in area 0.
QUILLET_HOT bool claimLowArea(FileState& state) {
  if (state.area.known) {
    return state.area.value == 0;
  }
  state.area.known = true;
  state.area.value = 0;
  return true;
}

// Where a record's data bytes are decoded to: straight into the image at their 16-bit start,
// the part beyond 0xFFFF into the slack behind it. The image's bytes are the record's only once
// it passed every test; a record that fails ends the run, so nothing shows what it left there.
inline uint8_t* dataTarget(const FileState& state, uint32_t start) {
  return state.image.bytes + (start & 0xFFFF);
}

// Completes the store of count bytes from start on: addresses wrap from 0xFFFF to 0x0000.
QUILLET_HOT void storeBytes(FileState& state, uint32_t start, uint32_t count) {
  start &= 0xFFFF;
  if (start + count > kImageSize) {
    memcpy(state.image.bytes, state.image.bytes + kImageSize, start + count - kImageSize);
  }
  widenRange(state.range, static_cast<uint16_t>(start), static_cast<uint16_t>(start + count - 1));
  if (state.image.log != nullptr) {
    noteWrites(*state.image.log, start, count);
  }
}

// The longest line the reader delivers: a longer one comes in pieces of this length.
constexpr size_t kLinePieceLimit = kLineBufferSize - 1;

// The record needs more characters than the text holds.
inline Parse runsOut(LineText line, const FileState& state) {
  return hexDigitError(state, line);
}

// The rest of an S1, S2 or S3 record, whose count and type are read: its address of
// addressBytes bytes, data, checksum.
template <uint32_t addressBytes>
QUILLET_HOT Parse readSData(LineText line, FileState& state, uint32_t count) {
  const uint32_t dataCount = count > addressBytes ? count - addressBytes - 1 : 0;
  const size_t examined = 4 + 2 * (addressBytes + dataCount + 1);
  if (line.view.size() < examined) {
    return runsOut(line, state);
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
  sum += decodeBytes(digits, dataCount, dataTarget(state, static_cast<uint32_t>(address)), bad);
  const uint32_t read = readHexByte(digits + 2 * dataCount, bad);
  if (anyBad(bad)) {
    return hexDigitError(state, line);
  }
  const uint8_t computed = static_cast<uint8_t>(~sum);
  if (computed != read) {
    return checksumError(state, line, computed, read);
  }
  if (dataCount > 0) {
    // An S1 address wraps within its 16 bits; the wider ones run on into the next area.
    const bool claimed = addressBytes == 2 ? claimLowArea(state)
                                           : claimArea(state, address, address + dataCount - 1);
    if (!claimed) {
      return addressTooWide(state, line);
    }
    storeBytes(state, static_cast<uint32_t>(address), dataCount);
  }
  return examined;
}

// S2 and S3 records, kept out of the line loop, which S1 files fill.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
Parse readWideSData(LineText line, FileState& state, uint32_t count) {
  return line.view.begin[1] == '2' ? readSData<3>(line, state, count)
                                   : readSData<4>(line, state, count);
}

// "S" type count address data checksum: S1, S2 and S3 carry data at 16, 24 and 32-bit
// addresses; every other type is passed over.
QUILLET_HOT Parse readS19Line(LineText line, FileState& state) {
  const char* text = line.view.begin;
  if (line.view.size() < 2) {
    return formatError(state, line, "S19");
  }
  if (text[0] != 'S' || !isDecimalDigit(text[1])) {
    return formatError(state, line, "S19");
  }
  if (text[1] < '1' || text[1] > '3') {
    return 2;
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

// An extended address record (02: a segment, value x 16; 04: the upper 16 bits), its two bytes
// at column 9: the base of the file's records from here on. headerSum adds up the bytes before
// them.
Parse readBaseRecord(LineText line, FileState& state, uint32_t type, uint32_t headerSum,
                     size_t examined) {
  uint32_t bad = 0;
  const uint32_t high = readHexByte(line.view.begin + 9, bad);
  const uint32_t low = readHexByte(line.view.begin + 11, bad);
  const uint32_t read = readHexByte(line.view.begin + 13, bad);
  if (anyBad(bad)) {
    return hexDigitError(state, line);
  }
  const uint8_t computed = static_cast<uint8_t>(0x100 - ((headerSum + high + low) & 0xFF));
  if (computed != read) {
    return checksumError(state, line, computed, read);
  }
  const uint64_t value = high << 8 | low;
  state.base = type == 2 ? value << 4 : value << 16;
  return examined;
}

// ":" count address type data checksum. Types 00 (data), 02 and 04 (extended address) are
// read; every other type is passed over.
QUILLET_HOT Parse readHexLine(LineText line, FileState& state) {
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
  if (type != 0) {
    if (type != 2 && type != 4) {
      return 9;
    }
    if (count != 2) {
      return formatError(state, line, "HEX");
    }
    if (line.view.size() < 15) {
      return runsOut(line, state);
    }
    return readBaseRecord(line, state, type, count + high + low + type, 15);
  }
  const size_t examined = 9 + 2 * count + 2;
  if (line.view.size() < examined) {
    return runsOut(line, state);
  }
  const uint32_t address = high << 8 | low;
  // Without a base the base is 0, which changes nothing.
  const uint32_t start = static_cast<uint32_t>(state.base + address);
  uint32_t sum = count + high + low + decodeBytes(text + 9, count, dataTarget(state, start), bad);
  const uint32_t read = readHexByte(text + 9 + 2 * count, bad);
  if (anyBad(bad)) {
    return hexDigitError(state, line);
  }
  const uint8_t computed = static_cast<uint8_t>(0x100 - (sum & 0xFF));
  if (computed != read) {
    return checksumError(state, line, computed, read);
  }
  if (count == 0) {
    return examined;
  }
  if (state.base == 0) {
    if (!claimLowArea(state)) {
      return addressTooWide(state, line);
    }
  } else {
    // Behind a base the record's 16-bit offset still wraps, so its bytes form up to two runs of
    // full addresses, each of which must lie in the image's area.
    const uint32_t beforeWrap = kImageSize - address;
    const uint32_t firstRun = count < beforeWrap ? count : beforeWrap;
    if (!claimArea(state, state.base + address, state.base + address + firstRun - 1) ||
        (count > firstRun && !claimArea(state, state.base, state.base + (count - firstRun) - 1))) {
      return addressTooWide(state, line);
    }
  }
  storeBytes(state, start, count);
  return examined;
}

// "SSSS:OOOO  b0 b1 ... b15": the bytes sit at columns 11 + 3k and 12 + 3k and belong at the
// offset minus 0x100; the columns between them are not examined.
QUILLET_HOT Parse readDbgLine(LineText line, FileState& state) {
  constexpr size_t kDataEnd = 58;
  const char* text = line.view.begin;
  // The columns between the bytes are not examined, but a line feed or a NUL byte there still
  // ends the line's text.
  size_t length = line.view.size() < kDataEnd ? line.view.size() : kDataEnd;
  bool ended = false;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] == '\n' || text[i] == '\0') {
      length = i;
      ended = true;
      break;
    }
  }
  if (length < kDataEnd && !ended && !line.whole) {
    return kNeedLine;
  }
  if (length < 5 || text[4] != ':' || !isDecimalDigit(text[0])) {
    return formatError(state, line, "DBG");
  }
  if (length < kDataEnd) {
    return hexDigitError(state, line);
  }
  uint32_t bad = 0;
  uint32_t offset = readHexByte(text + 5, bad) << 8;
  offset |= readHexByte(text + 7, bad);
  const uint32_t start = (offset - 0x100) & 0xFFFF;
  uint8_t* data = dataTarget(state, start);
  for (uint32_t k = 0; k < 16; ++k) {
    data[k] = static_cast<uint8_t>(readHexByte(text + 11 + 3 * k, bad));
  }
  if (anyBad(bad)) {
    return hexDigitError(state, line);
  }
  if (!claimLowArea(state)) {
    return addressTooWide(state, line);
  }
  storeBytes(state, start, 16);
  return kDataEnd;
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

// Where the line whose record took examined characters ends, as the reader would deliver it:
// behind its line feed, or after a full piece. 0 when that lies beyond the text.
inline size_t lineLength(const char* text, size_t examined, size_t available) {
  if (examined < available && text[examined] == '\n') {
    return examined + 1;
  }
  const void* feed = memchr(text + examined, '\n', available - examined);
  if (feed != nullptr) {
    return static_cast<size_t>(static_cast<const char*>(feed) - text) + 1;
  }
  return available == kLinePieceLimit ? kLinePieceLimit : 0;
}

using RecordReader = Parse (*)(LineText, FileState&);

bool cannotRead(const char* inputName, Sink& sink) {
  sinkPrintf(sink, "Cannot read input file \"%s\".\n", inputName);
  return false;
}

// The lines of a file whose format is known, from its second line on. Nearly every line of a
// real file lies whole in the reader's block: its record is read there and its line end looked
// for right behind the record, so a line is scanned once. A line that the block cuts comes
// whole from the reader.
// Reads the lines of a file whose format is known, from the first, which the caller has taken,
// to the end; *lines counts them. Nearly every line of a real file lies whole in the reader's
// block: its record is read there and its line end looked for right behind the record, so a
// line is scanned once. A line that the block cuts comes whole from the reader.
template <RecordReader readRecord>
#if defined(__GNUC__)
__attribute__((noinline))
#endif
Parse readWholeLine(LineText line, FileState& state) {
  return readRecord(line, state);
}

template <RecordReader readRecord>
bool readLines(TextReader& reader, const char* inputName, char (&lineBuffer)[kLineBufferSize],
               FileState& state, LineText line, uint32_t* lines) {
  const char* block = reinterpret_cast<const char*>(reader.block);
  uint32_t number = 0;
  for (;;) {
    // Whole lines are the few that a block boundary cuts: kept out of the loop below.
    if (readWholeLine<readRecord>(line, state) == kFailed) {
      *lines = number;
      return false;
    }
    ++number;
    // Kept in locals: the image stores may alias any memory, and these are read every line.
    size_t begin = reader.begin;
    size_t end = reader.end;
    while (begin < end) {
      size_t available = end - begin;
      if (available > kLinePieceLimit) {
        available = kLinePieceLimit;
      }
      const char* text = block + begin;
      // A record that fails here is read again from its whole line, which reports it.
      Parse examined = readRecord(LineText{{text, text + available}, false, number}, state);
      if (examined == kNeedLine) {
        break;
      }
      size_t length = lineLength(text, examined, available);
      ++number;
      if (length == 0) {
        // The record is read; the rest of its line lies beyond the block.
        reader.begin = begin;
        TextView rest;
        if (readLine(reader, lineBuffer, sizeof lineBuffer, &rest) == kLineError) {
          *lines = number;
          return cannotRead(inputName, state.sink);
        }
        // That may have read the next block.
        begin = reader.begin;
        end = reader.end;
      } else {
        begin += length;
      }
    }
    reader.begin = begin;
    line = LineText{{nullptr, nullptr}, true, number};
    LineStatus status = readLine(reader, lineBuffer, sizeof lineBuffer, &line.view);
    if (status != kLineRead) {
      *lines = number;
      return status == kLineEnd || cannotRead(inputName, state.sink);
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

bool readHexFile(TextReader& reader, const char* inputName, FormatChoice choice, ImageBuffer& image,
                 AddressRange& range, AddressArea& area, char (&lineBuffer)[kLineBufferSize],
                 Sink& sink, FormatId* chosen) {
  FileState state{image, AddressRange(), area, 0, sink};
  LineText first{{nullptr, nullptr}, true, 0};
  uint32_t lines = 0;
  LineStatus status = readLine(reader, lineBuffer, sizeof lineBuffer, &first.view);
  if (status == kLineError) {
    return cannotRead(inputName, sink);
  }
  if (status == kLineRead) {
    FormatId format = choice.forced ? choice.format : formatByContent(first.view);
    if (chosen != nullptr) {
      *chosen = format;
    }
    if (format == FormatId::kInvalid) {
      // A text of no known format would load nothing: that is a mistake, not an image. The
      // format line is this failure's message.
      sinkPrintf(sink, "File \"%s\" is %s format.\n", inputName, formatName(format));
      return false;
    }
    sinkNote(sink, "File \"%s\" is %s format.\n", inputName, formatName(format));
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
           static_cast<unsigned long>(lines), inputName, state.range.lowAddress,
           state.range.highAddress);
  widenRange(range, state.range.lowAddress, state.range.highAddress);
  return true;
}

}  // namespace quillet
