/*
 * Gives the printed name of a format number; those past kFormatBin read as "Invalid".
 */
#include "options/run_settings.h"

const char* formatName(uint8_t format) {
  static const char* const kNames[] = {"Invalid", "S19 (Motorola)", "HEX (Intel)",
                                       "DBG (Microsoft)", "BIN (Raw Binary)"};
  return format <= kFormatBin ? kNames[format] : kNames[0];
}
