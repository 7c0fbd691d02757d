// Faults from outside the program: folders and missing files where files are expected, huge
// files, endless lines, random bytes and NUL bytes. Each must end with its message and status,
// and a failed run must leave an existing output file as it was.

#include <gtest/gtest.h>
#include <stdint.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/process.h"

namespace {

using quillet_test::accepted;
using quillet_test::binaryLines;
using quillet_test::cannotReadLine;
using quillet_test::chunkLine;
using quillet_test::digitError;
using quillet_test::expectConversion;
using quillet_test::expectFailure;
using quillet_test::formatError;
using quillet_test::formatLine;
using quillet_test::ihex;
using quillet_test::invalidFormatLine;
using quillet_test::kBanner;
using quillet_test::kHexEnd;
using quillet_test::kPreviousOutput;
using quillet_test::kS19Name;
using quillet_test::longLineError;
using quillet_test::notFoundLine;
using quillet_test::openLine;
using quillet_test::outputLine;
using quillet_test::processing;
using quillet_test::RunResult;
using quillet_test::s1;
using quillet_test::skipLine;
using quillet_test::summaryLine;
using quillet_test::TempDir;
using quillet_test::wordTooLongError;

const std::string kRecord = s1(0x0100, "ABC") + "\n";  // stores 41 42 43 at 0x0100

// Fits only a file that holds kRecord and nothing else: one line, three bytes, 0x0100 to 0x0102.
std::string loadedLines(const std::string& name) {
  return formatLine(name, kS19Name) + summaryLine(1, name, 0x0100, 0x0102);
}

// The last line of a run's output, line end included.
std::string lastLine(const std::string& out) {
  // The search starts before the closing line feed, so it finds the one that ends the previous
  // line. For "ab\ncd\n" it starts at index 4, finds index 2 and gives "cd\n". The size test keeps
  // the unsigned size() - 2 from wrapping around on shorter text; without an earlier line feed the
  // whole text is returned.
  size_t end = out.size() >= 2 ? out.rfind('\n', out.size() - 2) : std::string::npos;
  return end == std::string::npos ? out : out.substr(end + 1);
}

// ---- inputs and command files that cannot be read ----

struct InputFault {
  // Also becomes part of the test's name, so it must be unique and made of letters, digits and
  // underscores.
  std::string name;
  std::vector<std::string> folders;  // made before the run
  std::vector<quillet_test::InputFile> files;
  std::vector<std::string> args;
  std::string out;  // after the banner
  std::string outputName;
};

// Rows show in test output by their names alone.
void PrintTo(const InputFault& row, std::ostream* os) {
  *os << row.name;
}

// Adds nothing of its own; it ties the row type to the parameterized test.
class InputFaultTest : public ::testing::TestWithParam<InputFault> {};

// Folders are made before files, so a row may place a file inside one of its folders. After the
// failed run each folder must still be a folder, which shows that the program did not replace or
// remove it.
TEST_P(InputFaultTest, FailsAndLeavesTheOutputAlone) {
  const InputFault& row = GetParam();
  TempDir dir;
  for (const std::string& folder : row.folders) {
    std::filesystem::create_directories(dir.file(folder));
  }
  quillet_test::writeFiles(dir, row.files);
  expectFailure(dir, row.args, row.out, row.outputName);
  for (const std::string& folder : row.folders) {
    EXPECT_TRUE(std::filesystem::is_directory(dir.file(folder))) << folder;
  }
}

// The expected text shows how far a run gets: inputs before the bad one are loaded and reported
// first. A folder read as binary fails at the chunk line, or already at the skip line when an
// offset is given. For a command file without an extension the message carries the last name
// tried, with .QLC added.
INSTANTIATE_TEST_SUITE_P(
    Faults, InputFaultTest,
    ::testing::Values(
        InputFault{"FolderAsTextInput",
                   {"folder"},
                   {},
                   {"folder"},
                   cannotReadLine("folder"),
                   "folder.BIN"},
        InputFault{"FolderAsTextInputAfterAGoodOne",
                   {"folder"},
                   {{"a.s19", kRecord}},
                   {"a.s19", "folder"},
                   loadedLines("a.s19") + cannotReadLine("folder"),
                   "a.BIN"},
        InputFault{"FolderAsBinaryInput",
                   {"folder"},
                   {},
                   {"folder=0,10", "-O=out.bin"},
                   binaryLines("folder", 0, 0x10, 0) + chunkLine(0x10) + cannotReadLine("folder"),
                   "out.bin"},
        InputFault{"FolderAsBinaryInputWithOffset",
                   {"folder"},
                   {},
                   {"folder=0,10,20", "-O=out.bin"},
                   binaryLines("folder", 0, 0x10, 0x20) + skipLine(0x20) + cannotReadLine("folder"),
                   "out.bin"},
        InputFault{"MissingInput",
                   {},
                   {{"a.s19", kRecord}},
                   {"a.s19", "missing.s19"},
                   loadedLines("a.s19") + openLine("missing.s19"),
                   "a.BIN"},
        InputFault{"MissingBinaryInput",
                   {},
                   {},
                   {"missing.img=100,10"},
                   openLine("missing.img"),
                   "missing.BIN"},
        InputFault{
            "MissingCommandFile", {}, {}, {"@missing"}, notFoundLine("missing.QLC"), "missing.BIN"},
        InputFault{"MissingCommandFileWithExtension",
                   {},
                   {},
                   {"@missing.cmd"},
                   notFoundLine("missing.cmd"),
                   "missing.BIN"},
        // A folder is no command file: the next name is tried, as for a name that is not there.
        InputFault{
            "CommandFileIsAFolder", {"cmds"}, {}, {"@cmds"}, notFoundLine("cmds.QLC"), "cmds.BIN"},
        InputFault{"CommandFileFoundAsFolderWithExtension",
                   {"cmds.QLC"},
                   {},
                   {"@cmds"},
                   notFoundLine("cmds.QLC"),
                   "cmds.BIN"},
        InputFault{"CommandFileNamesAFolder",
                   {"folder"},
                   {{"list.qlc", "a.s19\nfolder\n"}, {"a.s19", kRecord}},
                   {"@list.qlc"},
                   processing("list.qlc") + loadedLines("a.s19") + cannotReadLine("folder"),
                   "list.BIN"},
        InputFault{"CommandFileNamesAMissingInput",
                   {},
                   {{"list.qlc", "-OV\nmissing.hex\n"}},
                   {"@list.qlc"},
                   processing("list.qlc") + accepted("-OV") + openLine("missing.hex"),
                   "list.BIN"}),
    [](const ::testing::TestParamInfo<InputFault>& info) { return info.param.name; });

// A folder named like a binary file has no length to take: whatever size the file system
// reports for it, the run ends with the read error, and the output stays as it was.
TEST(FolderAsBinaryFileTest, EndsWithTheReadError) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("dir.bin"));
  // The pass without an output file has to come first, because both passes share one folder and
  // the second one creates the file.
  for (bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "with an existing output file" : "without an output file");
    if (existing) {
      dir.write("out.img", kPreviousOutput);
    }
    RunResult result = quillet_test::runQuillet(dir, {"dir.bin", "-O=out.img"});
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(result.err, "");
    // Only the banner and the last line are compared, because the lines between them may depend on
    // the size the file system reports for the folder.
    EXPECT_EQ(result.out.compare(0, kBanner.size(), kBanner), 0) << result.out;
    EXPECT_EQ(lastLine(result.out), cannotReadLine("dir.bin"));
    if (existing) {
      EXPECT_EQ(dir.read("out.img"), kPreviousOutput);
    } else {
      EXPECT_FALSE(dir.exists("out.img"));
    }
  }
}

