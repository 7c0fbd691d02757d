#include "run/checksum_slot.h"

#include "image/checksum.h"

namespace quillet {

namespace {

bool holdsAny(AddressRange range) {
  return range.lowAddress <= range.highAddress;
}

// Adds the bytes from low up to end, end not included, to the checksum.
void addAddresses(ChecksumState& state, const ImageBuffer& image, uint32_t low, uint32_t end) {
  if (low < end) {
    addToChecksum(state, image.bytes + low, end - low);
  }
}

// A slot's bytes that an input wrote are its data no more: the user must see whose they were,
// since data over code is a mistake, though a placeholder from the linker is normal.
void reportReplaced(const WriteLog& log, AddressRange slot, Sink& sink) {
  for (uint32_t a = slot.lowAddress; a <= slot.highAddress; ++a) {
    const uint32_t writer = lastWriterOf(log, a);
    if (writer != 0) {
      sinkNote(sink, "Checksum at $%04X-$%04X replaces data of %s.\n", slot.lowAddress,
               slot.highAddress, inputName(log, writer));
      return;
    }
  }
}

}  // namespace

AddressRange checksumSlot(const RunSettings& settings) {
  AddressRange slot;
  const ChecksumKind* kind = checksumKind(settings.checksumKind);
  if (settings.checksum && settings.checksumSlot && kind != nullptr) {
    slot.lowAddress = static_cast<uint16_t>(settings.checksumAddress);
    slot.highAddress = static_cast<uint16_t>(settings.checksumAddress + kind->widthBytes - 1);
  }
  return slot;
}

void applyChecksum(const RunSettings& settings, ImageBuffer& image, const WriteLog& log,
                   AddressRange window, AddressRange slot, Sink& sink) {
  const ChecksumKind* kind = checksumKind(settings.checksumKind);
  if (!settings.checksum || kind == nullptr) {
    return;
  }
  const bool stored = holdsAny(slot);
  if (stored) {
    reportReplaced(log, slot, sink);
  }
  CrcTables tables;
  ChecksumState state = startChecksum(*kind, tables);
  if (!holdsAny(window)) {
    // No bytes: the value is that of the empty text.
  } else if (stored) {
    addAddresses(state, image, window.lowAddress, slot.lowAddress);
    addAddresses(state, image, slot.highAddress + 1u, window.highAddress + 1u);
  } else {
    addAddresses(state, image, window.lowAddress, window.highAddress + 1u);
  }
  const uint32_t value = checksumValue(state);
  const int width = kind->widthBytes;
  if (!stored) {
    sinkNote(sink, "Checksum %s of $%04X-$%04X is $%0*X.\n", kind->name, window.lowAddress,
             window.highAddress, 2 * width, value);
    return;
  }
  const bool bigEndian = settings.checksumOrder == ByteOrder::kBigEndian;
  for (int i = 0; i < width; ++i) {
    const int shift = 8 * (bigEndian ? width - 1 - i : i);
    image.bytes[slot.lowAddress + i] = static_cast<uint8_t>(value >> shift);
  }
  if (width == 1) {
    sinkNote(sink, "Checksum %s of $%04X-$%04X is $%02X, stored at $%04X.\n", kind->name,
             window.lowAddress, window.highAddress, value, slot.lowAddress);
  } else {
    sinkNote(sink, "Checksum %s of $%04X-$%04X is $%0*X, stored at $%04X %s.\n", kind->name,
             window.lowAddress, window.highAddress, 2 * width, value, slot.lowAddress,
             bigEndian ? "big-endian" : "little-endian");
  }
}

}  // namespace quillet
