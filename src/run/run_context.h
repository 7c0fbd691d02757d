#ifndef QUILLET_RUN_RUN_CONTEXT_H_
#define QUILLET_RUN_RUN_CONTEXT_H_

#include <stdint.h>
#include <stdio.h>

#include "image/image.h"
#include "image/output_writer.h"
#include "image/write_log.h"
#include "input/input_spec.h"
#include "input/raw_binary.h"
#include "input/record_reader.h"
#include "options/run_settings.h"
#include "run/disk.h"
#include "run/input_files.h"
#include "text/sink.h"

namespace quillet {

// Longest command-line word, and longest name derived from one, that a run holds.
constexpr int kWordBufferSize = 4096;
// A command-file line: 4095 characters, its line feed and the terminator.
constexpr int kCommandLineSize = 4097;
constexpr int kOptionSaveAreaSize = 1024;
// Bytes of a text input read at a time; lines are found in this block without copying.
constexpr int kInputBlockSize = 65536;
constexpr int kCommandBlockSize = 4096;

// The option lines of all command files of a run, each kept with its terminator so that
// option values referring into them stay valid; never reset during a run.
struct OptionSaveArea {
  char bytes[kOptionSaveAreaSize];
  uint16_t fill = 0;
};

// What reading a command file takes: its name as tried, with room for a default extension behind
// the longest word; one of its lines; the block its bytes are read into.
struct CommandFileBuffers {
  char name[kWordBufferSize + 8];
  char line[kCommandLineSize];
  uint8_t block[kCommandBlockSize];
};

// Every record of one run. The entry creates it; each part is handed only what it uses.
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
  WriteLog writeLog;
  // The write log once the run keeps one (for the map or the overlap guard), else null.
  WriteLog* log = nullptr;
  // Every regular file the run read, so that the output is none of them.
  InputFiles inputFiles;

  const char* programName = "";
  int programNameLength = 0;
  char inputWord[kWordBufferSize];
  char defaultOutputName[kWordBufferSize];
  // Set once the first input word that names a file has been handled (Binary option).
  bool firstInputSeen = false;

  // Lines of text inputs and chunks of binary inputs: one input uses one of them at a time.
  union {
    char text[kLineBufferSize];
    uint8_t bytes[kChunkSize];
  } lineBuffer;
  uint8_t inputBlock[kInputBlockSize];
  uint8_t outputBuffer[kOutputBufferSize];

  CommandFileBuffers commandFile;
  OptionSaveArea optionSaveArea;
};

}  // namespace quillet

#endif  // QUILLET_RUN_RUN_CONTEXT_H_
