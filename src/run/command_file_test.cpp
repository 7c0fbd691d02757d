/*
 * Runs the whole program in process with words such as "@cmd" and checks how command files are
 * found, split into lines and applied. The tests write small files into a temporary folder, call
 * runWords, and compare the exit status and the complete printed text, built from the quillet_test
 * line helpers, so a missing, extra or misplaced message fails the test. Most also look at the
 * output file, which a failing run must not leave behind. Table tests share one folder among their
 * rows, so what an earlier row wrote has to be overwritten or removed before the next run.
 */
#include "run/command_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "image/image.h"
#include "run/run_context.h"
#include "run/run_sequence.h"
#include "support/in_process_run.h"
#include "support/messages.h"
#include "support/process.h"
#include "support/string_sink.h"

namespace quillet {
namespace {

using quillet_test::accepted;
using quillet_test::formatLine;
using quillet_test::kBanner;
using quillet_test::kHexName;
using quillet_test::kSaveAreaFull;
using quillet_test::longLineError;
using quillet_test::namesNoFileLine;
using quillet_test::notFoundLine;
using quillet_test::openLine;
using quillet_test::Outcome;
using quillet_test::outputLine;
using quillet_test::processing;
using quillet_test::refused;
using quillet_test::runWords;
using quillet_test::summaryLine;
using quillet_test::TempDir;
using quillet_test::utf16Line;

// The output of a run that loaded nothing.
std::string emptyOutput(const std::string& name) {
  // An image with nothing loaded is reported with its first address above its last, 0xFFFF to
  // 0x0000, and a length of 0.
  return outputLine(name, 0, 0xFFFF, 0x0000);
}

// Command files are reached through the run, as a user names them: "@name" among the input
// words. Their names may be absolute, since the word begins with "@".
class CommandFileTest : public ::testing::Test {
 protected:
  // The long-name test builds its word as path("") followed by the rest, and writes the file
  // through path(rest), so both ways must give the same name.
  std::string path(const std::string& name) const { return dir_.file(name); }

  // Makes the parent folders first, so that a row can name a file such as "sub.d/cmd.QLC" without
  // preparing sub.d itself.
  void write(const std::string& name, const std::string& bytes) const {
    std::filesystem::create_directories(std::filesystem::path(path(name)).parent_path());
    dir_.write(name, bytes);
  }

  bool exists(const std::string& name) const { return dir_.exists(name); }
  std::string read(const std::string& name) const { return dir_.read(name); }

