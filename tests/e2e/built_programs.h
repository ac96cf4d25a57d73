#pragma once

#include <filesystem>

namespace vellumark::e2e {

// The window programs the journeys start and the folder their screenshots go to. Only
// built_programs.cpp is compiled with their paths (support/build_paths.h says why).
std::filesystem::path automation_program();
std::filesystem::path automation_next_program();
std::filesystem::path artifacts_folder();
// The accessibility engine the journeys load into the page (a development package of the
// interface; the shipped interface never contains it).
std::filesystem::path accessibility_engine_script();

}  // namespace vellumark::e2e
