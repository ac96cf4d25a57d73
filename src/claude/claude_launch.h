#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/child_command.h"

namespace vellumark::claude {

// The permission prompt tool the bridge's configuration file declares to Claude Code.
inline constexpr std::string_view kPermissionPromptTool =
    "mcp__vellumark_permission__approval_prompt";

// Claude Code's arguments for a session in stream-json mode with the permission bridge attached:
// 15 of them, then "--resume" and the conversation id when one is continued.
std::vector<std::string> claude_session_args(const std::optional<std::string>& resume_session_id,
                                             const std::filesystem::path& mcp_config_path,
                                             std::string_view permission_mode);

// What a Claude session launches: the executable as given, in the session's folder, with the
// tool search path as PATH, the away summary switched on or off, and all three streams piped.
// The bridge's token never appears here: it travels in the configuration file only.
struct ClaudeLaunch {
  std::filesystem::path executable;
  std::filesystem::path cwd;
  std::optional<std::string> resume_session_id;
  std::filesystem::path mcp_config_path;
  std::string permission_mode;
  bool session_recap = false;
};

platform::ChildCommand claude_session_command(const ClaudeLaunch& launch);

}  // namespace vellumark::claude
