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
#include "support/test_repository.h"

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
