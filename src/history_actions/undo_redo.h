#pragma once

// Undo and redo of the newest recorded action of a repository. The entry leaves its list while
// its step runs; every step checks the repository before it changes anything, and the entry
// goes to the other list on success and back on top of its own on failure. Undo and redo of
// one repository hold its write lock, so they never overlap an execute of a commit action.

#include <filesystem>

#include "errors/app_error.h"
#include "history_actions/commit_action_records.h"
#include "history_actions/undo_journal.h"

namespace vellumark {

Result<UndoRedoResult> undo_redo_app_action(const std::filesystem::path& path,
                                            UndoDirection direction,
                                            UndoJournal& journal = UndoJournal::process());

}  // namespace vellumark
