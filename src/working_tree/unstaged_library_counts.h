#pragma once

// Unstaged line counts of changed tracked files counted in process, in parallel across cores,
// with the counts git's numstat would print: the index blob against the working-tree file. A
// file git would convert, filter or judge by a diff driver's settings is left to git, and so is
// every file when a setting could move git's counting or libgit2 may not serve the repository.

#include <cstddef>
#include <filesystem>
#include <memory>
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

// What git's attributes say of the paths a count asked about: a later count under the same
// attributes files asks git only about the others.
struct AskedAttributes;
// The paths asked about, as git's bytes.
std::vector<std::string> asked_attribute_paths(const AskedAttributes& attributes);

struct CountedUnstaged {
  std::vector<std::optional<UnstagedCounts>> counts;  // one answer per request
  // What is known of the attributes after the count: `known` and what it asked; none where no
  // attributes file may apply or the count could not start.
  std::shared_ptr<const AskedAttributes> attributes;
};

// One answer per request: the counts, or nothing where git must count. The attributes are
// git's own (one "git check-attr" run for the paths `known` does not hold, only when an
// attributes file may exist); `known` must have been read under the attributes files of now.
CountedUnstaged count_unstaged_with_attributes(const std::filesystem::path& repository,
                                               const std::filesystem::path& worktree_root,
                                               std::span<const UnstagedCountRequest> requests,
                                               std::shared_ptr<const AskedAttributes> known = {});

std::vector<std::optional<UnstagedCounts>> count_unstaged_in_process(
    const std::filesystem::path& repository, const std::filesystem::path& worktree_root,
    std::span<const UnstagedCountRequest> requests);

}  // namespace vellumark
