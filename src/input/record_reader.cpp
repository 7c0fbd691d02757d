#include "input/record_reader.h"

#include <string.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text/scan.h"

namespace {

// Hex digit values by character, 0xFF for everything that is not a hex digit: one lookup in
// place of the alphabet walk, which matters on files of millions of records.
struct HexTable {
  uint8_t value[256];
};

constexpr HexTable makeHexTable() {
  HexTable table{};
  for (int c = 0; c < 256; ++c) {
    table.value[c] = 0xFF;
  }
  for (int c = '0'; c <= '9'; ++c) {
    table.value[c] = static_cast<uint8_t>(c - '0');
  }
  for (int c = 'A'; c <= 'F'; ++c) {
    table.value[c] = static_cast<uint8_t>(c - 'A' + 10);
    table.value[c - 'A' + 'a'] = static_cast<uint8_t>(c - 'A' + 10);
  }
  return table;
}

constexpr HexTable kHex = makeHexTable();

constexpr char kCtrlZ = 0x1A;

bool isDecimalDigit(char c) {
  return c >= '0' && c <= '9';
}

// The value of the digit at the cursor, stepping past it; 0xFF for a character that is not a
// hex digit (also stepped past) or for the end of the line (not stepped past).
inline uint8_t takeDigit(RecordLine& line) {
  if (line.cursor >= line.end) {
    return 0xFF;
  }
  return kHex.value[static_cast<uint8_t>(*line.cursor++)];
}

inline uint8_t hexByte(RecordLine& line, Sink& sink) {
  uint8_t high = takeDigit(line);
  if (high != 0xFF) {
    uint8_t low = takeDigit(line);
    if (low != 0xFF) {
      uint8_t byte = static_cast<uint8_t>(high << 4 | low);
      line.checksumSum = static_cast<uint16_t>(line.checksumSum + byte);
      return byte;
    }
  }
  sinkWrite(sink, "Invalid data file - expecting HEX digit.\n");
  return 0;
}

inline void skipOne(RecordLine& line) {
  if (line.cursor < line.end) {
    ++line.cursor;
  }
}

// What one record did, for the common ending of every format.
struct Record {
  uint16_t start;
  uint32_t stored;
  bool hasChecksum;
  uint8_t computed;
  uint8_t read;
};

// Stores count bytes from the cursor at the running address, which wraps at 0xFFFF.
inline void storeBytes(RecordLine& line, uint16_t start, uint32_t count, ImageBuffer& image,
                       Sink& sink) {
  uint16_t address = start;
  for (uint32_t i = 0; i < count; ++i) {
    image.bytes[address] = hexByte(line, sink);
    address = static_cast<uint16_t>(address + 1);
  }
}

int16_t finishRecord(const Record& record, uint32_t lineNumber, AddressRange& fileRange,
                     Sink& sink) {
  if (record.stored > 0) {
    widenRange(fileRange, record.start, static_cast<uint16_t>(record.start + record.stored - 1));
  }
  if (record.hasChecksum && record.computed != record.read) {
    sinkPrintf(sink, "Checksum error line %lu (calculated $%02X, read $%02X).\n",
               static_cast<unsigned long>(lineNumber), record.computed, record.read);
    return -1;
  }
  return 0;
}

int16_t handleS19(RecordLine& line, uint32_t lineNumber, ImageBuffer& image,
                  AddressRange& fileRange, Sink& sink) {
  const char* text = line.cursor;
  size_t length = static_cast<size_t>(line.end - text);
  if (length < 2 || text[0] != 'S' || !isDecimalDigit(text[1])) {
    sinkPrintf(sink, "Invalid S19 format at line %lu.\n", static_cast<unsigned long>(lineNumber));
    return -1;
  }
  if (text[1] != '1') {
    return 0;
  }
  line.cursor += 2;
  line.checksumSum = 0;
  uint8_t count = hexByte(line, sink);
  uint8_t high = hexByte(line, sink);
  uint8_t low = hexByte(line, sink);
  Record record;
  record.start = static_cast<uint16_t>(high << 8 | low);
  record.stored = count >= 3 ? count - 3u : 0u;
  storeBytes(line, record.start, record.stored, image, sink);
  record.hasChecksum = true;
  record.computed = static_cast<uint8_t>(~line.checksumSum);
  record.read = hexByte(line, sink);
  return finishRecord(record, lineNumber, fileRange, sink);
}

int16_t handleHex(RecordLine& line, uint32_t lineNumber, ImageBuffer& image,
                  AddressRange& fileRange, Sink& sink) {
  const char* text = line.cursor;
  size_t length = static_cast<size_t>(line.end - text);
  if (length < 2 || text[0] != ':' || !isDecimalDigit(text[1])) {
    sinkPrintf(sink, "Invalid HEX format at line %lu.\n", static_cast<unsigned long>(lineNumber));
    return -1;
  }
  line.cursor += 1;
  line.checksumSum = 0;
  uint8_t count = hexByte(line, sink);
  uint8_t high = hexByte(line, sink);
  uint8_t low = hexByte(line, sink);
  uint8_t type = hexByte(line, sink);
  if (type != 0) {
    return 0;
  }
  Record record;
  record.start = static_cast<uint16_t>(high << 8 | low);
  record.stored = count;
  storeBytes(line, record.start, record.stored, image, sink);
  record.hasChecksum = true;
  record.computed = static_cast<uint8_t>(256 - (line.checksumSum & 0xFF));
  record.read = hexByte(line, sink);
  return finishRecord(record, lineNumber, fileRange, sink);
}

int16_t handleDbg(RecordLine& line, uint32_t lineNumber, ImageBuffer& image,
                  AddressRange& fileRange, Sink& sink) {
  const char* text = line.cursor;
  size_t length = static_cast<size_t>(line.end - text);
  if (length < 5 || text[4] != ':' || !isDecimalDigit(text[0])) {
    sinkPrintf(sink, "Invalid DBG format at line %lu.\n", static_cast<unsigned long>(lineNumber));
    return -1;
  }
  line.cursor += 5;
  uint8_t high = hexByte(line, sink);
  uint8_t low = hexByte(line, sink);
  Record record;
  record.start = static_cast<uint16_t>((high << 8 | low) - 0x100);
  record.stored = 16;
  record.hasChecksum = false;
  record.computed = 0;
  record.read = 0;
  skipOne(line);
  uint16_t address = record.start;
  for (int k = 0; k < 16; ++k) {
    skipOne(line);
    image.bytes[address] = hexByte(line, sink);
    address = static_cast<uint16_t>(address + 1);
  }
  return finishRecord(record, lineNumber, fileRange, sink);
}

uint8_t chooseFormat(const char* text, const char* end, const RunSettings& settings) {
  if (settings.convertFlag != 0) {
    const char* keyword = settings.convertText != nullptr ? settings.convertText : "";
    return static_cast<uint8_t>(matchKeyword(keyword, kFormatKeywords));
  }
  size_t length = static_cast<size_t>(end - text);
  if (length >= 1 && text[0] == 'S') {
    return kFormatS19;
  }
  if (length >= 1 && text[0] == ':') {
    return kFormatHex;
  }
  if (length >= 5 && text[4] == ':') {
    return kFormatDbg;
  }
  return kFormatInvalid;
}

// The fast path. Nearly every line of a real file is a well-formed record that lies whole in
// the reader's block: the functions below take such a line straight from the block, decoding
// its digits without per-byte bounds checks or messages, and find its line feed by looking
// right behind the record first. They decline (return 0, having changed nothing but image
// bytes that the general path then writes again) whenever anything is out of the ordinary: a
// character that is not a hex digit where one is read, a line that does not end in the block
// or runs past the 4095 characters of a line piece, a failed checksum, an address that wraps
// past 0xFFFF. The general path then takes the same line from the same place, with the same
// result as if the fast path did not exist; it alone prints messages.

constexpr size_t kLinePieceLimit = kLineBufferSize - 1;

// Decodes the two digits at text; their table values are or-ed into bad, which so stays
// below 0x10 while every digit was a hex digit.
inline uint32_t pairAt(const char* text, uint32_t& bad) {
  uint32_t high = kHex.value[static_cast<uint8_t>(text[0])];
  uint32_t low = kHex.value[static_cast<uint8_t>(text[1])];
  bad |= high | low;
  return high << 4 | low;
}

#if defined(__SSE2__)
// Sixteen bytes from the 32 digits at text into out, sixteen characters to a register: every
// character is tested and turned into its value at once, and the pairs are joined by shifts.
// Returns the bytes' sum; a character that is not a hex digit sets bad.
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
  if (valid != 0xFFFF) {
    bad |= 0xFF;
  }
  __m128i sums = _mm_sad_epu8(bytes, _mm_setzero_si128());
  return static_cast<uint32_t>(_mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4));
}
#endif

