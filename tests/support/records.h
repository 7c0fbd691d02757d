#ifndef QUILLET_TESTS_SUPPORT_RECORDS_H_
#define QUILLET_TESTS_SUPPORT_RECORDS_H_

// Builders of record lines for tests, with their counts and checksums computed here, and
// deterministic test bytes. Every test that needs a record line takes it from here.

#include <stdint.h>
#include <stdio.h>

#include <initializer_list>
#include <string>

namespace quillet_test {

inline std::string hexByte(unsigned value) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text += kDigits[(value >> 4) & 0xF];
  text += kDigits[value & 0xF];
  return text;
}

inline std::string hexWord(unsigned value) {
  return hexByte(value >> 8) + hexByte(value);
}

// A number as the messages print a 32-bit value: at least four upper-case hex digits.
inline std::string hexNumber(unsigned long value) {
  char text[24];
  snprintf(text, sizeof text, "%04lX", value);
  return text;
}

inline std::string bytes(std::initializer_list<int> values) {
  std::string text;
  for (int v : values) {
    text += static_cast<char>(v);
  }
  return text;
}

// Deterministic, varied bytes: no two neighbouring runs of a pattern look alike.
inline std::string patternBytes(size_t count, unsigned seed) {
  std::string text;
  uint32_t state = seed * 2654435761u + 12345u;
  for (size_t i = 0; i < count; ++i) {
    state = state * 1103515245u + 12345u;
    text += static_cast<char>((state >> 16) & 0xFF);
  }
  return text;
}

// The number of address bytes of an S-record type: 3 for S2, S6 and S8, 4 for S3 and S7, else 2.
inline unsigned sAddressBytes(char type) {
  switch (type) {
    case '2':
    case '6':
    case '8':
      return 3;
    case '3':
    case '7':
      return 4;
    default:
      return 2;
  }
}

// An S-record of any type with an address field of addressBytes bytes and a count given by the
// caller (for records whose count does not match their bytes); the checksum covers the count,
// the address bytes and data as given.
inline std::string sRecordWithField(char type, unsigned count, unsigned addressBytes,
                                    unsigned long address, const std::string& data) {
  unsigned sum = count & 0xFF;
  std::string text = std::string("S") + type + hexByte(count);
  for (unsigned i = addressBytes; i > 0; --i) {
    unsigned byte = static_cast<unsigned>((address >> (8 * (i - 1))) & 0xFF);
    text += hexByte(byte);
    sum += byte;
  }
  for (char c : data) {
    text += hexByte(static_cast<uint8_t>(c));
    sum += static_cast<uint8_t>(c);
  }
  return text + hexByte(~sum & 0xFF);
}

// An S-record of any type with a count given by the caller, its address field as wide as the
// type's.
inline std::string sRecordWithCount(char type, unsigned count, unsigned address,
                                    const std::string& data) {
  return sRecordWithField(type, count, sAddressBytes(type), address, data);
}

// One S-record line (no line end) of the given type, with its count and checksum computed.
inline std::string sRecord(char type, unsigned address, const std::string& data) {
  return sRecordWithCount(type, static_cast<unsigned>(data.size()) + sAddressBytes(type) + 1,
                          address, data);
}

inline std::string s1(unsigned address, const std::string& data) {
  return sRecord('1', address, data);
}
inline std::string s2(unsigned address, const std::string& data) {
  return sRecord('2', address, data);
}
inline std::string s3(unsigned address, const std::string& data) {
  return sRecord('3', address, data);
}

// A record count record, S5 or S6 (type), whose address field of fieldBytes bytes (2, 3 or 4)
// holds records, the number of data records it counts.
inline std::string sCountRecord(char type, unsigned fieldBytes, unsigned long records) {
  return sRecordWithField(type, fieldBytes + 1, fieldBytes, records, "");
}

// The S5 record that counts records data records, in the two bytes that most writers use.
inline std::string s5(unsigned long records) {
  return sCountRecord('5', 2, records);
}

// One Intel HEX line (no line end) with a count given by the caller; the checksum covers the
// count, address, type and data as given.
inline std::string hexRecordWithCount(unsigned count, unsigned type, unsigned address,
                                      const std::string& data) {
  unsigned sum = (count & 0xFF) + ((address >> 8) & 0xFF) + (address & 0xFF) + type;
  std::string text = ":" + hexByte(count) + hexWord(address) + hexByte(type);
  for (char c : data) {
    text += hexByte(static_cast<uint8_t>(c));
    sum += static_cast<uint8_t>(c);
  }
  return text + hexByte((0x100 - (sum & 0xFF)) & 0xFF);
}

// One Intel HEX line (no line end) with its count and checksum computed.
inline std::string hexRecord(unsigned type, unsigned address, const std::string& data) {
  return hexRecordWithCount(static_cast<unsigned>(data.size()), type, address, data);
}

// Extended address records: a segment base (value x 16) and a linear base (value x 65536).
inline std::string hexSegmentBase(unsigned segment) {
  return hexRecord(2, 0, std::string{static_cast<char>(segment >> 8), static_cast<char>(segment)});
}
inline std::string hexLinearBase(unsigned upper) {
  return hexRecord(4, 0, std::string{static_cast<char>(upper >> 8), static_cast<char>(upper)});
}

inline std::string ihex(unsigned address, const std::string& data) {
  return hexRecord(0, address, data);
}

inline const std::string kHexEnd = ":00000001FF";

// The record line with its hex digits after the first character in lower case.
inline std::string lowerCaseDigits(const std::string& line) {
  std::string text = line;
  for (size_t i = 1; i < text.size(); ++i) {
    if (text[i] >= 'A' && text[i] <= 'F') {
      text[i] = static_cast<char>(text[i] - 'A' + 'a');
    }
  }
  return text;
}

// The record line with the character at column (from 0) replaced.
inline std::string withCharacter(const std::string& line, size_t column, char c) {
  std::string text = line;
  text[column] = c;
  return text;
}

// The last byte of a record line, its checksum.
inline unsigned recordChecksum(const std::string& line) {
  return static_cast<unsigned>(std::stoul(line.substr(line.size() - 2), nullptr, 16));
}

// The record line with its last byte, the checksum, replaced.
inline std::string withChecksum(const std::string& line, unsigned checksum) {
  return line.substr(0, line.size() - 2) + hexByte(checksum);
}

// One line of a debugger's memory dump (no line end): 16 bytes at segment:offset, a hyphen
// between the eighth and ninth byte, and the character column.
inline std::string dbgLine(unsigned segment, unsigned offset, const std::string& data16) {
  std::string text = hexWord(segment) + ":" + hexWord(offset) + "  ";
  std::string shown;
  for (size_t k = 0; k < data16.size(); ++k) {
    if (k > 0) {
      text += k == 8 ? "-" : " ";
    }
    uint8_t c = static_cast<uint8_t>(data16[k]);
    text += hexByte(c);
    shown += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '.';
  }
  return text + "   " + shown;
}

}  // namespace quillet_test

#endif  // QUILLET_TESTS_SUPPORT_RECORDS_H_
