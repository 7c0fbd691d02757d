# The core library's sources, in the order of the subsystems from the bottom up.
set(QUILLET_CORE_SOURCES
  src/text/path.cpp
  src/text/scan.cpp
  src/text/sink.cpp
  src/options/option_parser.cpp
  src/image/image.cpp
  src/image/output_writer.cpp
  src/image/write_log.cpp
  src/image/checksum.cpp
  src/input/byte_source.cpp
  src/input/text_reader.cpp
  src/input/input_spec.cpp
  src/input/record_reader.cpp
  src/input/raw_binary.cpp
  src/run/file_names.cpp
  src/run/input_files.cpp
  src/run/load_input.cpp
  src/run/checksum_slot.cpp
  src/run/command_file.cpp
  src/run/output_file.cpp
  src/run/run_sequence.cpp
)
# What each kind of system gives the output file's flow (output_file.cpp).
if(WIN32)
  list(APPEND QUILLET_CORE_SOURCES src/run/output_file_windows.cpp src/run/wildcards.cpp)
else()
  list(APPEND QUILLET_CORE_SOURCES src/run/output_file_posix.cpp src/run/signal_blocker.cpp)
endif()
