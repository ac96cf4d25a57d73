#pragma once

// What stat says of many working-tree files at once, as a poll checks them against what it
// counted before: each is looked up in its folder, opened once for all its files, on up to
// eight threads, so ten thousand files cost a few milliseconds rather than a path walk each.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "repository/repository_stamp.h"

namespace vellumark {

struct StatOfFile {
  FileStat stat;
  // Changed long enough before `read_started` that a change within the same tick of the file
  // system's clock is ruled out: only then does the stat prove the file unchanged later.
  bool settled = false;
};

// The stat (following links, as stat(2) does) of `root`/`path` for each path given; an entry
// with no path (nullptr) is left empty. Paths are relative to `root`; those of one folder
// side by side cost least.
std::vector<StatOfFile> stat_worktree_files(const std::filesystem::path& root,
                                            std::span<const std::string* const> paths,
                                            std::chrono::system_clock::time_point read_started);
std::vector<StatOfFile> stat_worktree_files(const std::filesystem::path& root,
                                            std::span<const std::string> paths,
                                            std::chrono::system_clock::time_point read_started);

}  // namespace vellumark