  // Googletest builds a new fixture object for each test, but all rows of a table use this one
  // folder, and a file left by one row is still there for the next.
  TempDir dir_;
};

// Intel HEX: three bytes at 0x0000.
const char kLowHex[] = ":03000000010203F7\n:00000001FF\n";

// The lines of name loaded as kLowHex.
std::string lowLoaded(const std::string& name) {
  // kLowHex holds two records, one with data and the end record; its three bytes from 0x0000 reach
  // 0x0002.
  return formatLine(name, kHexName) + summaryLine(2, name, 0x0000, 0x0002);
}

// Competing files hold different options, so the accepted line tells which one was opened: in the
// first row "-B-" can come only from cmd and "-OV" only from cmd.QLC. The expected output name
// also shows how the default is derived: the extension of the last path component gives way to
// .BIN, so cmd.txt leads to cmd.BIN, while the dot in sub.d is left alone.
TEST_F(CommandFileTest, DefaultExtension) {
  const struct {
    const char* name;
    // Name and content of each file that exists when the row runs; an empty list is how a row asks
    // for "not found".
    std::vector<std::pair<std::string, std::string>> files;
    std::string word;  // after the "@", relative to the folder
    // All the text after the banner; for a name that is not found this is the single not-found
    // line.
    std::string expected;
    int status;
  } cases[] = {
      {"name opened unchanged first",
       {{"cmd", "-B-\n"}, {"cmd.QLC", "-OV\n"}},
       "cmd",
       processing(path("cmd")) + accepted("-B-") + emptyOutput(path("cmd.BIN")),
       0},
      {".QLC appended after the first open failed",
       {{"cmd.QLC", "-OV\n"}},
       "cmd",
       processing(path("cmd.QLC")) + accepted("-OV") + emptyOutput(path("cmd.BIN")),
       0},
      {"not found shows the name with .QLC", {}, "cmd", notFoundLine(path("cmd.QLC")), 255},
      {"lower-case extension tried last",
       {{"cmd.qlc", "-OV\n"}},
       "cmd",
#ifdef _WIN32
       // Windows file names ignore case, so there cmd.QLC opens cmd.qlc.
       processing(path("cmd.QLC")) + accepted("-OV") + emptyOutput(path("cmd.BIN")),
#else
       processing(path("cmd.qlc")) + accepted("-OV") + emptyOutput(path("cmd.BIN")),
#endif
       0},
      {"name with a dot opened",
       {{"cmd.txt", "-B-\n"}},
       "cmd.txt",
       processing(path("cmd.txt")) + accepted("-B-") + emptyOutput(path("cmd.BIN")),
       0},
      {"name with a dot never extended",
       {{"cmd.txt.QLC", "-OV\n"}},
       "cmd.txt",
       notFoundLine(path("cmd.txt")),
       255},
      {"dot in a directory part does not count",
       {{"sub.d/cmd.QLC", "-OV\n"}},
       "sub.d/cmd",
       processing(path("sub.d/cmd.QLC")) + accepted("-OV") + emptyOutput(path("sub.d/cmd.BIN")),
       0},
      {"dot in a directory part, not found",
       {},
       "sub.d/cmd",
       notFoundLine(path("sub.d/cmd.QLC")),
       255},
      {"dot in a directory part, name opened unchanged",
       {{"sub.d/cmd", "-B-\n"}},
       "sub.d/cmd",
       processing(path("sub.d/cmd")) + accepted("-B-") + emptyOutput(path("sub.d/cmd.BIN")),
       0},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    // The names tried depend on which files are missing, so each row starts from none of them.
    // Were the cmd of the first row still there, the second would open it unchanged and never get
    // to .QLC. Removing a name that does not exist is no error for std::filesystem.
    std::filesystem::remove_all(path("sub.d"));
    for (const char* name : {"cmd", "cmd.QLC", "cmd.qlc", "cmd.txt", "cmd.txt.QLC", "cmd.BIN"}) {
      std::filesystem::remove(path(name));
    }
    for (const auto& file : row.files) {
      write(file.first, file.second);
    }
    Outcome outcome = runWords({"quillet", "@" + path(row.word)});
    EXPECT_EQ(outcome.status, row.status);
    EXPECT_EQ(outcome.out, kBanner + row.expected);
    if (row.status != 0) {
      EXPECT_FALSE(exists("cmd.BIN"));
    }
  }
}

// None of these files names an input, so every row must end with status 0 and an empty image; the
// rows differ just in which option lines are accepted. A line longer than 4095 characters is no
// failure here as long as it holds only blanks or a comment.
TEST_F(CommandFileTest, Lines) {
  // 5001 characters without a line feed, more than the line buffer holds. In the rows that put
  // "-OV\n" straight behind it, that text is still part of the comment and must not be accepted as
  // an option.
  const std::string longComment = ";" + std::string(5000, 'c');
  // With the three characters of "-B-" this makes 4095, the longest line allowed. Its line feed
  // and the terminator bring it to 4097, exactly kCommandLineSize. The row with the UTF-8 mark has
  // three bytes more in the file and must still pass, because the mark does not count.
  const std::string blanks4092(4092, ' ');
  const struct {
    const char* name;
    std::string content;
    std::string messages;  // between the Processing line and the summary
  } cases[] = {
      {"empty file", "", ""},
      {"comments and blank lines passed over",
       "; comment\n   ; indented\n\t;after a tab\n\n   \n\t \n\r\n;last", ""},
      {"option with a trailing comment", "-OV ; overwrite the output\n", accepted("-OV")},
      {"option with trailing blanks", "-OV \t \n", accepted("-OV")},
      {"leading separators and blanks after the word", "  \t-B-\t \n", accepted("-B-")},
      {"carriage returns dropped", "-OV\r\n-B-\r\n", accepted("-OV") + accepted("-B-")},
      {"last line without a line feed", "-OV\n-B-", accepted("-OV") + accepted("-B-")},
      {"Ctrl-Z ends the file", "-OV\n\x1A-C=HEX\n", accepted("-OV")},
      {"help and version words have no effect", "-?\n-h\n--help\n--version\n-OV\n",
       accepted("-?") + accepted("-h") + accepted("--help") + accepted("--version") +
           accepted("-OV")},
      // A comment is passed over whole, however long: nothing of it becomes a live line.
      {"a long comment", longComment + "-OV\n-B-\n", accepted("-B-")},
      {"a long comment behind separators", std::string(5000, ' ') + longComment + "-OV\n", ""},
      {"a long comment at the end", "-B-\n" + longComment, accepted("-B-")},
      {"a long line of blanks", std::string(9000, ' ') + "\n-B-\n", accepted("-B-")},
      {"4095 characters and the line feed are one line", "-B-" + blanks4092 + "\n-OV\n",
       accepted("-B-") + accepted("-OV")},
      {"4095 characters at the end", "-OV\n-B-" + blanks4092, accepted("-OV") + accepted("-B-")},
      // Windows editors start a file with a UTF-8 byte-order mark, which is no part of line 0.
      {"UTF-8 mark before a comment", "\xEF\xBB\xBF; made by Notepad\r\n-OV\r\n", accepted("-OV")},
      {"UTF-8 mark before an option", "\xEF\xBB\xBF-OV\n", accepted("-OV")},
      {"UTF-8 mark, 4095 characters and the line feed", "\xEF\xBB\xBF-B-" + blanks4092 + "\n-OV\n",
       accepted("-B-") + accepted("-OV")},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    // The rows all produce the same empty file, so a leftover would hide a run that wrote none.
    std::filesystem::remove(path("cmd.BIN"));
    write("cmd", row.content);
    Outcome outcome = runWords({"quillet", "@" + path("cmd")});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out,
              kBanner + processing(path("cmd")) + row.messages + emptyOutput(path("cmd.BIN")));
    // A run that loads nothing still creates its output file, with no bytes in it.
    EXPECT_EQ(read("cmd.BIN"), "");
  }
}

// The "-OV" ahead of the tested line shows that option lines take effect one by one: it is
// reported as accepted before the refusal. The expected text ends with the refusal, so neither
// lines for a.hex nor an output summary may follow.
TEST_F(CommandFileTest, RefusedOptionLineEndsTheRun) {
  write("a.hex", kLowHex);
  const struct {
    // One whole line of the command file. A blank inside belongs to the option, so "-S=10 00" is
    // refused for a bad digit instead of being taken as 10, and "-OV x" is not taken as "-OV".
    const char* word;
    // The reason printed depends on the place as well as the spelling: "-F=FF" and "--fill=FF" are
    // refused as belonging on the command line, not as unknown.
    const char* reason;
  } cases[] = {
      {"-X", "Unknown option"},           {"-S=zz", "Bad digit"},
      {"-S=10 00", "Bad digit"},          {"-S 2010", "Unknown option"},
      {"-OV x", "Unknown option"},        {"-C", "Expecting '=' or ':'"},
      {"-C=HEX DBG", "Unknown format"},   {"-L=", "Missing value"},
      {"-B=8000", "No value allowed"},    {"-V-xyz", "Unknown option"},
      {"-S=8000hh", "Bad digit"},         {"-L=60G0", "Bad digit"},
      {"-S=$", "Missing value"},          {"-L=h", "Missing value"},
      {"-C=", "Missing value"},           {"-+", "Unknown option"},
      {"-OV=1", "No value allowed"},      {"-C=BIN", "Unknown format"},
      {"-S=10000", "Value too large"},    {"-F=FF", "Command line only"},
      {"--fill=FF", "Command line only"}, {"--no-overlap", "Unknown option"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.word);
    // The input after the refused line is not loaded any more.
    write("cmd", std::string("-OV\n") + row.word + "\n" + path("a.hex") + "\n");
    Outcome outcome = runWords({"quillet", "@" + path("cmd")});
    EXPECT_EQ(outcome.status, 255);
    EXPECT_EQ(outcome.out,
              kBanner + processing(path("cmd")) + accepted("-OV") + refused(row.word, row.reason));
    EXPECT_FALSE(exists("cmd.BIN"));
  }
}

// The counterpart of the 4095-character rows in Lines: "-B-" and 4093 blanks make 4096 characters,
// one too many, and the option is not accepted even though only blanks follow it. The limit also
// holds for a last line without a line feed. Leading blanks are free only while nothing but a
// comment or the line's end follows them: after 4200 of them, the "x" makes the line too long.
TEST_F(CommandFileTest, LineLongerThan4095CharactersEndsTheRun) {
  write("a.hex", kLowHex);
  // The message is built from the command file's name alone, so one text serves every row.
  const std::string tooLong = longLineError(path("cmd"));
  const struct {
    const char* name;
    std::string content;
    std::string before;  // what the lines before the long one print
  } cases[] = {
      {"an option line of 4096 characters", "-B-" + std::string(4093, ' ') + "\n-OV\n", ""},
      {"an input line of 5000 characters", "-OV\n" + std::string(5000, 'n') + "\n",
       accepted("-OV")},
      {"4096 characters at the end", path("a.hex") + std::string(4096, ' '), ""},
      {"a comment behind a long run of blanks that holds more", std::string(4200, ' ') + "x;\n",
       ""},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    write("cmd", row.content);
    Outcome outcome = runWords({"quillet", "@" + path("cmd")});
    EXPECT_EQ(outcome.status, 255);
    EXPECT_EQ(outcome.out, kBanner + processing(path("cmd")) + row.before + tooLong);
    EXPECT_FALSE(exists("cmd.BIN"));
  }
}

// /dev/zero delivers zero bytes without a line feed or an end, so the run finishes only because
// reading stops at the line limit. Zero bytes must count as characters of the line: if they were
// passed over like leading blanks, this test would never return.
TEST_F(CommandFileTest, EndlessLineFromADevice) {
#ifdef _WIN32
  GTEST_SKIP() << "no /dev/zero";
#endif
  Outcome outcome = runWords({"quillet", "@/dev/zero", "-O=" + path("out.bin")});
  EXPECT_EQ(outcome.status, 255);
  EXPECT_EQ(outcome.out, kBanner + processing("/dev/zero") + longLineError("/dev/zero"));
  EXPECT_FALSE(exists("out.bin"));
}

TEST_F(CommandFileTest, LinesAreWholeNamesAndWholeOptions) {
  write("a.hex", kLowHex);
  // The option's value ends at the last character before the blanks and the comment, giving "my
  // out.bin" with its inner blank kept. The blank and tab behind the input name are cut off in the
  // same way.
  write("cmd", "-O=" + path("my out.bin") + "  ; blanks inside belong to the name\n" +
                   path("a.hex") + " \t\n");
  Outcome outcome = runWords({"quillet", "@" + path("cmd")});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, kBanner + processing(path("cmd")) + accepted("-O=" + path("my out.bin")) +
                             lowLoaded(path("a.hex")) +
                             outputLine(path("my out.bin"), 3, 0x0000, 0x0002));
  EXPECT_EQ(read("my out.bin"), std::string("\x01\x02\x03", 3));