// A folder with many entries reports a size beyond 64 KiB on common file systems; taking that
// for the file's length gives a wrap-around refusal for a file that was never read. Enable
// once the loader takes the length of regular files only.
TEST(FolderAsBinaryFileTest, LargeFolderIsAReadErrorNotALength) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("dir.bin"));
  // The fixed part of each name has 30 characters, so the 3,000 names alone take over 90,000
  // bytes, more than the 65,536 of an image.
  for (int i = 0; i < 3000; ++i) {
    dir.write("dir.bin/entry_with_a_rather_long_name_" + std::to_string(i), "");
  }
  expectFailure(dir, {"dir.bin", "-O=out.img"}, cannotReadLine("dir.bin"), "out.img");
}

// ---- huge files ----

// 200,000 records cycle through the whole image three times; every address ends up holding
// the byte of the last record that wrote it.
struct HugeFile {
  std::string text;
  // The 64 KiB the program must write after loading text.
  std::string image;
};

// Builds the input and the expected image side by side. Both formats come to 200,000 lines, so the
// two tests can expect the same count. Record i goes to address i * 16 modulo 64 KiB, so 4,096
// records in a row cover the image once.
HugeFile hugeRecords(bool intel) {
  HugeFile file;
  file.image.assign(0x10000, '\0');
  const unsigned records = intel ? 199999 : 200000;  // Intel HEX adds its end record
  // 44 is the longer of the two line lengths: an Intel HEX line has 1 + 2 + 4 + 2 + 32 + 2
  // characters and a line feed, an S1 line one character less.
  file.text.reserve(records * 44);
  for (unsigned i = 0; i < records; ++i) {
    // Addresses are multiples of 16 and the highest is 0xFFF0, so no record runs past 0xFFFF,
    // which the reader would refuse.
    unsigned address = (i * 16) & 0xFFFF;
    std::string data;
    for (unsigned k = 0; k < 16; ++k) {
      // The bytes depend on the record and on the place in it: record 1, at address 0x0010, begins
      // 07 14 21.
      data += static_cast<char>((i * 7 + k * 13) & 0xFF);
    }
    // The replaced and the new part are both 16 bytes long, so the image keeps its size while
    // later records overwrite earlier ones, as in the program.
    file.image.replace(address, 16, data);
    file.text += (intel ? ihex(address, data) : s1(address, data)) + "\n";
  }
  if (intel) {
    file.text += kHexEnd + "\n";
  }
  return file;
}

