#pragma once

// Put before a shell command that starts `git fast-import`: fast-import frees and takes back a
// large block for every commit, and with glibc's default trim threshold each of those shrinks
// and grows the heap, which in a sandboxed kernel costs milliseconds a commit. Generating a
// repository is not what the benchmarks measure.
inline constexpr const char* kKeptHeapPrefix =
    "GLIBC_TUNABLES=glibc.malloc.trim_threshold=268435456 ";
