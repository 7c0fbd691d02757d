// Outputs that cannot be written whole: full devices, file-size limits, symbolic links, folders
// that take no new file, names of folders. A failed run leaves every file as it was, with its
// bytes, mode and identity, and no file of its own; a run that succeeds changes only the file
// that the output name leads to.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/e2e.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;
using quillet_test::RunResult;
using quillet_test::TempDir;

// How the program is started: as it is, under a file-size limit of 8 blocks, as a user whom
// permission bits bind, or both.
enum class Runner { kPlain, kLimit, kUnprivileged, kUnprivilegedLimit };

// A file, folder, symbolic link or FIFO in the run's folder.
struct Entry {
  enum class Kind { kFile, kFolder, kLink, kFifo };
  std::string path;
  Kind kind;
  std::string bytes;  // a file's bytes, a link's text
  unsigned mode;      // permission bits of a file or folder
  // For what a run changes: the file must still be the one it was (written in place).
  bool sameFile = false;
};

// The mode a new file gets: 0666 less the umask, as any new file.
constexpr unsigned kNewFileMode = 01000000;

Entry file(const std::string& path, const std::string& bytes, unsigned mode = 0644) {
  return Entry{path, Entry::Kind::kFile, bytes, mode};
}

Entry folder(const std::string& path, unsigned mode = 0755) {
  return Entry{path, Entry::Kind::kFolder, "", mode};
}

Entry linkTo(const std::string& path, const std::string& text) {
  return Entry{path, Entry::Kind::kLink, text, 0};
}

Entry fifo(const std::string& path) {
  return Entry{path, Entry::Kind::kFifo, "", 0600};
}

Entry inPlace(Entry entry) {
  entry.sameFile = true;
  return entry;
}

// A row, built by naming what it checks:
//   OutputFaultRow("FullDevice").files({file("a.s19", kInput)}).args({"a.s19", "-O=/dev/full"})
//       .out(lines).status(255)
// It runs under Runner::kPlain, succeeds and changes nothing unless told otherwise. Each setter
// returns the row; each getter of the same name gives what was set.
class OutputFaultRow {
 public:
  explicit OutputFaultRow(std::string name) { fields_.edit().name = std::move(name); }

  OutputFaultRow& runner(Runner runner) {
    fields_.edit().runner = runner;
    return *this;
  }
  // Made in this order; folder modes are set once all are made.
  OutputFaultRow& files(std::vector<Entry> files) {
    fields_.edit().files = std::move(files);
    return *this;
  }
  OutputFaultRow& args(std::vector<std::string> args) {
    fields_.edit().args = std::move(args);
    return *this;
  }
  // Standard output after the banner; a run that fails prints no summary line for its output.
  OutputFaultRow& out(std::string out) {
    fields_.edit().out = std::move(out);
    return *this;
  }
  OutputFaultRow& status(int status) {
    fields_.edit().status = status;
    return *this;
  }
  // Everything the run may leave different, and how.
  OutputFaultRow& changes(std::vector<Entry> changes) {
    fields_.edit().changes = std::move(changes);
    return *this;
  }

  const std::string& name() const { return fields_.get().name; }
  Runner runner() const { return fields_.get().runner; }
  const std::vector<Entry>& files() const { return fields_.get().files; }
  const std::vector<std::string>& args() const { return fields_.get().args; }
  const std::string& out() const { return fields_.get().out; }
  int status() const { return fields_.get().status; }
  const std::vector<Entry>& changes() const { return fields_.get().changes; }

 private:
  struct Fields {
    std::string name;
    Runner runner = Runner::kPlain;
    std::vector<Entry> files;
    std::vector<std::string> args;
    std::string out;
    int status = 0;
    std::vector<Entry> changes;
  };

  quillet_test::SharedFields<Fields> fields_;
};

void PrintTo(const OutputFaultRow& row, std::ostream* os) {
  *os << row.name();
}

const std::string kPrevious = quillet_test::kPreviousOutput;
const std::string kInput = quillet_test::s1(0x0100, "ABC") + "\n";
const std::string kWhole = quillet_test::patternBytes(0x10000, 13);

