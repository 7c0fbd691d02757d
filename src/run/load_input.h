#ifndef QUILLET_RUN_LOAD_INPUT_H_
#define QUILLET_RUN_LOAD_INPUT_H_

#include <stdint.h>

#include "run/run_context.h"

// Opens the file named by context.inputName as context.spec describes it and hands it to the
// record reader or the raw binary loader; closes it again. Negative after a printed failure.
int16_t loadInput(RunContext& context);

// Parses one input word (cut in place, context.inputName pointing at it) and loads the file it
// names. 0 when the word names no file or the input loaded; negative after a printed failure.
int16_t loadInputWord(RunContext& context, char* word);

#endif  // QUILLET_RUN_LOAD_INPUT_H_
