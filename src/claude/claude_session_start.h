#pragma once

#include <expected>
#include <optional>
#include <string>

#include "claude/claude_session_registry.h"
#include "platform/window_shell.h"

namespace vellumark::claude {

// The arguments of a session start, as the interface passes them.
struct ClaudeSessionStart {
  std::string session_id;
  std::string cwd;
  std::optional<std::string> resume_session_id;
  bool session_recap = false;
  std::string permission_mode;
  std::optional<std::string> executable_path;
};

// Checks the arguments, shows a resumed conversation's history, stops a session running under
// the same id, opens the permission bridge, starts Claude Code, registers the session, asks for
// the usage limits and starts the session's reader. A failed start leaves nothing registered and
// nothing running.
std::expected<void, std::string> start_claude_code_session(ClaudeSessionRegistry& registry,
                                                           const platform::AppHandle& app,
                                                           const ClaudeSessionStart& start);

}  // namespace vellumark::claude