std::string loaded() {
  return quillet_test::formatLine("a.s19", quillet_test::kS19Name) +
         quillet_test::summaryLine(1, "a.s19", 0x0100, 0x0102);
}

std::string wholeLoaded() {
  return quillet_test::binaryLines("whole.bin", 0, 0x10000, 0) + quillet_test::chunkLines(0x10000);
}

const std::string kNoSpace = quillet_test::writeErrorLine("No space left on device");
const std::string kTooLarge = quillet_test::writeErrorLine("File too large");

// The words that start the program with its arguments, as the runner wants it.
std::vector<std::string> startWords(Runner runner, const std::vector<std::string>& args) {
  std::vector<std::string> words;
  if ((runner == Runner::kUnprivileged || runner == Runner::kUnprivilegedLimit) && geteuid() == 0) {
    words = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  }
  if (runner == Runner::kLimit || runner == Runner::kUnprivilegedLimit) {
    // The shell's own limit, 8 blocks, which the program inherits.
    words.insert(words.end(), {"/bin/sh", "-c", "ulimit -f 8; exec \"$0\" \"$@\""});
  }
  words.push_back(QUILLET_EXE);
  words.insert(words.end(), args.begin(), args.end());
  return words;
}

RunResult start(Runner runner, const std::vector<std::string>& args, const TempDir& dir) {
  std::vector<std::string> words = startWords(runner, args);
  std::string program = words.front();
  words.erase(words.begin());
  return quillet_test::runProgram(program, words, dir.path());
}

// The limit in bytes as the program gets it, since shells count blocks of different sizes.
unsigned long fileLimitBytes() {
  static const unsigned long bytes = [] {
    TempDir dir;
    std::vector<std::string> words = startWords(Runner::kLimit, {});
    words.back() = "/bin/cat";
    words.push_back("/proc/self/limits");
    std::string program = words.front();
    words.erase(words.begin());
    std::istringstream limits(quillet_test::runProgram(program, words, dir.path()).out);
    std::string line;
    while (std::getline(limits, line)) {
      // "Max file size  <soft>  <hard>  bytes"; "unlimited" reads as 0.
      if (line.rfind("Max file size", 0) == 0) {
        return strtoul(line.c_str() + 13, nullptr, 10);
      }
    }
    return 0ul;
  }();
  return bytes;
}

// Whether the unprivileged runner is refused a folder of mode 0555, as the rows need.
bool permissionBitsBind() {
  static const bool bind = [] {
    if (geteuid() == 0 && access("/usr/bin/setpriv", X_OK) != 0) {
      return false;
    }
    TempDir dir;
    chmod(dir.path().c_str(), 0755);
    fs::create_directory(dir.file("ro"));
    chmod(dir.file("ro").c_str(), 0555);
    std::vector<std::string> words = startWords(Runner::kUnprivileged, {});
    words.back() = "/bin/sh";
    words.insert(words.end(), {"-c", "test ! -w ro"});
    std::string program = words.front();
    words.erase(words.begin());
    return quillet_test::runProgram(program, words, dir.path()).status == 0;
  }();
  return bind;
}

// What a folder holds, one line per entry: kind, mode, bytes or link text, and which file it
// is. Long contents are shown by their size and a hash.
std::string shown(const std::string& bytes) {
  if (bytes.size() > 64) {
    return std::to_string(bytes.size()) + " bytes, hash " +
           std::to_string(std::hash<std::string>()(bytes));
  }
  std::string text = "\"";
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      text += static_cast<char>(c);
    } else {
      text += "\\x" + quillet_test::hexByte(c);
    }
  }
  return text + "\"";
}

std::string describe(const std::string& path, Entry::Kind kind, unsigned mode,
                     const std::string& bytes, const std::string& identity) {
  static const char* const kKinds[] = {"file", "folder", "link", "fifo"};
  char octal[16];
  snprintf(octal, sizeof octal, "%04o", mode);
  std::string line = path + ": " + kKinds[static_cast<int>(kind)];
  if (kind != Entry::Kind::kLink) {
    line += std::string(" ") + octal;
  }
  if (kind == Entry::Kind::kFile || kind == Entry::Kind::kLink) {
    line += " " + shown(bytes);
  }
  return identity.empty() ? line : line + ", " + identity;
}

