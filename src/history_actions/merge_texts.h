#pragma once

// The texts a merge writes into its commits: the merged side's name as the user reads it and
// the name of what HEAD stands on.

#include <string>
#include <string_view>

#include "repository/repository_snapshot.h"

namespace vellumark {

// White space runs (line breaks and tabs too) become one blank, the ends none; "selected
// branch" when nothing is left.
std::string merge_display_name(std::string_view text);

// "Merge {source} into {HEAD's branch}", an empty line, "Commit sha: {target}"; a detached
// HEAD is named "detached HEAD". `verb` replaces "Merge" ("Squash merge").
std::string build_merge_commit_message(const RepositorySnapshot& snapshot, std::string_view source,
                                       std::string_view target, std::string_view verb = "Merge");

}  // namespace vellumark
