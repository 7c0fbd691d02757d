#ifndef QUILLET_TESTS_SUPPORT_E2E_H_
#define QUILLET_TESTS_SUPPORT_E2E_H_

// Small helpers shared by the end-to-end tests: running the real program in a folder, and the
// checks every run of it must pass. The expected messages come from support/messages.h.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <ostream>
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

// The fields of a table's row, shared by the row's copies until one of them is changed: gtest
// copies every row several times whenever the test program starts, and a row may hold 64 KiB
// images.
template <typename Fields>
class SharedFields {
 public:
  SharedFields() : fields_(std::make_shared<Fields>()) {}

  // The fields of this copy alone, to change.
  Fields& edit() {
    if (fields_.use_count() > 1) {
      fields_ = std::make_shared<Fields>(*fields_);
    }
    return *fields_;
  }
  const Fields& get() const { return *fields_; }

 private:
  std::shared_ptr<Fields> fields_;
};

// One run of a table, built by naming what it checks:
//   RunCase("s19 with CR LF line ends").file("a.s19", text).args({"a.s19"}).out(lines)
//       .outputName("a.BIN").image(bytes)
// A row whose status is not set must succeed. Each setter returns the row; each getter of the
// same name gives what was set.
class RunCase {
 public:
  RunCase() = default;
  explicit RunCase(std::string name) { edit().name = std::move(name); }

  // What the row is called: its trace in a failure, and its test name (see testName).
  RunCase& name(std::string name) {
    edit().name = std::move(name);
    return *this;
  }
  // Adds a file to put into the run's folder before the run, after those added before.
  RunCase& file(std::string name, std::string bytes) {
    edit().files.push_back({std::move(name), std::move(bytes)});
    return *this;
  }
  RunCase& file(InputFile file) {
    edit().files.push_back(std::move(file));
    return *this;
  }
  RunCase& files(const std::vector<InputFile>& files) {
    std::vector<InputFile>& all = edit().files;
    all.insert(all.end(), files.begin(), files.end());
    return *this;
  }
  // The words the program is started with.
  RunCase& args(std::vector<std::string> words) {
    edit().args = std::move(words);
    return *this;
  }
  // Standard output after the banner line (runWholeOutputCase: the whole of it).
  RunCase& out(std::string text) {
    edit().out = std::move(text);
    return *this;
  }
  RunCase& status(int status) {
    edit().status = status;
    return *this;
  }
  // The output file that the run must write, or must not create or change when it fails.
  RunCase& outputName(std::string name) {
    edit().outputName = std::move(name);
    return *this;
  }
  // The output file's bytes, for a run that succeeds.
  RunCase& image(std::string bytes) {
    edit().image = std::move(bytes);
    return *this;
  }

  const std::string& name() const { return fields_.get().name; }
  const std::vector<InputFile>& files() const { return fields_.get().files; }
  const std::vector<std::string>& args() const { return fields_.get().args; }
  const std::string& out() const { return fields_.get().out; }
  int status() const { return fields_.get().status; }
  const std::string& outputName() const { return fields_.get().outputName; }
  const std::string& image() const { return fields_.get().image; }

 private:
  struct Fields {
    std::string name;
    std::vector<InputFile> files;
    std::vector<std::string> args;
    std::string out;
    int status = 0;
    std::string outputName;
    std::string image;
  };

  Fields& edit() { return fields_.edit(); }

  SharedFields<Fields> fields_;
};

// A failing row shows in test output by its name alone, not by its bytes.
inline void PrintTo(const RunCase& row, std::ostream* os) {
  *os << row.name();
}

