# Renders the manual page as plain text:
#   cmake -DGROFF=<groff> -DPAGE=doc/quillet.1 -DOUTPUT=quillet.txt -P ManText.cmake
# -Tascii -P-cbou: ASCII, no escape sequences, no overstriking; -rHY=0: no hyphenation.
execute_process(COMMAND ${GROFF} -man -Tascii -P-cbou -rHY=0 ${PAGE}
                RESULT_VARIABLE status OUTPUT_VARIABLE text ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT err STREQUAL "")
  message(FATAL_ERROR "groff cannot render ${PAGE} (exit status ${status}):\n${err}")
endif()
file(WRITE ${OUTPUT} "${text}")