struct Found {
  Entry::Kind kind;
  unsigned mode;
  std::string bytes;
  std::string identity;
};

std::map<std::string, Found> contents(const TempDir& dir) {
  std::map<std::string, Found> found;
  for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
    const std::string path = entry.path().lexically_relative(dir.path()).generic_string();
    struct stat status;
    if (lstat(entry.path().c_str(), &status) != 0) {
      ADD_FAILURE() << "cannot look at " << path;
      continue;
    }
    Found item{Entry::Kind::kFile, static_cast<unsigned>(status.st_mode & 07777), "",
               "file " + std::to_string(status.st_ino)};
    if (S_ISLNK(status.st_mode)) {
      item.kind = Entry::Kind::kLink;
      item.bytes = fs::read_symlink(entry.path()).string();
    } else if (S_ISDIR(status.st_mode)) {
      item.kind = Entry::Kind::kFolder;
    } else if (S_ISFIFO(status.st_mode)) {
      // Never opened: that would wait for a writer.
      item.kind = Entry::Kind::kFifo;
    } else {
      item.bytes = dir.read(path);
    }
    found[path] = item;
  }
  return found;
}

std::vector<std::string> lines(const std::map<std::string, Found>& found,
                               const std::vector<Entry>& changes) {
  std::vector<std::string> text;
  for (const auto& [path, item] : found) {
    // A file that the run replaced is a new one: only its content counts.
    const std::string& name = path;
    bool replaced = std::any_of(changes.begin(), changes.end(), [&name](const Entry& change) {
      return change.path == name && !change.sameFile;
    });
    text.push_back(describe(path, item.kind, item.mode, item.bytes, replaced ? "" : item.identity));
  }
  return text;
}

void make(const TempDir& dir, const Entry& entry) {
  const std::string path = dir.file(entry.path);
  switch (entry.kind) {
    case Entry::Kind::kFolder:
      fs::create_directories(path);
      break;
    case Entry::Kind::kFile:
      dir.write(entry.path, entry.bytes);
      chmod(path.c_str(), entry.mode);
      break;
    case Entry::Kind::kLink:
      fs::create_symlink(entry.bytes, path);
      break;
    case Entry::Kind::kFifo:
      mkfifo(path.c_str(), entry.mode);
      break;
  }
}

class OutputFaultTest : public ::testing::TestWithParam<OutputFaultRow> {};

TEST_P(OutputFaultTest, LeavesEveryFileAsItShould) {
  const OutputFaultRow& row = GetParam();
  const bool limited = row.runner() == Runner::kLimit || row.runner() == Runner::kUnprivilegedLimit;
  const bool unprivileged =
      row.runner() == Runner::kUnprivileged || row.runner() == Runner::kUnprivilegedLimit;
  const bool usesFullDevice =
      std::any_of(row.args().begin(), row.args().end(),
                  [](const std::string& arg) { return arg == "-O=/dev/full"; }) ||
      std::any_of(row.files().begin(), row.files().end(),
                  [](const Entry& entry) { return entry.bytes == "/dev/full"; });
  if (usesFullDevice && !fs::is_character_file("/dev/full")) {
    GTEST_SKIP() << "no /dev/full on this system";
  }
  if (limited && fileLimitBytes() == 0) {
    GTEST_SKIP() << "the file-size limit of the shell cannot be read from /proc/self/limits";
  }
  if (unprivileged && !permissionBitsBind()) {
    GTEST_SKIP() << "no user whom permission bits bind (root needs /usr/bin/setpriv)";
  }

  TempDir dir;
  // Open to the unprivileged user; the temporary folder itself is its creator's alone.
  chmod(dir.path().c_str(), 0755);
  std::vector<Entry> folders;
  for (const Entry& entry : row.files()) {
    make(dir, entry);
    if (entry.kind == Entry::Kind::kFolder) {
      folders.push_back(entry);
    }
  }
  for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
    chmod(dir.file(it->path).c_str(), it->mode);
  }

  std::map<std::string, Found> expected = contents(dir);
  const mode_t mask = umask(0);
  umask(mask);
  for (const Entry& change : row.changes()) {
    Found& item = expected[change.path];
    std::string identity = item.identity;
    item = Found{change.kind,
                 change.mode == kNewFileMode ? 0666 & ~static_cast<unsigned>(mask) : change.mode,
                 change.bytes, identity};
  }

  RunResult result = start(row.runner(), row.args(), dir);
  EXPECT_EQ(result.out, quillet_test::kBanner + row.out());
  EXPECT_EQ(result.status, row.status());
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(lines(contents(dir), row.changes()), lines(expected, row.changes()));
  if (usesFullDevice) {
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
  }

  for (const Entry& entry : folders) {
    chmod(dir.file(entry.path).c_str(), 0755);
  }
}

