#pragma once

// The git runs of the file actions that name working-tree paths: each path a literal pathspec,
// every run recorded in the git operation log (failed ones too). The runners that change the
// index try again while another git holds "index.lock".

#include <chrono>
#include <filesystem>
#include <span>
#include <string>

#include "errors/app_error.h"
#include "git_command/git_runner.h"

namespace vellumark {

inline constexpr int kIndexLockAttempts = 9;
inline constexpr std::chrono::milliseconds kIndexLockPause{150};

// One run, logged; a non-zero exit is GitFailed with the combined output.
Result<void> run_logged_path_command(GitRun run);

Result<void> run_add_paths(const std::filesystem::path& repository,
                           std::span<const std::string> paths);
Result<void> run_restore_staged_paths(const std::filesystem::path& repository,
                                      std::span<const std::string> paths);
Result<void> run_rm_cached_ignore_unmatch(const std::filesystem::path& repository,
                                          std::span<const std::string> paths);
Result<void> run_rm_cached(const std::filesystem::path& repository,
                           std::span<const std::string> paths);

}  // namespace vellumark
