#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/run_program.h"
#include "support/scoped_variable.h"
#include "support/temp_dir.h"

extern char** environ;

namespace vellumark::testing {

// Takes every GIT_* variable the machine set out of this process for the object's life: any of
// them would rightly switch the library reads off.
class WithoutGitVariables {
 public:
  WithoutGitVariables() {
    std::vector<std::string> names;
    for (char** entry = environ; *entry; ++entry) {
      std::string variable(*entry);
      if (variable.starts_with("GIT_")) names.push_back(variable.substr(0, variable.find('=')));
    }
    for (const std::string& name : names)
      removed_.push_back(std::make_unique<ScopedVariable>(name, std::nullopt));
  }

 private:
  std::vector<std::unique_ptr<ScopedVariable>> removed_;
};

// Runs real git in a folder to build a fixture. The identity comes through "-c"; the fixed
// dates are handed to that one git child only, so this process keeps no GIT_* variable.
inline ProgramResult git_in(const std::filesystem::path& folder,
                            const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {"/usr/bin/git",
                                   "-C",
                                   folder.string(),
                                   "-c",
                                   "user.name=Fixture Author",
                                   "-c",
                                   "user.email=fixture@example.invalid",
                                   "-c",
                                   "init.defaultBranch=main",
                                   "-c",
                                   "advice.detachedHead=false"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  ProgramOptions options;
  options.environment["GIT_AUTHOR_DATE"] = "2024-01-02T03:04:05Z";
  options.environment["GIT_COMMITTER_DATE"] = "2024-01-02T03:04:05Z";
  return run_program(argv, options);
}

// The same, for a fixture step that must succeed.
inline void git_step(const std::filesystem::path& folder,
                     const std::vector<std::string>& arguments) {
  auto result = git_in(folder, arguments);
  ASSERT_EQ(result.exit_status, 0) << arguments.front() << ": " << result.err;
}

// The lines of the diagnostics log that carry the kind, in order.
inline std::vector<std::string> diagnostics_records(const std::filesystem::path& log,
                                                    const std::string& kind) {
  std::vector<std::string> lines;
  if (!std::filesystem::exists(log)) return lines;
  std::istringstream in(read_file(log));
  std::string marker = " " + kind + " ";
  for (std::string line; std::getline(in, line);) {
    if (line.find(marker) != std::string::npos) lines.push_back(line);
  }
  return lines;
}

}  // namespace vellumark::testing