  // Two names on one line are one name, which names no file here.
  write("cmd", path("a.hex") + " " + path("a.hex") + "\n");
  // The output is named on the command line, so the check for a file left behind has a known name
  // to look for.
  Outcome two = runWords({"quillet", "@" + path("cmd"), "-O=" + path("two.bin")});
  EXPECT_EQ(two.status, 255);
  EXPECT_EQ(two.out,
            kBanner + processing(path("cmd")) + openLine(path("a.hex") + " " + path("a.hex")));
  EXPECT_FALSE(exists("two.bin"));

  // A line that holds something but no name.
  write("cmd", "  =100  \n");
  // With nothing before the "=", the line has no name part. The message quotes the line without
  // its leading blanks but with the two trailing ones.
  Outcome none = runWords({"quillet", "@" + path("cmd"), "-O=" + path("none.bin")});
  EXPECT_EQ(none.status, 255);
  EXPECT_EQ(none.out, kBanner + processing(path("cmd")) + namesNoFileLine("=100  "));
  EXPECT_FALSE(exists("none.bin"));
}

TEST_F(CommandFileTest, LongNameStillGetsTheDefaultExtension) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows paths are shorter than 4095 characters";
#endif
  // A name of 4091 characters and ".QLC" make 4095, the longest name a word may give.
  std::string name = path("");
  // Builds the length from folders of 190 characters, since common file systems allow about 255 in
  // one path component. The loop stops once the prefix has at least 3891 characters and at most
  // 3890 + 191 = 4081, which leaves 10 to 200 for the last component, or up to 204 with ".QLC".
  std::string folder;
  while (name.size() + folder.size() + 200 < 4091) {
    folder += std::string(190, 'd') + "/";
  }
  std::string base(4091 - name.size() - folder.size(), 'n');
  std::filesystem::create_directories(name + folder);
  write(folder + base + ".QLC", "-OV\n");
  const std::string word = name + folder + base;
  // The case is worth testing only at exactly this length: 4091 + 4 = 4095, and the terminator
  // fills the 4096 bytes of a word.
  ASSERT_EQ(word.size(), 4091u);
  Outcome outcome = runWords({"quillet", "@" + word, "-O=" + path("out.bin")});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out,
            kBanner + processing(word + ".QLC") + accepted("-OV") + emptyOutput(path("out.bin")));
}

