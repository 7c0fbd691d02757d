/*
 * Checks the path helpers table by table. The first test feeds the result of lastPathComponent to
 * extensionStart, the order callers need so that a dot in a folder name is not taken for an
 * extension.
 */
#include "text/path.h"

#include <gtest/gtest.h>

#include <string>

namespace quillet {
namespace {

// A view carries no terminator of its own, so the copy goes by size.
std::string text(TextView view) {
  return std::string(view.begin, view.size());
}

TEST(Path, LastComponentAndItsExtension) {
  struct Row {
    const char* path;
    const char* component;
    const char* extension;  // from the extension's "." on
  } rows[] = {
      {"app.hex", "app.hex", ".hex"},
      {"app", "app", ""},
      {"prog.v1.s19", "prog.v1.s19", ".s19"},
      {"d.d/prog", "prog", ""},
      {"src/prog.s19", "prog.s19", ".s19"},
      {"C:\\TOOLS\\QUILLET.EXE", "QUILLET.EXE", ".EXE"},
      {"a/b\\c.d", "c.d", ".d"},
      {"./quillet", "quillet", ""},
      {"dir/", "", ""},
      {".hidden", ".hidden", ".hidden"},
      {"name.", "name.", "."},
      {"", "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    const TextView component = lastPathComponent(viewOf(row.path));
    EXPECT_EQ(text(component), row.component);
    // The extension runs to component.end; when there is none, both pointers are equal and the
    // string is empty.
    EXPECT_EQ(std::string(extensionStart(component), component.end), row.extension);
  }
}

// Byte 0xC9 is "I" (0x49) with the top bit set: folding must not make them equal.
TEST(Path, EndsWithIgnoringCase) {
  struct Row {
    const char* text;
    const char* suffix;
    bool ends;
  } rows[] = {
      {"PROG.BIN", ".BIN", true},   {"prog.bin", ".BIN", true}, {"x.Bin", ".BIN", true},
      {".BIN", ".BIN", true},       {"BIN", ".BIN", false},     {"abin", ".BIN", false},
      {"a.bin.s19", ".BIN", false}, {"", ".BIN", false},        {"a.b\xC9N", ".BIN", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.text) + " / " + row.suffix);
    EXPECT_EQ(endsWithIgnoringCase(viewOf(row.text), row.suffix), row.ends);
  }
}

}  // namespace
}  // namespace quillet
