#pragma once

// "git blame" in its machine form.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "git_command/git_runner.h"

namespace vellumark {

// Every line of the inclusive ranges of the file at the revision, followed across renames,
// each with its full header ("--line-porcelain"), without the user's textconv driver.
GitRun blame_run(const std::filesystem::path& repository,
                 const std::vector<std::pair<std::uint64_t, std::uint64_t>>& ranges,
                 std::string_view revision, std::string_view path);

// The same ranges of the given contents of the file (an index version, say) blamed from HEAD
// on, which git takes when no revision is named: the contents go to standard input
// ("--contents -"), and their lines that HEAD does not have are blamed on the all-zero id.
GitRun blame_contents_run(const std::filesystem::path& repository,
                          const std::vector<std::pair<std::uint64_t, std::uint64_t>>& ranges,
                          std::string_view contents, std::string_view path);

}  // namespace vellumark
