#ifndef QUILLET_IMAGE_CHECKSUM_H_
#define QUILLET_IMAGE_CHECKSUM_H_

#include <stddef.h>
#include <stdint.h>

namespace quillet {

// How a kind's value is made from the bytes.
enum class ChecksumMethod : uint8_t { kSum, kNegatedSum, kXor, kCrc };

// One kind of checksum. A CRC is given by the parameters of the standard catalogue: width (in
// bits, 8 times widthBytes), polynomial, initial value, whether bytes go in and the value comes
// out bit-reflected, and the value the result is xor-ed with. A sum keeps its low widthBytes.
struct ChecksumKind {
  const char* name;
  uint8_t widthBytes;
  ChecksumMethod method;
  uint32_t polynomial;
  uint32_t initial;
  bool reflectIn;
  bool reflectOut;
  uint32_t finalXor;
};

// The kinds are numbered from 1: SUM8, SUM8-2C, SUM16, XOR8, CRC-8/SMBUS, CRC-16/XMODEM,
// CRC-16/IBM-3740, CRC-16/SPI-FUJITSU, CRC-16/KERMIT, CRC-16/MODBUS, CRC-16/ARC,
// CRC-32/ISO-HDLC, CRC-32/ISCSI, CRC-32/MPEG-2. The Checksum option names them by these numbers.
constexpr uint32_t kChecksumKindCount = 14;

// The kind numbered number, or null for a number outside 1 to kChecksumKindCount.
const ChecksumKind* checksumKind(uint32_t number);

// Bytes a CRC takes at a time, one lookup table each.
constexpr int kCrcSlices = 16;

// The lookup tables of a CRC; filled by startChecksum.
struct CrcTables {
  uint32_t slice[kCrcSlices][256];
};

// A checksum being computed over bytes handed over piece by piece, in address order.
struct ChecksumState {
  const ChecksumKind* kind;
  const CrcTables* tables;
  // A sum or xor of the bytes so far, or the CRC register: reflected in its low bits, or
  // straight in its high bits.
  uint32_t value;
};

// Starts a checksum of kind over no bytes; a CRC fills tables, which must outlive the state.
ChecksumState startChecksum(const ChecksumKind& kind, CrcTables& tables);

// Adds count bytes to the checksum.
void addToChecksum(ChecksumState& state, const uint8_t* bytes, size_t count);

// The checksum of every byte added so far, in the kind's low widthBytes bytes.
uint32_t checksumValue(const ChecksumState& state);

}  // namespace quillet

#endif  // QUILLET_IMAGE_CHECKSUM_H_
