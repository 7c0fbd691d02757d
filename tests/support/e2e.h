#ifndef QUILLET_TESTS_SUPPORT_E2E_H_
#define QUILLET_TESTS_SUPPORT_E2E_H_

// Small helpers shared by the end-to-end tests: the banner line, the expected message lines,
// and the checks every run of the real program must pass.

#include <gtest/gtest.h>
#include <stdint.h>
#include <stdio.h>

#include <filesystem>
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
  char hex[16];
  snprintf(hex, sizeof hex, "%04lX", count);
  return "Output file \"" + name + "\" has " + std::to_string(count) + " bytes ($" + hex +
         ") from $" + hexWord(low) + " to $" + hexWord(high) + ".\n";
}

inline std::string existsLine(const std::string& name) {
  return "Output file \"" + name + "\" already exists (use -OV option).\n";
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

// Runs one row in a fresh folder: a conversion when status is 0, a failure otherwise.
inline void runCase(const RunCase& row) {
  SCOPED_TRACE(row.name);
  TempDir dir;
  writeFiles(dir, row.files);
  if (row.status == 0) {
    expectConversion(dir, row.args, row.out, row.outputName, row.image);
  } else {
    expectFailure(dir, row.args, row.out, row.outputName);
  }
}

}  // namespace quillet_test

#endif  // QUILLET_TESTS_SUPPORT_E2E_H_
