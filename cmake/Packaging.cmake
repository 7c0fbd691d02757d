# The packages that CPack builds from the install rules (cmake/Install.cmake):
#   (cd build && cpack -G DEB)                     quillet_<version>_<arch>.deb
#   (cd build-windows && cpack -G ZIP)             quillet-<version>-win64.zip (MinGW-w64 build)
# .ci/package.sh builds the Debian package, runs lintian on it and runs the program from it;
# .ci/windows.sh builds the zip, unpacks it and runs the program from it under wine.

set(QUILLET_MAINTAINER "Quillet maintainers <maintainers@quillet.example.org>"
    CACHE STRING "Maintainer named in the packages")

set(CPACK_PACKAGE_NAME quillet)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Quillet")
set(CPACK_PACKAGE_CONTACT ${QUILLET_MAINTAINER})
# Lintian wants the synopsis and every line of the extended description within 80 columns;
# CPack indents each line of the description by one space.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "convert S-record, Intel HEX and DBG files into a binary image")
set(CPACK_PACKAGE_DESCRIPTION [=[
Quillet turns the text files in which cross-assemblers, compilers and
device programmers exchange memory contents (Motorola S-records, Intel HEX
and DBG debugger memory dumps), plus raw binary files placed at a load
address, into one raw binary image of a 64 KiB address space.
.
Inputs and options may also come from command files. Every error names its
file and line, and a failed run leaves no wrong output file behind.]=])
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
# Whatever the umask of the machine that builds the package.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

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

# A statically linked program needs no other package; a dynamically linked one (with
# -DQUILLET_STATIC=OFF) takes its dependency on libc6 from dpkg-shlibdeps (package dpkg-dev).
# Lintian flags every static executable; this one is static on purpose (see the link options
# in CMakeLists.txt), and the override file that goes into the Debian package alone says why.
if(QUILLET_LINKED_STATICALLY)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
  set(CPACK_QUILLET_LINTIAN_OVERRIDES
      ${PROJECT_SOURCE_DIR}/packaging/debian/quillet.lintian-overrides)
else()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
set(CPACK_QUILLET_DEBIAN_FILES ${PROJECT_SOURCE_DIR}/cmake/DebianFiles.cmake)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/CPackProjectConfig.cmake)

include(CPack)
