#ifndef QUILLET_TESTS_SUPPORT_MESSAGES_H_
#define QUILLET_TESTS_SUPPORT_MESSAGES_H_

// The program's messages as the tests expect them, byte for byte: every unit and end-to-end
// test builds its expected lines here, so that each message's text is written once in the
// tests too. Needs nothing of GoogleTest.

#include <fstream>
#include <iterator>
#include <string>

#include "support/records.h"

namespace quillet_test {

// ---- the banner ----

// The first line of every run but a quiet one, under the program name that word 0 gives.
inline std::string banner(const std::string& programName) {
  return programName + " - Quillet v2.00, S19, Intel HEX and DBG to binary image converter\n";
}

// The banner when the executable's file name is "quillet".
inline const std::string kBanner = banner("quillet");

// ---- words and options ----

inline std::string optionRefusal(const std::string& word, const std::string& reason) {
  return "Option \"" + word + "\" incorrect (" + reason + ")\n";
}

// A word longer than 4095 characters, shown by its first 32.
inline std::string wordTooLongError(const std::string& word) {
  return "Word \"" + word.substr(0, 32) + "...\" is too long (" + std::to_string(word.size()) +
         " characters, at most 4095).\n";
}

// An input word whose default output name would be longer than 4095 characters.
inline std::string outputNameTooLongError(const std::string& word) {
  return "Output name for \"" + word.substr(0, 32) +
         "...\" is too long (at most 4095 characters).\n";
}

// shown is the word up to its line end.
inline std::string namesNoFileLine(const std::string& shown) {
  return "Input \"" + shown + "\" names no file.\n";
}

// ---- text inputs ----

inline const std::string kS19Name = "S19 (Motorola)";
inline const std::string kHexName = "HEX (Intel)";
inline const std::string kDbgName = "DBG (Microsoft)";

inline std::string formatLine(const std::string& name, const std::string& format) {
  return "File \"" + name + "\" is " + format + " format.\n";
}

// A text input of no known format: the format line is the failure's whole message.
inline std::string invalidFormatLine(const std::string& name) {
  return formatLine(name, "Invalid");
}

// "1 lines" stays as the program has always printed it.
inline std::string summaryLine(unsigned lines, const std::string& name, unsigned low,
                               unsigned high) {
  return std::to_string(lines) + " lines read from \"" + name + "\", range from $" + hexWord(low) +
         " to $" + hexWord(high) + "\n";
}

// A text input or command file that starts with a UTF-16 byte-order mark.
inline std::string utf16Line(const std::string& name) {
  return "File \"" + name + "\" is UTF-16 text; save it as ASCII or UTF-8.\n";
}

inline std::string openLine(const std::string& name) {
  return "Cannot open input file \"" + name + "\".\n";
}

inline std::string cannotReadLine(const std::string& name) {
  return "Cannot read input file \"" + name + "\".\n";
}

// format is "S19", "HEX" or "DBG".
inline std::string formatError(const std::string& format, unsigned line) {
  return "Invalid " + format + " format at line " + std::to_string(line) + ".\n";
}

inline std::string checksumError(unsigned line, unsigned calculated, unsigned read) {
  return "Checksum error line " + std::to_string(line) + " (calculated $" + hexByte(calculated) +
         ", read $" + hexByte(read) + ").\n";
}

// An S5 or S6 record whose value (read) is not the number of data records before it (counted).
inline std::string recordCountError(unsigned line, unsigned long counted, unsigned long read) {
  return "Record count error line " + std::to_string(line) + " (counted $" + hexNumber(counted) +
         ", read $" + hexNumber(read) + ").\n";
}

inline std::string digitError(unsigned line) {
  return "Invalid data file - expecting HEX digit at line " + std::to_string(line) + ".\n";
}

inline std::string widerError(unsigned line) {
  return "Address wider than 16 bits at line " + std::to_string(line) + ".\n";
}

// ---- binary inputs ----

// The two lines every binary input that is opened starts with.
inline std::string binaryLines(const std::string& name, unsigned load, unsigned long length,
                               unsigned offset) {
  return "File \"" + name + "\" is BINary, load = $" + hexWord(load) + ", (length = $" +
         hexNumber(length) + ", offset = $" + hexWord(offset) + ").\n--> inBinMAxAddr =  $" +
         hexNumber(load + length) + ".\n";
}

// The length a binary input takes from its file when its word gives none.
inline std::string lengthLine(unsigned long length) {
  return "Length $" + hexNumber(length) + "\n";
}

inline std::string wrapError(unsigned long length, const std::string& name) {
  return "Length $" + hexNumber(length) + " (file \"" + name +
         "\"), would cause buffer wrap around.\n";
}

inline std::string parameterError(const std::string& field, const std::string& name) {
  return "Invalid parameter \"" + field + "\" (file \"" + name + "\").\n";
}

inline std::string skipLine(unsigned chunk) {
  return "BIN skip of $" + hexWord(chunk) + ".\n";
}

inline std::string chunkLine(unsigned chunk) {
  return "BIN read of $" + hexWord(chunk) + ".\n";
}

// The read lines of count bytes taken in chunks of 4096.
inline std::string chunkLines(unsigned long count) {
  std::string lines;
  for (; count > 0x1000; count -= 0x1000) {
    lines += chunkLine(0x1000);
  }
  return count > 0 ? lines + chunkLine(static_cast<unsigned>(count)) : lines;
}

// The file held fewer bytes than the data's end, offset + length.
inline std::string shorterLine(unsigned long held, unsigned long end) {
  return "Binary file is shorter ($" + hexNumber(held) + ") than specified offset + length ($" +
         hexNumber(end) + ").\n";
}

inline std::string shorterThanStartLine(unsigned long held, unsigned offset) {
  return "Binary file is shorter ($" + hexNumber(held) + ") than specified start offset ($" +
         hexWord(offset) + ").\n";
}

// ---- command files ----

inline std::string processing(const std::string& name) {
  return "Processing indirect file \"" + name + "\".\n";
}

inline std::string accepted(const std::string& word) {
  return "@ file option \"" + word + "\".\n";
}

// An option line for an option that the command line set: it changes nothing.
inline std::string overridden(const std::string& word) {
  return "@ file option \"" + word + "\" overridden by the command line.\n";
}

inline std::string refused(const std::string& word, const std::string& reason) {
  return "Bad @ file option/parameter \"" + word + "\" (" + reason + ")\n";
}

// name is the last name tried: with ".QLC" where the word has no extension.
inline std::string notFoundLine(const std::string& name) {
  return "Indirect file \"" + name + "\" not found.\n";
}

inline std::string longLineError(const std::string& name) {
  return "Line too long in indirect file \"" + name + "\".\n";
}

// The option words of all command files of a run took more than the 1024 bytes kept for them.
inline const std::string kSaveAreaFull = "Option/parameter save area's size (1024.) exceeded.\n";

// ---- the output window ----

// The output window that Startaddr and Length give runs past the end of the image.
inline std::string windowError(unsigned long length, unsigned low) {
  return "Length $" + hexNumber(length) + " from $" + hexWord(low) + " would run past $FFFF.\n";
}

// A side of the written range that the output window leaves out.
inline std::string leftOutLine(unsigned low, unsigned high) {
  return "Data from $" + hexWord(low) + " to $" + hexWord(high) +
         " lies outside the output window and is not written.\n";
}

inline std::string startAboveLine(unsigned start, unsigned high) {
  return "Startaddr $" + hexWord(start) + " is above the highest address written ($" +
         hexWord(high) + ").\n";
}

// ---- the output file ----

inline std::string writingLine(const std::string& name, unsigned low, unsigned high) {
  return "Writing \"" + name + "\" - low address = $" + hexWord(low) + ", high address = $" +
         hexWord(high) + "\n";
}

inline std::string outputLine(const std::string& name, unsigned long count, unsigned low,
                              unsigned high) {
  return "Output file \"" + name + "\" has " + std::to_string(count) + " bytes ($" +
         hexNumber(count) + ") from $" + hexWord(low) + " to $" + hexWord(high) + ".\n";
}

inline std::string existsLine(const std::string& name) {
  return "Output file \"" + name + "\" already exists (use -OV option).\n";
}

inline std::string isAnInputLine(const std::string& name) {
  return "Output file \"" + name + "\" is an input of this run.\n";
}

// Standard output would take the image and the messages: with -Q it takes the image alone.
inline std::string sharedStandardOutputLine(const std::string& name) {
  return "Output file \"" + name +
         "\" is standard output, which also takes the messages; add -Q.\n";
}

inline std::string createLine(const std::string& name) {
  return "Cannot create output file \"" + name + "\".\n";
}

// reason is the system's text for the error, as strerror gives it.
inline std::string writeErrorLine(const std::string& reason) {
  return "WRITE error \"" + reason + "\".\n";
}

// ---- the memory map and the overlaps ----

inline const std::string kMapHeading = "Memory map:\n";
inline const std::string kEmptyMapLine = "  (empty)\n";

inline std::string addressRange(unsigned low, unsigned high) {
  return "$" + hexWord(low) + "-$" + hexWord(high);
}

// A run of addresses that the named input wrote last.
inline std::string mapLine(unsigned low, unsigned high, const std::string& name) {
  return "  " + addressRange(low, high) + "  " + name + "\n";
}

// A run of addresses between written ones, which hold the fill byte.
inline std::string fillLine(unsigned low, unsigned high, unsigned fill) {
  return "  " + addressRange(low, high) + "  fill $" + hexByte(fill) + "\n";
}

inline std::string overlapLine(unsigned low, unsigned high, const std::string& first,
                               const std::string& last) {
  return "Overlap: " + addressRange(low, high) + " written by " + first + ", then by " + last +
         ".\n";
}

// Addresses that one input wrote more than once.
inline std::string rewriteLine(unsigned low, unsigned high, const std::string& name) {
  return "Overlap: " + addressRange(low, high) + " written more than once by " + name + ".\n";
}

// The last line of a run that NOoverlap failed, after its Overlap lines.
inline const std::string kNoOverlapRefused = "Overlapping inputs refused (NOoverlap option).\n";

// As overlapLine and rewriteLine, for addresses whose every rewrite stored the byte they held.
inline std::string sameBytesLine(unsigned low, unsigned high, const std::string& first,
                                 const std::string& last) {
  return "Overlap: " + addressRange(low, high) + " written by " + first + ", then by " + last +
         " (same bytes).\n";
}

inline std::string sameRewriteLine(unsigned low, unsigned high, const std::string& name) {
  return "Overlap: " + addressRange(low, high) + " written more than once by " + name +
         " (same bytes).\n";
}

// The memory map's line of the checksum's slot.
inline std::string checksumMapLine(unsigned low, unsigned high) {
  return "  " + addressRange(low, high) + "  checksum\n";
}

// ---- the checksum ----

// A checksum of widthBytes bytes, shown with two digits a byte.
inline std::string checksumValue(unsigned long value, unsigned widthBytes) {
  std::string digits;
  for (unsigned i = widthBytes; i > 0; --i) {
    digits += hexByte(static_cast<unsigned>(value >> (8 * (i - 1))));
  }
  return "$" + digits;
}

// The checksum line of a kind wider than one byte stored at slot in order ("big-endian" or
// "little-endian").
inline std::string checksumStoredLine(const std::string& kind, unsigned low, unsigned high,
                                      unsigned long value, unsigned widthBytes, unsigned slot,
                                      const std::string& order) {
  return "Checksum " + kind + " of " + addressRange(low, high) + " is " +
         checksumValue(value, widthBytes) + ", stored at $" + hexWord(slot) + " " + order + ".\n";
}

inline std::string checksumByteLine(const std::string& kind, unsigned low, unsigned high,
                                    unsigned value, unsigned slot) {
  return "Checksum " + kind + " of " + addressRange(low, high) + " is $" + hexByte(value) +
         ", stored at $" + hexWord(slot) + ".\n";
}

// A checksum printed, not stored.
inline std::string checksumPrintedLine(const std::string& kind, unsigned low, unsigned high,
                                       unsigned long value, unsigned widthBytes) {
  return "Checksum " + kind + " of " + addressRange(low, high) + " is " +
         checksumValue(value, widthBytes) + ".\n";
}

inline std::string checksumReplacesLine(unsigned low, unsigned high, const std::string& name) {
  return "Checksum at " + addressRange(low, high) + " replaces data of " + name + ".\n";
}

inline std::string checksumOutsideLine(unsigned low, unsigned high, unsigned windowLow,
                                       unsigned windowHigh) {
  return "Checksum at " + addressRange(low, high) + " lies outside the output (" +
         addressRange(windowLow, windowHigh) + ").\n";
}

// ---- the help page ----

// The test targets say where the source folder is; the fuzzers need no help page.
#ifdef QUILLET_SOURCE_DIR
inline const std::string kHelpPageFile =
    std::string(QUILLET_SOURCE_DIR) + "/tests/golden/help_page.txt";

// The help page as printed for programName, which its usage line shows; empty when
// kHelpPageFile is missing or holds no usage line, which callers assert against. On Windows its
// last line names the manual page as the zip holds it.
inline std::string helpPage(const std::string& programName) {
  std::ifstream stream(kHelpPageFile, std::ios::binary);
  std::string page((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
  const std::string usage = "Usage: quillet ";
  size_t at = page.find(usage);
  if (at == std::string::npos) {
    return "";
  }
  page.replace(at, usage.size(), "Usage: " + programName + " ");
#ifdef _WIN32
  const std::string manual = "the manual page quillet(1)";
  at = page.rfind(manual);
  if (at == std::string::npos) {
    return "";
  }
  page.replace(at, manual.size(), "quillet.txt");
#endif
  return page;
}
#endif

}  // namespace quillet_test

#endif  // QUILLET_TESTS_SUPPORT_MESSAGES_H_
