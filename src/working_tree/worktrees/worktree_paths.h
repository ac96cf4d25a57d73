#pragma once

// Worktree paths as the listing prints them, compared without touching the file system.

#include <string_view>

namespace vellumark {

// Equal component by component: "/" and "\" are one separator, repeated and trailing
// separators and "." components do not count, names are compared exactly (letter case too).
bool listed_paths_equal(std::string_view left, std::string_view right);

}  // namespace vellumark
