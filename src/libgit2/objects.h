#pragma once

// Object ids, commits and trees as every library road looks them up.

#include <string>
#include <string_view>

#include <git2.h>

#include "errors/app_error.h"
#include "libgit2/handles.h"

namespace vellumark::libgit2 {

// A hexadecimal id of any length libgit2 parses (failure: libgit2's message).
Result<git_oid> parse_object_id(std::string_view text);
// 40 lower-case hexadecimal digits.
std::string object_id_text(const git_oid& id);

Result<Commit> lookup_commit(git_repository* repository, const git_oid& id);
// The commit a full 40-digit id names; a shorter or longer text is refused.
Result<Commit> lookup_full_commit_id(git_repository* repository, std::string_view id);
// The commit's tree; the commit is released.
Result<Tree> tree_of_commit(Commit commit);
// The tree of the commit a full 40-digit id names.
Result<Tree> tree_of_commit_id(git_repository* repository, std::string_view id);
// True when the tree holds an entry at the relative path; a missing tree holds nothing.
bool tree_has_path(git_tree* tree, const std::string& path);

}  // namespace vellumark::libgit2
