#ifndef QUILLET_OPTIONS_RUN_SETTINGS_H_
#define QUILLET_OPTIONS_RUN_SETTINGS_H_

#include <stdint.h>

namespace quillet {

// The formats a Convert value may name, in the order of their format numbers 1 to 3.
constexpr const char* kConvertKeywords = "S19 HEX DBG";

// How the bytes of a checksum wider than one byte are stored: none given, most significant
// first, least significant first.
enum class ByteOrder : uint8_t { kNone, kBigEndian, kLittleEndian };

// The option flags and values of one run. A value is used only while its flag is set: "-F-"
// gives the fill byte 00 again, and "-O-" the default output name.
struct RunSettings {
  bool binary = false;
  bool convert = false;
  bool fill = false;
  bool output = false;
  bool overwrite = false;
  bool start = false;
  bool length = false;
  bool help = false;
  bool verbose = false;
  bool map = false;
  bool noOverlap = false;
  bool quiet = false;
  bool checksum = false;
  // Set by --version on the command line.
  bool version = false;
  uint32_t startAddress = 0;
  // Up to 0x10000, the whole image.
  uint32_t outputLength = 0;
  uint32_t fillValue = 0;
  // The format a Convert value names: 1 to 3 for S19, HEX and DBG.
  uint32_t convertFormat = 0;
  // The checksum a Checksum value names, numbered as image/checksum.h numbers the kinds, and
  // where it goes: its bytes from checksumAddress on, in checksumOrder, when checksumSlot
  // is set; else it is only printed.
  uint32_t checksumKind = 0;
  bool checksumSlot = false;
  uint32_t checksumAddress = 0;
  ByteOrder checksumOrder = ByteOrder::kNone;
  // Both refer into option words that the caller keeps in place for the whole run;
  // nullptr means absent.
  const char* convertText = nullptr;
  const char* outputName = nullptr;
  // The reason for the last refusal.
  const char* optionErrorText = "";
  // One bit for each row of the option table that an accepted command-line word set, on or off:
  // a command file cannot change those.
  uint32_t commandLineRows = 0;
};

// The byte that addresses no input wrote hold.
inline uint8_t fillByte(const RunSettings& settings) {
  return settings.fill ? static_cast<uint8_t>(settings.fillValue) : 0;
}

}  // namespace quillet

#endif  // QUILLET_OPTIONS_RUN_SETTINGS_H_
