# What makes a build from scratch fit a small machine, none of which changes what is built:
#
# - Sources are compiled in batches: each library's or program's sources go 32 at a time into
#   one translation unit, so the headers every source includes (the standard library, the JSON
#   library, GoogleTest) are read, and the code of the templates they all use (strings, JSON,
#   fmt, expected) is generated, once a batch instead of once a file. That is most of a source's
#   compile time: against batches of eight, 32 take a third less in the sanitizer build and a
#   sixth less in this one. The largest batch (the command tests under the sanitizers) needs
#   1.4 GB to compile, most far less, so one job a core fits our machines' memory. A name of file
#   scope must therefore be unique among its folder's sources; VELLUMARK_UNITY_BUILD=OFF compiles
#   every source on its own, as a check that each includes what it uses, and a smaller
#   VELLUMARK_UNITY_BATCH_SIZE recompiles less after an edit.
# - Debian's ccache keeps compiled objects outside the checkout, keyed by what the compiler read
#   with the checkout's own path taken out, so a second clone elsewhere compiles nothing again
#   (a path of the checkout is compiled into a test only in tests/support/build_paths.cpp and the
#   like, each a source of its own).
# - Debian's lld links: the programs that link the whole backend link in a second or two instead
#   of ten to twenty, and it leaves out a library whose only users it dropped as unused code.
option(VELLUMARK_UNITY_BUILD "Compile sources in batches" ON)
set(VELLUMARK_UNITY_BATCH_SIZE 32 CACHE STRING "How many sources a batch holds")
if(VELLUMARK_UNITY_BUILD)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${VELLUMARK_UNITY_BATCH_SIZE})
  # A program links the objects that hold what it uses, and an object is now a batch: with a
  # section for each function the linker can leave the rest out (src/app/starter, whose helper
  # modes must not load the window's or libgit2's libraries, asks it to).
  add_compile_options(-ffunction-sections -fdata-sections)
endif()

find_program(VELLUMARK_CCACHE ccache)
if(VELLUMARK_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  # Paths below the checkout are hashed relative to it, and the build folder is not hashed, so a
  # clone at another path finds the objects of this one. The cache folder is ccache's own
  # (~/.cache/ccache, or CCACHE_DIR).
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}
      CCACHE_NOHASHDIR=1 ${VELLUMARK_CCACHE})
  # A batch includes its sources by absolute path, so each __FILE__ in them (every test's, every
  # assert's) would name the clone in the preprocessed text that ccache hashes: it names the file
  # from the checkout's top instead. Debug information keeps its absolute paths.
  add_compile_options(-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=)
endif()

find_program(VELLUMARK_LLD ld.lld)
if(VELLUMARK_LLD)
  add_link_options(-fuse-ld=lld)
endif()
