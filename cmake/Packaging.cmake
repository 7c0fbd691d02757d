# Install rules beyond the executable, and the packages that CPack builds from them:
#   cmake --install build --prefix /usr/local     bin/quillet, share/man/man1/quillet.1
#   (cd build && cpack -G DEB)                     quillet_<version>_<arch>.deb

if(NOT WIN32)
  install(FILES ${PROJECT_SOURCE_DIR}/doc/quillet.1 DESTINATION share/man/man1)
endif()

set(QUILLET_MAINTAINER "Quillet maintainers <maintainers@quillet.example.org>"
    CACHE STRING "Maintainer named in the packages")

set(CPACK_PACKAGE_NAME quillet)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Quillet")
set(CPACK_PACKAGE_CONTACT ${QUILLET_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "convert S19, Intel HEX, DBG and binary files into one binary image")
set(CPACK_PACKAGE_DESCRIPTION
    "Quillet reads Motorola S-records with 16-bit addresses (S19), Intel HEX files, DBG\n\
debugger memory dumps and raw binary files placed at a load address, and writes one\n\
raw binary image of a 64 KiB address space. Inputs and options may come from command\n\
files; every error names its file and line, and a failed run leaves no output behind.")
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB TGZ)
endif()

# Debian package.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QUILLET_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The control file's description: CPack puts the summary line before
# CPACK_PACKAGE_DESCRIPTION.

# The package's architecture is the one dpkg builds for; without dpkg, the processor's name in
# Debian's spelling.
find_program(QUILLET_DPKG dpkg)
if(QUILLET_DPKG)
  execute_process(COMMAND ${QUILLET_DPKG} --print-architecture
                  OUTPUT_VARIABLE QUILLET_DEB_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_QUIET)
endif()
if(NOT QUILLET_DEB_ARCHITECTURE)
  string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" QUILLET_PROCESSOR)
  if(QUILLET_PROCESSOR MATCHES "^(x86_64|amd64)$")
    set(QUILLET_DEB_ARCHITECTURE amd64)
  elseif(QUILLET_PROCESSOR MATCHES "^(aarch64|arm64)$")
    set(QUILLET_DEB_ARCHITECTURE arm64)
  elseif(QUILLET_PROCESSOR MATCHES "^(i.86|x86)$")
    set(QUILLET_DEB_ARCHITECTURE i386)
  elseif(QUILLET_PROCESSOR MATCHES "^arm")
    set(QUILLET_DEB_ARCHITECTURE armhf)
  else()
    set(QUILLET_DEB_ARCHITECTURE ${QUILLET_PROCESSOR})
  endif()
endif()
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${QUILLET_DEB_ARCHITECTURE})

# A statically linked program needs no other package; a dynamically linked one (for instance
# with -DQUILLET_STATIC=OFF) takes its dependencies from dpkg-shlibdeps.
get_target_property(QUILLET_LINK_OPTIONS quillet LINK_OPTIONS)
if(QUILLET_LINK_OPTIONS AND "-static" IN_LIST QUILLET_LINK_OPTIONS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
else()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)
