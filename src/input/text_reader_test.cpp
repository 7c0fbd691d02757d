/*
 * Checks the lines that readLine gives for texts held in memory, and the status that ends them.
 * readAll drives one reader to its end and copies out what it delivers, while expectedLines works
 * out the same lines from the whole text at once, knowing nothing of blocks. The fixed cases
 * compare against lines written out by hand, the random ones against expectedLines. Each case is
 * repeated over several block sizes, because where a block ends must never show in the result.
 */
#include "input/text_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "input/byte_source.h"

namespace quillet {
namespace {

struct Reading {
  std::vector<std::string> lines;
  // The status that ended the reading; it stays kEnd when readAll gives up on a reader that does
  // not stop.
  LineStatus last = LineStatus::kEnd;
};

// Reads every line; each one must lie in the reader's block or in the caller's buffer.
Reading readAll(const std::string& data, size_t blockSize, size_t bufferSize,
                size_t failAt = static_cast<size_t>(-1)) {
  ByteSource source = memorySource(data.data(), data.size());
  // The offset of the first byte that cannot be read: with 6, bytes 0 to 5 still arrive. The
  // default lies beyond any text, so nothing fails.
  source.failAt = failAt;
  std::vector<uint8_t> block(blockSize);
  std::vector<char> buffer(bufferSize);
  // The reader keeps pointers to source and block, so both must outlive it and block must not be
  // resized. bufferSize must be at least 2: with 1 there is no room for a byte, and readLine would
  // hand out empty lines without moving on.
  TextReader reader = textReader(source, block.data(), block.size());
  Reading reading;
  for (;;) {
    TextView view{nullptr, nullptr};
    LineStatus status = readLine(reader, buffer.data(), buffer.size(), &view);
    if (status != LineStatus::kRead) {
      reading.last = status;
      // Once over, it stays over.
      EXPECT_EQ(readLine(reader, buffer.data(), buffer.size(), &view), status);
      break;
    }
    const char* line = view.begin;
    const size_t length = view.size();
    const char* blockStart = reinterpret_cast<const char*>(block.data());
    bool inBlock = line >= blockStart && line + length <= blockStart + block.size();
    // A line put together from several blocks is copied to the front of the buffer, so a view into
    // the buffer can begin nowhere else.
    bool inBuffer = line == buffer.data() && length <= bufferSize - 1;
    EXPECT_TRUE(inBlock || inBuffer) << "line " << reading.lines.size() << " lies elsewhere";
    EXPECT_GT(length, 0u);
    EXPECT_LE(length, bufferSize - 1);
    // The bytes must be copied now, since the next readLine may refill the block or overwrite the
    // buffer that the view points into.
    reading.lines.emplace_back(line, length);
    // Each line takes at least one byte of the data, so there can be no more lines than bytes. A
    // reader that stops advancing thus fails the test instead of hanging it.
    if (reading.lines.size() > data.size() + 1) {
      ADD_FAILURE() << "more lines than bytes";
      break;
    }
  }
  return reading;
}

// The lines as the text rules give them: carriage returns dropped, the text ended at the first
// Ctrl-Z, lines ended behind their line feed and cut into pieces of bufferSize - 1.
std::vector<std::string> expectedLines(const std::string& data, size_t bufferSize) {
  // Dropping comes before cutting, so a carriage return takes up no room in a piece.
  std::string text;
  for (char c : data) {
    if (c == '\x1A') {
      break;
    }
    if (c != '\r') {
      text += c;
    }
  }
  std::vector<std::string> lines;
  std::string current;
  for (char c : text) {
    current += c;
    // A line feed that no longer fits becomes a piece of its own: with a bufferSize of 3, "ab\n"
    // gives "ab" and "\n".
    if (c == '\n' || current.size() == bufferSize - 1) {
      lines.push_back(current);
      current.clear();
    }
  }
  // What is left has no line feed. A text that ends in one leaves nothing here, and so gets no
  // empty last line.
  if (!current.empty()) {
    lines.push_back(current);
  }
  return lines;
}

// Sizes 1 and 2 are smaller than a UTF-8 mark, so the mark has to be followed across reads. Those
// up to 13 stay below the sixteen bytes that the SSE2 loop moves at once; the larger ones can
// reach it.
const size_t kBlockSizes[] = {1, 2, 3, 4, 5, 7, 8, 13, 64, 4096, 65536};

TEST(TextReader, DropsCarriageReturnsOnEverySideOfABlockBoundary) {
  const std::string data = "ab\r\ncd\r\r\n\r\nef\rgh\n\r\r\r\nlast\r";
  const std::vector<std::string> want = {"ab\n", "cd\n", "\n", "efgh\n", "\n", "last"};
  // Holds expectedLines itself against lines written by hand, as the random test has nothing else
  // to go by.
  ASSERT_EQ(expectedLines(data, 4096), want);
  for (size_t blockSize : kBlockSizes) {
    SCOPED_TRACE("block size " + std::to_string(blockSize));
    Reading reading = readAll(data, blockSize, 4096);
    EXPECT_EQ(reading.lines, want);
    EXPECT_EQ(reading.last, LineStatus::kEnd);
  }
}

TEST(TextReader, CtrlZEndsTheText) {
  // A hex escape takes in every hex digit that follows it, so "\x1A" is closed and a new literal
  // begun wherever the text goes on with a letter from a to f.
  struct Row {
    const char* name;
    std::string data;
    std::vector<std::string> lines;
  } rows[] = {
      {"at the start",
       "\x1A"
       "abc\n",
       {}},
      {"at a line start",
       "abc\n\x1A"
       "def\n",
       {"abc\n"}},
      {"inside a line",
       "abc\nde\x1A"
       "f\nghi\n",
       {"abc\n", "de"}},
      {"before the line feed", "abc\x1A\n", {"abc"}},
      {"after a carriage return", "abc\r\x1A\n", {"abc"}},
      {"twice",
       "a\n\x1A\x1A"
       "b\n",
       {"a\n"}},
  };
  for (const Row& row : rows) {
    for (size_t blockSize : kBlockSizes) {
      SCOPED_TRACE(std::string(row.name) + ", block size " + std::to_string(blockSize));
      Reading reading = readAll(row.data, blockSize, 4096);
      EXPECT_EQ(reading.lines, row.lines);
      EXPECT_EQ(reading.last, LineStatus::kEnd);
    }
  }
}

TEST(TextReader, LastLineWithoutLineFeed) {
  for (size_t blockSize : kBlockSizes) {
    SCOPED_TRACE("block size " + std::to_string(blockSize));
    EXPECT_EQ(readAll("one\ntwo", blockSize, 4096).lines,
              (std::vector<std::string>{"one\n", "two"}));
    EXPECT_EQ(readAll("x", blockSize, 4096).lines, (std::vector<std::string>{"x"}));
    EXPECT_TRUE(readAll("", blockSize, 4096).lines.empty());
    // In blocks of one byte, each refill here leaves nothing to deliver although the input is not
    // over; readLine must go on to the next block rather than return an empty line.
    EXPECT_TRUE(readAll("\r\r", blockSize, 4096).lines.empty());
  }
}

// A buffer of 4096 gives pieces of 4095: 4094 characters and their line feed just fit, and 9000
// characters split into 4095, 4095 and 810, the last with the line feed.
TEST(TextReader, LongLinesComeInPiecesOfBufferSizeMinusOne) {
  const std::string a4094(4094, 'a');
  const std::string b4095(4095, 'b');
  struct Row {
    const char* name;
    std::string data;
    std::vector<std::string> lines;
  } rows[] = {
      {"4094 and line feed is one line", a4094 + "\n", {a4094 + "\n"}},
      {"4095 and line feed is two", b4095 + "\n", {b4095, "\n"}},
      {"4095 at the end", b4095, {b4095}},
      {"4096 at the end", b4095 + "c", {b4095, "c"}},
      {"9000 and line feed",
       std::string(9000, 'x') + "\n",
       {std::string(4095, 'x'), std::string(4095, 'x'), std::string(810, 'x') + "\n"}},
      // Carriage returns do not count towards the piece.
      {"carriage returns inside",
       std::string(4094, 'd') + "\r\r" + "d\n",
       {std::string(4095, 'd'), "\n"}},
  };
  for (const Row& row : rows) {
    // A block of 4095 holds exactly one full piece, which can be viewed in place. One of 4096
    // leaves a byte over, so the next piece starts at the block's end and has to be put together
    // in the buffer.
    for (size_t blockSize : {size_t{1}, size_t{7}, size_t{4095}, size_t{4096}, size_t{65536}}) {
      SCOPED_TRACE(std::string(row.name) + ", block size " + std::to_string(blockSize));
      Reading reading = readAll(row.data, blockSize, 4096);
      EXPECT_EQ(reading.lines, row.lines);
    }
  }
}

TEST(TextReader, MatchesTheTextRulesForAnyBlockAndBufferSize) {
  // The seed is fixed and the generator's numbers are used directly, so every run tries the same
  // texts and a failing round can be repeated.
  std::mt19937 random(20240611);
  // The line feed is listed twice to keep lines short, and the zero byte must pass as an ordinary
  // character. No entry can begin a byte-order mark, so that search ends at the first byte.
  const char alphabet[] = {'a', 'b', '\n', '\n', '\r', '\x1A', '\0', 'S'};
  for (int round = 0; round < 200; ++round) {
    std::string data;
    size_t length = random() % 60;
    for (size_t i = 0; i < length; ++i) {
      // Ctrl-Z is rarer, so that most texts run on past the first few bytes.
      char c = alphabet[random() % sizeof alphabet];
      // One Ctrl-Z in four is kept, which makes it about one character in 32.
      if (c == '\x1A' && random() % 4 != 0) {
        c = 'z';
      }
      data += c;
    }
    for (size_t bufferSize : {size_t{2}, size_t{3}, size_t{5}, size_t{4096}}) {
      const std::vector<std::string> want = expectedLines(data, bufferSize);
      for (size_t blockSize : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{64}}) {
        SCOPED_TRACE("round " + std::to_string(round) + ", buffer " + std::to_string(bufferSize) +
                     ", block " + std::to_string(blockSize));
        Reading reading = readAll(data, blockSize, bufferSize);
        EXPECT_EQ(reading.lines, want);
        EXPECT_EQ(reading.last, LineStatus::kEnd);
      }
    }
  }
}

// A byte-order mark is looked for in the text's first bytes however the blocks cut them: a
// UTF-8 one goes, a UTF-16 one leaves no line, and the first bytes of one that goes on as
// something else are text.
TEST(TextReader, ByteOrderMarksAtTheStart) {
  // The UTF-16 texts contain zero bytes, so they are built with an explicit length of 8; without
  // it the string would end at the first zero. An octal escape takes at most three digits, so
  // "\0001" is a zero byte followed by the character 1.
  struct Row {
    const char* name;
    std::string data;
    std::vector<std::string> lines;
    LineStatus last;
  } rows[] = {
      {"UTF-8 mark before a line", "\xEF\xBB\xBFS1\r\nS9\n", {"S1\n", "S9\n"}, LineStatus::kEnd},
      {"UTF-8 mark alone", "\xEF\xBB\xBF", {}, LineStatus::kEnd},
      {"UTF-8 mark, then a line feed", "\xEF\xBB\xBF\n:00\n", {"\n", ":00\n"}, LineStatus::kEnd},
      {"UTF-8 mark, then Ctrl-Z", "\xEF\xBB\xBF\x1A:00\n", {}, LineStatus::kEnd},
      {"UTF-8 mark, then a carriage return", "\xEF\xBB\xBF\r:00\n", {":00\n"}, LineStatus::kEnd},
      {"two UTF-8 marks: the second is text",
       "\xEF\xBB\xBF\xEF\xBB\xBF:\n",
       {"\xEF\xBB\xBF:\n"},
       LineStatus::kEnd},
      {"UTF-8 mark on the second line is text",
       "a\n\xEF\xBB\xBF\n",
       {"a\n", "\xEF\xBB\xBF\n"},
       LineStatus::kEnd},
      {"two bytes of the UTF-8 mark", "\xEF\xBB:\n", {"\xEF\xBB:\n"}, LineStatus::kEnd},
      {"two bytes of it at the end", "\xEF\xBB", {"\xEF\xBB"}, LineStatus::kEnd},
      {"one byte of it, then a line feed", "\xEF\n", {"\xEF\n"}, LineStatus::kEnd},
      {"one byte of it, then a carriage return", "\xEF\r\n", {"\xEF\n"}, LineStatus::kEnd},
      {"one byte of it, then Ctrl-Z", "\xEF\x1A", {"\xEF"}, LineStatus::kEnd},
      {"UTF-16 little-endian", std::string("\xFF\xFES\0001\0\n\0", 8), {}, LineStatus::kUtf16},
      {"UTF-16 big-endian", std::string("\xFE\xFF\0S\0001\0\n", 8), {}, LineStatus::kUtf16},
      {"UTF-16 mark alone", "\xFF\xFE", {}, LineStatus::kUtf16},
      {"half a UTF-16 mark", "\xFF\n", {"\xFF\n"}, LineStatus::kEnd},
      {"FE then FE", "\xFE\xFE\n", {"\xFE\xFE\n"}, LineStatus::kEnd},
  };
  for (const Row& row : rows) {
    // Sizes 2 and 3 leave room for one and two bytes, so the bytes held back for a mark that came
    // to nothing fill a whole piece, or must be given out over several calls.
    for (size_t bufferSize : {size_t{2}, size_t{3}, size_t{4096}}) {
      for (size_t blockSize : kBlockSizes) {
        SCOPED_TRACE(std::string(row.name) + ", buffer " + std::to_string(bufferSize) +
                     ", block size " + std::to_string(blockSize));
        Reading reading = readAll(row.data, blockSize, bufferSize);
        std::vector<std::string> want;
        for (const std::string& line : row.lines) {
          // The rows list lines as a large buffer gives them, so they are cut here to the size in
          // use: with 3, "S1\n" becomes "S1" and "\n".
          for (size_t at = 0; at < line.size(); at += bufferSize - 1) {
            want.push_back(line.substr(at, bufferSize - 1));
          }
        }
        // No row is long enough to be cut at this size, so the lines can be held against the row
        // directly, without relying on the cutting above.
        if (bufferSize == 4096) {
          EXPECT_EQ(reading.lines, row.lines);
        }
        EXPECT_EQ(reading.lines, want);
        EXPECT_EQ(reading.last, row.last);
      }
    }
  }
}

// A mark at the start takes no room from the first line: it may still hold 4094 characters
// and its line feed.
TEST(TextReader, UTF8MarkTakesNoRoomFromTheFirstLine) {
  const std::string a4094(4094, 'a');
  // In a block of 4096 the mark leaves room for only 4093 of the characters, so the line runs into
  // the next block; in one of 65536 it is viewed in place, starting behind the mark.
  for (size_t blockSize : {size_t{1}, size_t{2}, size_t{4096}, size_t{65536}}) {
    SCOPED_TRACE("block size " + std::to_string(blockSize));
    Reading reading = readAll("\xEF\xBB\xBF" + a4094 + "\nb\n", blockSize, 4096);
    EXPECT_EQ(reading.lines, (std::vector<std::string>{a4094 + "\n", "b\n"}));
  }
}

// A read error while the mark is looked for is a read error like any other.
TEST(TextReader, ReadErrorInsideTheMark) {
  // With 2, the reader already holds EF BB when the source fails. They count as a partial line and
  // are dropped, not delivered as text.
  for (size_t failAt : {size_t{0}, size_t{1}, size_t{2}}) {
    for (size_t blockSize : kBlockSizes) {
      SCOPED_TRACE("fail at " + std::to_string(failAt) + ", block size " +
                   std::to_string(blockSize));
      Reading reading = readAll("\xEF\xBB\xBFS1\n", blockSize, 4096, failAt);
      EXPECT_TRUE(reading.lines.empty());
      EXPECT_EQ(reading.last, LineStatus::kError);
    }
  }
}

TEST(TextReader, ReadErrorDropsThePartialLineAndReports) {
  const std::string data = "first\nsecond\r\nthird\n";
  // Line feeds lie at offsets 5, 13 and 19. A line is delivered only if failAt is beyond its line
  // feed: 5 loses "first", 6 keeps it.
  struct Row {
    size_t failAt;
    std::vector<std::string> lines;
  } rows[] = {
      {0, {}},
      {3, {}},
      {5, {}},
      {6, {"first\n"}},
      {10, {"first\n"}},
      {13, {"first\n"}},  // the carriage return is there, the line feed is not
      {14, {"first\n", "second\n"}},
      {data.size() - 1, {"first\n", "second\n"}},
  };
  for (const Row& row : rows) {
    for (size_t blockSize : kBlockSizes) {
      SCOPED_TRACE("fail at " + std::to_string(row.failAt) + ", block size " +
                   std::to_string(blockSize));
      // In a large block the failure comes with the same read as the good lines before it; those
      // must still be delivered before kError.
      Reading reading = readAll(data, blockSize, 4096, row.failAt);
      EXPECT_EQ(reading.lines, row.lines);
      EXPECT_EQ(reading.last, LineStatus::kError);
    }
  }
}

TEST(TextReader, ReadErrorInsideALongLine) {
  // The first piece is whole before the failing byte, so it is delivered.
  const std::string data = std::string(5000, 'x') + "\n";
  for (size_t blockSize : {size_t{1}, size_t{7}, size_t{4096}, size_t{65536}}) {
    SCOPED_TRACE("block size " + std::to_string(blockSize));
    // Of the 4500 bytes that can be read, 4095 make the first piece; the other 405 are a partial
    // line and are dropped.
    Reading reading = readAll(data, blockSize, 4096, 4500);
    EXPECT_EQ(reading.lines, (std::vector<std::string>{std::string(4095, 'x')}));
    EXPECT_EQ(reading.last, LineStatus::kError);
  }
}

TEST(TextReader, ReadErrorBehindCtrlZIsNeverMet) {
  // The text ends at the Ctrl-Z; bytes behind it are not part of it, whatever the block size.
  const std::string data =
      "line\n\x1A"
      "behind\n";
  for (size_t blockSize : kBlockSizes) {
    SCOPED_TRACE("block size " + std::to_string(blockSize));
    // The Ctrl-Z is at offset 5 and the failure at 9. Blocks of one byte never get that far, but
    // with blocks of 5 the second read covers bytes 5 to 9 and meets both; the reader's stopped
    // flag then makes the end win over the error.
    Reading reading = readAll(data, blockSize, 4096, 9);
    EXPECT_EQ(reading.lines, (std::vector<std::string>{"line\n"}));
    EXPECT_EQ(reading.last, LineStatus::kEnd);
  }
}

}  // namespace
}  // namespace quillet