std::vector<OutputFaultRow> outputFaultRows() {
  return {
      // ---- devices that take no byte ----
      OutputFaultRow("FullDevice")
          .files({file("a.s19", kInput)})
          .args({"a.s19", "-O=/dev/full", "-OV"})
          .out(loaded() + kNoSpace)
          .status(255),
      OutputFaultRow("FullDeviceWithoutOverwriteStopsAtTheExistenceTest")
          .files({file("a.s19", kInput)})
          .args({"a.s19", "-O=/dev/full"})
          .out(loaded() + quillet_test::existsLine("/dev/full"))
          .status(255),
      OutputFaultRow("FullDeviceMeetsTheErrorAtTheFirstOfManyChunks")
          .files({file("whole.bin", kWhole)})
          .args({"whole.bin", "-O=/dev/full", "-OV"})
          .out(wholeLoaded() + kNoSpace)
          .status(255),

      // ---- a file-size limit stops the writing part way ----
      OutputFaultRow("FileLimitLeavesNoPartialOutput")
          .runner(Runner::kLimit)
          .files({file("whole.bin", kWhole)})
          .args({"whole.bin", "-O=out.img", "-OV"})
          .out(wholeLoaded() + kTooLarge)
          .status(255),
      OutputFaultRow("FileLimitLeavesTheExistingOutputAsItWas")
          .runner(Runner::kLimit)
          .files({file("whole.bin", kWhole), file("out.img", kPrevious, 0640)})
          .args({"whole.bin", "-O=out.img", "-OV"})
          .out(wholeLoaded() + kTooLarge)
          .status(255),

      // ---- symbolic links ----
      OutputFaultRow("LinkedFileGetsTheImageAndTheLinkStays")
          .files({file("a.s19", kInput), folder("real"), file("real/target.img", kPrevious, 0640),
                  linkTo("out.img", "real/target.img")})
          .args({"a.s19", "-O=out.img", "-OV"})
          .out(loaded() + quillet_test::outputLine("out.img", 3, 0x0100, 0x0102))
          .changes({file("real/target.img", "ABC", 0640)}),
      OutputFaultRow("DanglingLinkGetsItsFile")
          .files({file("a.s19", kInput), linkTo("out.img", "made.img")})
          .args({"a.s19", "-O=out.img"})
          .out(loaded() + quillet_test::outputLine("out.img", 3, 0x0100, 0x0102))
          .changes({file("made.img", "ABC", kNewFileMode)}),
      OutputFaultRow("WriteErrorLeavesTheLinkAndItsFileAsTheyWere")
          .runner(Runner::kLimit)
          .files({file("whole.bin", kWhole), folder("real"),
                  file("real/target.img", kPrevious, 0640), linkTo("out.img", "real/target.img")})
          .args({"whole.bin", "-O=out.img", "-OV"})
          .out(wholeLoaded() + kTooLarge)
          .status(255),
      OutputFaultRow("LinkToTheFullDeviceIsWrittenDirectly")
          .files({file("a.s19", kInput), linkTo("out.img", "/dev/full")})
          .args({"a.s19", "-O=out.img", "-OV"})
          .out(loaded() + kNoSpace)
          .status(255),

      // ---- names that cannot be files ----
      OutputFaultRow("OutputNamedLikeAFolder")
          .files({file("a.s19", kInput), folder("folder"), file("folder/keep", "k")})
          .args({"a.s19", "-O=folder", "-OV"})
          .out(loaded() + quillet_test::createLine("folder"))
          .status(255),
      OutputFaultRow("OutputNamedLikeAFolderWithoutOverwrite")
          .files({file("a.s19", kInput), folder("folder")})
          .args({"a.s19", "-O=folder"})
          .out(loaded() + quillet_test::existsLine("folder"))
          .status(255),
      OutputFaultRow("DefaultOutputNameThatIsAFolder")
          .files({file("a.s19", kInput), folder("a.BIN")})
          .args({"a.s19", "-OV"})
          .out(loaded() + quillet_test::createLine("a.BIN"))
          .status(255),
      OutputFaultRow("OutputInAMissingFolder")
          .files({file("a.s19", kInput)})
          .args({"a.s19", "-O=missing/out.img"})
          .out(loaded() + quillet_test::createLine("missing/out.img"))
          .status(255),
      // A link to a name in a missing folder names no file, which cannot be created.
      OutputFaultRow("LinkIntoAMissingFolder")
          .files({file("a.s19", kInput), linkTo("out.img", "missing/made.img")})
          .args({"a.s19", "-O=out.img"})
          .out(loaded() + quillet_test::createLine("out.img"))
          .status(255),
      OutputFaultRow("LinkIntoAMissingFolderWithOverwrite")
          .files({file("a.s19", kInput), linkTo("out.img", "missing/made.img")})
          .args({"a.s19", "-O=out.img", "-OV"})
          .out(loaded() + quillet_test::createLine("out.img"))
          .status(255),
      OutputFaultRow("OutputInAMissingFolderWithOverwrite")
          .files({file("a.s19", kInput)})
          .args({"a.s19", "-O=missing/out.img", "-OV"})
          .out(loaded() + quillet_test::createLine("missing/out.img"))
          .status(255),

      // ---- the existence test looks at the name and opens nothing ----
      // An output that its user may write but not read (written by the unprivileged user).
      OutputFaultRow("UnreadableOutputIsNotReplacedWithoutOverwrite")
          .runner(Runner::kUnprivileged)
          .files({file("a.s19", kInput), folder("rw", 0777), file("rw/out.img", kPrevious, 0222)})
          .args({"a.s19", "-O=rw/out.img"})
          .out(loaded() + quillet_test::existsLine("rw/out.img"))
          .status(255),
      OutputFaultRow("UnreadableOutputIsReplacedUnderOverwrite")
          .runner(Runner::kUnprivileged)
          .files({file("a.s19", kInput), folder("rw", 0777), file("rw/out.img", kPrevious, 0222)})
          .args({"a.s19", "-O=rw/out.img", "-OV"})
          .out(loaded() + quillet_test::outputLine("rw/out.img", 3, 0x0100, 0x0102))
          .changes({file("rw/out.img", "ABC", 0222)}),
      // Opening a FIFO for reading would wait for a writer that never comes.
      OutputFaultRow("FifoOutputWithoutOverwriteStopsAtTheExistenceTest")
          .files({file("a.s19", kInput), fifo("out.fifo")})
          .args({"a.s19", "-O=out.fifo"})
          .out(loaded() + quillet_test::existsLine("out.fifo"))
          .status(255),
      OutputFaultRow("LinkToAFifoWithoutOverwriteStopsAtTheExistenceTest")
          .files({file("a.s19", kInput), fifo("real.fifo"), linkTo("out.img", "real.fifo")})
          .args({"a.s19", "-O=out.img"})
          .out(loaded() + quillet_test::existsLine("out.img"))
          .status(255),

      // ---- folders without write permission ----
      OutputFaultRow("ReadOnlyFolderTakesNoNewOutput")
          .runner(Runner::kUnprivileged)
          .files({file("a.s19", kInput), folder("ro", 0555)})
          .args({"a.s19", "-O=ro/out.img", "-OV"})
          .out(loaded() + quillet_test::createLine("ro/out.img"))
          .status(255),
      OutputFaultRow("ReadOnlyFolderHasItsWritableOutputWrittenInPlace")
          .runner(Runner::kUnprivileged)
          .files({file("a.s19", kInput), folder("ro", 0555), file("ro/out.img", kPrevious, 0666)})
          .args({"a.s19", "-O=ro/out.img", "-OV"})
          .out(loaded() + quillet_test::outputLine("ro/out.img", 3, 0x0100, 0x0102))
          .changes({inPlace(file("ro/out.img", "ABC", 0666))}),
      OutputFaultRow("ReadOnlyFolderKeepsItsReadOnlyOutput")
          .runner(Runner::kUnprivileged)
          .files({file("a.s19", kInput), folder("ro", 0555), file("ro/out.img", kPrevious, 0444)})
          .args({"a.s19", "-O=ro/out.img", "-OV"})
          .out(loaded() + quillet_test::createLine("ro/out.img"))
          .status(255),
      OutputFaultRow("WritableFolderKeepsItsReadOnlyOutput")
          .runner(Runner::kUnprivileged)
          .files({file("a.s19", kInput), folder("rw", 0777), file("rw/out.img", kPrevious, 0444)})
          .args({"a.s19", "-O=rw/out.img", "-OV"})
          .out(loaded() + quillet_test::createLine("rw/out.img"))
          .status(255),
      // Written in place, the old image is gone before the error; a cut-off one must not stay.
      OutputFaultRow("ReadOnlyFolderEmptiesAnOutputWrittenInPlaceAfterAWriteError")
          .runner(Runner::kUnprivilegedLimit)
          .files(
              {file("whole.bin", kWhole), folder("ro", 0555), file("ro/out.img", kPrevious, 0666)})
          .args({"whole.bin", "-O=ro/out.img", "-OV"})
          .out(wholeLoaded() + kTooLarge)
          .status(255)
          .changes({inPlace(file("ro/out.img", "", 0666))}),
  };
}

