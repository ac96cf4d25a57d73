#pragma once

// Rewording one commit of HEAD's history. At HEAD the commit is amended with the message
// alone. Below HEAD the commit and every commit above it are rewritten as objects of their own
// (the same trees, authors and merge parents; see commit_object_rewrite.h) and the checked-out
// reference moves to the new tip only if it still holds the old one: nothing is replayed, so
// nothing can conflict and no merge is made again. No undo entry is appended.

#include <filesystem>
#include <string>

#include "errors/app_error.h"
#include "history_actions/rewrite_records.h"

namespace vellumark {

Result<CommitMessageEditPlan> plan_commit_message_edit_work(const std::filesystem::path& path,
                                                            const std::string& commit);

Result<CommitMessageEditResult> edit_commit_message_work(const std::filesystem::path& path,
                                                         const std::string& commit,
                                                         const std::string& expected_head,
                                                         const std::string& title,
                                                         const std::string& description);

}  // namespace vellumark
