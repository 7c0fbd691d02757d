#ifndef QUILLET_TESTS_SUPPORT_E2E_H_
#define QUILLET_TESTS_SUPPORT_E2E_H_

// Small helpers shared by the end-to-end tests: running the real program in a folder, and the
// checks every run of it must pass. The expected messages come from support/messages.h.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/messages.h"
#include "support/process.h"
#include "support/records.h"

namespace quillet_test {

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
