#pragma once

#include <filesystem>

namespace vellumark::testing {

// The checkout and the build folder the tests were configured in. Only build_paths.cpp is
// compiled with their names, so no other test object's command line carries a clone's own path
// and a clone elsewhere gets every other object from the compiler cache.
std::filesystem::path source_folder();
std::filesystem::path build_folder();
// The interface's build output that the application's asset table was made from.
std::filesystem::path ui_dist_folder();

}  // namespace vellumark::testing
