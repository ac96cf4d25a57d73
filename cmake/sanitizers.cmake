# The sanitizer build: the backend, its tools and its unit tests under AddressSanitizer and
# UndefinedBehaviorSanitizer. Without optimisation it compiles in about half the time of -O1 and
# finds the same faults. A failed check ends the program (no recovery), leaks are reported when
# it exits, and every program gets the run-time settings of sanitizer_defaults.cpp.
set(vellumark_sanitizers address,undefined)
add_compile_options(-fsanitize=${vellumark_sanitizers} -fno-sanitize-recover=all
                    -fno-omit-frame-pointer -O0 -g1)
add_link_options(-fsanitize=${vellumark_sanitizers})
# The unit tests start a few thousand test processes. A position-independent program applies
# millions of relocations at each start (one for every entry of the coverage tables below), a
# position-dependent one none.
add_link_options(-no-pie)

if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # Two warnings clang gives on third-party headers and g++ does not: libgit2's *_OPTIONS_INIT
  # macros fill only the leading fields, and libstdc++ 12's stable_sort uses
  # get_temporary_buffer, deprecated in C++23. The g++ build keeps both warnings as errors.
  add_compile_options(-Wno-missing-field-initializers -Wno-deprecated-declarations)
  # Edge counters let the fuzz targets built here see which branches an input reached; without
  # the comparison hooks of a full fuzzing build they cost the unit tests little.
  add_compile_options(-fsanitize-coverage=inline-8bit-counters,pc-table)
endif()

add_library(vellumark_sanitizer_defaults INTERFACE)
target_sources(vellumark_sanitizer_defaults INTERFACE
  $<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:${CMAKE_CURRENT_LIST_DIR}/sanitizer_defaults.cpp>)
link_libraries(vellumark_sanitizer_defaults)
