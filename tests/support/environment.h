#pragma once

namespace vellumark::testing {

// Removes every GIT_* variable from this process's environment, so the code under test and
// every program it starts see none of the caller's.
void drop_inherited_git_variables();

}  // namespace vellumark::testing