// A UTF-8 mark before an input line leaves the name as it is; a UTF-16 file is refused whole,
// its option lines unread too.
TEST_F(CommandFileTest, ByteOrderMarks) {
  write("a.hex", kLowHex);
  write("cmd", "\xEF\xBB\xBF" + path("a.hex") + "\r\n-OV\r\n");
  Outcome outcome = runWords({"quillet", "@" + path("cmd")});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, kBanner + processing(path("cmd")) + lowLoaded(path("a.hex")) +
                             accepted("-OV") + outputLine(path("cmd.BIN"), 3, 0x0000, 0x0002));
  // The loop below checks that refused files leave no cmd.BIN, so the one just written has to go.
  std::filesystem::remove(path("cmd.BIN"));
  for (const std::string& mark : {std::string("\xFF\xFE"), std::string("\xFE\xFF")}) {
    SCOPED_TRACE(mark == "\xFF\xFE" ? "little-endian" : "big-endian");
    std::string text = mark;
    // Widens each character to two bytes in the order its mark announces: "-" becomes 2D 00 after
    // FF FE and 00 2D after FE FF. The braces matter, because they make a string of the two listed
    // characters; parentheses would select the constructor taking a count and a fill character.
    for (char c : "-O=" + path("out.bin") + "\r\n" + path("a.hex") + "\r\n") {
      text += mark == "\xFF\xFE" ? std::string{c, '\0'} : std::string{'\0', c};
    }
    write("cmd", text);
    outcome = runWords({"quillet", "@" + path("cmd")});
    EXPECT_EQ(outcome.status, 255);
    EXPECT_EQ(outcome.out, kBanner + processing(path("cmd")) + utf16Line(path("cmd")));
    // Both possible outputs are checked: cmd.BIN would mean that the run went on under the default
    // name, out.bin that the "-O=" line had been read after all.
    EXPECT_FALSE(exists("cmd.BIN"));
    EXPECT_FALSE(exists("out.bin"));
  }
}

