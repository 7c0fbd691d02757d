#ifndef QUILLET_RUN_RUN_CONTEXT_H_
#define QUILLET_RUN_RUN_CONTEXT_H_

#include <stdint.h>

#include "image/image.h"
#include "image/output_writer.h"
#include "image/write_log.h"
#include "options/run_settings.h"
#include "run/command_file.h"
#include "run/disk.h"
#include "run/input_files.h"
#include "run/load_input.h"
#include "text/sink.h"

namespace quillet {

// Every record of one run. The entry creates it and hands it to runQuillet, which hands each
// part of the run only the records that part reads or changes.
struct RunContext {
  explicit RunContext(Sink messageSink) : sink(messageSink) { sink.held = &heldLines; }

  Sink sink;
  HeldLines heldLines;
  // The calls through which the output file reaches the disk.
  const Disk* disk = &realDisk();
  RunSettings settings;
  ImageBuffer image;
  AddressRange range;
  AddressArea area;
  // Who wrote which addresses, from the first input on.
  WriteLog writeLog;
  // Every regular file the run read, so that the output is none of them.
  InputFiles inputFiles;

  char inputWord[kWordBufferSize];
  char defaultOutputName[kWordBufferSize];
  InputBuffers inputBuffers;
  uint8_t outputBuffer[kOutputBufferSize];
  CommandFileBuffers commandFile;
};

}  // namespace quillet

#endif  // QUILLET_RUN_RUN_CONTEXT_H_
