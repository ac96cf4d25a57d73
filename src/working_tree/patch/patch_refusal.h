#pragma once

// How the hunk and line actions refuse: a git failure whose text the user reads as it stands,
// and the text for a path that leads out of the worktree.

#include <string>
#include <string_view>
#include <utility>

#include "errors/app_error.h"

namespace vellumark::working_tree_patch {

inline constexpr std::string_view kOutside =
    "selected file path is outside the repository worktree";

inline AppError refused(std::string text) { return AppError::refused(std::move(text)); }

}  // namespace vellumark::working_tree_patch