// Command files do not nest. The line is opened as an input whose name includes the "@", without a
// default extension, and the failed open ends the run before "-OV" is reached.
TEST_F(CommandFileTest, LineBeginningWithAtIsAnInput) {
  write("cmd", "@nothing-here\n-OV\n");
  Outcome outcome = runWords({"quillet", "@" + path("cmd")});
  EXPECT_EQ(outcome.status, 255);
  EXPECT_EQ(outcome.out, kBanner + processing(path("cmd")) + openLine("@nothing-here"));
  EXPECT_FALSE(exists("cmd.BIN"));
}

// The name is what remains once the leading blanks, the comment and the blanks before it are gone.
// Lines take effect in file order, so the messages for a.hex come before the accepted "-OV".
TEST_F(CommandFileTest, InputLinesAreLoaded) {
  write("a.hex", kLowHex);
  write("cmd", "  " + path("a.hex") + "  ; the rest is not part of the name\n-OV\n");
  Outcome outcome = runWords({"quillet", "@" + path("cmd")});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, kBanner + processing(path("cmd")) + lowLoaded(path("a.hex")) +
                             accepted("-OV") + outputLine(path("cmd.BIN"), 3, 0x0000, 0x0002));
  EXPECT_EQ(read("cmd.BIN"), std::string("\x01\x02\x03", 3));
}