// Every address is written, so the range is the full 0x0000 to 0xFFFF and no fill byte can appear
// in the output.
TEST(HugeFileTest, TwoHundredThousandS19Lines) {
  TempDir dir;
  HugeFile file = hugeRecords(false);
  dir.write("big.s19", file.text);
  expectConversion(dir, {"big.s19"},
                   formatLine("big.s19", kS19Name) +
                       summaryLine(200000, "big.s19", 0x0000, 0xFFFF) +
                       outputLine("big.BIN", 0x10000, 0x0000, 0xFFFF),
                   "big.BIN", file.image);
}

TEST(HugeFileTest, TwoHundredThousandIntelHexLines) {
  TempDir dir;
  HugeFile file = hugeRecords(true);
  dir.write("big.hex", file.text);
  expectConversion(dir, {"big.hex"},
                   formatLine("big.hex", "HEX (Intel)") +
                       summaryLine(200000, "big.hex", 0x0000, 0xFFFF) +
                       outputLine("big.BIN", 0x10000, 0x0000, 0xFFFF),
                   "big.BIN", file.image);
}

// Line numbers past 65,535 are shown whole in messages.
TEST(HugeFileTest, ChecksumErrorFarDownAFileNamesItsTrueLine) {
  TempDir dir;
  std::string text;
  for (unsigned i = 0; i < 150000; ++i) {
    text += s1((i * 4) & 0xFFFF, "abcd") + "\n";
  }
  // The record's true checksum is 3D (04 + 12 + 34 + 78 = C2, complemented), so putting 0 in its
  // place is certain to be an error.
  const std::string good = s1(0x1234, "x");
  // A good record follows the bad one; the expected text ends at the error, so the reader must not
  // go on to it.
  text += quillet_test::withChecksum(good, 0) + "\n" + s1(0, "y") + "\n";
  dir.write("big.s19", text);
  expectFailure(dir, {"big.s19"},
                formatLine("big.s19", kS19Name) +
                    quillet_test::checksumError(150000, quillet_test::recordChecksum(good), 0),
                "big.BIN");
}

