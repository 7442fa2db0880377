# GoogleTest built with the same compiler as the code under test. Native trees link the library
# Debian ships prebuilt (g++, the native compiler; a sanitizer tree need not instrument the test
# framework itself); the mingw presets have none and build it from the sources Debian ships.
if(NOT WIN32)
  find_package(GTest CONFIG QUIET)
endif()
if(NOT TARGET GTest::gtest_main)
  set(GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(${GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endif()
include(GoogleTest)

# Registers a GoogleTest executable. Native executables are split into their test cases; a
# Windows executable runs as one ctest entry under the emulator (discovering its cases would
# start Wine once more per executable).
function(qvx_gtest name)
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  qvx_strict(${name})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gtest_main)
  # The code under test comes optimised from its libraries; the test programs' own code is built
  # without optimisation, which halves the time to compile their many expanded assertions.
  target_compile_options(${name} PRIVATE -O0)
  if(WIN32)
    qvx_pch(${name} <gtest/gtest.h> <windows.h> ${QVX_PCH_STD})
  else()
    qvx_pch(${name} <gtest/gtest.h> ${QVX_PCH_STD})
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  # A preset whose tests run on an emulated CPU scales every timeout (win32: qemu, 8-12x slower).
  if(QVX_TEST_TIMEOUT_SCALE)
    math(EXPR A_TIMEOUT "${A_TIMEOUT} * ${QVX_TEST_TIMEOUT_SCALE}")
  endif()
  if(WIN32)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT ${A_TIMEOUT})
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${A_TIMEOUT})
  endif()
endfunction()
