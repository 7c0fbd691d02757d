# Read by cpack once for each generator it runs: files that only the Debian package holds are
# put in place by cmake/DebianFiles.cmake.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_INSTALL_SCRIPTS ${CPACK_QUILLET_DEBIAN_FILES})
endif()
