#pragma once

// "git merge" as the merge actions run it: the commit always after "--end-of-options", the
// message always the value of "-m", so neither can be read as an option.

#include <string>

#include "git_command/git_runner.h"

namespace vellumark {

// Moves what HEAD stands on to the commit; fails unless that is a fast-forward.
GitArguments merge_fast_forward_arguments(const std::string& commit);
// The same to a remote-tracking branch by the name git itself gave ("origin/main"), written
// without "--end-of-options".
GitArguments merge_fast_forward_to_upstream_arguments(const std::string& upstream);
// A merge commit with the message, never opening an editor, also where a fast-forward would do.
GitArguments merge_commit_arguments(const std::string& message, const std::string& commit);
// The commit's changes staged in the index and the working tree, with no commit and no
// MERGE_HEAD.
GitArguments merge_squash_arguments(const std::string& commit);

}  // namespace vellumark
