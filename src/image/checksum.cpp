#include "image/checksum.h"

namespace quillet {

namespace {

// The catalogue's parameters; the numbers of checksum.h are the positions from 1.
constexpr ChecksumKind kKinds[kChecksumKindCount] = {
    {"SUM8", 1, ChecksumMethod::kSum, 0, 0, false, false, 0},
    {"SUM8-2C", 1, ChecksumMethod::kNegatedSum, 0, 0, false, false, 0},
    {"SUM16", 2, ChecksumMethod::kSum, 0, 0, false, false, 0},
    {"XOR8", 1, ChecksumMethod::kXor, 0, 0, false, false, 0},
    {"CRC-8/SMBUS", 1, ChecksumMethod::kCrc, 0x07, 0x00, false, false, 0x00},
    {"CRC-16/XMODEM", 2, ChecksumMethod::kCrc, 0x1021, 0x0000, false, false, 0x0000},
    {"CRC-16/IBM-3740", 2, ChecksumMethod::kCrc, 0x1021, 0xFFFF, false, false, 0x0000},
    {"CRC-16/SPI-FUJITSU", 2, ChecksumMethod::kCrc, 0x1021, 0x1D0F, false, false, 0x0000},
    {"CRC-16/KERMIT", 2, ChecksumMethod::kCrc, 0x1021, 0x0000, true, true, 0x0000},
    {"CRC-16/MODBUS", 2, ChecksumMethod::kCrc, 0x8005, 0xFFFF, true, true, 0x0000},
    {"CRC-16/ARC", 2, ChecksumMethod::kCrc, 0x8005, 0x0000, true, true, 0x0000},
    {"CRC-32/ISO-HDLC", 4, ChecksumMethod::kCrc, 0x04C11DB7, 0xFFFFFFFF, true, true, 0xFFFFFFFF},
    {"CRC-32/ISCSI", 4, ChecksumMethod::kCrc, 0x1EDC6F41, 0xFFFFFFFF, true, true, 0xFFFFFFFF},
    {"CRC-32/MPEG-2", 4, ChecksumMethod::kCrc, 0x04C11DB7, 0xFFFFFFFF, false, false, 0x00000000},
};

uint32_t widthBits(const ChecksumKind& kind) {
  return 8u * kind.widthBytes;
}

uint32_t lowBits(uint32_t value, uint32_t bits) {
  return bits >= 32 ? value : value & ((1u << bits) - 1);
}

// The low bits of value in the opposite order.
uint32_t reflect(uint32_t value, uint32_t bits) {
  uint32_t reflected = 0;
  for (uint32_t i = 0; i < bits; ++i) {
    reflected = reflected << 1 | ((value >> i) & 1);
  }
  return reflected;
}

// A CRC whose bytes go in reflected keeps its register reflected in its low bits, so that each
// byte enters at bit 0; any other keeps it in its high bits, so that each byte enters at bit 31.
// Either way every width runs through the same loop over kCrcSlices bytes at a time:
// slice[k] holds the register's change by a byte followed by k zero bytes, so that the bytes of
// a block are looked up side by side instead of one after another.
void fillTables(const ChecksumKind& kind, CrcTables& tables) {
  const uint32_t bits = widthBits(kind);
  if (kind.reflectIn) {
    const uint32_t polynomial = reflect(kind.polynomial, bits);
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t r = i;
      for (int bit = 0; bit < 8; ++bit) {
        r = (r & 1) != 0 ? (r >> 1) ^ polynomial : r >> 1;
      }
      tables.slice[0][i] = r;
    }
    for (int k = 1; k < kCrcSlices; ++k) {
      for (uint32_t i = 0; i < 256; ++i) {
        const uint32_t previous = tables.slice[k - 1][i];
        tables.slice[k][i] = (previous >> 8) ^ tables.slice[0][previous & 0xFF];
      }
    }
    return;
  }
  const uint32_t polynomial = kind.polynomial << (32 - bits);
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t r = i << 24;
    for (int bit = 0; bit < 8; ++bit) {
      r = (r & 0x80000000u) != 0 ? (r << 1) ^ polynomial : r << 1;
    }
    tables.slice[0][i] = r;
  }
  for (int k = 1; k < kCrcSlices; ++k) {
    for (uint32_t i = 0; i < 256; ++i) {
      const uint32_t previous = tables.slice[k - 1][i];
      tables.slice[k][i] = (previous << 8) ^ tables.slice[0][previous >> 24];
    }
  }
}