// ---- endless lines ----

TEST(LongLineTest, HundredThousandCharacterLineOfNoFormatFailsAtOnce) {
  TempDir dir;
  dir.write("long.txt", std::string(100000, 'x') + "\n");
  expectFailure(dir, {"long.txt"}, invalidFormatLine("long.txt"), "long.BIN");
}

TEST(LongLineTest, EveryPieceOfALongLineIsARecordOfItsOwn) {
  TempDir dir;
  // Each piece of 4,095 characters begins with "S0", a header, which is not examined behind its
  // type; the line after it is counted as line 26.
  std::string line(100000, 'Z');
  for (size_t at = 0; at < line.size(); at += 4095) {
    line.replace(at, 2, "S0");
  }
  dir.write("long.s19", kRecord + line + "\n" + s1(0x0103, "D") + "\n");
  expectConversion(dir, {"long.s19"},
                   formatLine("long.s19", kS19Name) + summaryLine(27, "long.s19", 0x0100, 0x0103) +
                       outputLine("long.BIN", 4, 0x0100, 0x0103),
                   "long.BIN", "ABCD");
}

TEST(LongLineTest, SecondPieceOfALongRecordLineFailsTheFormatTest) {
  TempDir dir;
  dir.write("long.s19", kRecord + "S0" + std::string(99998, 'Z') + "\n");
  expectFailure(dir, {"long.s19"}, formatLine("long.s19", kS19Name) + formatError("S19", 2),
                "long.BIN");
}

// Command files differ from record files here: an overlong line is not split into pieces but ends
// the run with its own message.
TEST(LongLineTest, LongCommandFileLineEndsTheRun) {
  TempDir dir;
  dir.write("list.qlc", std::string(100000, 'n') + "\n");
  expectFailure(dir, {"@list.qlc"}, processing("list.qlc") + longLineError("list.qlc"), "list.BIN");
}

// A name of length characters, in folders of 200-character names: a path that any system opens
// from the folder it is relative to, though the whole path from / may be too long to open.
std::string longPath(size_t length, const std::string& file) {
  std::string path;
  while (path.size() + file.size() + 201 <= length) {
    path += std::string(200, 'd') + "/";
  }
  path += std::string(length - path.size() - file.size(), 'f') + file;
  return path;
}

// Runs body in folder, so that paths relative to it may be longer than the whole ones.
void inFolder(const std::string& folder, const std::function<void()>& body) {
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  body();
  std::filesystem::current_path(before);
}

// The longest message that the sink formats on its stack is one byte shorter than its buffer;
// an Overlap line that names two long inputs reaches the buffer's size exactly, and one byte
// either side, and comes whole.
constexpr size_t kSinkBufferSize = 8192;

class MessageOfTheSinkBufferSize : public ::testing::TestWithParam<size_t> {};

TEST_P(MessageOfTheSinkBufferSize, ComesWhole) {
  const size_t length = GetParam();
  const size_t around = quillet_test::overlapLine(0x0100, 0x0102, "", "").size();
  const size_t names = length - around;
  const std::string first = longPath(names / 2, "a.s19");
  const std::string second = longPath(names - names / 2, "b.s19");
  TempDir dir;
  inFolder(dir.path(), [&] {
    for (const auto& [name, bytes] :
         {std::pair{first, kRecord}, std::pair{second, s1(0x0100, "XYZ") + "\n"}}) {
      std::filesystem::create_directories(std::filesystem::path(name).parent_path());
      std::ofstream(name, std::ios::binary) << bytes;
    }
  });
  const std::string overlap = quillet_test::overlapLine(0x0100, 0x0102, first, second);
  ASSERT_EQ(overlap.size(), length);
  RunResult result = quillet_test::runQuillet(dir, {first, second, "-NO", "-O=out.bin"});
  EXPECT_EQ(result.status, 255);
  const std::string expected = kBanner + loadedLines(first) + loadedLines(second) + overlap +
                               quillet_test::kNoOverlapRefused;
  EXPECT_TRUE(result.out == expected) << result.out.size() << " bytes, not " << expected.size();
  EXPECT_FALSE(dir.exists("out.bin"));
  inFolder(dir.path(), [] { std::filesystem::remove_all(std::string(200, 'd')); });
}

