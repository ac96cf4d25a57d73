#pragma once

// "git revert" of one commit, without an editor.

#include <cstdint>
#include <optional>
#include <string>

#include "git_command/git_runner.h"

namespace vellumark {

// "revert", "--no-edit", with a mainline "-m" and its number, then the commit after
// "--end-of-options".
GitArguments revert_arguments(const std::string& commit, std::optional<std::uint64_t> mainline);

}  // namespace vellumark
