#pragma once

// "git merge-tree --write-tree": two commits merged into a tree in the object store alone; no
// reference, index or working tree changes.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "git_command/git_runner.h"

namespace vellumark {

// Exit code 0: merged cleanly; 1: conflicts; anything else: a failure.
GitRun merge_tree_run(const std::filesystem::path& repository, const std::string& first,
                      const std::string& second);

// The tree id on the first line of standard output; none when git printed no line.
std::optional<std::string> parse_merge_tree_id(std::string_view output);

}  // namespace vellumark
