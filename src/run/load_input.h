#ifndef QUILLET_RUN_LOAD_INPUT_H_
#define QUILLET_RUN_LOAD_INPUT_H_

#include "run/run_context.h"

namespace quillet {

// Opens the file called inputName as spec describes it and hands it to the record reader or the
// raw binary loader; closes it again. Returns false after a printed failure.
[[nodiscard]] bool loadInput(RunContext& context, const char* inputName, BinarySpec& spec);

// Prints that the run's files cannot be noted for want of memory; returns false.
bool reportNoMemoryForInputs(Sink& sink);

// Parses one input word from place (cut in place to the file's name) and loads the file it
// names. Returns true when the word names no file or the input loaded, false after a printed
// failure.
[[nodiscard]] bool loadInputWord(RunContext& context, char* word, InputPlace place);

}  // namespace quillet

#endif  // QUILLET_RUN_LOAD_INPUT_H_
