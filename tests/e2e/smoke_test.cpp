/*
 * Converts a single four-byte S-record without naming an output and checks that the bare image
 * appears in a.BIN.
 */
#include <gtest/gtest.h>

#include "support/process.h"

namespace {

using quillet_test::runProgram;
using quillet_test::TempDir;

TEST(Smoke, ConvertsOneS19Record) {
  TempDir dir;
  dir.write("a.s19", "S107010001020304ED\n");
  auto result = runProgram(QUILLET_EXE, {"a.s19"}, dir.path());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(dir.read("a.BIN"), std::string("\x01\x02\x03\x04", 4));
}

}  // namespace
