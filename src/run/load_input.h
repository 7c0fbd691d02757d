#ifndef QUILLET_RUN_LOAD_INPUT_H_
#define QUILLET_RUN_LOAD_INPUT_H_

#include <stdint.h>

#include "image/store.h"
#include "input/input_spec.h"
#include "input/raw_binary.h"
#include "input/record_reader.h"
#include "options/run_settings.h"
#include "run/input_files.h"
#include "text/sink.h"

namespace quillet {

// Bytes of a text input read at a time; lines are found in this block without copying.
constexpr int kInputBlockSize = 65536;

// What an input is read through: the lines of a text input that do not lie whole in the block,
// or the chunks of a binary one (an input uses one of them at a time), and the block that the
// bytes of a text input are read into.
struct InputBuffers {
  union {
    char text[kLineBufferSize];
    uint8_t bytes[kChunkSize];
  } line;
  uint8_t block[kInputBlockSize];
};

// What loading the inputs of a run reads and changes: where their bytes go, the buffers they
// are read through, the files the run has read, the sink; and whether an input word that names
// a file was handled yet, since the Binary option concerns the first.
struct InputLoading {
  LoadTarget target;
  InputBuffers& buffers;
  InputFiles& files;
  Sink& sink;
  bool firstInputSeen;
};

// Opens the file called inputName, notes it among the run's files and hands it to the raw
// binary loader (spec.isBinary) or the text reader, with the format that choice forces; closes
// it again. Returns false after a printed failure.
[[nodiscard]] bool loadInput(InputLoading& loading, const char* inputName, BinarySpec& spec,
                             FormatChoice choice);

// Prints that the run's files cannot be noted for want of memory; returns false.
bool reportNoMemoryForInputs(Sink& sink);

// Parses one input word from place (cut in place to the file's name) and loads the file it
// names under settings (Binary for the first file, Convert). Returns true when the word names no
// file or the input loaded, false after a printed failure.
[[nodiscard]] bool loadInputWord(InputLoading& loading, const RunSettings& settings, char* word,
                                 InputPlace place);

}  // namespace quillet

#endif  // QUILLET_RUN_LOAD_INPUT_H_