// An output written in place loses its old image only once every message before it is out:
// with standard output full, a read-only folder's output stays as it was, and so do its other
// hard links.
TEST(OutputInPlace, LostMessagesLeaveTheOldOutput) {
  if (!fs::is_character_file("/dev/full")) {
    GTEST_SKIP() << "no /dev/full on this system";
  }
  if (!permissionBitsBind()) {
    GTEST_SKIP() << "no user whom permission bits bind (root needs /usr/bin/setpriv)";
  }
  TempDir dir;
  chmod(dir.path().c_str(), 0755);
  fs::create_directory(dir.file("ro"));
  dir.write("whole.bin", kWhole);
  dir.write("ro/out.img", kPrevious);
  chmod(dir.file("ro/out.img").c_str(), 0666);
  fs::create_hard_link(dir.file("ro/out.img"), dir.file("ro/other.img"));
  chmod(dir.file("ro").c_str(), 0555);
  const std::map<std::string, Found> before = contents(dir);
  std::vector<std::string> words =
      startWords(Runner::kUnprivileged, {"whole.bin", "-O=ro/out.img", "-OV"});
  const auto program = std::find(words.begin(), words.end(), std::string(QUILLET_EXE));
  words.insert(program, {"/bin/sh", "-c", "exec \"$0\" \"$@\" >/dev/full"});
  const std::string first = words.front();
  words.erase(words.begin());
  RunResult result = quillet_test::runProgram(first, words, dir.path());
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(lines(contents(dir), {}), lines(before, {}));
  chmod(dir.file("ro").c_str(), 0755);
}

INSTANTIATE_TEST_SUITE_P(, OutputFaultTest, ::testing::ValuesIn(outputFaultRows()),
                         [](const ::testing::TestParamInfo<OutputFaultRow>& info) {
                           return info.param.name();
                         });

}  // namespace