// Decodes count bytes from the digits at text into out; returns their sum.
inline uint32_t decodeRun(const char* text, uint32_t count, uint8_t* out, uint32_t& bad) {
  uint32_t sum = 0;
  uint32_t i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= count; i += 16) {
    sum += decodeSixteen(text + 2 * i, out + i, bad);
  }
#endif
  for (; i < count; ++i) {
    uint32_t byte = pairAt(text + 2 * i, bad);
    out[i] = static_cast<uint8_t>(byte);
    sum += byte;
  }
  return sum;
}

// Widening as widenRange does it, kept here so that it stays in the loop.
inline void widen(AddressRange& range, uint32_t low, uint32_t high) {
  if (low < range.lowAddress) {
    range.lowAddress = static_cast<uint16_t>(low);
  }
  if (high > range.highAddress) {
    range.highAddress = static_cast<uint16_t>(high);
  }
}

// The length, with its line feed, of the line whose examined part ends at column from: the line
// feed must lie in the block and make a line of at most 4095 characters. 0 when it does not.
// Nothing behind column from is examined, so what lies there (a NUL included) changes nothing.
inline size_t lineEndFrom(const char* text, size_t from, size_t available) {
  if (from < available && text[from] == '\n') {
    return from + 1;
  }
  size_t limit = available < kLinePieceLimit ? available : kLinePieceLimit;
  if (from >= limit) {
    return 0;
  }
  const void* feed = memchr(text + from, '\n', limit - from);
  return feed != nullptr ? static_cast<size_t>(static_cast<const char*>(feed) - text) + 1 : 0;
}

