# GoogleTest from the sources Debian ships, built with the same compiler as the code under test
# (the mingw presets have no prebuilt GoogleTest).
set(GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(${GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
include(GoogleTest)

# Registers a GoogleTest executable. Native executables are split into their test cases; a
# Windows executable runs as one ctest entry under the emulator (discovering its cases would
# start Wine once more per executable).
function(qvx_gtest name)
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  qvx_strict(${name})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gtest_main)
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
