#pragma once

// "git cherry-pick" of one commit or of several in one run, without an editor.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "git_command/git_runner.h"

namespace vellumark {

// "cherry-pick", "--no-edit", with a mainline "-m" and its number, then the commits after
// "--end-of-options", in the order given.
GitArguments cherry_pick_arguments(const std::vector<std::string>& commits,
                                   std::optional<std::uint64_t> mainline);

}  // namespace vellumark