// ":CCAAAATT<data>SS" and whatever follows up to the line feed.
size_t fastHexLine(const char* text, size_t available, uint8_t* image, AddressRange& fileRange) {
  // The shortest record line, ":CCAAAATT" and its line feed, has 10 characters; 12 are asked
  // for so that the checks below need no further bound.
  if (available < 12 || text[0] != ':' || !isDecimalDigit(text[1])) {
    return 0;
  }
  uint32_t bad = 0;
  uint32_t count = pairAt(text + 1, bad);
  uint32_t high = pairAt(text + 3, bad);
  uint32_t low = pairAt(text + 5, bad);
  uint32_t type = pairAt(text + 7, bad);
  if (bad > 0x0F) {
    return 0;
  }
  if (type != 0) {
    return lineEndFrom(text, 9, available);
  }
  size_t last = 11 + 2 * static_cast<size_t>(count);
  size_t length = lineEndFrom(text, last, available);
  uint32_t start = high << 8 | low;
  if (length == 0 || start + count > kImageSize) {
    return 0;
  }
  uint32_t sum = count + high + low + decodeRun(text + 9, count, image + start, bad);
  sum += pairAt(text + 9 + 2 * count, bad);
  if (bad > 0x0F || (sum & 0xFF) != 0) {
    return 0;
  }
  if (count > 0) {
    widen(fileRange, start, start + count - 1);
  }
  return length;
}

// "S1CCAAAA<data>SS", or "S" and another digit, and whatever follows up to the line feed.
size_t fastS19Line(const char* text, size_t available, uint8_t* image, AddressRange& fileRange) {
  // The shortest type 1 line, "S1CCAAAASS" and its line feed, has 11 characters.
  if (available < 11 || text[0] != 'S' || !isDecimalDigit(text[1])) {
    return 0;
  }
  if (text[1] != '1') {
    return lineEndFrom(text, 2, available);
  }
  uint32_t bad = 0;
  uint32_t count = pairAt(text + 2, bad);
  uint32_t high = pairAt(text + 4, bad);
  uint32_t low = pairAt(text + 6, bad);
  if (bad > 0x0F) {
    return 0;
  }
  uint32_t stored = count >= 3 ? count - 3 : 0;
  size_t last = 10 + 2 * static_cast<size_t>(stored);
  size_t length = lineEndFrom(text, last, available);
  uint32_t start = high << 8 | low;
  if (length == 0 || start + stored > kImageSize) {
    return 0;
  }
  uint32_t sum = count + high + low + decodeRun(text + 8, stored, image + start, bad);
  sum += pairAt(text + 8 + 2 * stored, bad);
  // The checksum is the complement of the sum, so with it the sum's low byte is all ones.
  if (bad > 0x0F || (sum & 0xFF) != 0xFF) {
    return 0;
  }
  if (stored > 0) {
    widen(fileRange, start, start + stored - 1);
  }
  return length;
}

// A character that is not examined may be anything but what would end the line or its text.
inline bool passes(char c) {
  return c != '\n' && c != '\0';
}

