# What cmake --install and the packages put in place:
#   bin/quillet
#   share/man/man1/quillet.1.gz
#   share/doc/quillet/copyright (the licence), share/doc/quillet/changelog.gz
# (The Debian package holds one file more: cmake/DebianFiles.cmake.)
# Debian's rules (and lintian) want manual pages and changelogs compressed with gzip -9n,
# which leaves no name or time stamp in the file, so the package is the same on every build.

install(TARGETS quillet RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

if(WIN32)
  return()
endif()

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
install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
get_property(QUILLET_COMPRESSED_FILES GLOBAL PROPERTY QUILLET_COMPRESSED_FILES)
if(QUILLET_COMPRESSED_FILES)
  add_custom_target(quillet_compressed_docs ALL DEPENDS ${QUILLET_COMPRESSED_FILES})
endif()
