# Finds GoogleTest for the tests and defines GTest::gtest and GTest::gtest_main when it is
# there: the installed package, or else its sources, built with the same compiler as
# everything else. A cross build finds no installed GoogleTest for its target system, but
# Debian ships the sources (package googletest) in /usr/src/googletest.
set(QUILLET_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH
    "GoogleTest sources, built when no installed GoogleTest is found (empty: none)")

find_package(GTest QUIET)
if(NOT TARGET GTest::gtest AND QUILLET_GTEST_SOURCE_DIR
   AND EXISTS ${QUILLET_GTEST_SOURCE_DIR}/CMakeLists.txt)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  add_subdirectory(${QUILLET_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  if(NOT TARGET GTest::gtest)
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
endif()
