#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vellumark::testing {

struct ProgramResult {
  int exit_status = -1;  // -1 when the program was killed by a signal
  std::string out;
  std::string err;
};

struct ProgramOptions {
  // Variables to set (a value) or remove (nullopt) in the child's environment.
  std::map<std::string, std::optional<std::string>> environment;
};

// Runs a program to its end with the given arguments (argv[0] is the program path).
ProgramResult run_program(const std::vector<std::string>& argv, const ProgramOptions& options = {});

// A program of this build, by its path below the build folder ("tools/vellumark-call").
std::string built_program(const std::string& relative_path);

}  // namespace vellumark::testing
