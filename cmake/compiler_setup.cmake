# Warnings are errors everywhere; sanitizer and fuzzer flags are decided here
# once so that every target of the tree gets the same instrumentation.
find_program(VORTAN_CCACHE ccache)
if(VORTAN_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${VORTAN_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${VORTAN_CCACHE})
endif()

add_compile_options(-Wall -Wextra -Werror)

if(VORTAN_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(VORTAN_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "The fuzz build needs clang (use the 'fuzz' preset)")
  endif()
  # Everything is instrumented for coverage and checked by the sanitizers;
  # only the fuzz targets themselves link libFuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Shared libraries are linked with every symbol resolved, so a missing one is
# found at build time, not when a host loads the library. clang leaves the
# sanitizer runtime to the executable, so the fuzz build cannot ask for that.
if(VORTAN_FUZZ)
  set(VORTAN_NO_UNDEFINED "")
else()
  set(VORTAN_NO_UNDEFINED -Wl,--no-undefined)
endif()
