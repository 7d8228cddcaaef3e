# Host extensions are built with Octave's mkoctfile --mex, the same way a user
# builds them by hand, so that what the tests load is what a user loads. Every
# extension lands in one folder, ${VORTAN_MEX_OUTPUT_DIR}, which is all a user
# (or a test) has to add to the Octave path.
include_guard(GLOBAL)

find_program(VORTAN_MKOCTFILE mkoctfile)
find_program(VORTAN_OCTAVE_CLI octave-cli)
add_feature_info(mex_extensions VORTAN_MKOCTFILE "host extensions built with mkoctfile --mex")
add_feature_info(octave_tests VORTAN_OCTAVE_CLI "tests that call the host extensions from octave-cli")

set(VORTAN_MEX_OUTPUT_DIR "${CMAKE_BINARY_DIR}/mex" CACHE INTERNAL "Where the .mex files are built")

# The installed extensions also go where Octave finds them without addpath:
# the site folder of Octave's API version (it outlives Octave's point
# releases, which the version's own folder does not), taken relative to
# Octave's home so that it lands under the install prefix: for Debian's
# Octave lib/x86_64-linux-gnu/octave/site/oct/api-v57/x86_64-pc-linux-gnu.
set(octave_site_rel "")
find_program(VORTAN_OCTAVE_CONFIG octave-config)
if(VORTAN_OCTAVE_CONFIG)
  execute_process(COMMAND ${VORTAN_OCTAVE_CONFIG} -p OCTAVE_HOME
    OUTPUT_VARIABLE octave_home OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${VORTAN_OCTAVE_CONFIG} -p LOCALAPIOCTFILEDIR
    OUTPUT_VARIABLE octave_site OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(octave_home AND octave_site)
    file(RELATIVE_PATH octave_site_rel "${octave_home}" "${octave_site}")
  endif()
endif()
# A cache entry, as this file is read once for the whole tree (include_guard).
set(VORTAN_INSTALL_OCTSITEDIR "${octave_site_rel}" CACHE INTERNAL
    "Octave's site folder of extensions, relative to the install prefix")
set(VORTAN_OCTAVE_TEST_LIB "${CMAKE_CURRENT_LIST_DIR}/octave" CACHE INTERNAL
    "Octave helpers shared by every Octave test")

# vortan_add_mex(<name> [INSTALL] SOURCES <files...> [INCLUDES <dirs...>]
#                [LIBS <static library targets...>])
#
# Builds ${VORTAN_MEX_OUTPUT_DIR}/<name>.mex and a target <name> for it. Each
# source is compiled on its own with a depfile, so editing a header rebuilds
# what includes it. The sources are compiled with the warning and sanitizer
# options of the tree, which mkoctfile would otherwise not know about. LIBS
# are static libraries of the tree linked into the extension (built PIC).
# INSTALL puts the extension into the one installed folder of extensions;
# the variants built for the tests are left out.
function(vortan_add_mex name)
  cmake_parse_arguments(ARG "INSTALL" "" "SOURCES;INCLUDES;LIBS" ${ARGN})
  if(NOT VORTAN_MKOCTFILE)
    message(STATUS "mkoctfile not found: host extension ${name} is not built")
    return()
  endif()

  get_directory_property(tree_options COMPILE_OPTIONS)
  get_directory_property(tree_link_options LINK_OPTIONS)
  set(cxx "${CMAKE_CXX_COMPILER}")
  if(CMAKE_CXX_COMPILER_LAUNCHER)
    string(JOIN " " cxx ${CMAKE_CXX_COMPILER_LAUNCHER} ${CMAKE_CXX_COMPILER})
  endif()
  string(JOIN " " cxxflags -std=c++20 -O2 -g ${tree_options})
  string(JOIN " " ldflags ${tree_link_options})
  set(mkoct ${CMAKE_COMMAND} -E env "CXX=${cxx}" "CXXFLAGS=${cxxflags}" "LDFLAGS=${ldflags}"
      ${VORTAN_MKOCTFILE} --mex)

  set(include_flags "")
  foreach(dir IN LISTS ARG_INCLUDES)
    get_filename_component(dir "${dir}" ABSOLUTE)
    list(APPEND include_flags "-I${dir}")
  endforeach()

  set(object_dir "${CMAKE_CURRENT_BINARY_DIR}/${name}.mexobj")
  file(MAKE_DIRECTORY "${object_dir}")
  set(objects "")
  foreach(src IN LISTS ARG_SOURCES)
    get_filename_component(src "${src}" ABSOLUTE)
    get_filename_component(stem "${src}" NAME)
    set(obj "${object_dir}/${stem}.o")
    add_custom_command(OUTPUT "${obj}"
      COMMAND ${mkoct} -c "${src}" -o "${obj}" ${include_flags} "-Wp,-MD,${obj}.d"
      DEPENDS "${src}"
      DEPFILE "${obj}.d"
      WORKING_DIRECTORY "${object_dir}"
      COMMENT "mkoctfile --mex -c ${stem}"
      VERBATIM)
    list(APPEND objects "${obj}")
  endforeach()

  set(libraries "")
  foreach(lib IN LISTS ARG_LIBS)
    list(APPEND libraries "$<TARGET_FILE:${lib}>")
  endforeach()

  set(out "${VORTAN_MEX_OUTPUT_DIR}/${name}.mex")
  add_custom_command(OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${VORTAN_MEX_OUTPUT_DIR}"
    COMMAND ${mkoct} -o "${out}" ${objects} ${libraries}
    DEPENDS ${objects} ${ARG_LIBS}
    WORKING_DIRECTORY "${object_dir}"
    COMMENT "mkoctfile --mex -o ${name}.mex"
    VERBATIM)
  add_custom_target(${name} ALL DEPENDS "${out}")
  if(ARG_INSTALL)
    install(FILES "${out}" DESTINATION "${VORTAN_INSTALL_MEXDIR}")
    if(VORTAN_INSTALL_OCTSITEDIR)
      install(FILES "${out}" DESTINATION "${VORTAN_INSTALL_OCTSITEDIR}")
    endif()
  endif()
endfunction()

# The command line that runs an Octave script with the extensions and the
# shared Octave helpers on the path, or one that exits 77 (skipped) when this
# machine has no octave-cli or could not build the extensions.
function(vortan_octave_command out_var script)
  cmake_parse_arguments(ARG "" "" "PATH" ${ARGN})
  if(VORTAN_OCTAVE_CLI AND VORTAN_MKOCTFILE)
    get_filename_component(script "${script}" ABSOLUTE)
    get_filename_component(script_dir "${script}" DIRECTORY)
    set(cmd ${VORTAN_OCTAVE_CLI} --norc --no-history --no-window-system --quiet
        --path "${VORTAN_MEX_OUTPUT_DIR}" --path "${VORTAN_OCTAVE_TEST_LIB}" --path "${script_dir}")
    foreach(dir IN LISTS ARG_PATH)
      get_filename_component(dir "${dir}" ABSOLUTE)
      list(APPEND cmd --path "${dir}")
    endforeach()
    list(APPEND cmd "${script}")
  else()
    set(cmd sh -c "echo 'octave-cli or mkoctfile not found: skipped'; exit 77")
  endif()
  set(${out_var} ${cmd} PARENT_SCOPE)
endfunction()

# The sanitizer build compiles the extensions with the sanitizers too. Octave
# itself is not instrumented, so the runtime has to be loaded ahead of it, and
# the leak check is left out: it would report Octave's own allocations.
if(VORTAN_SANITIZE)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
    OUTPUT_VARIABLE VORTAN_ASAN_RUNTIME OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(env "LD_PRELOAD=${VORTAN_ASAN_RUNTIME}" "ASAN_OPTIONS=detect_leaks=0")
else()
  set(env "")
endif()
# A cache entry, as this file is read once for the whole tree (include_guard).
set(VORTAN_OCTAVE_SANITIZE_ENV "${env}" CACHE INTERNAL "Environment of Octave tests")

# vortan_add_octave_test(<name> SCRIPT <file.m> [PATH <dirs...>] [ENV <VAR=value...>]
#                        [LABELS ...] [TIMEOUT s])
#
# Runs the script in octave-cli the way a user's script runs: the extensions are
# found by name on the path. An error in the script fails the test; a script may
# `exit (77)` itself to report a skip. VORTAN_TEST_TMP names a folder of the
# build tree for the files the test writes.
function(vortan_add_octave_test name)
  cmake_parse_arguments(ARG "" "SCRIPT;TIMEOUT" "PATH;ENV;LABELS" ${ARGN})
  vortan_octave_command(cmd "${ARG_SCRIPT}" PATH ${ARG_PATH})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  if(VORTAN_SANITIZE)
    # Octave's interpreter runs many times slower on the preloaded runtime.
    math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * 8")
  endif()
  vortan_add_command_test(${name} COMMAND ${cmd} LABELS octave ${ARG_LABELS} TIMEOUT ${ARG_TIMEOUT}
    ENV "VORTAN_TEST_TMP=${CMAKE_CURRENT_BINARY_DIR}" ${VORTAN_OCTAVE_SANITIZE_ENV} ${ARG_ENV})
endfunction()
