#pragma once

// The small pieces the remote actions share: how they refuse, the standard output of a git
// read, and the prefixes of the references they list.

#include <string>
#include <string_view>
#include <utility>

#include "errors/app_error.h"
#include "git_command/git_runner.h"

namespace vellumark::remote_actions {

inline constexpr std::string_view kBranchPrefix = "refs/heads/";
inline constexpr std::string_view kTagsPrefix = "refs/tags/";

inline AppError refused(std::string text) { return AppError::refused(std::move(text)); }

inline Result<std::string> git_stdout(const GitRun& run) {
  GitOutput output = VM_TRY(run_git_read(run));
  return std::move(output.stdout_bytes);
}

}  // namespace vellumark::remote_actions