// Runs one row in the given fresh folder: a conversion when status is 0, a failure otherwise. A
// successful row without an output name (the help page, the version) must leave the folder
// as it was.
inline void runCaseIn(const TempDir& dir, const RunCase& row) {
  SCOPED_TRACE(row.name());
  writeFiles(dir, row.files());
  if (row.status() == 0 && row.outputName().empty()) {
    const auto before = folderContents(dir);
    expectRun(runQuillet(dir, row.args()), 0, row.out());
    EXPECT_TRUE(folderContents(dir) == before) << "the run created or changed a file";
  } else if (row.status() == 0) {
    expectConversion(dir, row.args(), row.out(), row.outputName(), row.image());
  } else {
    expectFailure(dir, row.args(), row.out(), row.outputName());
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
  SCOPED_TRACE(row.name());
  TempDir dir;
  writeFiles(dir, row.files());
  if (row.status() == 0 && !row.outputName().empty()) {
    expectWholeRun(runQuillet(dir, row.args()), 0, row.out());
    ASSERT_TRUE(dir.exists(row.outputName())) << row.outputName();
    EXPECT_EQ(dir.read(row.outputName()), row.image()) << row.outputName();
    return;
  }
  const bool outputGiven =
      std::any_of(row.files().begin(), row.files().end(),
                  [&row](const InputFile& file) { return file.name == row.outputName(); });
  if (row.status() == 0 || row.outputName().empty() || outputGiven) {
    const auto before = folderContents(dir);
    expectWholeRun(runQuillet(dir, row.args()), row.status(), row.out());
    EXPECT_TRUE(folderContents(dir) == before) << "the run created or changed a file";
    return;
  }
  {
    SCOPED_TRACE("without an output file");
    const auto before = folderContents(dir);
    expectWholeRun(runQuillet(dir, row.args()), row.status(), row.out());
    EXPECT_TRUE(folderContents(dir) == before) << "the run created or changed a file";
  }
  {
    SCOPED_TRACE("with an existing output file");
    dir.write(row.outputName(), kPreviousOutput);
    const auto before = folderContents(dir);
    expectWholeRun(runQuillet(dir, row.args()), row.status(), row.out());
    EXPECT_TRUE(folderContents(dir) == before) << "the run created or changed a file";
  }
}

// ---- tables of runs: rows of a TEST_P, each of which runs alone by its name ----

// A row's name as a test name, which may hold letters, digits and '_' alone: each run of other
// characters becomes one '_', with none at either end. "s19 with header and end record, LF" is
// s19_with_header_and_end_record_LF. Two rows of a table may not come to the same name: gtest
// stops the test program at its start.
inline std::string testName(const std::string& text) {
  std::string name;
  bool gap = false;
  for (char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c)) == 0) {
      gap = true;
      continue;
    }
    if (gap && !name.empty()) {
      name += '_';
    }
    name += c;
    gap = false;
  }
  return name;
}

// As testName, for a name that holds command-line words, whose marks tell rows apart: each mark
// is spelled out as a part of its own, and blanks alone part the words. "-S=$$100 alone" is
// dash_S_eq_dollar_dollar_100_alone.
inline std::string wordName(const std::string& text) {
  static const struct {
    char mark;
    const char* name;
  } kMarks[] = {{'-', "dash"},    {'+', "plus"},       {'=', "eq"},     {':', "colon"},
                {',', "comma"},   {';', "semi"},       {'$', "dollar"}, {'.', "dot"},
                {'/', "slash"},   {'\\', "backslash"}, {'?', "qmark"},  {'@', "at"},
                {'~', "tilde"},   {'#', "hash"},       {'\'', "quote"}, {'"', "dquote"},
                {'(', "lparen"},  {')', "rparen"},     {'*', "star"},   {'!', "bang"},
                {'%', "percent"}, {'&', "amp"},        {'<', "lt"},     {'>', "gt"},
                {'|', "bar"},     {'_', "underscore"}, {'\t', "tab"}};
  std::string name;
  bool inWord = false;  // the last part is of letters and digits, which c may continue
  for (char c : text) {
    const bool letterOrDigit = std::isalnum(static_cast<unsigned char>(c)) != 0;
    if (!name.empty() && c != ' ' && !(letterOrDigit && inWord)) {
      name += '_';
    }
    inWord = letterOrDigit;
    if (letterOrDigit) {
      name += c;
    } else if (c != ' ') {
      std::string part = "x" + hexByte(static_cast<unsigned char>(c));
      for (const auto& mark : kMarks) {
        if (mark.mark == c) {
          part = mark.name;
        }
      }
      name += part;
    }
  }
  return name;
}

// Name generators for INSTANTIATE_TEST_SUITE_P: RunCase rows by testName or by wordName, rows
// of any other kind by the testName of their name field, and command-line words by wordName.
inline std::string runCaseName(const ::testing::TestParamInfo<RunCase>& info) {
  return testName(info.param.name());
}
inline std::string runCaseWordName(const ::testing::TestParamInfo<RunCase>& info) {
  return wordName(info.param.name());
}
template <typename Row>
std::string rowName(const ::testing::TestParamInfo<Row>& info) {
  return testName(info.param.name);
}
inline std::string wordParamName(const ::testing::TestParamInfo<std::string>& info) {
  return wordName(info.param);
}

}  // namespace quillet_test

#endif  // QUILLET_TESTS_SUPPORT_E2E_H_