TEST_F(CommandFileTest, OutputOptionOutlivesItsLine) {
  write("a.hex", kLowHex);
  // The lines after the option overwrite the line buffer; the saved copy keeps the name.
  write("cmd", "-O=" + path("out.img") + "\n; a comment line that is longer than the name\n" +
                   path("a.hex") + "\n");
  Outcome outcome = runWords({"quillet", "@" + path("cmd")});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, kBanner + processing(path("cmd")) + accepted("-O=" + path("out.img")) +
                             lowLoaded(path("a.hex")) +
                             outputLine(path("out.img"), 3, 0x0000, 0x0002));
  EXPECT_EQ(read("out.img"), std::string("\x01\x02\x03", 3));
  // The name given with "-O=" replaces the one derived from the command file, so no second output
  // may appear.
  EXPECT_FALSE(exists("cmd.BIN"));
}

// Each row comes down to whether the saved words and their terminators stay within 1024 bytes.
// After the 1020 bytes of four words, "-OV" takes 4 and fits exactly, while "-OVE" takes 5 and
// does not. The full-area message, with no accepted line, shows that a word must be saved before
// it can be applied.
TEST_F(CommandFileTest, SaveAreaOf1024Bytes) {
  // Four words of 254 characters take 4 * 255 = 1020 bytes with their terminators. Leading
  // zeros keep a Startaddr of 0, so the words change nothing else.
  const std::string w254 = "-S=" + std::string(251, '0');
  const std::string four = w254 + "\n" + w254 + "\n" + w254 + "\n" + w254 + "\n";
  const std::string fourAccepted =
      accepted(w254) + accepted(w254) + accepted(w254) + accepted(w254);
  // Half the load, 2 * 255 = 510 bytes. Two files of it and "-OV" make 1024; reading c1 three
  // times fails at the first word of the third reading, because 1020 bytes are already taken.
  const std::string two = w254 + "\n" + w254 + "\n";
  const std::string twoAccepted = accepted(w254) + accepted(w254);
  // Five words of 200 characters with comments behind them take 1005 bytes.
  const std::string w200 = "-S=" + std::string(197, '0');
  // Each line has 243 characters, but only 200 and a terminator are saved. After 5 * 201 = 1005
  // bytes, "-S=" with 15 zeros takes 19 and ends at 1024; with 16 zeros it would need 1025. If
  // comments were saved too, the fifth line would already overflow.
  const std::string commented = w200 + " ; " + std::string(40, 'k') + "\n";
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    // Given to one run as "@" words in this order; a name may appear more than once. The default
    // output name comes from the first, so it is c1.BIN in the rows with c2 as well.
    std::vector<std::string> commandFiles;
    std::string expected;  // between the banner and the summary
    bool completes;
  } cases[] = {
      {"a word that exactly fits",
       {{"c1", four + "-OV\n"}},
       {"c1"},
       processing(path("c1")) + fourAccepted + accepted("-OV"),
       true},
      {"one byte too many",
       {{"c1", four + "-OVE\n"}},
       {"c1"},
       processing(path("c1")) + fourAccepted + kSaveAreaFull,
       false},
      {"a one-character word once the area is full",
       {{"c1", four + "-OV\n-\n"}},
       {"c1"},
       processing(path("c1")) + fourAccepted + accepted("-OV") + kSaveAreaFull,
       false},
      {"shared across command files, fits",
       {{"c1", two}, {"c2", two + "-OV\n"}},
       {"c1", "c2"},
       processing(path("c1")) + twoAccepted + processing(path("c2")) + twoAccepted +
           accepted("-OV"),
       true},
      {"shared across command files, too many",
       {{"c1", two}, {"c2", two + "-OVE\n"}},
       {"c1", "c2"},
       processing(path("c1")) + twoAccepted + processing(path("c2")) + twoAccepted + kSaveAreaFull,
       false},
      {"shared across readings of one file",
       {{"c1", two}},
       {"c1", "c1", "c1"},
       processing(path("c1")) + twoAccepted + processing(path("c1")) + twoAccepted +
           processing(path("c1")) + kSaveAreaFull,
       false},
      {"comments behind words take no room, fits",
       {{"c1", commented + commented + commented + commented + commented +
                   "-S=" + std::string(15, '0') + "\n"}},
       {"c1"},
       processing(path("c1")) + accepted(w200) + accepted(w200) + accepted(w200) + accepted(w200) +
           accepted(w200) + accepted("-S=" + std::string(15, '0')),
       true},
      {"comments behind words take no room, too many",
       {{"c1", commented + commented + commented + commented + commented +
                   "-S=" + std::string(16, '0') + "\n"}},
       {"c1"},
       processing(path("c1")) + accepted(w200) + accepted(w200) + accepted(w200) + accepted(w200) +
           accepted(w200) + kSaveAreaFull,
       false},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    // Existence of c1.BIN is compared with the row's outcome below, so a file from an earlier
    // completed row would make a failing row look wrong.
    std::filesystem::remove(path("c1.BIN"));
    for (const auto& file : row.files) {
      write(file.first, file.second);
    }
    std::vector<std::string> words = {"quillet"};
    for (const std::string& name : row.commandFiles) {
      words.push_back("@" + path(name));
    }
    Outcome outcome = runWords(words);
    EXPECT_EQ(outcome.status, row.completes ? 0 : 255);
    // Nothing loaded and no Length: the empty image, whatever Startaddr says.
    EXPECT_EQ(outcome.out,
              kBanner + row.expected +
                  (row.completes ? outputLine(path("c1.BIN"), 0, 0xFFFF, 0x0000) : ""));
    // Checks both directions: a completed run leaves its file, and a run stopped by the full area
    // leaves none, although earlier options had been accepted.
    EXPECT_EQ(exists("c1.BIN"), row.completes);
  }
}

}  // namespace
}  // namespace quillet
