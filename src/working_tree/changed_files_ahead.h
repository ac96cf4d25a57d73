#pragma once

// The first poll of a repository counts the files it changed beside git's status instead of
// after it: every file whose size or time differs from what the index recorded is counted as
// count_unstaged_in_process counts it, while git compares the tree. Git's status then names the
// changed files, and a count is taken for a path where it names the same index object. A file
// git finds changed though its size and time are as recorded is counted after the status, as
// every file is on later polls (only what changed since is counted then).

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>

#include "working_tree/unstaged_library_counts.h"
#include "working_tree/worktree_file_stats.h"

namespace vellumark {

struct ChangedCount {
  std::string index_object;
  StatOfFile file;  // as stated before it was read
  UnstagedCounts counts;
};

struct ChangedCountsAhead {
  std::unordered_map<std::string, ChangedCount> counted;  // by the path's bytes
  // What git's attributes say of the files counted, for the files counted after the status.
  std::shared_ptr<const AskedAttributes> attributes;
};

// Nothing counted where libgit2 may not read the repository, where the index holds a conflict,
// or where so many files differ from the index that most would be counted for nothing.
std::shared_ptr<const ChangedCountsAhead> count_changed_files_ahead(
    const std::filesystem::path& repository, const std::filesystem::path& worktree_root,
    std::chrono::system_clock::time_point read_started);

}  // namespace vellumark
