#pragma once

// "git stash": the list, making stashes, applying, showing, storing and dropping them.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "errors/app_error.h"
#include "git_command/git_runner.h"

namespace vellumark {

struct StashListEntry {
  std::string name;    // the reflog selector, "stash@{0}"
  std::string commit;  // the stash commit's full id
  bool operator==(const StashListEntry&) const = default;
};

// Every entry, newest first, as "<selector> U+001F <id>" records ended by NUL.
GitRun stash_list_run(const std::filesystem::path& repository);
// Records without U+001F are passed over; a field after the id is ignored.
std::vector<StashListEntry> parse_stash_list(std::string_view output);

// Every entry, newest first: selector, commit, parents (separated by blanks), committer time
// and reflog subject, separated by U+001F, each record ended by NUL.
GitRun stash_records_run(const std::filesystem::path& repository);

// What a push saves: staged, unstaged and untracked changes; the staged ones alone; or the
// unstaged and untracked ones, the staged changes kept in place.
enum class StashPushKind { Everything, Staged, Unstaged };
GitArguments stash_push_arguments(StashPushKind kind, const std::string& message);

// "apply" or "pop" of a listed stash, with its staged state or without.
GitArguments stash_apply_arguments(bool pop, bool with_index, const std::string& reference);

// "pop" of the newest entry with its staged state.
GitArguments stash_pop_newest_arguments();

// The paths the stash changes against its base, and its untracked files, NUL-ended; renames
// are shown as their two paths.
GitRun stash_paths_run(const std::filesystem::path& repository, const std::string& reference);

GitArguments stash_drop_arguments(const std::string& name);
// Puts the commit back as the newest entry, with the message.
GitArguments stash_store_arguments(const std::string& message, const std::string& commit);

}  // namespace vellumark
