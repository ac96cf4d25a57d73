#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vellumark::claude {

// The display items of a resumed conversation, read from Claude Code's own transcript under
// $HOME/.claude/projects: at most the last 160; empty when nothing is found or readable.
std::vector<nlohmann::ordered_json> build_claude_resume_history(std::string_view cwd,
                                                                std::string_view session_id);

// "/home/u/repo" → "-home-u-repo": every "/" and "\" becomes "-".
std::string claude_project_folder_name(std::string_view cwd);

}  // namespace vellumark::claude
