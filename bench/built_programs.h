#pragma once

#include <string>

namespace vellumark::bench {

// Programs of this build that benchmarks start. Only built_programs.cpp is compiled with their
// paths, so a clone elsewhere gets the benchmarks' objects from the compiler cache.
std::string built_application();
std::string stand_in_gh_program();
std::string stand_in_codex_program();

}  // namespace vellumark::bench
