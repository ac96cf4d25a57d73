#pragma once

// Unstaged line counts of changed tracked files counted in process, in parallel across cores,
// with the counts git's numstat would print: the index blob against the working-tree file. A
// file git would convert, filter or judge by a diff driver's settings is left to git, and so is
// every file when a setting could move git's counting or libgit2 may not serve the repository.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "working_tree/line_counts.h"

namespace vellumark {

struct UnstagedCountRequest {
  std::string path;          // repository-relative, as the status printed it
  std::string index_object;  // the index blob's id in hex
};

using UnstagedCounts = std::pair<OptionalLineCount, OptionalLineCount>;

// One answer per request: the counts, or nothing where git must count. The attributes are
// git's own (one "git check-attr" run, only when an attributes file may exist).
std::vector<std::optional<UnstagedCounts>> count_unstaged_in_process(
    const std::filesystem::path& repository, const std::filesystem::path& worktree_root,
    std::span<const UnstagedCountRequest> requests);

}  // namespace vellumark