INSTANTIATE_TEST_SUITE_P(LongLineTest, MessageOfTheSinkBufferSize,
                         ::testing::Values(kSinkBufferSize - 1, kSinkBufferSize,
                                           kSinkBufferSize + 1),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return "AnOverlapLineOf" + std::to_string(info.param) + "Bytes";
                         });

TEST(LongLineTest, HundredThousandCharacterWordIsRefused) {
  TempDir dir;
  std::string word = "a" + std::string(99999, 'b');
  expectFailure(dir, {word}, wordTooLongError(word), "a.BIN");
  // The folder must hold nothing at all, which also rules out an output under a shortened form of
  // the long name.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// ---- random bytes given as each format ----

std::string randomBytes(size_t count, uint32_t seed) {
  // The C++ standard fixes the sequence of mt19937 for a given seed, so every platform gets the
  // same bytes. A standard distribution would not promise that, so the low 8 bits are taken
  // directly.
  std::mt19937 engine(seed);
  std::string bytes;
  bytes.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    bytes += static_cast<char>(engine() & 0xFF);
  }
  return bytes;
}

struct RandomCase {
  std::string name;
  std::string fileName;
  std::vector<std::string> options;
  int status;
  std::string lastLine;  // the expected error line, or the output's summary
  std::string outputName;
};

// GoogleTest finds this overload through the namespace of the row type, so it must stay in the
// same one.
void PrintTo(const RandomCase& row, std::ostream* os) {
  *os << row.name;
}

class RandomBytesTest : public ::testing::TestWithParam<RandomCase> {};

// The expected lines of the rows hold for the bytes this seed gives. With another seed the first
// line could pass for a known format, so check every row after a change.
const uint32_t kSeed = 20240611;

