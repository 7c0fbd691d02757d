#ifndef QUILLET_RUN_OUTPUT_FILE_H_
#define QUILLET_RUN_OUTPUT_FILE_H_

#include <stdio.h>

#include "text/sink.h"

// The output file of a run from its creation to its end. Whatever happens, the object leaves
// no partly written file behind when it goes.
struct OutputFile {
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  // Where the image is written; null until createOutputFile succeeded.
  FILE* stream = nullptr;
  const char* name = nullptr;
  bool finished = false;
};

// The existence test (skipped when overwrite is set) and the creation of the file called name;
// prints "Output file ... already exists" or "Cannot create output file ..." and returns false.
[[nodiscard]] bool createOutputFile(OutputFile& file, const char* name, bool overwrite, Sink& sink);

// Completes the output once the writer is done: written says whether every byte went out.
// Returns true when the file holds the whole image; otherwise it has printed why (a write error
// met here) and leaves no partly written file.
[[nodiscard]] bool finishOutputFile(OutputFile& file, bool written, Sink& sink);

#endif  // QUILLET_RUN_OUTPUT_FILE_H_
