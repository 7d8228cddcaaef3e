# rawwave_lib: the ngspice raw reader behind a C interface. The objects are
# built once and go into the shared library that hosts load and into a static
# one that the tests and the fuzz target link, so that they reach the load
# through a byte source without temporary files.
add_library(rawwave_objects OBJECT
  ${CMAKE_CURRENT_LIST_DIR}/rawwave_lib.cpp)
target_include_directories(rawwave_objects PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(rawwave_objects PUBLIC ngspice_raw vortan_blockformat)
set_target_properties(rawwave_objects PROPERTIES
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON)

add_library(rawwave_lib SHARED)
target_link_libraries(rawwave_lib PRIVATE rawwave_objects)
target_link_options(rawwave_lib PRIVATE
  -Wl,--version-script=${CMAKE_CURRENT_LIST_DIR}/rawwave_lib.map)
if(NOT VORTAN_FUZZ AND NOT VORTAN_SANITIZE)
  # Instrumented builds leave the sanitizer runtime to the executable.
  target_link_options(rawwave_lib PRIVATE ${VORTAN_NO_UNDEFINED})
endif()
set_target_properties(rawwave_lib PROPERTIES
  LINK_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/rawwave_lib.map
  VERSION ${PROJECT_VERSION}
  SOVERSION ${PROJECT_VERSION_MAJOR}
  PUBLIC_HEADER "${CMAKE_CURRENT_LIST_DIR}/rawwave_lib.h;${CMAKE_CURRENT_LIST_DIR}/../format/name_list.h")
install(TARGETS rawwave_lib
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  PUBLIC_HEADER DESTINATION ${VORTAN_INSTALL_INCLUDEDIR})
vortan_install_pkgconfig(rawwave_lib
  DESCRIPTION "Reads ngspice raw files through C calls"
  LIBS -lrawwave_lib)

add_library(rawwave_static STATIC)
target_link_libraries(rawwave_static PUBLIC rawwave_objects)

if(VORTAN_BUILD_TESTS AND NOT VORTAN_FUZZ)
  set(rawwave_tests ${CMAKE_CURRENT_LIST_DIR}/tests)
  vortan_add_gtest(rawwave_lib_test
    SOURCES ${rawwave_tests}/rawwave_lib_test.cpp
    LIBS rawwave_static
    LABELS waveform)
  target_include_directories(rawwave_lib_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../spice/tests)
  # Real ngspice runs; the tests report skipped where ngspice is missing.
  vortan_add_gtest(rawwave_ngspice_test
    SOURCES ${rawwave_tests}/rawwave_ngspice_test.cpp
    LIBS rawwave_static
    LABELS waveform ngspice)
  set(rawwave_python_env "")
  if(VORTAN_SANITIZE)
    # An instrumented library loaded into Python needs the sanitizer
    # runtime first; the interpreter's own allocations are not ours to check.
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
      OUTPUT_VARIABLE rawwave_asan OUTPUT_STRIP_TRAILING_WHITESPACE)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libubsan.so
      OUTPUT_VARIABLE rawwave_ubsan OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(rawwave_python_env "LD_PRELOAD=${rawwave_asan}:${rawwave_ubsan}" "ASAN_OPTIONS=detect_leaks=0")
  endif()
  vortan_add_python_test(rawwave_ctypes_test
    SCRIPT ${rawwave_tests}/rawwave_ctypes_test.py
    ARGS $<TARGET_FILE:rawwave_lib>
    ENV ${rawwave_python_env}
    LABELS waveform ngspice)
  vortan_add_python_test(rawwave_exports_test
    SCRIPT ${rawwave_tests}/rawwave_exports_test.py
    ARGS $<TARGET_FILE:rawwave_lib>
    LABELS waveform)
  # A C host compiled against the header and linked to the shared library.
  add_executable(rawwave_consumer_test ${rawwave_tests}/rawwave_consumer_test.c)
  target_include_directories(rawwave_consumer_test PRIVATE
    ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/../format)
  target_link_libraries(rawwave_consumer_test PRIVATE rawwave_lib)
  vortan_add_command_test(rawwave_consumer_test
    COMMAND $<TARGET_FILE:rawwave_consumer_test>
    LABELS waveform)
endif()
