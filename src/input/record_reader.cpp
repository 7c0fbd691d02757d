#include "input/record_reader.h"

#include <string.h>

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

bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }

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
    widenRange(fileRange, record.start,
               static_cast<uint16_t>(record.start + record.stored - 1));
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

}  // namespace

uint8_t readHexByte(RecordLine& line, Sink& sink) { return hexByte(line, sink); }

int16_t readHexFile(TextReader& reader, const char* inputName, RunSettings& settings,
                    ImageBuffer& image, AddressRange& range, char (&lineBuffer)[kLineBufferSize],
                    Sink& sink) {
  uint32_t lineNumber = 0;
  AddressRange fileRange;
  for (;;) {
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
