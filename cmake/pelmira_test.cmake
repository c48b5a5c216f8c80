# pelmira_test(NAME
#              [SOURCES file...]         the program's sources; NAME.cpp when none are given
#              [LIBRARIES target...]     what it links besides the test support library
#              [DEFINITIONS NAME=value...]
#              [DEPENDS target...]       programs it runs, built before it
#              [LABEL unit|e2e|gui]      unit when not given
#              [TIMEOUT seconds]
#              [QT [TEST_NAME name]])    a Qt Test program, run offscreen as one test named
#                                        TEST_NAME (NAME when not given)
#
# A test program and its tests. A GoogleTest program links GoogleTest's main and GoogleMock,
# and each of its tests is registered on its own after the build.
include(GoogleTest)

function(pelmira_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "QT" "LABEL;TIMEOUT;TEST_NAME"
                        "SOURCES;LIBRARIES;DEFINITIONS;DEPENDS")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "pelmira_test(${name}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_SOURCES)
    set(arg_SOURCES ${name}.cpp)
  endif()
  if(NOT arg_LABEL)
    set(arg_LABEL unit)
  endif()

  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES} pelmira_test_support)
  if(arg_DEFINITIONS)
    target_compile_definitions(${name} PRIVATE ${arg_DEFINITIONS})
  endif()
  if(arg_DEPENDS)
    add_dependencies(${name} ${arg_DEPENDS})
  endif()

  set(properties LABELS ${arg_LABEL})
  if(arg_TIMEOUT)
    list(APPEND properties TIMEOUT ${arg_TIMEOUT})
  endif()
  if(arg_QT)
    if(NOT arg_TEST_NAME)
      set(arg_TEST_NAME ${name})
    endif()
    target_link_libraries(${name} PRIVATE Qt6::Test)
    add_test(NAME ${arg_TEST_NAME} COMMAND ${name})
    set_tests_properties(${arg_TEST_NAME} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QPA_PLATFORMTHEME=" ${properties})
  else()
    target_link_libraries(${name} PRIVATE GTest::gmock GTest::gtest_main)
    gtest_discover_tests(${name} PROPERTIES ${properties})
  endif()
endfunction()
