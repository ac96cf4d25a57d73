#pragma once

#include <filesystem>
#include <string>

#include "errors/app_error.h"
#include "git_command/git_runner.h"
#include "repository/repository_snapshot.h"

namespace vellumark {

// A fresh snapshot of the repository at (or above) the path, in logged stages.
Result<RepositorySnapshot> inspect_repository(const std::filesystem::path& path);
// The entry every command uses: inspect_repository, retried while another git holds the index.
Result<RepositorySnapshot> inspect_repository_retrying(const std::filesystem::path& path);

bool is_index_lock_contention(const AppError& error);

// Standard output decoded and trimmed; a non-zero exit is GitFailed with the trimmed stderr.
Result<std::string> run_git_trimmed_stdout(const GitRun& run);

Result<RepositoryHead> read_head_with_git(const std::filesystem::path& repository);

}  // namespace vellumark
