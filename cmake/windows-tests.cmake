# The Windows build's unit tests: the platform layer's test program, built with GoogleTest from
# the sources Debian's googletest package installs in /usr/src/googletest (a cross build has no
# GoogleTest of its own), and run by CTest under Wine, the cross-compiling emulator: each test a
# run of the program in a Wine prefix of the build tree (tests/windows/wine-run.sh).

find_program(PELMIRA_WINE wine)
set(PELMIRA_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
if(NOT PELMIRA_WINE OR NOT EXISTS ${PELMIRA_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(STATUS "Sin Wine o sin /usr/src/googletest: no se compilan las pruebas de Windows")
  return()
endif()

set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/tests/windows/wine-run.sh
    ${CMAKE_BINARY_DIR}/wine-unit-prefix)

include(GoogleTest)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${PELMIRA_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# GoogleTest's own warnings are not ours.
target_compile_options(gtest PRIVATE -w)

add_subdirectory(${PROJECT_SOURCE_DIR}/tests/support ${CMAKE_BINARY_DIR}/tests/support)
add_subdirectory(${PROJECT_SOURCE_DIR}/tests/platform ${CMAKE_BINARY_DIR}/tests/platform)
