/*
 * Checks how one input word is split into a file name and binary parameters, mostly with tables of
 * words and their expected outcome. Each row gets a fresh copy of its word, a fresh spec and a
 * string sink, because parsing rewrites the word in place and reports refusals as text. The tables
 * cover command-file parsing, the stricter treatment of ';' on a command line, reads past the
 * terminator, the name lookup that leaves the word alone, and single hex fields. Printed messages
 * are compared in full, so a change of wording in the parser shows up here.
 */
#include "input/input_spec.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "support/messages.h"
#include "support/string_sink.h"

namespace quillet {
namespace {

using quillet_test::namesNoFileLine;
using quillet_test::parameterError;
using quillet_test::wrapError;

// These short names let the rows below name a result without its enum type.
constexpr InputSpecResult kNoName = InputSpecResult::kNoName;
constexpr InputSpecResult kAccepted = InputSpecResult::kAccepted;
constexpr InputSpecResult kRefused = InputSpecResult::kRefused;

// One word and what parsing it must leave behind. In rows refused for a reason other than
// wrap-around, the three numbers are fillers: the loop does not compare them.
struct SpecCase {
  std::string word;
  InputSpecResult result;
  bool isBinary;
  bool hasParameters;
  uint16_t loadAddress;
  int32_t dataLength;  // 0: the rest of the file, decided when it is open
  uint16_t dataOffset;
  // The exact message, or empty when nothing may be printed. The loop also searches this text for
  // "wrap" and "names no" to decide which further checks apply, so rewording those messages can
  // silently switch checks off.
  std::string printed;
  std::string name;  // the word as a text after the call
};

// Writes line ends and tabs as visible escapes, so that a failing row's trace stays on one line
// and "a.hex\n" can be told from "a.hex".
std::string shown(const std::string& word) {
  std::string text;
  for (char c : word) {
    text += c == '\n'   ? std::string("\\n")
            : c == '\r' ? std::string("\\r")
            : c == '\t' ? std::string("\\t")
                        : std::string(1, c);
  }
  return text;
}

TEST(ParseInputSpec, WordsAndTheirParameters) {
  // The wrap-around rows sit on both sides of the limit: 8000 + 8000 is 0x10000, which just fits,
  // while 8001 + 8000 is 0x10001 and is refused. The offset takes no part in that sum. A length of
  // 0 skips the check, so "F000,0" is accepted. The fields have their own limits too: 10000 is a
  // valid length but is refused as an offset, and a length of 10001 fails as an invalid parameter
  // before any sum is made.
  const SpecCase cases[] = {
      {"prog.s19", kAccepted, false, false, 0, 0, 0, "", "prog.s19"},
      {"prog.s19\n", kAccepted, false, false, 0, 0, 0, "", "prog.s19"},
      {"prog.s19\r\n", kAccepted, false, false, 0, 0, 0, "", "prog.s19"},
      {"PROG.BIN", kAccepted, true, false, 0, 0, 0, "", "PROG.BIN"},
      {"prog.bin", kAccepted, true, false, 0, 0, 0, "", "prog.bin"},
      {"x.Bin", kAccepted, true, false, 0, 0, 0, "", "x.Bin"},
      {".BIN", kAccepted, true, false, 0, 0, 0, "", ".BIN"},
      {"BIN", kAccepted, false, false, 0, 0, 0, "", "BIN"},
      {"a.b", kAccepted, false, false, 0, 0, 0, "", "a.b"},
      {"abin", kAccepted, false, false, 0, 0, 0, "", "abin"},
      {"a.bin.s19", kAccepted, false, false, 0, 0, 0, "", "a.bin.s19"},
      {"x.BIN\n", kAccepted, true, false, 0, 0, 0, "", "x.BIN"},
      // One name per input: blanks inside belong to it, blanks around it do not.
      {"fw v2.s19", kAccepted, false, false, 0, 0, 0, "", "fw v2.s19"},
      {"boot.hex app.s19\n", kAccepted, false, false, 0, 0, 0, "", "boot.hex app.s19"},
      {"fw v2.bin", kAccepted, true, false, 0, 0, 0, "", "fw v2.bin"},
      {"prog.bin \t", kAccepted, true, false, 0, 0, 0, "", "prog.bin"},
      {"prog.bin x", kAccepted, false, false, 0, 0, 0, "", "prog.bin x"},
      {"  prog.s19", kAccepted, false, false, 0, 0, 0, "", "prog.s19"},
      {"\t prog.s19 \n", kAccepted, false, false, 0, 0, 0, "", "prog.s19"},
      {"app.hex ; main program\n", kAccepted, false, false, 0, 0, 0, "", "app.hex"},
      {"app.bin;x", kAccepted, true, false, 0, 0, 0, "", "app.bin"},
      // Without a length the data are the rest of the file; nothing is printed yet.
      {"rom.img=", kAccepted, true, true, 0, 0, 0, "", "rom.img"},
      {"rom.img=$100", kAccepted, true, true, 0x100, 0, 0, "", "rom.img"},
      {"rom.img=FFFF", kAccepted, true, true, 0xFFFF, 0, 0, "", "rom.img"},
      {"rom.img=F000,0", kAccepted, true, true, 0xF000, 0, 0, "", "rom.img"},
      {"rom.img=8000,8000,10", kAccepted, true, true, 0x8000, 0x8000, 0x10, "", "rom.img"},
      {"rom.img=8001,8000", kRefused, true, true, 0x8001, 0x8000, 0, wrapError(0x8000, "rom.img"),
       "rom.img"},
      {"rom.img=FFFF,2", kRefused, true, true, 0xFFFF, 2, 0, wrapError(0x0002, "rom.img"),
       "rom.img"},
      {"rom.img=2,ffff", kRefused, true, true, 2, 0xFFFF, 0, wrapError(0xFFFF, "rom.img"),
       "rom.img"},
      {"rom.img=1,ffff", kAccepted, true, true, 1, 0xFFFF, 0, "", "rom.img"},
      {"rom.img=0,10000 is the whole image", kAccepted, true, true, 0, 0x10000, 0, "", "rom.img"},
      {"rom.img=1,10000", kRefused, true, true, 1, 0x10000, 0, wrapError(0x10000, "rom.img"),
       "rom.img"},
      {"rom.img=100,,20", kAccepted, true, true, 0x100, 0, 0x20, "", "rom.img"},
      {"rom.img= $10,\t$20,  $30\n", kAccepted, true, true, 0x10, 0x20, 0x30, "", "rom.img"},
      {"rom.img = 100 , 200\n", kAccepted, true, true, 0x100, 0x200, 0, "", "rom.img"},
      {"rom.img=100\t,200", kAccepted, true, true, 0x100, 0x200, 0, "", "rom.img"},
      {"rom.img,=5", kAccepted, true, true, 5, 0, 0, "", "rom.img"},
      {"rom.img, \t=5", kAccepted, true, true, 5, 0, 0, "", "rom.img"},
      {"data.img =100", kAccepted, true, true, 0x100, 0, 0, "", "data.img"},
      {"data.img\t \t=100", kAccepted, true, true, 0x100, 0, 0, "", "data.img"},
      {"data.img ,=100", kAccepted, true, true, 0x100, 0, 0, "", "data.img"},
      {"x.bin=", kAccepted, true, true, 0, 0, 0, "", "x.bin"},
      {"data.img =\n", kAccepted, true, true, 0, 0, 0, "", "data.img"},
      // Suffixes, comments and fields that end where they may.
      {"rom.img=8000h,200H,10h", kAccepted, true, true, 0x8000, 0x200, 0x10, "", "rom.img"},
      {"rom.img=8000h ; logo", kAccepted, true, true, 0x8000, 0, 0, "", "rom.img"},
      {"rom.img=8000;comment,1,2", kAccepted, true, true, 0x8000, 0, 0, "", "rom.img"},
      {"rom.img=8000,20 ;,30", kAccepted, true, true, 0x8000, 0x20, 0, "", "rom.img"},
      {"rom.img=8000,20h;x", kAccepted, true, true, 0x8000, 0x20, 0, "", "rom.img"},
      {"rom.img=00008000,000020", kAccepted, true, true, 0x8000, 0x20, 0, "", "rom.img"},
      // A '$' or an 'h' holds no number without its digits; nothing at all is 0.
      {"rom=$,h", kRefused, true, true, 0, 0, 0, parameterError("$", "rom"), "rom"},
      {"rom=1,h", kRefused, true, true, 0, 0, 0, parameterError("h", "rom"), "rom"},
      {"rom=1,2,$h", kRefused, true, true, 0, 0, 0, parameterError("$h", "rom"), "rom"},
      {"rom=$ ,2", kRefused, true, true, 0, 0, 0, parameterError("$", "rom"), "rom"},
      {"rom=H;x", kRefused, true, true, 0, 0, 0, parameterError("H", "rom"), "rom"},
      {"rom=,,", kAccepted, true, true, 0, 0, 0, "", "rom"},
      // An empty fourth field, or blanks there, is no parameter; anything else is refused.
      {"cfg.img=3000,100,10,", kAccepted, true, true, 0x3000, 0x100, 0x10, "", "cfg.img"},
      {"cfg.img=3000,100,10, \t ;c", kAccepted, true, true, 0x3000, 0x100, 0x10, "", "cfg.img"},
      {"cfg.img=3000,100,10,zz", kRefused, true, true, 0, 0, 0, parameterError("zz", "cfg.img"),
       "cfg.img"},
      {"cfg.img=3000,100,10, 4 ", kRefused, true, true, 0, 0, 0, parameterError("4", "cfg.img"),
       "cfg.img"},
      {"cfg.img=1,2,3,,5", kRefused, true, true, 0, 0, 0, parameterError("5", "cfg.img"),
       "cfg.img"},
      // Fields that are no number of their field.
      {"cfg.img=30 00", kRefused, true, true, 0, 0, 0, parameterError("30 00", "cfg.img"),
       "cfg.img"},
      {"cfg.img=30 00 \n", kRefused, true, true, 0, 0, 0, parameterError("30 00", "cfg.img"),
       "cfg.img"},
      {"rom.img=100 200\n", kRefused, true, true, 0, 0, 0, parameterError("100 200", "rom.img"),
       "rom.img"},
      {"rom.img=1 junk,2", kRefused, true, true, 0, 0, 0, parameterError("1 junk", "rom.img"),
       "rom.img"},
      {"rom.img=$ 10", kRefused, true, true, 0, 0, 0, parameterError("$ 10", "rom.img"), "rom.img"},
      {"rom.img=1O00,20", kRefused, true, true, 0, 0, 0, parameterError("1O00", "rom.img"),
       "rom.img"},
      {"rom.img=0x100", kRefused, true, true, 0, 0, 0, parameterError("0x100", "rom.img"),
       "rom.img"},
      {"rom.img=$$10", kRefused, true, true, 0, 0, 0, parameterError("$$10", "rom.img"), "rom.img"},
      {"rom.img=12G", kRefused, true, true, 0, 0, 0, parameterError("12G", "rom.img"), "rom.img"},
      {"rom.img=12345", kRefused, true, true, 0, 0, 0, parameterError("12345", "rom.img"),
       "rom.img"},
      {"rom.img=1,10001", kRefused, true, true, 0, 0, 0, parameterError("10001", "rom.img"),
       "rom.img"},
      {"rom.img=1,2,10000", kRefused, true, true, 0, 0, 0, parameterError("10000", "rom.img"),
       "rom.img"},
      {"rom.img=1,2,3x y", kRefused, true, true, 0, 0, 0, parameterError("3x y", "rom.img"),
       "rom.img"},
      {"rom.img= 12G;c,x", kRefused, true, true, 0, 0, 0, parameterError("12G", "rom.img"),
       "rom.img"},
      {"rom.img=8000hh", kRefused, true, true, 0, 0, 0, parameterError("8000hh", "rom.img"),
       "rom.img"},
      // After a comma only an '=' may open the parameters.
      {"prog.bin,100", kRefused, true, false, 0, 0, 0, parameterError("100", "prog.bin"),
       "prog.bin"},
      {"prog.bin, 100 ;c", kRefused, true, false, 0, 0, 0, parameterError("100", "prog.bin"),
       "prog.bin"},
      {"data.img,,=100", kRefused, false, false, 0, 0, 0, parameterError(",=100", "data.img"),
       "data.img"},
      {"prog.bin,", kRefused, true, false, 0, 0, 0, parameterError("", "prog.bin"), "prog.bin"},
      // The word ends at its line end; only separators may follow that.
      {"rom.img=100,200\r,30", kRefused, false, false, 0, 0, 0, parameterError(",30", "rom.img"),
       "rom.img"},
      {"a.hex\nb.hex", kRefused, false, false, 0, 0, 0, parameterError("b.hex", "a.hex"), "a.hex"},
      {"a.hex\n \r\n", kAccepted, false, false, 0, 0, 0, "", "a.hex"},
      {"a.hex\n b.hex\nc.hex", kRefused, false, false, 0, 0, 0, parameterError("b.hex", "a.hex"),
       "a.hex"},
      // Words that hold something but no name.
      {"=100", kRefused, false, false, 0, 0, 0, namesNoFileLine("=100"), "=100"},
      {",x", kRefused, false, false, 0, 0, 0, namesNoFileLine(",x"), ",x"},
      {" =5", kRefused, false, false, 0, 0, 0, namesNoFileLine(" =5"), " =5"},
      {";comment", kRefused, false, false, 0, 0, 0, namesNoFileLine(";comment"), ";comment"},
      {"=100\n", kRefused, false, false, 0, 0, 0, namesNoFileLine("=100"), "=100\n"},
      {"", kNoName, false, false, 0, 0, 0, "", ""},
      {" \t ", kNoName, false, false, 0, 0, 0, "", " \t "},
      {"\n", kNoName, false, false, 0, 0, 0, "", "\n"},
  };
  for (const SpecCase& row : cases) {
    SCOPED_TRACE("word \"" + shown(row.word) + "\"");
    // A row's word may carry a remark after " is ", which is not part of it.
    std::string word = row.word.substr(0, row.word.find(" is the"));
    // Taken after the remark is cut off and before the call, since parsing may overwrite word.
    // Without a remark, find gives npos and substr keeps the whole word.
    const std::string given = word;
    StringSink out;
    Sink sink = out.sink();
    // Values of an earlier word, which every call must clear.
    BinarySpec spec;
    spec.isBinary = true;
    spec.hasParameters = true;
    spec.loadAddress = 0x1111;
    spec.dataLength = 0x2222;
    spec.dataOffset = 0x3333;
    spec.endAddress = 0x4444;
    // &word[0] gives the parser a writable, terminated buffer, even for the empty word, where it
    // points at the terminator. These rows use the command-file place, so a ';' starts a comment.
    EXPECT_EQ(parseInputSpec(&word[0], spec, InputPlace::kCommandFile, sink), row.result);
    EXPECT_EQ(spec.isBinary, row.isBinary);
    EXPECT_EQ(spec.hasParameters, row.hasParameters);
    // The parser stores the three numbers only after every field has been read, and checks for
    // wrap-around after that. A wrap-around refusal therefore still carries its numbers: "FFFF,2"
    // leaves 0xFFFF and 2 in spec. For other refusals the numbers are not checked.
    if (row.result != kRefused || row.printed.find("wrap") != std::string::npos) {
      EXPECT_EQ(spec.loadAddress, row.loadAddress);
      EXPECT_EQ(spec.dataLength, row.dataLength);
      EXPECT_EQ(spec.dataOffset, row.dataOffset);
    }
    // Parsing neither clears nor sets endAddress, so the value planted above must survive in every
    // row, refused ones included.
    EXPECT_EQ(spec.endAddress, 0x4444);
    EXPECT_EQ(out.text, row.printed);
    // Going through c_str stops at the terminator the parser wrote. For "prog.s19\n" the string
    // object still has 9 characters after the call, the last of them now '\0', so comparing word
    // itself with the name would fail.
    EXPECT_EQ(std::string(word.c_str()), row.name);
    // Here the whole string is compared, not just the part up to the terminator. The parser must
    // return before it moves the name, so " =5" keeps its leading blank and "=100\n" its line end.
    if (row.result == kNoName || row.printed.find("names no") != std::string::npos) {
      EXPECT_EQ(word, given) << "a word that names no file is left unchanged";
    }
  }
}

// A command line has no comments: a ';' and what follows it fail the word, which a command-file
// line would take with its comment.
TEST(ParseInputSpec, CommandLineWordsHaveNoComments) {
  // The search for a ';' begins at the delimiter itself, so in "  a;b.hex" the delimiter is
  // already the fault. It ends at the line end: in "a.hex\n;x" the ';' is found only as text
  // behind the line, after the name has been cut out. Messages drop trailing blanks, which is why
  // "rom=8000,20 ;,30 " is reported as ";,30".
  const struct {
    const char* word;
    std::string printed;  // on the command line; "" where it is taken as in a command file
  } rows[] = {
      {"logo.img=2000;100", parameterError(";100", "logo.img")},
      {"a.hex;x", parameterError(";x", "a.hex")},
      {"a.hex ; main program", parameterError("; main program", "a.hex")},
      {"app.bin;", parameterError(";", "app.bin")},
      {"rom=8000,20 ;,30 ", parameterError(";,30", "rom")},
      {"rom.img, ;x", parameterError(";x", "rom.img")},
      // Before any other fault of the word: the ';' is read where it stands.
      {"rom=zz;1", parameterError(";1", "rom")},
      // Behind a line end a ';' is no comment either.
      {"a.hex\n;x", parameterError(";x", "a.hex")},
      {"a.hex\nb;c\nd", parameterError("b;c", "a.hex")},
      {"  a;b.hex", parameterError(";b.hex", "a")},
      // Without a name the word is refused as one that names no file, wherever it comes from.
      {";comment", namesNoFileLine(";comment")},
      {"a.hex", ""},
      {"rom=8000h,20", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.word);
    // The word is first parsed as a command-file line to get the outcome to compare with. Each run
    // needs its own copy, because the first would leave a shortened word for the second.
    StringSink fromFile;
    Sink fileSink = fromFile.sink();
    BinarySpec fileSpec;
    std::string fileWord = row.word;
    const InputSpecResult fileResult =
        parseInputSpec(&fileWord[0], fileSpec, InputPlace::kCommandFile, fileSink);

    StringSink out;
    Sink sink = out.sink();
    BinarySpec spec;
    std::string word = row.word;
    const InputSpecResult result = parseInputSpec(&word[0], spec, InputPlace::kCommandLine, sink);
    // An empty text means the place must make no difference: the result, the output and the word's
    // characters, those behind the terminator included, have to match the command-file run. The
    // two specs are not compared.
    if (row.printed.empty()) {
      EXPECT_EQ(result, fileResult);
      EXPECT_EQ(out.text, fromFile.text);
      EXPECT_EQ(word, fileWord);
    } else {
      // The command-file result plays no part here, and the word itself is not checked: a ';' on
      // the word's own line is refused before the name is cut out, text behind the line end only
      // afterwards.
      EXPECT_EQ(result, kRefused);
      EXPECT_EQ(out.text, row.printed);
    }
  }
}

// Guards the bounds of the parser's scans: the characters just behind the terminator would form
// valid parameters if a scan ran on.
TEST(ParseInputSpec, NothingBeyondTheTerminatorIsRead) {
  // A shorter word copied over a longer one leaves the old characters behind its terminator.
  struct Row {
    const char* earlier;
    const char* later;
  } rows[] = {
      {"abcdefg=100", "abcdef"},
      {"ab.bin =100", "ab.bin"},
      {"abcdef,=100", "abcde"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.earlier) + " then " + row.later);
    char buffer[32];
    memset(buffer, 0, sizeof buffer);
    // The second copy ends inside the first. After "abcdefg=100" and then "abcdef", the terminator
    // stands at index 6 where the 'g' was, and "=100" still follows from index 7. A parser that
    // stepped over the terminator as if it were a delimiter would find a load address of 0x100.
    strcpy(buffer, row.earlier);
    strcpy(buffer, row.later);
    StringSink out;
    Sink sink = out.sink();
    BinarySpec spec;
    EXPECT_EQ(parseInputSpec(buffer, spec, InputPlace::kCommandFile, sink), kAccepted);
    EXPECT_FALSE(spec.hasParameters);
    EXPECT_EQ(spec.loadAddress, 0);
    EXPECT_EQ(spec.dataLength, 0);
    EXPECT_EQ(spec.dataOffset, 0);
    // Only the name can make these words binary, as no parameters may be seen. The lower-case
    // search is enough for the names in this table.
    EXPECT_EQ(spec.isBinary, strstr(row.later, ".bin") != nullptr);
    EXPECT_EQ(out.text, "");
    EXPECT_STREQ(buffer, row.later);
  }
  // The delimiter is a space and only the terminator follows it.
  char spaced[] = "ab.img \0=100";
  // The array keeps all characters of the literal: the blank is at index 6, the terminator at 7
  // and "=100" starts at 8. Trimming the blank moves the end of the name to 6, and nothing from 7
  // on may be taken for a parameter.
  StringSink out;
  Sink sink = out.sink();
  BinarySpec spec;
  EXPECT_EQ(parseInputSpec(spaced, spec, InputPlace::kCommandFile, sink), kAccepted);
  // Reading the "=100" would turn this true, since any '=' parameters make an input binary
  // whatever its name.
  EXPECT_FALSE(spec.isBinary);
  EXPECT_EQ(spec.dataLength, 0);
  EXPECT_EQ(out.text, "");
}

// Both functions must agree on where a name begins and ends, so that a name looked up beforehand
// is the one the parser later leaves in the word.
TEST(InputWordName, TheNameThatParseInputSpecCutsOut) {
  // The name is found even where parsing would refuse the word, as in "rom.img, 1" or "a.hex\nb".
  // Only the first line is searched, so "\nb.hex" has no name although text follows.
  const struct {
    const char* word;
    const char* name;
  } rows[] = {
      {"rom=100", "rom"},
      {" a.hex \t", "a.hex"},
      {"fw v2.bin ,=5", "fw v2.bin"},
      {"a.hex;x", "a.hex"},
      {"a.hex\nb", "a.hex"},
      {"dir.x/in=100", "dir.x/in"},
      {"=100", ""},
      {"", ""},
      {" \t", ""},
      {";comment", ""},
      {"\nb.hex", ""},
      {"rom.img, 1", "rom.img"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(shown(row.word));
    // The view points into the row's own literal, which is only read. The length comes from the
    // view's two ends, as no terminator follows the name in "rom=100".
    const TextView name = inputWordName(viewOf(row.word));
    EXPECT_EQ(std::string(name.begin, name.end), row.name);
    std::string word = row.word;
    StringSink out;
    Sink sink = out.sink();
    BinarySpec spec;
    // The comparison with the parser needs an accepted word: refused words and those without a
    // name are covered by the view check alone. The parser works on a copy because it writes to
    // the word.
    if (parseInputSpec(&word[0], spec, InputPlace::kCommandFile, sink) == kAccepted) {
      EXPECT_STREQ(word.c_str(), row.name);
    }
  }
}

TEST(ReadHexField, ValueAndWhereTheCursorStops) {
  // In "  $1F,2" the field starts at 2, behind the blanks, and the cursor stops at 5, on the
  // comma. "10h ;c,d" stops at 4 because the blank behind the suffix is skipped too, and the ';'
  // there ends the parameters. In "10 x;c,d" the 'x' is met first, so the field is invalid and the
  // later ';' goes unnoticed.
  struct Row {
    const char* text;
    // The same text can pass or fail by this limit: "10000," is invalid under 0xFFFF and valid
    // under 0x10000. The value is reported either way, and a number too long for 32 bits is
    // expected as 0xFFFFFFFF rather than wrapped to a small one that might pass.
    uint32_t max;
    uint32_t value;
    bool valid;
    bool endsParameters;
    size_t start;  // of the field, after its leading separators
    // Index of the character the cursor rests on afterwards, or the text's length at its end. It
    // is compared for valid fields only.
    size_t stop;
  } rows[] = {
      {"100", 0xFFFF, 0x100, true, false, 0, 3},
      {"  $1F,2", 0xFFFF, 0x1F, true, false, 2, 5},
      {"\t 7", 0xFFFF, 7, true, false, 2, 3},
      {"abcdef\t", 0xFFFFFF, 0xABCDEF, true, false, 0, 7},
      {"fFfF", 0xFFFF, 0xFFFF, true, false, 0, 4},
      {"10 \t ,", 0xFFFF, 0x10, true, false, 0, 5},
      {"10000,", 0xFFFF, 0x10000, false, false, 0, 5},
      {"10000,", 0x10000, 0x10000, true, false, 0, 5},
      {"0010000,", 0x10000, 0x10000, true, false, 0, 7},
      {"123456789ABCDEF0123,", 0xFFFF, 0xFFFFFFFF, false, false, 0, 19},
      {"$$10,", 0xFFFF, 0, false, false, 0, 1},
      {"10 20,5", 0xFFFF, 0x10, false, false, 0, 3},
      {"10x", 0xFFFF, 0x10, false, false, 0, 2},
      {"10h", 0xFFFF, 0x10, true, false, 0, 3},
      {"10H,", 0xFFFF, 0x10, true, false, 0, 3},
      {"10h ;c,d", 0xFFFF, 0x10, true, true, 0, 4},
      {"10;c,d", 0xFFFF, 0x10, true, true, 0, 2},
      {"10 x;c,d", 0xFFFF, 0x10, false, false, 0, 3},
      {"", 0xFFFF, 0, true, false, 0, 0},
      {"$", 0xFFFF, 0, false, false, 0, 1},
      {"h,", 0xFFFF, 0, false, false, 0, 1},
      {"$h;", 0xFFFF, 0, false, true, 0, 2},
      {"$10h,", 0xFFFF, 0x10, true, false, 0, 4},
      {"=5,", 0xFFFF, 0, false, false, 0, 0},
      {",", 0xFFFF, 0, true, false, 0, 0},
      {" ,", 0xFFFF, 0, true, false, 1, 1},
      {"$ 10", 0xFFFF, 0, false, false, 0, 2},
      {"0x100,", 0xFFFF, 0, false, false, 0, 1},
      {"g1,", 0xFFFF, 0, false, false, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("field \"" + shown(row.text) + "\"");
    std::string text = row.text;
    // readHexField takes the cursor by reference and moves it, so the offsets below are measured
    // from the start of text, which has to stay alive and unmoved until then.
    const char* cursor = text.data();
    HexField field = readHexField(cursor, text.data() + text.size(), row.max);
    EXPECT_EQ(field.value, row.value);
    EXPECT_EQ(field.valid, row.valid);
    EXPECT_EQ(field.endsParameters, row.endsParameters);
    // Checked for invalid fields as well, because the parser's message quotes the text from this
    // position on.
    EXPECT_EQ(static_cast<size_t>(field.start - &text[0]), row.start);
    if (row.valid) {
      EXPECT_EQ(static_cast<size_t>(cursor - &text[0]), row.stop);
    }
    EXPECT_EQ(text, row.text) << "the field is not changed";
  }
}

}  // namespace
}  // namespace quillet
