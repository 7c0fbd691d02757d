// The memory map, the overlap guard and quiet runs: which input wrote which addresses, runs
// that refuse inputs writing the same address twice, and runs that print only their failures.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/e2e.h"

namespace {

using quillet_test::accepted;
using quillet_test::binaryLines;
using quillet_test::checksumError;
using quillet_test::chunkLine;
using quillet_test::existsLine;
using quillet_test::fillLine;
using quillet_test::formatError;
using quillet_test::formatLine;
using quillet_test::helpPage;
using quillet_test::InputFile;
using quillet_test::invalidFormatLine;
using quillet_test::kBanner;
using quillet_test::kEmptyMapLine;
using quillet_test::kHelpPageFile;
using quillet_test::kMapHeading;
using quillet_test::kNoOverlapRefused;
using quillet_test::kPreviousOutput;
using quillet_test::kS19Name;
using quillet_test::leftOutLine;
using quillet_test::lengthLine;
using quillet_test::mapLine;
using quillet_test::notFoundLine;
using quillet_test::openLine;
using quillet_test::optionRefusal;
using quillet_test::outputLine;
using quillet_test::overlapLine;
using quillet_test::overridden;
using quillet_test::parameterError;
using quillet_test::patternBytes;
using quillet_test::processing;
using quillet_test::refused;
using quillet_test::rewriteLine;
using quillet_test::RunCase;
using quillet_test::runWholeOutputCase;
using quillet_test::s1;
using quillet_test::s2;
using quillet_test::sameBytesLine;
using quillet_test::shorterLine;
using quillet_test::shorterThanStartLine;
using quillet_test::skipLine;
using quillet_test::summaryLine;
using quillet_test::windowError;
using quillet_test::withChecksum;
using quillet_test::wrapError;
using quillet_test::writeErrorLine;
using quillet_test::writingLine;

// a.s19 writes $0100-$010F; b.s19 writes $0108-$0117 over a's second half; c.s19 writes
// $0120-$012F, after a gap behind a; bank.s19 writes $0200-$020F and then $0208-$0217, over its
// own bytes; logo.img holds 32 bytes.
std::string aData() {
  // Tests that report $0108-$010F as one changed run need the last eight bytes here to differ from
  // the first eight of bData at each place. An equal byte would be reported as the same byte and
  // split the run, so keep that true if the arguments of patternBytes change.
  return patternBytes(16, 71);
}
std::string bData() {
  return patternBytes(16, 72);
}
std::string cData() {
  return patternBytes(16, 73);
}
// The last eight bytes here and the first eight of bank2 must differ place by place, because the
// tests expect $0208-$020F as a single run of changed bytes.
std::string bank1() {
  return patternBytes(16, 74);
}
std::string bank2() {
  return patternBytes(16, 75);
}
// The length of 32 ($20) matters to the failing runs: $FFF0 plus $20 passes the end of the image,
// an offset of $40 lies behind the last byte, and a length of $100 asks for more than there is.
std::string logo() {
  return patternBytes(32, 76);
}
// One S1 record and no end record, so the summary line counts one line. The record length of 16
// gives the last address: $0100 + $10 - 1 = $010F.
InputFile aFile() {
  return {"a.s19", s1(0x100, aData()) + "\n"};
}
InputFile bFile() {
  return {"b.s19", s1(0x108, bData()) + "\n"};
}
InputFile cFile() {
  return {"c.s19", s1(0x120, cData()) + "\n"};
}
// The second record starts eight bytes into the first, so the file rewrites $0208-$020F itself. A
// rewrite line therefore turns up for each run that loads it and reports overlaps, even when no
// other input is near.
InputFile bankFile() {
  return {"bank.s19", s1(0x200, bank1()) + "\n" + s1(0x208, bank2()) + "\n"};
}
InputFile logoFile() {
  return {"logo.img", logo()};
}
// The common set of inputs for a row. Which of them are loaded depends on the row's args alone, so
// a row can list the whole set and still expect a map of one file.
std::vector<InputFile> allFiles() {
  return {aFile(), bFile(), cFile(), bankFile(), logoFile()};
}

// The two lines a text input prints when it loads: the recognised format, then the summary with
// the line count and address range. An input that fails midway prints the first without the
// second, which is why failing rows call formatLine by itself.
std::string loaded(const std::string& name, unsigned low, unsigned high, unsigned lines = 1) {
  return formatLine(name, kS19Name) + summaryLine(lines, name, low, high);
}
std::string aLoaded() {
  return loaded("a.s19", 0x100, 0x10F);
}
std::string bLoaded() {
  return loaded("b.s19", 0x108, 0x117);
}
std::string cLoaded() {
  return loaded("c.s19", 0x120, 0x12F);
}
// Two records, so a count of two. The range runs from the start of the first record to the end of
// the second, $0208 + $0F = $0217.
std::string bankLoaded() {
  return loaded("bank.s19", 0x200, 0x217, 2);
}

// The map of a and b, and of a, the gap and c.
std::string abMap() {
  // An address belongs in the map to the input that wrote it last. Loaded after a, b is listed
  // with its whole range, and a keeps just the eight bytes in front of it.
  return kMapHeading + mapLine(0x100, 0x107, "a.s19") + mapLine(0x108, 0x117, "b.s19");
}
// The range is what both files wrote: from the higher start, $0108, to the lower end, $010F. The
// earlier writer is named first and the later one second.
std::string abOverlap() {
  return overlapLine(0x108, 0x10F, "a.s19", "b.s19");
}
// Later bytes replace earlier ones, so the image is eight bytes of a and all sixteen of b, 24 or
// $18 in total. This is the length the output lines of these runs state.
std::string abImage() {
  return aData().substr(0, 8) + bData();
}
// The gap gets a line of its own that shows the fill value. The value is unsigned here and a char
// in acImage; passing '\xFF' to this one would widen to a huge number where char is signed, so
// callers write 0xFF here and '\xFF' there.
std::string acMap(unsigned fill) {
  return kMapHeading + mapLine(0x100, 0x10F, "a.s19") + fillLine(0x110, 0x11F, fill) +
         mapLine(0x120, 0x12F, "c.s19");
}
// Sixteen bytes of a, sixteen of fill for $0110-$011F and sixteen of c make $30 bytes, the length
// in the matching output lines.
std::string acImage(char fill) {
  return aData() + std::string(16, fill) + cData();
}

// Runs a row whose out follows the banner.
void runAfterBanner(RunCase row) {
  // The row is taken by value so that the shared parameter stays unchanged while the banner is put
  // in front. Rows sent through here must leave kBanner out of their own out, or it would be
  // expected twice.
  row.out(kBanner + row.out());
  runWholeOutputCase(row);
}

// The expected text of these rows follows a fixed order: the lines of each input as it loads, the
// map, the overlap lines, the parts cut off by the window, the Verbose line, and last the output
// line or the refusal. A refused run has status 255 and no image.
std::vector<RunCase> commandLineCases() {
  const std::string ab = aLoaded() + bLoaded();
  const std::string ac = aLoaded() + cLoaded();
  std::vector<RunCase> cases;
  // Option values are hexadecimal, so -F=FF is the byte $FF. It has to show up twice, in the map's
  // fill line and in the sixteen gap bytes of the image.
  cases.push_back(RunCase("Map of inputs with a gap, which holds the fill byte")
                      .files(allFiles())
                      .args({"a.s19", "c.s19", "-M", "-F=FF"})
                      .out(ac + acMap(0xFF) + outputLine("a.BIN", 0x30, 0x100, 0x12F))
                      .outputName("a.BIN")
                      .image(acImage('\xFF')));
  // The parameters 110,10 are hexadecimal too: sixteen bytes of logo.img go to $0110, directly
  // behind a, so no fill line stands between the two. The image adds up as $10 + $10 + $E0 of fill
  // + $18 of bank = $118, which is $0217 - $0100 + 1.
  cases.push_back(RunCase("Map of adjacent inputs")
                      .files(allFiles())
                      .args({"a.s19", "bank.s19", "logo.img=110,10", "-Map"})
                      .out(aLoaded() + bankLoaded() + binaryLines("logo.img", 0x110, 0x10, 0) +
                           chunkLine(0x10) + kMapHeading + mapLine(0x100, 0x10F, "a.s19") +
                           mapLine(0x110, 0x11F, "logo.img") + fillLine(0x120, 0x1FF, 0) +
                           mapLine(0x200, 0x217, "bank.s19") +
                           rewriteLine(0x208, 0x20F, "bank.s19") +
                           outputLine("a.BIN", 0x118, 0x100, 0x217))
                      .outputName("a.BIN")
                      .image(aData() + logo().substr(0, 16) + std::string(0xE0, '\0') +
                             bank1().substr(0, 8) + bank2()));
  // Map reports the overlap but does not turn it into an error: the row sets no failing status and
  // expects the output line and a full image.
  cases.push_back(RunCase("Map alone with an overlap converts")
                      .files(allFiles())
                      .args({"a.s19", "b.s19", "-M"})
                      .out(ab + abMap() + abOverlap() + outputLine("a.BIN", 0x18, 0x100, 0x117))
                      .outputName("a.BIN")
                      .image(abImage()));
  // Both load lines are expected before the overlap line, so b is read to its end although its
  // bytes already collide. -OV permits replacing an existing output file and does nothing to
  // soften this refusal.
  cases.push_back(RunCase("NOoverlap with an overlap fails after the last input")
                      .files(allFiles())
                      .args({"a.s19", "b.s19", "-NO", "-OV"})
                      .out(ab + abOverlap() + kNoOverlapRefused)
                      .status(255)
                      .outputName("a.BIN"));
  // No map heading either: NOoverlap by itself reports overlaps, and a and c share no address. The
  // gap holds the default fill of zero.
  cases.push_back(RunCase("NOoverlap without overlaps prints nothing more")
                      .files(allFiles())
                      .args({"a.s19", "c.s19", "-NO"})
                      .out(ac + outputLine("a.BIN", 0x30, 0x100, 0x12F))
                      .outputName("a.BIN")
                      .image(acImage('\0')));
  cases.push_back(RunCase("Map and NOoverlap with an overlap")
                      .files(allFiles())
                      .args({"a.s19", "b.s19", "-M", "-NO", "-OV"})
                      .out(ab + abMap() + abOverlap() + kNoOverlapRefused)
                      .status(255)
                      .outputName("a.BIN"));
  // Map, NOoverlap and Verbose together fix the order of their output: the map first, then the
  // writing line, then the output line.
  cases.push_back(RunCase("Map and NOoverlap without overlaps")
                      .files(allFiles())
                      .args({"a.s19", "c.s19", "-NOoverlap", "-Map", "-V"})
                      .out(ac + acMap(0) + writingLine("a.BIN", 0x100, 0x12F) +
                           outputLine("a.BIN", 0x30, 0x100, 0x12F))
                      .outputName("a.BIN")
                      .image(acImage('\0')));
  // An overlap needs no second input. The rewrite line names the one file, and changed bytes
  // within it count against NOoverlap just as those between two files do.
  cases.push_back(RunCase("NOoverlap refuses a file that rewrites its own bytes")
                      .files(allFiles())
                      .args({"bank.s19", "-NO"})
                      .out(bankLoaded() + rewriteLine(0x208, 0x20F, "bank.s19") + kNoOverlapRefused)
                      .status(255)
                      .outputName("bank.BIN"));
  // The second reading owns the addresses, yet the line has the same name on both sides and is the
  // form for two inputs, not the rewrite form used within one. The output stays sixteen bytes
  // long.
  cases.push_back(RunCase("a file named twice is two inputs, which write the same bytes")
                      .files(allFiles())
                      .args({"a.s19", "a.s19", "-M"})
                      .out(aLoaded() + aLoaded() + kMapHeading + mapLine(0x100, 0x10F, "a.s19") +
                           sameBytesLine(0x100, 0x10F, "a.s19", "a.s19") +
                           outputLine("a.BIN", 16, 0x100, 0x10F))
                      .outputName("a.BIN")
                      .image(aData()));
  cases.push_back(RunCase("NOoverlap lets a file named twice pass: its bytes are the same")
                      .files(allFiles())
                      .args({"a.s19", "a.s19", "-NO"})
                      .out(aLoaded() + aLoaded() + sameBytesLine(0x100, 0x10F, "a.s19", "a.s19") +
                           outputLine("a.BIN", 16, 0x100, 0x10F))
                      .outputName("a.BIN")
                      .image(aData()));
  // The length between the commas is empty, so it is worked out from the file: $20 bytes less the
  // offset $10 leaves $10, announced by a length line before the others. Those bytes, 16 to 31 of
  // logo.img, land on $0108-$0117 and cover the second half of a.
  cases.push_back(
      RunCase("a binary input is named without its parameters")
          .files(allFiles())
          .args({"a.s19", "logo.img=108,,10", "-M"})
          .out(aLoaded() + lengthLine(0x10) + binaryLines("logo.img", 0x108, 0x10, 0x10) +
               skipLine(0x10) + chunkLine(0x10) + kMapHeading + mapLine(0x100, 0x107, "a.s19") +
               mapLine(0x108, 0x117, "logo.img") + overlapLine(0x108, 0x10F, "a.s19", "logo.img") +
               outputLine("a.BIN", 0x18, 0x100, 0x117))
          .outputName("a.BIN")
          .image(aData().substr(0, 8) + logo().substr(16)));
  // The window is $0108-$0117. Cut away are $0100-$0107 in front and $0118-$012F behind, the
  // latter holding the rest of the gap and all of c. What remains is the last eight bytes of a and
  // eight bytes of fill.
  cases.push_back(RunCase("the map shows the image before Startaddr and Length cut the window")
                      .files(allFiles())
                      .args({"a.s19", "c.s19", "-M", "-S=108", "-L=10"})
                      .out(ac + acMap(0) + leftOutLine(0x100, 0x107) + leftOutLine(0x118, 0x12F) +
                           outputLine("a.BIN", 0x10, 0x108, 0x117))
                      .outputName("a.BIN")
                      .image(aData().substr(8) + std::string(8, '\0')));
  // The window $0120-$012F contains nothing of a or b, but the overlap is judged on the whole
  // image. No left-out lines are expected, since the refusal ends the run before the window is
  // applied.
  cases.push_back(RunCase("NOoverlap counts overlaps outside the window")
                      .files(allFiles())
                      .args({"a.s19", "b.s19", "-NO", "-S=120", "-L=10"})
                      .out(ab + abOverlap() + kNoOverlapRefused)
                      .status(255)
                      .outputName("a.BIN"));
  // $F000 + $2000 is $11000, past the end of the 64 KiB image. The map must already have been
  // printed when this is found, so moving the window check forward would break this row.
  cases.push_back(RunCase("the map comes before the window is checked")
                      .files(allFiles())
                      .args({"a.s19", "-M", "-S=F000", "-L=2000"})
                      .out(aLoaded() + kMapHeading + mapLine(0x100, 0x10F, "a.s19") +
                           windowError(0x2000, 0xF000))
                      .status(255)
                      .outputName("a.BIN"));
  // An older a.BIN is in place and -OV is missing, so the run must fail, but after the map. A user
  // then sees the layout even when nothing can be written.
  cases.push_back(
      RunCase("the map comes before the output file is tested")
          .file(aFile())
          .file("a.BIN", kPreviousOutput)
          .args({"a.s19", "-M"})
          .out(aLoaded() + kMapHeading + mapLine(0x100, 0x10F, "a.s19") + existsLine("a.BIN"))
          .status(255)
          .outputName("a.BIN"));
  // The first record of bad.s19 is valid and the second line is a bare S. Error lines count from
  // zero, so the second line is reported as 1. Neither the map heading nor an overlap message may
  // follow, although both options are set.
  cases.push_back(RunCase("an input that fails ends the run before the map")
                      .file(aFile())
                      .file("bad.s19", s1(0x10, "ok") + "\nS\n")
                      .args({"a.s19", "bad.s19", "-M", "-NO"})
                      .out(aLoaded() + formatLine("bad.s19", kS19Name) + formatError("S19", 1))
                      .status(255)
                      .outputName("a.BIN"));
  // With no byte loaded the range is reported upside down, low $FFFF and high $0000, which marks
  // it as empty. The run still succeeds with a zero-length output, and NOoverlap has nothing to
  // refuse.
  cases.push_back(RunCase("a run that loaded nothing")
                      .file("empty.s19", "")
                      .args({"empty.s19", "-M", "-NO"})
                      .out(summaryLine(0, "empty.s19", 0xFFFF, 0x0000) + kMapHeading +
                           kEmptyMapLine + outputLine("empty.BIN", 0, 0xFFFF, 0x0000))
                      .outputName("empty.BIN"));
  // The map stays empty although four bytes are written: they come from the window, not from an
  // input. The fill $5A is the letter Z, hence the image.
  cases.push_back(RunCase("a run that loaded nothing with a window of the fill byte")
                      .file("empty.s19", "")
                      .args({"empty.s19", "-M", "-S=0", "-L=4", "-F=5A"})
                      .out(summaryLine(0, "empty.s19", 0xFFFF, 0x0000) + kMapHeading +
                           kEmptyMapLine + outputLine("empty.BIN", 4, 0, 3))
                      .outputName("empty.BIN")
                      .image("ZZZZ"));
  // $30100 and $30108 become $0100 and $0108. One file wrote both records, so the map joins them
  // into a single line for $0100-$0117 and reports the shared part as a rewrite. The data are
  // those of a and b, which lets abImage serve again.
  cases.push_back(RunCase("addresses beyond 64 KiB are mapped by their low 16 bits")
                      .file("high.s19", s2(0x30100, aData()) + "\n" + s2(0x30108, bData()) + "\n")
                      .args({"high.s19", "-M"})
                      .out(loaded("high.s19", 0x100, 0x117, 2) + kMapHeading +
                           mapLine(0x100, 0x117, "high.s19") +
                           rewriteLine(0x108, 0x10F, "high.s19") +
                           outputLine("high.BIN", 0x18, 0x100, 0x117))
                      .outputName("high.BIN")
                      .image(abImage()));
  // The record's last byte is at the top address, where a 16-bit counter stepping past the end
  // would return to zero. -L=10000 is hexadecimal, 65536 bytes, so the window spans the full
  // image. The map shows no fill line below $FFFC because that space lies in front of the first
  // input, not between two.
  cases.push_back(RunCase("a record ending at $FFFF in the map")
                      .file("end.s19", s1(0xFFFC, "WXYZ") + "\n")
                      .args({"end.s19", "-M", "-S=0", "-L=10000"})
                      .out(loaded("end.s19", 0xFFFC, 0xFFFF) + kMapHeading +
                           mapLine(0xFFFC, 0xFFFF, "end.s19") +
                           outputLine("end.BIN", 0x10000, 0, 0xFFFF))
                      .outputName("end.BIN")
                      .image(std::string(0xFFFC, '\0') + "WXYZ"));
  // Of two settings for the same option on the command line the later one counts. The overlap is
  // still there, but with both options off nothing mentions it and b's bytes win.
  cases.push_back(RunCase("-M- and -NO- switch both off")
                      .files(allFiles())
                      .args({"a.s19", "b.s19", "-M", "-NO", "-M-", "-NO-"})
                      .out(ab + outputLine("a.BIN", 0x18, 0x100, 0x117))
                      .outputName("a.BIN")
                      .image(abImage()));
  // Two dashes, a slash, lower case and a shortened word are accepted alike: /noover still means
  // NOoverlap.
  cases.push_back(RunCase("other spellings of both")
                      .files(allFiles())
                      .args({"a.s19", "b.s19", "--map", "/noover", "-OV"})
                      .out(ab + abMap() + abOverlap() + kNoOverlapRefused)
                      .status(255)
                      .outputName("a.BIN"));
  // NO is accepted as a short form but N is not. The refusal is the sole text behind the banner,
  // since the option words are checked before an input is read.
  cases.push_back(RunCase("-N is no option")
                      .files(allFiles())
                      .args({"a.s19", "b.s19", "-N"})
                      .out(optionRefusal("-N", "Unknown option"))
                      .status(255)
                      .outputName("a.BIN"));
  // Map is a switch that takes a plus or minus sign at most, so =1 is refused before a.s19 is
  // loaded.
  cases.push_back(RunCase("Map takes no value")
                      .files(allFiles())
                      .args({"a.s19", "-M=1"})
                      .out(optionRefusal("-M=1", "No value allowed"))
                      .status(255)
                      .outputName("a.BIN"));
  return cases;
}

// The fixture holds no state; it exists to give these rows their own suite name.
class OnTheCommandLine : public ::testing::TestWithParam<RunCase> {};

TEST_P(OnTheCommandLine, Run) {
  runAfterBanner(GetParam());
}

// googletest asks the last argument for the name of each test and needs these names to be unique
// within the suite, so a new row should have a title of its own.
INSTANTIATE_TEST_SUITE_P(MemoryMap, OnTheCommandLine, ::testing::ValuesIn(commandLineCases()),
                         quillet_test::runCaseName);

// A boot loader and an application that both write the same reset vectors are no conflict:
// overlap runs are split by whether a rewrite changed a byte, and NOoverlap fails a run only
// when one did. boot.hex writes $F000-$F00F and the vectors at $FFFC-$FFFF; app.hex writes
// $8000-$800F and the same vectors; vec.hex the vectors alone; newvec.hex vectors whose last two
// bytes differ; twice.hex its vectors twice.
std::vector<RunCase> sameBytesCases() {
  // The length is given because the last byte is zero: built from the literal alone, the string
  // would stop there and hold three bytes.
  const std::string vectors("\x12\x34\x80\x00", 4);
  // The first two bytes equal those of vectors and the last two differ. This splits $FFFC-$FFFF
  // into a part that kept its bytes and a part that changed.
  const std::string changed("\x12\x34\xF0\x01", 4);
  const std::string boot = patternBytes(16, 91);
  const std::string app = patternBytes(16, 92);
  // Each record becomes a line and the end record is added once at the end, so the line count in a
  // summary is one more than the number of records: 3 for boot.hex, 2 for vec.hex.
  auto hexFile = [](const std::string& name, const std::vector<std::string>& records) {
    std::string text;
    for (const std::string& record : records) {
      text += record + "\n";
    }
    return InputFile{name, text + quillet_test::kHexEnd + "\n"};
  };
  const std::vector<InputFile> all = {
      hexFile("boot.hex", {quillet_test::ihex(0xF000, boot), quillet_test::ihex(0xFFFC, vectors)}),
      hexFile("app.hex", {quillet_test::ihex(0x8000, app), quillet_test::ihex(0xFFFC, vectors)}),
      hexFile("vec.hex", {quillet_test::ihex(0xFFFC, vectors)}),
      hexFile("newvec.hex", {quillet_test::ihex(0xFFFC, changed)}),
      hexFile("twice.hex",
              {quillet_test::ihex(0xFFFC, vectors), quillet_test::ihex(0xFFFC, vectors)}),
  };
  // Counterpart of loaded for the hex inputs: the same pair of lines with the other format name,
  // and a line count that must include the end record.
  auto read = [](const std::string& name, unsigned lines, unsigned low, unsigned high) {
    return formatLine(name, quillet_test::kHexName) + summaryLine(lines, name, low, high);
  };
  const std::string bootLoaded = read("boot.hex", 3, 0xF000, 0xFFFF);
  const std::string appLoaded = read("app.hex", 3, 0x8000, 0xFFFF);
  const std::string vecLoaded = read("vec.hex", 2, 0xFFFC, 0xFFFF);
  const std::string newLoaded = read("newvec.hex", 2, 0xFFFC, 0xFFFF);
  const std::string sameVectors = sameBytesLine(0xFFFC, 0xFFFF, "boot.hex", "app.hex");
  // The image from $8000 to $FFFF: 16 bytes of app, zeros up to $F000, 16 bytes of boot, $FEC
  // zeros for $F010-$FFFB and the four vector bytes. $7000 + $10 + $FEC + 4 gives $8000, the
  // length in the output line.
  const std::string bootApp =
      app + std::string(0x7000 - 16, '\0') + boot + std::string(0xFEC, '\0') + vectors;
  std::vector<RunCase> cases;
  // Map lines are sorted by address, not by input, so app.hex comes first although it was loaded
  // second. As the last writer it also owns the vectors, even though its bytes changed nothing
  // there.
  cases.push_back(RunCase("the same vectors in the map")
                      .files(all)
                      .args({"boot.hex", "app.hex", "-M", "-O=rom.bin"})
                      .out(kBanner + bootLoaded + appLoaded + kMapHeading +
                           mapLine(0x8000, 0x800F, "app.hex") + fillLine(0x8010, 0xEFFF, 0) +
                           mapLine(0xF000, 0xF00F, "boot.hex") + fillLine(0xF010, 0xFFFB, 0) +
                           mapLine(0xFFFC, 0xFFFF, "app.hex") + sameVectors +
                           outputLine("rom.bin", 0x8000, 0x8000, 0xFFFF))
                      .outputName("rom.bin")
                      .image(bootApp));
  // The line about the same bytes is printed without Map, so a run that passes still tells the
  // user that two inputs met. No refusal follows and the output is written.
  cases.push_back(RunCase("the same vectors pass NOoverlap, which says so")
                      .files(all)
                      .args({"boot.hex", "app.hex", "-NO", "-O=rom.bin"})
                      .out(kBanner + bootLoaded + appLoaded + sameVectors +
                           outputLine("rom.bin", 0x8000, 0x8000, 0xFFFF))
                      .outputName("rom.bin")
                      .image(bootApp));
  // No out is set, so the standard output must be empty. Quiet drops the line about the same bytes
  // because it belongs to a successful run.
  cases.push_back(RunCase("the same vectors pass NOoverlap in silence under Quiet")
                      .files(all)
                      .args({"boot.hex", "app.hex", "-NO", "-Q", "-O=rom.bin"})
                      .outputName("rom.bin")
                      .image(bootApp));
  // The bytes 12 34 are written again unchanged, while 80 00 becomes F0 01. One overlap of four
  // bytes therefore gives two lines, split between $FFFD and $FFFE.
  const std::string mixed = sameBytesLine(0xFFFC, 0xFFFD, "boot.hex", "newvec.hex") +
                            overlapLine(0xFFFE, 0xFFFF, "boot.hex", "newvec.hex");
  // The output is named after the first input. Its length is 16 bytes of boot + $FEC of fill + 4
  // vector bytes = $1000.
  cases.push_back(RunCase("vectors of which two bytes changed, in the map")
                      .files(all)
                      .args({"boot.hex", "newvec.hex", "-M"})
                      .out(kBanner + bootLoaded + newLoaded + kMapHeading +
                           mapLine(0xF000, 0xF00F, "boot.hex") + fillLine(0xF010, 0xFFFB, 0) +
                           mapLine(0xFFFC, 0xFFFF, "newvec.hex") + mixed +
                           outputLine("boot.BIN", 0x1000, 0xF000, 0xFFFF))
                      .outputName("boot.BIN")
                      .image(boot + std::string(0xFEC, '\0') + changed));
  // Two changed bytes are enough to refuse the run. Without Quiet the harmless half of the overlap
  // is still listed ahead of the changed half.
  cases.push_back(RunCase("vectors of which two bytes changed fail NOoverlap")
                      .files(all)
                      .args({"boot.hex", "newvec.hex", "-NO"})
                      .out(kBanner + bootLoaded + newLoaded + mixed + kNoOverlapRefused)
                      .status(255)
                      .outputName("boot.BIN"));
  // Quiet keeps what explains the failure and nothing more: the line for $FFFC-$FFFD is dropped,
  // the one for $FFFE-$FFFF stays in front of the refusal.
  cases.push_back(
      RunCase("under Quiet only the changed bytes' line is the failure's message")
          .files(all)
          .args({"boot.hex", "newvec.hex", "-NO", "-Q"})
          .out(overlapLine(0xFFFE, 0xFFFF, "boot.hex", "newvec.hex") + kNoOverlapRefused)
          .status(255)
          .outputName("boot.BIN"));
  // Three inputs on the same addresses still give one line. It names the first and the last
  // writer, boot.hex and app.hex, and leaves out vec.hex between them.
  cases.push_back(RunCase("three writers of the same vectors")
                      .files(all)
                      .args({"boot.hex", "vec.hex", "app.hex", "-NO", "-O=rom.bin"})
                      .out(kBanner + bootLoaded + vecLoaded + appLoaded + sameVectors +
                           outputLine("rom.bin", 0x8000, 0x8000, 0xFFFF))
                      .outputName("rom.bin")
                      .image(bootApp));
  // At $FFFE the bytes go from 80 00 to F0 01 and back to 80 00, so the image ends as it began. It
  // must fail all the same: a change on the way is remembered, and comparing just the first and
  // last writer would miss it. The middle file is again not named.
  cases.push_back(RunCase("three writers of which the middle one changed the vectors")
                      .files(all)
                      .args({"boot.hex", "newvec.hex", "app.hex", "-NO"})
                      .out(kBanner + bootLoaded + newLoaded + appLoaded + sameVectors.substr(0, 0) +
                           sameBytesLine(0xFFFC, 0xFFFD, "boot.hex", "app.hex") +
                           overlapLine(0xFFFE, 0xFFFF, "boot.hex", "app.hex") + kNoOverlapRefused)
                      .status(255)
                      .outputName("boot.BIN"));
  // A repeated record within one file is judged like one from two files: unchanged bytes pass.
  // With -S=FFFC and no length the output runs from there to the last loaded address, four bytes.
  cases.push_back(RunCase("a file that writes its vectors twice")
                      .files(all)
                      .args({"twice.hex", "-NO", "-S=FFFC"})
                      .out(kBanner + read("twice.hex", 3, 0xFFFC, 0xFFFF) +
                           quillet_test::sameRewriteLine(0xFFFC, 0xFFFF, "twice.hex") +
                           outputLine("twice.BIN", 4, 0xFFFC, 0xFFFF))
                      .outputName("twice.BIN")
                      .image(vectors));
  return cases;
}

class OverlapsOfTheSameBytes : public ::testing::TestWithParam<RunCase> {};

TEST_P(OverlapsOfTheSameBytes, Run) {
  // These rows put the banner into their own out, because some of them run under Quiet and expect
  // none. They must not go through runAfterBanner.
  runWholeOutputCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(MemoryMap, OverlapsOfTheSameBytes, ::testing::ValuesIn(sameBytesCases()),
                         quillet_test::runCaseName);

// Both options count after the last input, so a command file may give them anywhere, even
// behind its inputs, and they cover the inputs of the command line too.
std::vector<RunCase> commandFileCases() {
  const std::string ab = aLoaded() + bLoaded();
  std::vector<RunCase> cases;
  // Adds the row's text as a file named list to the common inputs, so each row can bring its own
  // command file while the S-record files stay the same.
  auto files = [](const std::string& list) {
    std::vector<InputFile> all = allFiles();
    all.push_back({"list", list});
    return all;
  };
  // The accepted line stands where the option was read, behind b, but the map covers both inputs
  // read before it. The output takes its name from the command file, list.BIN, since that is the
  // first input word.
  cases.push_back(RunCase("Map after the last input of a command file")
                      .files(files("a.s19\nb.s19\n-M\n"))
                      .args({"@list"})
                      .out(processing("list") + ab + accepted("-M") + abMap() + abOverlap() +
                           outputLine("list.BIN", 0x18, 0x100, 0x117))
                      .outputName("list.BIN")
                      .image(abImage()));
  // The text behind the semicolon is a comment and does not appear in the accepted line. -OV on
  // the command line again has no say in the overlap check.
  cases.push_back(
      RunCase("NOoverlap after the last input of a command file")
          .files(files("a.s19\nb.s19\n-NO ; refuse overlaps\n"))
          .args({"@list", "-OV"})
          .out(processing("list") + ab + accepted("-NO") + abOverlap() + kNoOverlapRefused)
          .status(255)
          .outputName("list.BIN"));
  // With the option on the first line its accepted line comes before the load lines; nothing else
  // moves.
  cases.push_back(RunCase("NOoverlap in a command file without overlaps")
                      .files(files("-NO\na.s19\nc.s19\n"))
                      .args({"@list"})
                      .out(processing("list") + accepted("-NO") + aLoaded() + cLoaded() +
                           outputLine("list.BIN", 0x30, 0x100, 0x12F))
                      .outputName("list.BIN")
                      .image(acImage('\0')));
  // One option stands before the inputs and one behind them. Their accepted lines show these
  // places, while the map and the refusal still come together at the end.
  cases.push_back(RunCase("Map and NOoverlap in a command file with an overlap")
                      .files(files("-M\na.s19\nb.s19\n-NO\n"))
                      .args({"@list"})
                      .out(processing("list") + accepted("-M") + ab + accepted("-NO") + abMap() +
                           abOverlap() + kNoOverlapRefused)
                      .status(255)
                      .outputName("list.BIN"));
  // The collision is between an input of the command line and one of the command file, so the
  // check has to look at the run as a whole. The output is a.BIN here because a.s19 is the first
  // input word.
  cases.push_back(RunCase("NOoverlap in a command file covers a command-line input before it")
                      .files(files("-NO\nb.s19\n"))
                      .args({"a.s19", "@list"})
                      .out(aLoaded() + processing("list") + accepted("-NO") + bLoaded() +
                           abOverlap() + kNoOverlapRefused)
                      .status(255)
                      .outputName("a.BIN"));
  // The map appears after c.s19, which is loaded once the command file is finished. The fill byte
  // is set on the command line, since a command file may not set it.
  cases.push_back(RunCase("Map in a command file covers a command-line input after it")
                      .files(files("-M\na.s19\n"))
                      .args({"@list", "c.s19", "-F=FF"})
                      .out(processing("list") + accepted("-M") + aLoaded() + cLoaded() +
                           acMap(0xFF) + outputLine("list.BIN", 0x30, 0x100, 0x12F))
                      .outputName("list.BIN")
                      .image(acImage('\xFF')));
  // Blanks around the name, the equals sign and the comma are ignored. Eight bytes at $0108 end at
  // $010F, exactly where a ends, so logo.img takes the whole second half of a and the image stays
  // sixteen bytes long.
  cases.push_back(RunCase("Map on the command line, inputs in a command file")
                      .files(files("a.s19\n logo.img = 108 , 8 ; the first 8 bytes\n"))
                      .args({"@list", "-M"})
                      .out(processing("list") + aLoaded() + binaryLines("logo.img", 0x108, 8, 0) +
                           chunkLine(8) + kMapHeading + mapLine(0x100, 0x107, "a.s19") +
                           mapLine(0x108, 0x10F, "logo.img") +
                           overlapLine(0x108, 0x10F, "a.s19", "logo.img") +
                           outputLine("list.BIN", 16, 0x100, 0x10F))
                      .outputName("list.BIN")
                      .image(aData().substr(0, 8) + logo().substr(0, 8)));
  cases.push_back(RunCase("a file named on two lines is two inputs")
                      .files(files("a.s19\na.s19\n-NO\n"))
                      .args({"@list"})
                      .out(processing("list") + aLoaded() + aLoaded() + accepted("-NO") +
                           sameBytesLine(0x100, 0x10F, "a.s19", "a.s19") +
                           outputLine("list.BIN", 16, 0x100, 0x10F))
                      .outputName("list.BIN")
                      .image(aData()));
  // Each reading prints its own processing line and loads a.s19 again. The second load overlaps
  // the first with equal bytes, so the map has one owner line and one line for the same bytes.
  cases.push_back(RunCase("a command file read twice gives two inputs for each of its lines")
                      .files(files("a.s19\n"))
                      .args({"@list", "@list", "-M"})
                      .out(processing("list") + aLoaded() + processing("list") + aLoaded() +
                           kMapHeading + mapLine(0x100, 0x10F, "a.s19") +
                           sameBytesLine(0x100, 0x10F, "a.s19", "a.s19") +
                           outputLine("list.BIN", 16, 0x100, 0x10F))
                      .outputName("list.BIN")
                      .image(aData()));
  // The command line wins: its Map and NOoverlap stand whatever a command file says.
  cases.push_back(RunCase("-M- and -NO- in a command file do not switch off the command line's")
                      .files(files("a.s19\nb.s19\n-M-\n-NO-\n"))
                      .args({"@list", "-M", "-NO"})
                      .out(processing("list") + ab + overridden("-M-") + overridden("-NO-") +
                           kMapHeading + mapLine(0x100, 0x107, "a.s19") +
                           mapLine(0x108, 0x117, "b.s19") +
                           overlapLine(0x108, 0x10F, "a.s19", "b.s19") + kNoOverlapRefused)
                      .status(255)
                      .outputName("list.BIN"));
  // Switching off on the command line is as binding as switching on. The overridden lines are the
  // sole trace of the two options, and the overlap passes unreported.
  cases.push_back(
      RunCase("-M and -NO in a command file do not switch on what the command line switched off")
          .files(files("a.s19\nb.s19\n-M\n-NO\n"))
          .args({"@list", "-M-", "-NO-"})
          .out(processing("list") + ab + overridden("-M") + overridden("-NO") +
               outputLine("list.BIN", 0x18, 0x100, 0x117))
          .outputName("list.BIN")
          .image(abImage()));
  // a and b do overlap here. Without Map or NOoverlap the run has to stay silent about it, which
  // keeps the plain output free of overlap lines.
  cases.push_back(RunCase("a command file without either option prints nothing more")
                      .files(files("a.s19\nb.s19\n"))
                      .args({"@list"})
                      .out(processing("list") + ab + outputLine("list.BIN", 0x18, 0x100, 0x117))
                      .outputName("list.BIN")
                      .image(abImage()));
  return cases;
}

class InACommandFile : public ::testing::TestWithParam<RunCase> {};

TEST_P(InACommandFile, Run) {
  // The rows leave the banner out, as those for the command line do, so it is added here.
  runAfterBanner(GetParam());
}

INSTANTIATE_TEST_SUITE_P(MemoryMap, InACommandFile, ::testing::ValuesIn(commandFileCases()),
                         quillet_test::runCaseName);

// With Quiet on the command line a run prints its failure's messages and nothing else: the
// out of each row is the whole standard output.
std::vector<RunCase> quietCases() {
  // 64 KiB is the largest input that fits, as it covers each address from $0000 to $FFFF once.
  const std::string whole = patternBytes(0x10000, 77);
  std::vector<RunCase> cases;
  // The extra files are appended to the common set. Some rows use this to put an older output in
  // place before the run, others to add a command file or a damaged input.
  auto files = [](std::vector<InputFile> extra) {
    std::vector<InputFile> all = allFiles();
    all.insert(all.end(), extra.begin(), extra.end());
    return all;
  };
  // ---- a success prints nothing at all ----
  cases.push_back(RunCase("a text input")
                      .files(allFiles())
                      .args({"a.s19", "-Q"})
                      .outputName("a.BIN")
                      .image(aData()));
  // The empty length becomes $20 - $10 = $10, so the last sixteen bytes are written. Without Quiet
  // this input would print a length line and its binary lines.
  cases.push_back(RunCase("a binary input with the default length and an offset")
                      .files(allFiles())
                      .args({"logo.img=200,,10", "-Q", "-O=out.img"})
                      .outputName("out.img")
                      .image(logo().substr(16)));
  cases.push_back(RunCase("a binary input of 64 KiB")
                      .files(files({{"whole.bin", whole}}))
                      .args({"whole.bin", "-Q"})
                      .outputName("whole.BIN")
                      .image(whole));
  // The command file names the output itself, which replaces the default list.BIN. The processing
  // and accepted lines it would normally cause are hidden.
  cases.push_back(RunCase("a command file with option lines")
                      .files(files({{"list", "-O=out.img\na.s19\n-OV\n"}}))
                      .args({"@list", "-Q"})
                      .outputName("out.img")
                      .image(aData()));
  // Quiet outranks Verbose: the writing line that -V asks for belongs to a success and is not
  // shown.
  cases.push_back(RunCase("Verbose")
                      .files(allFiles())
                      .args({"a.s19", "-Q", "-V"})
                      .outputName("a.BIN")
                      .image(aData()));
  // An overlap is no failure without NOoverlap, so neither the map nor the overlap line may
  // appear, although -M asks for both.
  cases.push_back(RunCase("Map alone with an overlap")
                      .files(allFiles())
                      .args({"a.s19", "b.s19", "-Q", "-M"})
                      .outputName("a.BIN")
                      .image(abImage()));
  cases.push_back(RunCase("Map and NOoverlap without overlaps")
                      .files(allFiles())
                      .args({"a.s19", "c.s19", "-Q", "-M", "-NO"})
                      .outputName("a.BIN")
                      .image(acImage('\0')));
  // An output replaced under -OV raises no message. The image check makes sure the old content is
  // gone.
  cases.push_back(RunCase("replacing an existing output")
                      .files(files({{"a.BIN", kPreviousOutput}}))
                      .args({"a.s19", "-Q", "-OV"})
                      .outputName("a.BIN")
                      .image(aData()));
  // The window $0104-$0107 picks bytes 4 to 7 of a. The lines for the parts left out on both sides
  // are hidden as well.
  cases.push_back(RunCase("/q among other options")
                      .files(allFiles())
                      .args({"a.s19", "/q", "-S=104", "-L=4"})
                      .outputName("a.BIN")
                      .image(aData().substr(4, 4)));
  // The command file says -OV- and the command line -OV. The latter wins, so the older list.BIN is
  // replaced, and the line about the overridden option is hidden.
  cases.push_back(RunCase("an option line overridden by the command line")
                      .files(files({{"list", "-OV-\na.s19\n"}, {"list.BIN", kPreviousOutput}}))
                      .args({"@list", "-Q", "-OV"})
                      .outputName("list.BIN")
                      .image(aData()));
  cases.push_back(RunCase("--quiet")
                      .files(allFiles())
                      .args({"a.s19", "--quiet"})
                      .outputName("a.BIN")
                      .image(aData()));
  cases.push_back(RunCase("-Quiet+")
                      .files(allFiles())
                      .args({"a.s19", "-Quiet+"})
                      .outputName("a.BIN")
                      .image(aData()));
  // The later word counts, and it brings back everything, the banner included. The banner can
  // therefore not be decided on the first -Q alone.
  cases.push_back(RunCase("-Q- switches Quiet off")
                      .files(allFiles())
                      .args({"a.s19", "-Q", "-Q-"})
                      .out(kBanner + aLoaded() + outputLine("a.BIN", 16, 0x100, 0x10F))
                      .outputName("a.BIN")
                      .image(aData()));
  // ---- in a command file Quiet is taken and changes nothing ----
  cases.push_back(RunCase("Quiet in a command file")
                      .files(files({{"list", "-Q\na.s19\n"}}))
                      .args({"@list"})
                      .out(kBanner + processing("list") + accepted("-Q") + aLoaded() +
                           outputLine("list.BIN", 16, 0x100, 0x10F))
                      .outputName("list.BIN")
                      .image(aData()));
  // The out holds all the usual lines up to the failure, so the -Q of the command file hides
  // neither the banner nor the load lines of a.s19.
  cases.push_back(
      RunCase("Quiet in a command file does not hide its failure's messages")
          .files(files({{"list", "-Q\na.s19\nmissing.s19\n"}}))
          .args({"@list"})
          .out(kBanner + processing("list") + accepted("-Q") + aLoaded() + openLine("missing.s19"))
          .status(255)
          .outputName("list.BIN"));
  // Were the -Q- line to take effect, the lines of a.s19 and the output line would appear. The row
  // expects no output at all.
  cases.push_back(RunCase("-Q- in a command file keeps the command line's Quiet")
                      .files(files({{"list", "-Q-\na.s19\n"}}))
                      .args({"@list", "-Q"})
                      .outputName("list.BIN")
                      .image(aData()));
  // ---- the help page and the version ----
  cases.push_back(RunCase("-Q -? prints the help page alone")
                      .files(allFiles())
                      .args({"a.s19", "-Q", "-?"})
                      .out(helpPage("quillet")));
  // The order of the two words makes no difference: the banner is left out in both.
  cases.push_back(RunCase("-? -Q prints the help page alone")
                      .files(allFiles())
                      .args({"-?", "-Q"})
                      .out(helpPage("quillet")));
  // Options without an input word lead to the help page, not to an error, and Quiet does not
  // silence a page that is the result of the run.
  cases.push_back(RunCase("-Q without an input word prints the help page alone")
                      .files(allFiles())
                      .args({"-Q"})
                      .out(helpPage("quillet")));
  cases.push_back(RunCase("-Q --help")
                      .files(allFiles())
                      .args({"a.s19", "-Q", "--help"})
                      .out(helpPage("quillet")));
  // The banner is the answer to --version, so Quiet must let it through here although it hides it
  // elsewhere.
  cases.push_back(RunCase("-Q --version prints the banner")
                      .files(allFiles())
                      .args({"a.s19", "-Q", "--version"})
                      .out(kBanner));
  cases.push_back(RunCase("--version -Q prints the banner")
                      .files(allFiles())
                      .args({"--version", "-Q"})
                      .out(kBanner));
  // When both are asked for, the help page wins over the version and stands without the banner.
  cases.push_back(RunCase("-Q --version -? prints the help page alone")
                      .files(allFiles())
                      .args({"a.s19", "-Q", "--version", "-?"})
                      .out(helpPage("quillet")));
  // ---- a failure prints only its message, after the lines that name its input ----
  cases.push_back(RunCase("a format error")
                      .files(files({{"bad.s19", s1(0x10, "ok") + "\nS\n"}}))
                      .args({"a.s19", "bad.s19", "-Q"})
                      .out(formatLine("bad.s19", kS19Name) + formatError("S19", 1))
                      .status(255)
                      .outputName("a.BIN"));
  // A valid record for $0010 whose checksum is then replaced by 00. By the S-record rule the bytes
  // 05 00 10 6F 6B add up to $EF, whose complement is $10, so 00 is sure to be wrong. Other data
  // need the same check.
  const std::string sumBad = s1(0x10, "ok");
  cases.push_back(RunCase("a checksum error")
                      .files(files({{"sum.s19", withChecksum(sumBad, 0x00) + "\n"}}))
                      .args({"sum.s19", "-Q"})
                      .out(formatLine("sum.s19", kS19Name) +
                           checksumError(0, quillet_test::recordChecksum(sumBad), 0x00))
                      .status(255)
                      .outputName("sum.BIN"));
  // The count $13 promises 19 bytes: two of address, sixteen of data and one of checksum. The line
  // ends after the address, so the next digit is missing.
  cases.push_back(RunCase("a digit error")
                      .files(files({{"short.s19", "S1130100\n"}}))
                      .args({"short.s19", "-Q"})
                      .out(formatLine("short.s19", kS19Name) + quillet_test::digitError(0))
                      .status(255)
                      .outputName("short.BIN"));
  // high.s19, loaded alone from $30100, is taken by its low 16 bits. Here a.s19 has already been
  // loaded at $0100, and a record at $10100 is refused instead of falling onto a's addresses.
  cases.push_back(RunCase("a record outside the image's area")
                      .files(files({{"far.s19", s2(0x10100, "xy") + "\n"}}))
                      .args({"a.s19", "far.s19", "-Q"})
                      .out(formatLine("far.s19", kS19Name) + quillet_test::widerError(0))
                      .status(255)
                      .outputName("a.BIN"));
  // The lines of a.s19 are dropped because that input succeeded. What remains is about the input
  // that failed.
  cases.push_back(RunCase("a missing input")
                      .files(allFiles())
                      .args({"a.s19", "missing.s19", "-Q"})
                      .out(openLine("missing.s19"))
                      .status(255)
                      .outputName("a.BIN"));
  // The message names nothing.QLC: the word after the @ has no extension, and the one for command
  // files is added.
  cases.push_back(RunCase("a missing command file")
                      .files(allFiles())
                      .args({"@nothing", "-Q"})
                      .out(notFoundLine("nothing.QLC"))
                      .status(255)
                      .outputName("nothing.BIN"));
  // Neither the map nor the Verbose line may slip out ahead of the message, though both options
  // are on and the map is due before the output is tested.
  cases.push_back(RunCase("an existing output without -OV")
                      .files(files({{"a.BIN", kPreviousOutput}}))
                      .args({"a.s19", "-Q", "-V", "-M"})
                      .out(existsLine("a.BIN"))
                      .status(255)
                      .outputName("a.BIN"));
  // The second character is the letter O, not a zero, so the address is no number. It is refused
  // before the lines that describe a binary input.
  cases.push_back(RunCase("a refused binary parameter")
                      .files(allFiles())
                      .args({"a.s19", "logo.img=1O00", "-Q"})
                      .out(parameterError("1O00", "logo.img"))
                      .status(255)
                      .outputName("a.BIN"));
  // $FFF0 + $20 is $10010, sixteen bytes beyond the image. The input is refused as a whole instead
  // of continuing at $0000.
  cases.push_back(RunCase("a binary input that does not fit below the end of the image")
                      .files(allFiles())
                      .args({"a.s19", "logo.img=FFF0", "-Q"})
                      .out(wrapError(0x20, "logo.img"))
                      .status(255)
                      .outputName("a.BIN"));
  // The file has $20 bytes and the offset is $40, so there is nothing to read. The failure comes
  // before the part of the input's lines that starts with the arrow, so the expected text is cut
  // off there and the message follows.
  cases.push_back(RunCase("a binary input shorter than its offset")
                      .files(allFiles())
                      .args({"logo.img=100,4,40", "-Q", "-O=out.img"})
                      .out(binaryLines("logo.img", 0x100, 4, 0x40)
                               .substr(0, binaryLines("logo.img", 0x100, 4, 0x40).find("-->")) +
                           shorterThanStartLine(0x0020, 0x0040))
                      .status(255)
                      .outputName("out.img"));
  // $F000 + $2000 passes the end of the image. Without Quiet the map would stand before this
  // message; here it must be missing.
  cases.push_back(RunCase("a window past $FFFF")
                      .files(allFiles())
                      .args({"a.s19", "-Q", "-M", "-S=F000", "-L=2000"})
                      .out(windowError(0x2000, 0xF000))
                      .status(255)
                      .outputName("a.BIN"));
  // The processing line stays, since it tells which command file holds the refused line. The
  // successful a.s19 before it leaves no trace.
  cases.push_back(RunCase("a refused command-file option line")
                      .files(files({{"list", "a.s19\n-X\nc.s19\n"}}))
                      .args({"@list", "-Q"})
                      .out(processing("list") + refused("-X", "Unknown option"))
                      .status(255)
                      .outputName("list.BIN"));
  // Fill is a known option that a command file may not set, so the reason differs from that for an
  // unknown word.
  cases.push_back(RunCase("a Fill line in a command file")
                      .files(files({{"list", "a.s19\n-F=FF\n"}}))
                      .args({"@list", "-Q"})
                      .out(processing("list") + refused("-F=FF", "Command line only"))
                      .status(255)
                      .outputName("list.BIN"));
  cases.push_back(RunCase("a text input of no known format")
                      .files(files({{"junk.txt", "hello\n"}}))
                      .args({"a.s19", "junk.txt", "-Q"})
                      .out(invalidFormatLine("junk.txt"))
                      .status(255)
                      .outputName("a.BIN"));
  // Two lines lead to the error: the command file and the input within it. The record S1 has no
  // digits for its count, so reading fails on the first line, number 0.
  cases.push_back(
      RunCase("a failure inside an input of a command file")
          .files(files({{"list", "a.s19\nbad.s19\n"}, {"bad.s19", "S1\n"}}))
          .args({"@list", "-Q"})
          .out(processing("list") + formatLine("bad.s19", kS19Name) + quillet_test::digitError(0))
          .status(255)
          .outputName("list.BIN"));
  cases.push_back(RunCase("a missing input of a command file")
                      .files(files({{"list", "a.s19\nmissing.s19\n"}}))
                      .args({"@list", "-Q"})
                      .out(processing("list") + openLine("missing.s19"))
                      .status(255)
                      .outputName("list.BIN"));
  // The parameters ask for $100 bytes from a file of $20. Both numbers appear in the message, and
  // the text before the arrow is kept as for other inputs that fail while being read.
  cases.push_back(RunCase("a binary input of a command file that ends early")
                      .files(files({{"list", "a.s19\nlogo.img=0,100\n"}}))
                      .args({"@list", "-Q"})
                      .out(processing("list") +
                           binaryLines("logo.img", 0, 0x100, 0)
                               .substr(0, binaryLines("logo.img", 0, 0x100, 0).find("-->")) +
                           shorterLine(0x0020, 0x0100))
                      .status(255)
                      .outputName("list.BIN"));
  // The command file was read to its end, so its processing line is no longer context for the
  // error and must be dropped along with the lines of a.s19.
  cases.push_back(RunCase("a failure after a command file names no command file")
                      .files(files({{"list", "a.s19\n"}, {"bad.s19", "S1\n"}}))
                      .args({"@list", "bad.s19", "-Q"})
                      .out(formatLine("bad.s19", kS19Name) + quillet_test::digitError(0))
                      .status(255)
                      .outputName("list.BIN"));
  // All overlaps are listed before the refusal, not just the first: the one between a and b and
  // the one bank.s19 has with itself.
  cases.push_back(RunCase("NOoverlap's overlap lines")
                      .files(allFiles())
                      .args({"a.s19", "b.s19", "bank.s19", "-Q", "-NO"})
                      .out(abOverlap() + rewriteLine(0x208, 0x20F, "bank.s19") + kNoOverlapRefused)
                      .status(255)
                      .outputName("a.BIN"));
  // Map adds nothing to a quiet failure. The overlap line appears because it explains the refusal,
  // not because -M asked for it.
  cases.push_back(RunCase("NOoverlap's overlap lines without the map")
                      .files(allFiles())
                      .args({"a.s19", "b.s19", "-Q", "-M", "-NO", "-OV"})
                      .out(abOverlap() + kNoOverlapRefused)
                      .status(255)
                      .outputName("a.BIN"));
  // The overlap is judged after the last input, when the command file is finished, so no
  // processing line is expected although the option and both inputs come from it.
  cases.push_back(RunCase("NOoverlap's overlap lines from a command file")
                      .files(files({{"list", "a.s19\nb.s19\n-NO\n"}}))
                      .args({"@list", "-Q"})
                      .out(abOverlap() + kNoOverlapRefused)
                      .status(255)
                      .outputName("list.BIN"));
  // ---- refused option words ----
  cases.push_back(RunCase("-Q before a refused word hides the banner")
                      .files(allFiles())
                      .args({"a.s19", "-Q", "-X"})
                      .out(optionRefusal("-X", "Unknown option"))
                      .status(255)
                      .outputName("a.BIN"));
  // Option words are taken from left to right. -X is refused before -Q has been seen, so the
  // banner is still printed; with the words the other way round it is hidden.
  cases.push_back(RunCase("a refused word before -Q still shows the banner")
                      .files(allFiles())
                      .args({"a.s19", "-X", "-Q"})
                      .out(kBanner + optionRefusal("-X", "Unknown option"))
                      .status(255)
                      .outputName("a.BIN"));
  cases.push_back(RunCase("-Q before a refused value")
                      .files(allFiles())
                      .args({"a.s19", "-Q", "-S=zz"})
                      .out(optionRefusal("-S=zz", "Bad digit"))
                      .status(255)
                      .outputName("a.BIN"));
  // The refused word wins over --version: the run fails with its message, and the banner that
  // --version would give is not printed.
  cases.push_back(RunCase("-Q --version before a refused word")
                      .files(allFiles())
                      .args({"a.s19", "-Q", "--version", "-X"})
                      .out(optionRefusal("-X", "Unknown option"))
                      .status(255)
                      .outputName("a.BIN"));
  // The word is refused, so it cannot have switched Quiet on, and the banner appears as in an
  // ordinary run.
  cases.push_back(RunCase("Quiet takes no value")
                      .files(allFiles())
                      .args({"a.s19", "-Q=1"})
                      .out(kBanner + optionRefusal("-Q=1", "No value allowed"))
                      .status(255)
                      .outputName("a.BIN"));
  cases.push_back(RunCase("--quiet=yes is refused before it takes effect")
                      .files(allFiles())
                      .args({"a.s19", "--quiet=yes"})
                      .out(kBanner + optionRefusal("--quiet=yes", "No value allowed"))
                      .status(255)
                      .outputName("a.BIN"));
  // The earlier -Q has already taken effect, and the refused second word does not undo it, so the
  // banner stays hidden.
  cases.push_back(RunCase("a refused -Q=1 leaves an earlier -Q in effect")
                      .files(allFiles())
                      .args({"a.s19", "-Q", "-Q=1"})
                      .out(optionRefusal("-Q=1", "No value allowed"))
                      .status(255)
                      .outputName("a.BIN"));
  return cases;
}

class PrintsOnlyTheMessagesOfAFailure : public ::testing::TestWithParam<RunCase> {};

TEST_P(PrintsOnlyTheMessagesOfAFailure, Run) {
  // The rows call helpPage while the tests are being registered, before an assertion could report
  // anything. Were the page empty, the rows for help would expect empty output and could pass for
  // the wrong reason, so this is checked first.
  ASSERT_FALSE(helpPage("quillet").empty()) << kHelpPageFile << " is missing or has no usage line";
  // The out of each row is the complete text, banner included where one is due, so nothing is
  // added here.
  runWholeOutputCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Quiet, PrintsOnlyTheMessagesOfAFailure, ::testing::ValuesIn(quietCases()),
                         quillet_test::runCaseWordName);

// A device takes the output as it is written, so the folder must stay as it was.
TEST(Quiet, WriteErrorOfADevice) {
  // On Linux each write to this device fails for lack of space, which gives a write error without
  // filling a disk. Systems without it skip the test instead of failing it.
  if (!std::filesystem::is_character_file("/dev/full")) {
    GTEST_SKIP() << "no /dev/full on this system";
  }
  // The device exists already, so -OV is needed to get past the test for an existing output. No
  // outputName is given since no file is to appear, and -V must not add its writing line to the
  // error.
  runWholeOutputCase(RunCase("a full device")
                         .files(allFiles())
                         .args({"a.s19", "-Q", "-V", "-O=/dev/full", "-OV"})
                         .out(writeErrorLine("No space left on device"))
                         .status(255));
}

}  // namespace
