#pragma once

// What operation recovery finishes of history rewriting's own bookkeeping: the state file of an
// interactive rebase the application started ("vellumark/rebase-reword.json") and the pending
// auto-stash of a history action ("vellumark/squash-stash.json"), both at git's paths for
// them. Without the files there is nothing to finish and each succeeds at once.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "errors/app_error.h"
#include "history_actions/git_state_file_path.h"

namespace vellumark {

struct InteractiveRebaseRefs {
  std::string safety_ref;
  std::string original_head;
};

// The safety ref and original HEAD of the state file, only while a rebase is in progress;
// nothing on any failure.
std::optional<InteractiveRebaseRefs> read_interactive_rebase_state(
    const std::filesystem::path& repository);

// Whether the rebase in progress is one the application started with a todo: its state file
// reads and its safety ref still exists. False on any failure.
bool holds_interactive_rebase_state(const std::filesystem::path& repository);

// Whether the state file holds a reword message still to hand to git; false on any failure.
bool has_pending_reword_message(const std::filesystem::path& repository);

// Drops the pending reword message of the commit being skipped; failures are ignored.
void discard_skipped_reword(const std::filesystem::path& repository);

// Deletes the state file alone; failures are ignored.
void remove_interactive_rebase_state_file(const std::filesystem::path& repository);

// Deletes the safety ref (only one under refs/vellumark/rebase-backups/, and only at the
// original HEAD) and the state file; failures are ignored.
void clear_interactive_rebase_state(const std::filesystem::path& repository);

}  // namespace vellumark