TEST_P(RandomBytesTest, EndsWithItsErrorOrSummary) {
  const RandomCase& row = GetParam();
  // Exactly one image's worth of bytes, so the binary row fills 0x0000 to 0xFFFF without a gap.
  const std::string bytes = randomBytes(0x10000, kSeed);
  TempDir dir;
  dir.write(row.fileName, bytes);
  std::vector<std::string> args = {row.fileName};
  args.insert(args.end(), row.options.begin(), row.options.end());
  for (bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "with an existing output file" : "without an output file");
    // Clears what the pass before may have written; removing a file that is not there is no error.
    std::filesystem::remove(dir.file(row.outputName));
    if (existing) {
      dir.write(row.outputName, kPreviousOutput);
      // The argument stays in the list, so the pass with an existing file must be the last. A
      // failing row must keep the old file even though -OV is given.
      args.push_back("-OV");
    }
    RunResult result = quillet_test::runQuillet(dir, args);
    EXPECT_EQ(result.status, row.status);
    EXPECT_EQ(result.err, "");
    // The echo is limited to 200 characters so that a failure does not fill the log.
    EXPECT_EQ(result.out.compare(0, kBanner.size(), kBanner), 0) << result.out.substr(0, 200);
    EXPECT_EQ(lastLine(result.out), row.lastLine);
    if (row.status != 0) {
      if (existing) {
        EXPECT_EQ(dir.read(row.outputName), kPreviousOutput);
      } else {
        EXPECT_FALSE(dir.exists(row.outputName));
      }
    } else if (row.fileName == "random.bin") {
      // A binary input is stored as it is, so the output equals the random input, control bytes
      // included.
      EXPECT_EQ(dir.read(row.outputName), bytes);
    } else {
      EXPECT_TRUE(dir.exists(row.outputName));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, RandomBytesTest,
    ::testing::Values(
        RandomCase{
            "AsS19ByName", "random.s19", {}, 255, invalidFormatLine("random.s19"), "random.BIN"},
        RandomCase{
            "AsHexByName", "random.hex", {}, 255, invalidFormatLine("random.hex"), "random.BIN"},
        RandomCase{
            "AsDbgByOption", "random.dat", {"-C=DBG"}, 255, formatError("DBG", 0), "random.BIN"},
        RandomCase{
            "AsS19ByOption", "random.dat", {"-C=S19"}, 255, formatError("S19", 0), "random.BIN"},
        RandomCase{
            "AsHexByOption", "random.dat", {"-C=HEX"}, 255, formatError("HEX", 0), "random.BIN"},
        RandomCase{"AsBinByName",
                   "random.bin",
                   {"-O=out.img"},
                   0,
                   outputLine("out.img", 0x10000, 0x0000, 0xFFFF),
                   "out.img"}),
    [](const ::testing::TestParamInfo<RandomCase>& info) { return info.param.name; });

// ---- NUL bytes ----

// Only blanks may follow a record: a NUL byte there is no blank.
TEST(NulByteTest, NulBehindARecordFailsItsLine) {
  TempDir dir;
  // The explicit length of 18 is needed: built from the bare literal, the string would end at its
  // leading NUL and be empty.
  dir.write("nul.s19",
            s1(0x0100, "AB") + std::string("\0trailing garbage\n", 18) + s1(0x0102, "C") + "\n");
  expectFailure(dir, {"nul.s19"}, formatLine("nul.s19", kS19Name) + formatError("S19", 0),
                "nul.BIN");
}

TEST(NulByteTest, NulInsideARecordCutsIt) {
  TempDir dir;
  std::string line = ihex(0x0010, "XYZ");
  line[9] = '\0';  // the first data digit
  dir.write("nul.hex", line + "\n");
  // The NUL acts as the end of the line, so the first data digit is missing. That gives the digit
  // error and not the format error.
  expectFailure(dir, {"nul.hex"}, formatLine("nul.hex", quillet_test::kHexName) + digitError(0),
                "nul.BIN");
}

TEST(NulByteTest, FileOfNulBytesIsOfNoFormat) {
  TempDir dir;
  dir.write("zeros.s19", std::string(5000, '\0'));
  expectFailure(dir, {"zeros.s19"}, invalidFormatLine("zeros.s19"), "zeros.BIN");
}

// With -C=S19 the format is not chosen from the content, so the format line appears and the first
// line fails the S19 test. Without the option the same bytes are refused as of no format.
TEST(NulByteTest, FileOfNulBytesReadAsS19Fails) {
  TempDir dir;
  dir.write("zeros.dat", std::string(5000, '\0'));
  expectFailure(dir, {"zeros.dat", "-C=S19"},
                formatLine("zeros.dat", kS19Name) + formatError("S19", 0), "zeros.BIN");
}

TEST(NulByteTest, NulBytesOfABinaryInputAreData) {
  TempDir dir;
  // Holds what text reading would treat specially: NUL, Ctrl-Z and CR LF. All six bytes must come
  // through, with no end of file at the 1A and no change to the line end.
  std::string data = std::string("\0\0\x1A\r\n\0", 6);
  dir.write("zeros.bin", data);
  expectConversion(
      dir, {"zeros.bin", "-O=out.img"},
      binaryLines("zeros.bin", 0, 6, 0) + chunkLine(6) + outputLine("out.img", 6, 0x0000, 0x0005),
      "out.img", data);
}

TEST(NulByteTest, NulInACommandFileLineEndsIt) {
  TempDir dir;
  dir.write("a.s19", kRecord);
  // The length of 20 counts both NUL bytes; without it the string would stop after a.s19. Each
  // line must be cut at its NUL, leaving the words a.s19 and -OV.
  dir.write("list.qlc", std::string("a.s19\0ignored\n-OV\0x\n", 20));
  // The existing file makes the second line matter: -OV must be recognised in spite of the bytes
  // behind it, and the old contents must give way to ABC.
  dir.write("list.BIN", kPreviousOutput);
  expectConversion(dir, {"@list.qlc"},
                   processing("list.qlc") + loadedLines("a.s19") + accepted("-OV") +
                       outputLine("list.BIN", 3, 0x0100, 0x0102),
                   "list.BIN", "ABC");
}

}  // namespace
