#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "errors/app_error.h"
#include "history/inspection/changed_file.h"

namespace vellumark {

struct CommitFilesAndNote {
  std::vector<ChangedFile> files;
  std::optional<std::string> note;
  bool operator==(const CommitFilesAndNote&) const = default;
};

// The files changed from the parent (or, for none, from the empty tree) to the commit, and the
// commit's note when asked. With libgit2 allowed its road is tried first and one diagnostics
// record says which road answered; git serves whatever libgit2 declines.
// `commit` is the revision as git is to read it; `commit_id` its full id.
Result<CommitFilesAndNote> read_commit_files_and_notes(const std::filesystem::path& repository,
                                                       std::string_view commit,
                                                       std::string_view commit_id,
                                                       const std::optional<std::string>& parent,
                                                       bool with_note, bool libgit2_allowed);

// The git road alone.
Result<CommitFilesAndNote> read_commit_files_and_notes_with_git(
    const std::filesystem::path& repository, std::string_view commit,
    const std::optional<std::string>& parent, bool with_note);

// The libgit2 road alone: the answer, or the refusal saying why libgit2 declines (never shown).
Result<CommitFilesAndNote> read_commit_files_and_notes_library(
    const std::filesystem::path& repository, std::string_view commit_id,
    const std::optional<std::string>& parent, bool with_note);

}  // namespace vellumark
