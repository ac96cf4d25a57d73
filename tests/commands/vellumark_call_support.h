#pragma once

// Runs a command the way the window does, through tools/vellumark-call.

#include <filesystem>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace vellumark::testing {

// `command` with its JSON arguments, the data folder `data` and the home folder `home` (so the
// user's git configuration stays out); `options` may set more of the environment.
inline ProgramResult run_vellumark_call(const std::filesystem::path& data,
                                        const std::filesystem::path& home,
                                        const std::string& command, const std::string& arguments,
                                        ProgramOptions options = {}) {
  std::vector<std::string> argv = {built_program("tools/vellumark-call"), "--data-dir",
                                   data.string(), command, arguments};
  options.environment["HOME"] = home.string();
  options.environment["XDG_CONFIG_HOME"] = (home / ".config").string();
  return run_program(argv, options);
}

}  // namespace vellumark::testing
