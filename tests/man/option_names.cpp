// Prints the name of every row of the program's option table, one a line, so that the manual
// page test checks the page against the table the program really uses.
#include <stdio.h>

#include "options/option_parser.h"

// The harness drives the library from outside it.
using namespace quillet;

int main() {
  for (const OptionEntry* row = optionTable; row->name != nullptr; ++row) {
    printf("%s\n", row->name);
  }
  return 0;
}
