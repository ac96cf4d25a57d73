#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "git_command/bundled_git.h"
#include "git_command/tool_search_path.h"

namespace vellumark {

// The git the backend runs: the git path of the tool settings (no fall-back when that file is
// gone), else what cached_git_executable finds.
std::expected<std::string, std::string> configured_git_executable();

// locate_git_executable, cached per tool configuration generation and rechecked for existence
// on every use; failures are never cached.
std::expected<std::string, std::string> cached_git_executable();

// VELLUMARK_GIT when set; else the usable bundle; else (no bundle folder, or the start-up
// lookup never ran) the first "git" on the tool search path. A bundle that failed its checks
// is an error of its own: git is not searched then.
std::expected<std::string, std::string> locate_git_executable();

// The same decision from given facts.
std::expected<std::string, std::string> locate_git_executable_in(
    const EnvironmentLookup& environment, const BundleState& bundle, std::string_view search_path);

// True for a path that names an existing regular file (links followed).
bool names_existing_file(const std::string& path);

}  // namespace vellumark