// The register meets the first four bytes of a block; the bytes behind them enter as they are.
uint32_t addReflected(uint32_t r, const CrcTables& t, const uint8_t* p, size_t count) {
  constexpr int kLast = kCrcSlices - 1;
  for (; count >= kCrcSlices; count -= kCrcSlices, p += kCrcSlices) {
    uint32_t next = t.slice[kLast][(p[0] ^ r) & 0xFF] ^
                    t.slice[kLast - 1][(p[1] ^ (r >> 8)) & 0xFF] ^
                    t.slice[kLast - 2][(p[2] ^ (r >> 16)) & 0xFF] ^
                    t.slice[kLast - 3][(p[3] ^ (r >> 24)) & 0xFF];
    for (int j = 4; j < kCrcSlices; ++j) {
      next ^= t.slice[kLast - j][p[j]];
    }
    r = next;
  }
  for (; count > 0; --count, ++p) {
    r = (r >> 8) ^ t.slice[0][(r ^ *p) & 0xFF];
  }
  return r;
}

uint32_t addStraight(uint32_t r, const CrcTables& t, const uint8_t* p, size_t count) {
  constexpr int kLast = kCrcSlices - 1;
  for (; count >= kCrcSlices; count -= kCrcSlices, p += kCrcSlices) {
    uint32_t next =
        t.slice[kLast][(p[0] ^ (r >> 24)) & 0xFF] ^ t.slice[kLast - 1][(p[1] ^ (r >> 16)) & 0xFF] ^
        t.slice[kLast - 2][(p[2] ^ (r >> 8)) & 0xFF] ^ t.slice[kLast - 3][(p[3] ^ r) & 0xFF];
    for (int j = 4; j < kCrcSlices; ++j) {
      next ^= t.slice[kLast - j][p[j]];
    }
    r = next;
  }
  for (; count > 0; --count, ++p) {
    r = (r << 8) ^ t.slice[0][(r >> 24) ^ *p];
  }
  return r;
}

}  // namespace

const ChecksumKind* checksumKind(uint32_t number) {
  return number >= 1 && number <= kChecksumKindCount ? &kKinds[number - 1] : nullptr;
}

ChecksumState startChecksum(const ChecksumKind& kind, CrcTables& tables) {
  ChecksumState state{&kind, &tables, 0};
  if (kind.method == ChecksumMethod::kCrc) {
    fillTables(kind, tables);
    const uint32_t bits = widthBits(kind);
    state.value = kind.reflectIn ? reflect(kind.initial, bits) : kind.initial << (32 - bits);
  }
  return state;
}

void addToChecksum(ChecksumState& state, const uint8_t* bytes, size_t count) {
  switch (state.kind->method) {
    case ChecksumMethod::kSum:
    case ChecksumMethod::kNegatedSum: {
      // Only the low bits are kept, which wrapping at 32 bits leaves as they are.
      uint32_t sum = state.value;
      for (size_t i = 0; i < count; ++i) {
        sum += bytes[i];
      }
      state.value = sum;
      return;
    }
    case ChecksumMethod::kXor: {
      uint32_t x = state.value;
      for (size_t i = 0; i < count; ++i) {
        x ^= bytes[i];
      }
      state.value = x;
      return;
    }
    case ChecksumMethod::kCrc:
      state.value = state.kind->reflectIn ? addReflected(state.value, *state.tables, bytes, count)
                                          : addStraight(state.value, *state.tables, bytes, count);
      return;
  }
}

uint32_t checksumValue(const ChecksumState& state) {
  const ChecksumKind& kind = *state.kind;
  const uint32_t bits = widthBits(kind);
  switch (kind.method) {
    case ChecksumMethod::kSum:
    case ChecksumMethod::kXor:
      return lowBits(state.value, bits);
    case ChecksumMethod::kNegatedSum:
      return lowBits(0u - state.value, bits);
    case ChecksumMethod::kCrc:
      break;
  }
  uint32_t crc = kind.reflectIn ? state.value : state.value >> (32 - bits);
  if (kind.reflectOut != kind.reflectIn) {
    crc = reflect(crc, bits);
  }
  return lowBits(crc ^ kind.finalXor, bits);
}

}  // namespace quillet
