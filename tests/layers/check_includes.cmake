# Fails when a file of src/ includes a header of a subsystem it may not see. Subsystems depend
# downwards only: run/ on everything below it, input/ on image/ and text/, image/ and options/
# on text/, and text/ on nothing.
#   cmake -DSOURCE_DIR=<src> -P check_includes.cmake
set(allowed_text "text")
set(allowed_options "options;text")
set(allowed_image "image;text")
set(allowed_input "input;image;text")
set(allowed_run "run;input;image;options;text")

set(failures "")
foreach(subsystem text options image input run)
  file(GLOB files ${SOURCE_DIR}/${subsystem}/*.h ${SOURCE_DIR}/${subsystem}/*.cpp)
  foreach(file ${files})
    # Tests may reach further than the code they test.
    if(file MATCHES "_test\\.cpp$")
      continue()
    endif()
    file(STRINGS ${file} includes REGEX "^#include \"")
    foreach(line ${includes})
      string(REGEX REPLACE "^#include \"([a-z_]+)/.*" "\\1" target "${line}")
      list(FIND allowed_${subsystem} "${target}" found)
      if(found EQUAL -1)
        list(APPEND failures "${file}: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(failures)
  string(REPLACE ";" "\n" failures "${failures}")
  message(FATAL_ERROR "includes against the layering:\n${failures}")
endif()
