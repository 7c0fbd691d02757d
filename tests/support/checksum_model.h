#ifndef QUILLET_TESTS_SUPPORT_CHECKSUM_MODEL_H_
#define QUILLET_TESTS_SUPPORT_CHECKSUM_MODEL_H_

// The checksum kinds of the Checksum option as the tests know them, computed the slow way: a
// sum byte by byte, a CRC bit by bit from the catalogue's parameters, so that the program's
// table-driven code is checked against a computation that shares nothing with it. Needs
// nothing of GoogleTest.

#include <stdint.h>

#include <string>
#include <vector>

namespace quillet_test {

struct ModelKind {
  std::string name;  // the catalogue's name, as the Checksum line shows it
  std::vector<std::string> aliases;
  unsigned widthBytes;
  enum Method { kSum, kNegatedSum, kXor, kCrc } method;
  uint32_t polynomial;
  uint32_t initial;
  bool reflectIn;
  bool reflectOut;
  uint32_t finalXor;
  uint32_t check;  // the catalogue's value for the nine bytes "123456789"
};

inline const std::vector<ModelKind>& modelKinds() {
  static const std::vector<ModelKind> kinds = {
      {"SUM8", {}, 1, ModelKind::kSum, 0, 0, false, false, 0, 0xDD},
      {"SUM8-2C", {}, 1, ModelKind::kNegatedSum, 0, 0, false, false, 0, 0x23},
      {"SUM16", {}, 2, ModelKind::kSum, 0, 0, false, false, 0, 0x01DD},
      {"XOR8", {}, 1, ModelKind::kXor, 0, 0, false, false, 0, 0x31},
      {"CRC-8/SMBUS", {"CRC-8"}, 1, ModelKind::kCrc, 0x07, 0, false, false, 0, 0xF4},
      {"CRC-16/XMODEM", {}, 2, ModelKind::kCrc, 0x1021, 0, false, false, 0, 0x31C3},
      {"CRC-16/IBM-3740",
       {"CRC-16/CCITT-FALSE"},
       2,
       ModelKind::kCrc,
       0x1021,
       0xFFFF,
       false,
       false,
       0,
       0x29B1},
      {"CRC-16/SPI-FUJITSU",
       {"CRC-16/AUG-CCITT"},
       2,
       ModelKind::kCrc,
       0x1021,
       0x1D0F,
       false,
       false,
       0,
       0xE5CC},
      {"CRC-16/KERMIT", {}, 2, ModelKind::kCrc, 0x1021, 0, true, true, 0, 0x2189},
      {"CRC-16/MODBUS", {}, 2, ModelKind::kCrc, 0x8005, 0xFFFF, true, true, 0, 0x4B37},
      {"CRC-16/ARC", {}, 2, ModelKind::kCrc, 0x8005, 0, true, true, 0, 0xBB3D},
      {"CRC-32/ISO-HDLC",
       {"CRC-32"},
       4,
       ModelKind::kCrc,
       0x04C11DB7,
       0xFFFFFFFF,
       true,
       true,
       0xFFFFFFFF,
       0xCBF43926},
      {"CRC-32/ISCSI",
       {"CRC-32C"},
       4,
       ModelKind::kCrc,
       0x1EDC6F41,
       0xFFFFFFFF,
       true,
       true,
       0xFFFFFFFF,
       0xE3069283},
      {"CRC-32/MPEG-2",
       {},
       4,
       ModelKind::kCrc,
       0x04C11DB7,
       0xFFFFFFFF,
       false,
       false,
       0,
       0x0376E6E7},
  };
  return kinds;
}

inline uint32_t modelReflect(uint32_t value, unsigned bits) {
  uint32_t reflected = 0;
  for (unsigned i = 0; i < bits; ++i) {
    if ((value >> i) & 1) {
      reflected |= 1u << (bits - 1 - i);
    }
  }
  return reflected;
}

// The kind's value over bytes, one bit at a time for a CRC: each message bit, highest first
// (lowest first when the kind reflects its input), meets the bit that the register shifts out
// at the top, and when the two differ the polynomial is subtracted from the shifted register.
inline uint32_t modelChecksum(const ModelKind& kind, const std::string& bytes) {
  const unsigned bits = 8 * kind.widthBytes;
  const uint64_t mask = (uint64_t{1} << bits) - 1;
  uint64_t value = 0;
  switch (kind.method) {
    case ModelKind::kSum:
    case ModelKind::kNegatedSum:
      for (unsigned char c : bytes) {
        value = (value + c) & mask;
      }
      return static_cast<uint32_t>(kind.method == ModelKind::kSum ? value
                                                                  : (mask + 1 - value) & mask);
    case ModelKind::kXor:
      for (unsigned char c : bytes) {
        value ^= c;
      }
      return static_cast<uint32_t>(value & mask);
    case ModelKind::kCrc:
      break;
  }
  uint64_t crc = kind.initial;
  for (unsigned char c : bytes) {
    const unsigned byte = kind.reflectIn ? modelReflect(c, 8) : c;
    for (int bit = 7; bit >= 0; --bit) {
      const bool top = ((crc >> (bits - 1)) & 1) != 0;
      const bool in = ((byte >> bit) & 1) != 0;
      crc = (crc << 1) & mask;
      if (top != in) {
        crc ^= kind.polynomial;
      }
    }
  }
  uint32_t result = static_cast<uint32_t>(crc);
  if (kind.reflectOut) {
    result = modelReflect(result, bits);
  }
  return static_cast<uint32_t>((result ^ kind.finalXor) & mask);
}

// The value as it is stored: widthBytes bytes, most significant first when bigEndian.
inline std::string storedBytes(uint32_t value, unsigned widthBytes, bool bigEndian) {
  std::string bytes;
  for (unsigned i = 0; i < widthBytes; ++i) {
    const unsigned shift = 8 * (bigEndian ? widthBytes - 1 - i : i);
    bytes += static_cast<char>((value >> shift) & 0xFF);
  }
  return bytes;
}

}  // namespace quillet_test

#endif  // QUILLET_TESTS_SUPPORT_CHECKSUM_MODEL_H_
