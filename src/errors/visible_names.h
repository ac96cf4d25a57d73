#pragma once

#include <string_view>

#include "errors/app_error.h"

namespace vellumark {

// Refuses a name the program is about to create (a branch, tag, remote, worktree or stash
// message) when it holds a character the window would not show as itself: a control character
// or an invisible format character, such as a right-to-left override that shows the rest of a
// name backwards. `what` names the name in the message ("branch name").
Result<void> require_visible_name(std::string_view name, std::string_view what);

}  // namespace vellumark
