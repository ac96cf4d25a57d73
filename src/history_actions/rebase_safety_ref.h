#pragma once

// The safety ref of a branch under refs/vellumark/rebase-backups/: the tip the branch had
// before its history was first rewritten, kept while a recomposition session or a stopped
// interactive rebase lasts. A session is nothing but that ref: begun, it is written (or found
// and kept); finished, it is deleted while it still holds the start tip.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "errors/app_error.h"
#include "history_actions/rewrite_records.h"

namespace vellumark {

inline constexpr std::string_view kRebaseSafetyRefPrefix = "refs/vellumark/rebase-backups/";

// The ref's name and start tip: an existing ref keeps its value, else it is set at `tip`.
Result<CommitReorderSession> save_rebase_safety_ref(const std::filesystem::path& repository,
                                                    const std::string& branch,
                                                    const std::string& tip);
// The same with the ref's value as the caller has just read it (none when there is no ref).
Result<CommitReorderSession> save_rebase_safety_ref(const std::filesystem::path& repository,
                                                    const std::string& branch,
                                                    const std::string& tip,
                                                    const std::optional<std::string>& existing);

// Deletes the ref only while it holds `expected`; a name outside the safety refs is refused
// before git runs.
Result<void> delete_rebase_safety_ref(const std::filesystem::path& repository,
                                      const std::string& name, const std::string& expected);

// The branch must be the checked-out one, at `expected_tip`.
Result<CommitReorderSession> begin_commit_reorder_session_work(const std::filesystem::path& path,
                                                               const std::string& branch,
                                                               const std::string& expected_tip);

// No repository state is checked: a session can be ended whatever git is doing.
Result<void> finish_commit_reorder_session_work(const std::filesystem::path& path,
                                                const std::string& safety_ref,
                                                const std::string& expected_start_tip);

}  // namespace vellumark
