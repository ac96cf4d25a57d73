#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "repository/repository_test_support.h"
#include "support/temp_dir.h"

namespace vellumark::testing {

// A read that has two roads answers the same JSON through both, or the library names why not.
using RoadAnswer = std::expected<std::string, std::string>;  // JSON, or the error text
using Road = std::function<RoadAnswer(const std::filesystem::path& repository)>;

struct DifferentialRow {
  std::string name;
  // Builds the fixture below the folder and returns the path the read is given.
  std::function<std::filesystem::path(const std::filesystem::path& root)> build;
  // Nothing: the library must serve the row; a served row that refuses fails.
  std::optional<std::string> refusal;
};

// Test names and failure messages show the row by its name.
inline void PrintTo(const DifferentialRow& row, std::ostream* out) { *out << row.name; }

// The machine's git configuration and GIT_* variables stay out of both roads.
class IsolatedGitEnvironment {
 public:
  const std::filesystem::path& home() const { return home_.path(); }

 private:
  WithoutGitVariables no_git_variables_;
  TempDir home_;
  ScopedVariable home_variable_{"HOME", home_.path().string()};
  ScopedVariable xdg_variable_{"XDG_CONFIG_HOME", (home_.path() / ".config").string()};
};

// Byte-identical answers for a served row; the exact refusal (and a git answer) otherwise.
inline void check_differential_row(const DifferentialRow& row, const std::filesystem::path& root,
                                   const Road& library, const Road& git) {
  std::filesystem::path repository = row.build(root);
  if (::testing::Test::HasFailure()) return;
  RoadAnswer through_git = git(repository);
  ASSERT_TRUE(through_git.has_value()) << row.name << ": git failed: " << through_git.error();
  RoadAnswer through_library = library(repository);
  if (row.refusal) {
    ASSERT_FALSE(through_library.has_value())
        << row.name << ": expected the refusal \"" << *row.refusal << "\"";
    EXPECT_EQ(through_library.error(), *row.refusal) << row.name;
    return;
  }
  ASSERT_TRUE(through_library.has_value())
      << row.name << ": libgit2 should serve this row but refused: " << through_library.error();
  EXPECT_EQ(*through_library, *through_git) << row.name;
}

}  // namespace vellumark::testing
