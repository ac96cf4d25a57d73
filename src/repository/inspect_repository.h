#pragma once

#include <filesystem>
#include <string>

#include "errors/app_error.h"
#include "git_command/git_runner.h"
#include "repository/repository_snapshot.h"

namespace vellumark {

// Whether an inspection may take what only the configuration, the index and the place of the
// repository's folders decide (its paths, whether the index holds a conflict, its remotes) from
// an earlier inspection while their files stay as they were.
enum class InspectionReuse { None, SettledParts };

// A fresh snapshot of the repository at (or above) the path, in logged stages.
Result<RepositorySnapshot> inspect_repository(const std::filesystem::path& path,
                                              InspectionReuse reuse = InspectionReuse::None);
// The entry every command uses: inspect_repository, retried while another git holds the index.
Result<RepositorySnapshot> inspect_repository_retrying(
    const std::filesystem::path& path, InspectionReuse reuse = InspectionReuse::None);

// Forgets every kept part (tests).
void clear_kept_inspection_parts();

bool is_index_lock_contention(const AppError& error);

// Standard output decoded and trimmed; a non-zero exit is GitFailed with the trimmed stderr.
Result<std::string> run_git_trimmed_stdout(const GitRun& run);

Result<RepositoryHead> read_head_with_git(const std::filesystem::path& repository);

}  // namespace vellumark
