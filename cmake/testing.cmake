# One place that knows how a test is registered. A test that needs a tool
# which is missing exits with 77, which ctest reports as skipped.
include(GoogleTest)
find_package(GTest REQUIRED)
find_package(Python3 COMPONENTS Interpreter)
set(VORTAN_SKIP_CODE 77)
set(VORTAN_SHARED_DIR "${PROJECT_SOURCE_DIR}/../shared" CACHE PATH
    "The team's shared folder (fixtures of other tools' output)")

# vortan_add_gtest(<name> SOURCES <files...> [LIBS <targets...>] [LABELS ...])
function(vortan_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  # The discovery script passes properties on unquoted, so a test gets one
  # label: the suite's own, or "unit".
  set(label unit)
  if(ARG_LABELS)
    list(GET ARG_LABELS 0 label)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS ${label}
    EXTRA_ARGS --gtest_brief=1)
endfunction()

# vortan_add_command_test(<name> COMMAND <cmd...> [LABELS ...] [ENV ...] [TIMEOUT s])
# Runs a program or script; exit 0 passes, 77 skips.
function(vortan_add_command_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT;WORKING_DIRECTORY" "COMMAND;LABELS;ENV" ${ARGN})
  if(NOT ARG_WORKING_DIRECTORY)
    set(ARG_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  add_test(NAME ${name} COMMAND ${ARG_COMMAND} WORKING_DIRECTORY ${ARG_WORKING_DIRECTORY})
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE ${VORTAN_SKIP_CODE}
    LABELS "${ARG_LABELS}")
  if(ARG_ENV)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${ARG_ENV}")
  endif()
  if(ARG_TIMEOUT)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  endif()
endfunction()

# vortan_add_python_test(<name> SCRIPT <file.py> [ARGS ...] [ENV ...])
function(vortan_add_python_test name)
  cmake_parse_arguments(ARG "" "SCRIPT" "ARGS;ENV;LABELS" ${ARGN})
  vortan_add_command_test(${name}
    COMMAND ${Python3_EXECUTABLE} ${ARG_SCRIPT} ${ARG_ARGS}
    ENV ${ARG_ENV} LABELS python ${ARG_LABELS})
endfunction()
