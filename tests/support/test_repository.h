#pragma once

// Running git in a test's repository to build or read a fixture. Every run pins what would
// otherwise come from the machine: the identity comes through "-c", the fixed dates are handed
// to that one git child only, so this process keeps no GIT_* variable.

#include <filesystem>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace vellumark::testing {

// The run as it ended: exit status, standard output and standard error.
ProgramResult git_in(const std::filesystem::path& folder,
                     const std::vector<std::string>& arguments);

// A fixture step that must succeed: a failure ends the calling helper and fails the test.
void git_step(const std::filesystem::path& folder, const std::vector<std::string>& arguments);

// A run that must succeed (a failure fails the test and the test goes on): its standard
// output without the line feeds at its end.
std::string git_ok(const std::filesystem::path& folder, const std::vector<std::string>& arguments);

// The same, with the standard output as git wrote it.
std::string git_ok_raw(const std::filesystem::path& folder,
                       const std::vector<std::string>& arguments);

}  // namespace vellumark::testing
