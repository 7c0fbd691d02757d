#include "text/sink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillet {
namespace {

// Keeps every piece handed to the sink apart, so that tests see how a message arrives.
struct PieceSink {
  std::vector<std::string> pieces;

  Sink sink() { return Sink{&PieceSink::append, this}; }

  static void append(void* context, const char* data, size_t length) {
    static_cast<PieceSink*>(context)->pieces.emplace_back(data, length);
  }
};

TEST(SinkError, FormatsIntoOnePiece) {
  PieceSink collector;
  Sink sink = collector.sink();
  sinkError(sink, "Output file \"%s\" has %lu bytes ($%04lX) from $%04X to $%04X.\n", "a.BIN",
            65536UL, 65536UL, 0u, 0xFFFFu);
  ASSERT_EQ(collector.pieces.size(), 1u);
  EXPECT_EQ(collector.pieces[0],
            "Output file \"a.BIN\" has 65536 bytes ($10000) from $0000 to $FFFF.\n");
}

TEST(SinkError, KeepsBytesAbove127AndNoLineEndIsAdded) {
  PieceSink collector;
  Sink sink = collector.sink();
  sinkError(sink, "Option \"%s\" incorrect (%s)", "-\xE9", "");
  ASSERT_EQ(collector.pieces.size(), 1u);
  EXPECT_EQ(collector.pieces[0], "Option \"-\xE9\" incorrect ()");
}

// Long program names (exec -a) make long banners and help pages: no length is cut, on either
// side of the size formatted on the stack.
TEST(SinkError, LongResultArrivesWholeInOnePiece) {
  const size_t lengths[] = {8190, 8191, 8192, 8193, 10000, 1 << 20};
  for (size_t length : lengths) {
    SCOPED_TRACE("name of " + std::to_string(length) + " characters");
    PieceSink collector;
    Sink sink = collector.sink();
    std::string name(length, 'n');
    name[length - 1] = 'e';
    sinkError(sink, "%.*s - %s", static_cast<int>(name.size()), name.c_str(), "banner\n");
    ASSERT_EQ(collector.pieces.size(), 1u);
    const std::string expected = name + " - banner\n";
    EXPECT_EQ(collector.pieces[0].size(), expected.size());
    EXPECT_TRUE(collector.pieces[0] == expected) << "the text differs";
  }
}

// The stack buffer holds 8191 characters and the terminator: a message of exactly its size, or
// one byte either side, comes whole and without the terminator.
TEST(SinkError, MessageOfTheBufferSizeArrivesWhole) {
  const std::string kTail = " - banner\n";
  for (size_t length : {8190, 8191, 8192, 8193, 8194}) {
    SCOPED_TRACE("a message of " + std::to_string(length) + " bytes");
    PieceSink collector;
    Sink sink = collector.sink();
    std::string name(length - kTail.size(), 'n');
    name.back() = 'e';
    sinkError(sink, "%s%s", name.c_str(), kTail.c_str());
    ASSERT_EQ(collector.pieces.size(), 1u);
    EXPECT_EQ(collector.pieces[0].size(), length);
    EXPECT_TRUE(collector.pieces[0] == name + kTail) << "the text differs";
  }
}

TEST(SinkError, EmptyResultDeliversNothing) {
  PieceSink collector;
  Sink sink = collector.sink();
  sinkError(sink, "%s", "");
  EXPECT_TRUE(collector.pieces.empty());
}

// A quiet sink keeps the lines that name what is read, and gives them only to a failure.
TEST(SinkReading, AQuietSinkNamesTheInputOfAFailureOnly) {
  struct Row {
    const char* name;
    bool quiet;
    bool fails;
    std::string expected;
  } rows[] = {
      {"not quiet: the lines as they come", false, true,
       "Processing \"list\".\nFile \"a\" read.\nFile \"b\" read.\na note\nfailed\n"},
      {"not quiet, no failure", false, false,
       "Processing \"list\".\nFile \"a\" read.\nFile \"b\" read.\na note\n"},
      {"quiet: the failure with the lines that name it", true, true,
       "Processing \"list\".\nFile \"b\" read.\nfailed\n"},
      {"quiet, no failure: nothing", true, false, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PieceSink collector;
    Sink sink = collector.sink();
    HeldLines held;
    sink.held = &held;
    sink.quiet = row.quiet;
    sinkReading(sink, Reading::kCommandFile, "Processing \"%s\".\n", "list");
    sinkReading(sink, Reading::kInput, "File \"%s\" read.\n", "a");
    sinkDoneReading(sink, Reading::kInput);
    sinkReading(sink, Reading::kInput, "File \"%s\" read.\n", "b");
    sinkNote(sink, "a note\n");
    if (row.fails) {
      sinkError(sink, "failed\n");
    }
    std::string all;
    for (const std::string& piece : collector.pieces) {
      all += piece;
    }
    EXPECT_EQ(all, row.expected);
    if (row.fails) {
      // A second failure is not named again.
      collector.pieces.clear();
      sinkError(sink, "again\n");
      ASSERT_EQ(collector.pieces.size(), 1u);
      EXPECT_EQ(collector.pieces[0], "again\n");
    }
  }
  // When the reading is over, nothing is held for a later failure.
  PieceSink collector;
  Sink sink = collector.sink();
  HeldLines held;
  sink.held = &held;
  sink.quiet = true;
  sinkReading(sink, Reading::kCommandFile, "Processing \"%s\".\n", "list");
  sinkReading(sink, Reading::kInput, "File \"%s\" read.\n", "a");
  sinkDoneReading(sink, Reading::kCommandFile);
  sinkError(sink, "failed\n");
  ASSERT_EQ(collector.pieces.size(), 1u);
  EXPECT_EQ(collector.pieces[0], "failed\n");
}

// A loss stays known: a later flush that succeeds does not bring the lost message back.
TEST(SinkFlush, LossStaysKnown) {
  struct Flushes {
    std::vector<bool> results;
    size_t next = 0;
    static bool flush(void* context) {
      Flushes& self = *static_cast<Flushes*>(context);
      return self.results[self.next++];
    }
  };
  const struct {
    const char* row;
    std::vector<bool> results;  // of the sink's own flush, one per call
    std::vector<bool> reported;
  } rows[] = {
      {"every flush succeeds", {true, true, true}, {true, true, true}},
      {"the first fails", {false, true, true}, {false, false, false}},
      {"the last fails", {true, true, false}, {true, true, false}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.row);
    Flushes flushes{row.results};
    Sink sink{[](void*, const char*, size_t) {}, &flushes};
    sink.flush = &Flushes::flush;
    for (size_t i = 0; i < row.reported.size(); ++i) {
      EXPECT_EQ(sinkFlush(sink), row.reported[i]) << "flush " << i;
    }
  }
}

TEST(SinkFlush, SinkWithoutFlushLosesNothing) {
  PieceSink collector;
  Sink sink = collector.sink();
  sinkError(sink, "%s", "message\n");
  EXPECT_TRUE(sinkFlush(sink));
  EXPECT_EQ(collector.pieces.size(), 1u);
}

}  // namespace
}  // namespace quillet
