#ifndef QUILLET_TESTS_SUPPORT_E2E_H_
#define QUILLET_TESTS_SUPPORT_E2E_H_

// Small helpers shared by the end-to-end tests: the banner line, the expected message lines,
// and the checks every run of the real program must pass.

#include <gtest/gtest.h>
#include <stdint.h>
#include <stdio.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "support/process.h"
#include "support/records.h"

namespace quillet_test {

// What every run prints first when the executable's file name is "quillet".
inline const std::string kBanner =
    "quillet - Quillet v2.00, S19, Intel HEX and DBG to binary image converter\n";

// What a failing run must leave in an output file that existed before it.
inline const std::string kPreviousOutput = "previous output, must stay\n";

// A file to put into the run's folder before the run.
struct InputFile {
  std::string name;
  std::string bytes;
};

inline std::string joinLines(const std::vector<std::string>& lines, const std::string& end) {
  std::string text;
  for (const std::string& line : lines) {
    text += line + end;
  }
  return text;
}

inline std::string formatLine(const std::string& name, const std::string& format) {
  return "File \"" + name + "\" is " + format + " format.\n";
}

inline std::string summaryLine(unsigned lines, const std::string& name, unsigned low,
                               unsigned high) {
  return std::to_string(lines) + " lines read from \"" + name + "\", range from $" + hexWord(low) +
         " to $" + hexWord(high) + "\n";
}

inline std::string outputLine(const std::string& name, unsigned long count, unsigned low,
                              unsigned high) {
  return "Output file \"" + name + "\" has " + std::to_string(count) + " bytes ($" +
         hexNumber(count) + ") from $" + hexWord(low) + " to $" + hexWord(high) + ".\n";
}

inline std::string existsLine(const std::string& name) {
  return "Output file \"" + name + "\" already exists (use -OV option).\n";
}

inline const std::string kS19Name = "S19 (Motorola)";
inline const std::string kHexName = "HEX (Intel)";
inline const std::string kDbgName = "DBG (Microsoft)";

// A text input of no known format: the format line is the failure's whole message.
inline std::string invalidFormatLine(const std::string& name) {
  return formatLine(name, "Invalid");
}

inline std::string optionRefusal(const std::string& word, const std::string& reason) {
  return "Option \"" + word + "\" incorrect (" + reason + ")\n";
}

inline std::string openLine(const std::string& name) {
  return "Cannot open input file \"" + name + "\".\n";
}

inline std::string cannotReadLine(const std::string& name) {
  return "Cannot read input file \"" + name + "\".\n";
}

inline std::string createLine(const std::string& name) {
  return "Cannot create output file \"" + name + "\".\n";
}

// format is "S19", "HEX" or "DBG".
inline std::string formatError(const std::string& format, unsigned line) {
  return "Invalid " + format + " format at line " + std::to_string(line) + ".\n";
}

inline std::string checksumError(unsigned line, unsigned calculated, unsigned read) {
  return "Checksum error line " + std::to_string(line) + " (calculated $" + hexByte(calculated) +
         ", read $" + hexByte(read) + ").\n";
}

inline std::string digitError(unsigned line) {
  return "Invalid data file - expecting HEX digit at line " + std::to_string(line) + ".\n";
}

inline std::string widerError(unsigned line) {
  return "Address wider than 16 bits at line " + std::to_string(line) + ".\n";
}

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

inline std::string writingLine(const std::string& name, unsigned low, unsigned high) {
  return "Writing \"" + name + "\" - low address = $" + hexWord(low) + ", high address = $" +
         hexWord(high) + "\n";
}

// ---- binary inputs ----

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

// The two lines every binary input that is opened starts with.
inline std::string binaryLines(const std::string& name, unsigned load, unsigned long length,
                               unsigned offset) {
  return "File \"" + name + "\" is BINary, load = $" + hexWord(load) + ", (length = $" +
         hexNumber(length) + ", offset = $" + hexWord(offset) + ").\n--> inBinMAxAddr =  $" +
         hexNumber(load + length) + ".\n";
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

// ---- the help page ----

// The page as printed for a program named "quillet"; the program's own test reads the same
// file.
inline const std::string& helpPageForQuillet() {
  static const std::string page = [] {
    const std::string path = std::string(QUILLET_SOURCE_DIR) + "/tests/golden/help_page.txt";
    std::ifstream stream(path, std::ios::binary);
    EXPECT_TRUE(stream.good()) << path << " is missing";
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
  }();
  return page;
}

// The page as printed for another program name, which the usage line shows.
inline std::string helpPage(const std::string& programName) {
  std::string page = helpPageForQuillet();
  const std::string usage = "Usage: quillet ";
  size_t at = page.find(usage);
  EXPECT_NE(at, std::string::npos) << "the help page has no usage line";
  if (at != std::string::npos) {
    page.replace(at, usage.size(), "Usage: " + programName + " ");
  }
  return page;
}

inline RunResult runQuillet(const TempDir& dir, const std::vector<std::string>& args) {
  return runProgram(QUILLET_EXE, args, dir.path());
}

inline void writeFiles(const TempDir& dir, const std::vector<InputFile>& files) {
  for (const InputFile& file : files) {
    std::filesystem::path path(dir.file(file.name));
    std::filesystem::create_directories(path.parent_path());
    dir.write(file.name, file.bytes);
  }
}

// Every file under the folder with its bytes, by path relative to the folder, sorted: what a
// run left behind.
inline std::vector<std::pair<std::string, std::string>> folderContents(const TempDir& dir) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
    if (!entry.is_directory()) {
      std::string name = std::filesystem::relative(entry.path(), dir.path()).generic_string();
      files.emplace_back(name, dir.read(name));
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The words of a run, as a row name.
inline std::string joinWords(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) {
    text += (text.empty() ? "" : " ") + word;
  }
  return text;
}

// The checks of every run: exact standard output (banner included), exit status, nothing on
// standard error.
inline void expectRun(const RunResult& result, int status, const std::string& outAfterBanner) {
  EXPECT_EQ(result.out, kBanner + outAfterBanner);
  EXPECT_EQ(result.status, status);
  EXPECT_EQ(result.err, "");
}

// Runs a conversion that must succeed and checks the output file byte for byte.
inline void expectConversion(const TempDir& dir, const std::vector<std::string>& args,
                             const std::string& outAfterBanner, const std::string& outputName,
                             const std::string& image) {
  RunResult result = runQuillet(dir, args);
  expectRun(result, 0, outAfterBanner);
  ASSERT_TRUE(dir.exists(outputName)) << outputName;
  EXPECT_EQ(dir.read(outputName), image) << outputName;
}

// Runs a conversion that must fail, twice: once with no output file (none may appear), once
// with an existing one (it must stay byte for byte as it was).
inline void expectFailure(const TempDir& dir, const std::vector<std::string>& args,
                          const std::string& outAfterBanner, const std::string& outputName) {
  std::error_code ignored;
  std::filesystem::remove(dir.file(outputName), ignored);
  {
    SCOPED_TRACE("without an output file");
    expectRun(runQuillet(dir, args), 255, outAfterBanner);
    EXPECT_FALSE(dir.exists(outputName)) << outputName << " was created";
  }
  {
    SCOPED_TRACE("with an existing output file");
    dir.write(outputName, kPreviousOutput);
    expectRun(runQuillet(dir, args), 255, outAfterBanner);
    EXPECT_EQ(dir.read(outputName), kPreviousOutput) << outputName << " was changed";
  }
  std::filesystem::remove(dir.file(outputName), ignored);
}

// One run of a table: the files to put in place, the words, and what must come of it.
struct RunCase {
  std::string name;
  std::vector<InputFile> files;
  std::vector<std::string> args;
  std::string out;  // standard output after the banner line
  int status = 0;
  std::string outputName;
  std::string image;  // the output file's bytes, for a run that succeeds
};

// Runs one row in the given fresh folder: a conversion when status is 0, a failure otherwise. A
// successful row without an output name (the help page, the version) must leave the folder
// as it was.
inline void runCaseIn(const TempDir& dir, const RunCase& row) {
  SCOPED_TRACE(row.name);
  writeFiles(dir, row.files);
  if (row.status == 0 && row.outputName.empty()) {
    const auto before = folderContents(dir);
    expectRun(runQuillet(dir, row.args), 0, row.out);
    EXPECT_TRUE(folderContents(dir) == before) << "the run created or changed a file";
  } else if (row.status == 0) {
    expectConversion(dir, row.args, row.out, row.outputName, row.image);
  } else {
    expectFailure(dir, row.args, row.out, row.outputName);
  }
}

inline void runCase(const RunCase& row) {
  TempDir dir;
  runCaseIn(dir, row);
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

// reason is the system's text for the error, as strerror gives it.
inline std::string writeErrorLine(const std::string& reason) {
  return "WRITE error \"" + reason + "\".\n";
}

// ---- runs checked by their whole standard output ----

// As expectRun, with out the whole standard output: a quiet run prints no banner.
inline void expectWholeRun(const RunResult& result, int status, const std::string& out) {
  EXPECT_EQ(result.out, out);
  EXPECT_EQ(result.status, status);
  EXPECT_EQ(result.err, "");
}

// As runCase, with row.out the whole standard output, banner included where the run prints
// one. A failing row must leave the folder exactly as it was, with no output file and with an
// existing one; a failing row whose files hold its output (it must not be replaced) runs once,
// with it in place; a failing row without an output name writes to a device.
inline void runWholeOutputCase(const RunCase& row) {
  SCOPED_TRACE(row.name);
  TempDir dir;
  writeFiles(dir, row.files);
  if (row.status == 0 && !row.outputName.empty()) {
    expectWholeRun(runQuillet(dir, row.args), 0, row.out);
    ASSERT_TRUE(dir.exists(row.outputName)) << row.outputName;
    EXPECT_EQ(dir.read(row.outputName), row.image) << row.outputName;
    return;
  }
  const bool outputGiven =
      std::any_of(row.files.begin(), row.files.end(),
                  [&row](const InputFile& file) { return file.name == row.outputName; });
  if (row.status == 0 || row.outputName.empty() || outputGiven) {
    const auto before = folderContents(dir);
    expectWholeRun(runQuillet(dir, row.args), row.status, row.out);
    EXPECT_TRUE(folderContents(dir) == before) << "the run created or changed a file";
    return;
  }
  {
    SCOPED_TRACE("without an output file");
    const auto before = folderContents(dir);
    expectWholeRun(runQuillet(dir, row.args), row.status, row.out);
    EXPECT_TRUE(folderContents(dir) == before) << "the run created or changed a file";
  }
  {
    SCOPED_TRACE("with an existing output file");
    dir.write(row.outputName, kPreviousOutput);
    const auto before = folderContents(dir);
    expectWholeRun(runQuillet(dir, row.args), row.status, row.out);
    EXPECT_TRUE(folderContents(dir) == before) << "the run created or changed a file";
  }
}

}  // namespace quillet_test

#endif  // QUILLET_TESTS_SUPPORT_E2E_H_
