// Files written by real assemblers, compilers and build tools, converted in place and compared
// byte for byte with their expected images. The list and the expected ranges come from the
// folder's MANIFEST.md.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/e2e.h"

namespace {

using quillet_test::expectRun;
using quillet_test::formatLine;
using quillet_test::outputLine;
using quillet_test::runProgram;
using quillet_test::summaryLine;
using quillet_test::TempDir;

// low and high start inverted, so the first range read sets both ends.
struct Fixture {
  std::string name;
  std::string format;
  unsigned low = 0xFFFF;
  unsigned high = 0;
  unsigned long size = 0;
  unsigned lines = 0;
};

// A file that cannot be opened yields an empty string, so a missing manifest shows up later as a
// list without rows.
std::string readAll(const std::string& path) {
  std::ifstream stream(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

std::vector<std::string> cells(const std::string& row) {
  std::vector<std::string> out;
  std::stringstream stream(row);
  std::string cell;
  std::getline(stream, cell, '|');  // before the first bar
  while (std::getline(stream, cell, '|')) {
    size_t first = cell.find_first_not_of(' ');
    size_t last = cell.find_last_not_of(' ');
    // A blank cell is kept as an empty string, so that later cells stay under their headings: "| a
    // |  | c |" gives "a", "" and "c".
    out.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
  }
  return out;
}

// The rows of the manifest's first table: name, ..., format, line ends, ranges, size, lines.
std::vector<Fixture> manifestFixtures(const std::string& manifest) {
  std::vector<Fixture> fixtures;
  std::stringstream stream(manifest);
  std::string line;
  std::vector<std::string> header;
  while (std::getline(stream, line)) {
    if (line.rfind("| Name |", 0) == 0 && header.empty()) {
      header = cells(line);
      continue;
    }
    // Text before the header, or between it and the first fixture, is skipped; once a fixture is
    // stored, a line without a leading bar ends the table.
    if (header.empty() || line.rfind("|", 0) != 0) {
      if (!header.empty() && !fixtures.empty()) {
        break;  // the end of the first table
      }
      continue;
    }
    std::vector<std::string> row = cells(line);
    // The size test comes first: it guarantees that row[0] exists and that each header index below
    // is valid for the row. The second test drops the dashes under the header.
    if (row.size() != header.size() || row[0].rfind("---", 0) == 0) {
      continue;
    }
    Fixture fixture;
    for (size_t i = 0; i < header.size(); ++i) {
      const std::string& column = header[i];
      if (column == "Name") {
        fixture.name = row[i];
      } else if (column == "Format") {
        fixture.format = row[i] == "Intel HEX" ? quillet_test::kHexName : quillet_test::kS19Name;
      } else if (column.rfind("Address ranges", 0) == 0) {
        std::stringstream ranges(row[i]);
        std::string range;
        // Only the outermost addresses are kept: "0100-01FF, 0300-03FF" gives low 0x0100 and high
        // 0x03FF, whatever the gap. Without a dash, npos + 1 wraps to 0, so a lone address serves
        // as both ends.
        while (std::getline(ranges, range, ',')) {
          size_t dash = range.find('-');
          unsigned from = std::stoul(range.substr(0, dash), nullptr, 16);
          unsigned to = std::stoul(range.substr(dash + 1), nullptr, 16);
          fixture.low = from < fixture.low ? from : fixture.low;
          fixture.high = to > fixture.high ? to : fixture.high;
        }
      } else if (column == "Expected size") {
        fixture.size = std::stoul(row[i]);
      } else if (column == "Lines") {
        fixture.lines = static_cast<unsigned>(std::stoul(row[i]));
      }
    }
    fixtures.push_back(fixture);
  }
  return fixtures;
}

void PrintTo(const Fixture& fixture, std::ostream* os) {
  *os << fixture.name;
}

// The rows of the manifest, none without the folder.
std::vector<Fixture> realWorldFixtures() {
  const std::string folder = QUILLET_REALWORLD_DIR;
  if (!std::filesystem::is_directory(folder)) {
    return {};
  }
  return manifestFixtures(readAll(folder + "/MANIFEST.md"));
}

// The folder is there and its manifest lists files, each of which is a row of EveryManifestFile.
TEST(RealWorld, TheManifestListsFiles) {
  const std::string folder = QUILLET_REALWORLD_DIR;
  if (!std::filesystem::is_directory(folder)) {
    GTEST_SKIP() << "real-world fixtures not found at " << folder;
  }
  const std::vector<Fixture> fixtures = manifestFixtures(readAll(folder + "/MANIFEST.md"));
  ASSERT_FALSE(fixtures.empty()) << "no rows found in " << folder << "/MANIFEST.md";
  RecordProperty("fixtures", static_cast<int>(fixtures.size()));
}

class EveryManifestFile : public ::testing::TestWithParam<Fixture> {};

TEST_P(EveryManifestFile, ConvertsToItsImage) {
  const std::string folder = QUILLET_REALWORLD_DIR;
  const Fixture& fixture = GetParam();
  const std::string path = folder + "/" + fixture.name;
  const std::string expectedPath =
      folder + "/" + std::filesystem::path(fixture.name).stem().string() + ".bin";
  ASSERT_TRUE(std::filesystem::exists(path));
  ASSERT_TRUE(std::filesystem::exists(expectedPath));
  const std::string expected = readAll(expectedPath);
  ASSERT_EQ(expected.size(), fixture.size);

  TempDir dir;
  // Named by its absolute path, as a build system names it.
  const std::string input = std::filesystem::absolute(path).lexically_normal().string();
  const std::string output = dir.file("out.bin");
  auto result = runProgram(QUILLET_EXE, {input, "-O=" + output}, dir.path());
  expectRun(result, 0,
            formatLine(input, fixture.format) +
                summaryLine(fixture.lines, input, fixture.low, fixture.high) +
                outputLine(output, fixture.size, fixture.low, fixture.high));
  EXPECT_TRUE(readAll(output) == expected) << "output differs from " << expectedPath;
}

INSTANTIATE_TEST_SUITE_P(RealWorld, EveryManifestFile, ::testing::ValuesIn(realWorldFixtures()),
                         quillet_test::rowName<Fixture>);
// Without the folder there are no rows, and TheManifestListsFiles says why.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(EveryManifestFile);

}  // namespace