// "SSSS:OOOO  b0 b1 ... b15<anything>\n": the bytes sit at columns 11 + 3k and 12 + 3k.
size_t fastDbgLine(const char* text, size_t available, uint8_t* image, AddressRange& fileRange) {
  constexpr size_t kDataEnd = 58;
  if (available <= kDataEnd || text[4] != ':' || !isDecimalDigit(text[0]) || !passes(text[1]) ||
      !passes(text[2]) || !passes(text[3]) || !passes(text[9]) || !passes(text[10])) {
    return 0;
  }
  uint32_t bad = 0;
  uint32_t offset = pairAt(text + 5, bad) << 8;
  offset |= pairAt(text + 7, bad);
  uint32_t start = (offset - 0x100) & 0xFFFF;
  if (bad > 0x0F || start + 16 > kImageSize) {
    return 0;
  }
  bool separatorsPass = true;
  for (size_t k = 0; k < 15; ++k) {
    separatorsPass &= passes(text[13 + 3 * k]);
  }
  if (!separatorsPass) {
    return 0;
  }
  size_t length = lineEndFrom(text, kDataEnd, available);
  if (length == 0) {
    return 0;
  }
  uint8_t* out = image + start;
  for (size_t k = 0; k < 16; ++k) {
    out[k] = static_cast<uint8_t>(pairAt(text + 11 + 3 * k, bad));
  }
  if (bad > 0x0F) {
    return 0;
  }
  widen(fileRange, start, start + 15);
  return length;
}

using FastLine = size_t (*)(const char*, size_t, uint8_t*, AddressRange&);

// Takes as many lines as the fast path accepts from the reader's block, exactly as readLine
// would deliver them (each lies whole in the block and ends at its first line feed), and
// counts them.
template <FastLine fastLine>
uint32_t takeFastLines(TextReader& reader, uint32_t lineNumber, ImageBuffer& image,
                       AddressRange& fileRange) {
  const char* block = reinterpret_cast<const char*>(reader.block);
  size_t begin = reader.begin;
  const size_t end = reader.end;
  while (begin < end) {
    size_t taken = fastLine(block + begin, end - begin, image.bytes, fileRange);
    if (taken == 0) {
      break;
    }
    begin += taken;
    ++lineNumber;
  }
  reader.begin = begin;
  return lineNumber;
}

}  // namespace

uint8_t readHexByte(RecordLine& line, Sink& sink) {
  return hexByte(line, sink);
}

int16_t readHexFile(TextReader& reader, const char* inputName, RunSettings& settings,
                    ImageBuffer& image, AddressRange& range, char (&lineBuffer)[kLineBufferSize],
                    Sink& sink) {
  uint32_t lineNumber = 0;
  AddressRange fileRange;
  for (;;) {
    if (lineNumber != 0) {
      switch (settings.inputFormat) {
        case kFormatS19:
          lineNumber = takeFastLines<fastS19Line>(reader, lineNumber, image, fileRange);
          break;
        case kFormatHex:
          lineNumber = takeFastLines<fastHexLine>(reader, lineNumber, image, fileRange);
          break;
        case kFormatDbg:
          lineNumber = takeFastLines<fastDbgLine>(reader, lineNumber, image, fileRange);
          break;
        default:
          break;
      }
    }
    const char* text;
    size_t length;
    LineStatus status = readLine(reader, lineBuffer, sizeof lineBuffer, &text, &length);
    if (status == kLineError) {
      sinkPrintf(sink, "Cannot read input file \"%s\".\n", inputName);
      return -1;
    }
    if (status == kLineEnd) {
      break;
    }
    // A NUL byte ends the line's text as the terminator would.
    const char* end = static_cast<const char*>(memchr(text, '\0', length));
    if (end == nullptr) {
      end = text + length;
    }
    if (lineNumber == 0) {
      settings.inputFormat = chooseFormat(text, end, settings);
      sinkPrintf(sink, "File \"%s\" is %s format.\n", inputName, formatName(settings.inputFormat));
    }
    if (end > text && text[0] == kCtrlZ) {
      break;
    }
    RecordLine line{text, end, 0};
    int16_t result = 0;
    switch (settings.inputFormat) {
      case kFormatS19:
        result = handleS19(line, lineNumber, image, fileRange, sink);
        break;
      case kFormatHex:
        result = handleHex(line, lineNumber, image, fileRange, sink);
        break;
      case kFormatDbg:
        result = handleDbg(line, lineNumber, image, fileRange, sink);
        break;
      default:
        break;
    }
    if (result < 0) {
      return -1;
    }
    ++lineNumber;
  }
  sinkPrintf(sink, "%lu lines read from \"%s\", range from $%04X to $%04X\n",
             static_cast<unsigned long>(lineNumber), inputName, fileRange.lowAddress,
             fileRange.highAddress);
  widenRange(range, fileRange.lowAddress, fileRange.highAddress);
  return 0;
}
