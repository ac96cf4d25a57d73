#pragma once

#include <filesystem>

#include "support/run_program.h"

namespace vellumark::testing {

// Runs `git fast-import --quiet` in `repository` with the file `stream` as its input; the paths
// travel as arguments of the shell, never inside its command text.
//
// fast-import frees and takes back a large block for every commit. With glibc's default trim
// threshold each of those shrinks and grows the heap, which in a sandboxed kernel costs several
// milliseconds a commit (minutes for a fixture of 50,000 commits); the child keeps its heap.
ProgramResult fast_import(const std::filesystem::path& repository,
                          const std::filesystem::path& stream, ProgramOptions options = {});

// The environment entry that keeps a child's heap, for fixtures that start fast-import
// themselves (a stream written through a pipe).
inline constexpr const char* kKeptHeapTunables = "glibc.malloc.trim_threshold=268435456";

}  // namespace vellumark::testing
