# What cmake --install and the packages put in place:
#   bin/quillet
#   share/man/man1/quillet.1.gz
#   share/doc/quillet/copyright (the licence), share/doc/quillet/changelog.gz,
#   share/doc/quillet/reference.md.gz (doc/reference.md, the reference page)
# (The Debian package holds one file more: cmake/DebianFiles.cmake.)
# Debian's rules (and lintian) want manual pages and changelogs compressed with gzip -9n,
# which leaves no name or time stamp in the file, so the package is the same on every build.
# On Windows, one folder, as the zip holds it:
#   quillet.exe, LICENSE.txt, README.md, doc\reference.md (where the README's links find it),
#   quillet.txt (the manual page as plain text) and examples\, every text file with CR LF line
#   ends, as Windows editors and type show them.

if(WIN32)
  install(TARGETS quillet RUNTIME DESTINATION .)
  set(QUILLET_ZIP_TEXT ${PROJECT_BINARY_DIR}/zip-text)
  file(MAKE_DIRECTORY ${QUILLET_ZIP_TEXT}/doc ${QUILLET_ZIP_TEXT}/examples)
  # Installs source into destination as name, with CR LF line ends.
  function(quillet_install_text source destination name)
    set(converted ${QUILLET_ZIP_TEXT}/${destination}/${name})
    add_custom_command(OUTPUT ${converted}
                       COMMAND ${CMAKE_COMMAND} -DINPUT=${source} -DOUTPUT=${converted}
                               -P ${PROJECT_SOURCE_DIR}/cmake/CrLf.cmake
                       DEPENDS ${source} ${PROJECT_SOURCE_DIR}/cmake/CrLf.cmake
                       VERBATIM)
    set_property(GLOBAL APPEND PROPERTY QUILLET_ZIP_FILES ${converted})
    install(FILES ${converted} DESTINATION ${destination})
  endfunction()
  quillet_install_text(${PROJECT_SOURCE_DIR}/LICENSE . LICENSE.txt)
  quillet_install_text(${PROJECT_SOURCE_DIR}/README.md . README.md)
  quillet_install_text(${PROJECT_SOURCE_DIR}/doc/reference.md doc reference.md)
  # The examples that the README's quick start converts: text files as text, images as bytes.
  file(GLOB examples CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/examples/*)
  foreach(example IN LISTS examples)
    get_filename_component(name ${example} NAME)
    if(name MATCHES "\\.(md|s19|hex|dbg|qlc)$")
      quillet_install_text(${example} examples ${name})
    else()
      install(FILES ${example} DESTINATION examples)
    endif()
  endforeach()
  # Windows has no man: the page goes along as text that any editor or console shows, ASCII
  # without the overstrikes and escape sequences of a terminal, and unhyphenated, so that no
  # option is split at a line end.
  find_program(QUILLET_GROFF groff)
  if(NOT QUILLET_GROFF)
    message(WARNING "groff not found: the Windows package will lack the manual page"
                    " (Debian: apt-get install groff)")
  else()
    set(text ${PROJECT_BINARY_DIR}/quillet-lf.txt)
    add_custom_command(OUTPUT ${text}
                       COMMAND ${CMAKE_COMMAND} -DGROFF=${QUILLET_GROFF}
                               -DPAGE=${PROJECT_SOURCE_DIR}/doc/quillet.1 -DOUTPUT=${text}
                               -P ${PROJECT_SOURCE_DIR}/cmake/ManText.cmake
                       DEPENDS ${PROJECT_SOURCE_DIR}/doc/quillet.1
                               ${PROJECT_SOURCE_DIR}/cmake/ManText.cmake
                       COMMENT "Rendering the manual page as text"
                       VERBATIM)
    quillet_install_text(${text} . quillet.txt)
  endif()
  get_property(files GLOBAL PROPERTY QUILLET_ZIP_FILES)
  add_custom_target(quillet_zip_text ALL DEPENDS ${files})
  return()
endif()

install(TARGETS quillet RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

find_program(QUILLET_GZIP gzip)
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/compressed)

# Installs source into destination, compressed when gzip is there.
function(quillet_install_compressed source destination)
  get_filename_component(name ${source} NAME)
  if(NOT QUILLET_GZIP)
    install(FILES ${source} DESTINATION ${destination})
    return()
  endif()
  set(plain ${PROJECT_BINARY_DIR}/compressed/${name})
  add_custom_command(OUTPUT ${plain}.gz
                     COMMAND ${CMAKE_COMMAND} -E copy ${source} ${plain}
                     COMMAND ${QUILLET_GZIP} -9nf ${plain}
                     DEPENDS ${source}
                     COMMENT "Compressing ${name}"
                     VERBATIM)
  set_property(GLOBAL APPEND PROPERTY QUILLET_COMPRESSED_FILES ${plain}.gz)
  install(FILES ${plain}.gz DESTINATION ${destination})
endfunction()

quillet_install_compressed(${PROJECT_SOURCE_DIR}/doc/quillet.1 ${CMAKE_INSTALL_MANDIR}/man1)
quillet_install_compressed(${PROJECT_SOURCE_DIR}/packaging/debian/changelog ${CMAKE_INSTALL_DOCDIR})
quillet_install_compressed(${PROJECT_SOURCE_DIR}/doc/reference.md ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
get_property(QUILLET_COMPRESSED_FILES GLOBAL PROPERTY QUILLET_COMPRESSED_FILES)
if(QUILLET_COMPRESSED_FILES)
  add_custom_target(quillet_compressed_docs ALL DEPENDS ${QUILLET_COMPRESSED_FILES})
endif()
