#pragma once

// "git apply": a patch from standard input applied to the index, the working tree, or both
// ways reversed. White-space warnings are pinned off so the user's "apply.whitespace" cannot
// turn a hunk git would take into a refusal.

#include <filesystem>
#include <string_view>

#include "git_command/git_runner.h"

namespace vellumark {

struct ApplyTarget {
  bool cached = false;   // the index alone
  bool reverse = false;  // take the patch out again
};

GitArguments apply_arguments(ApplyTarget target);

// The patch must stay alive until the run has ended.
GitRun apply_patch_run(const std::filesystem::path& repository, std::string_view patch,
                       ApplyTarget target);

}  // namespace vellumark
