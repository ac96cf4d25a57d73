#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "agent_sessions/agent_child.h"
#include "claude/bridge_connection.h"
#include "claude/claude_control_replies.h"
#include "claude/claude_stdin_writer.h"
#include "claude/permission_bridge.h"

namespace vellumark::claude {

// The Claude Code process of a session.
using ClaudeChild = agent_sessions::AgentChild;
using SharedClaudeChild = agent_sessions::SharedAgentChild;

// One running session. Every shared piece stays usable by whoever took a share of it after the
// session left the table.
struct ClaudeSession {
  // The permission bridge's private folder and the configuration file in it.
  std::filesystem::path bridge_folder;
  std::filesystem::path bridge_config_path;
  std::string cwd;
  std::string executable_path;
  // The conversation: as passed at start, then what Claude Code reports.
  std::optional<std::string> resume_session_id;
  SharedStdinWriter stdin_writer;
  SharedClaudeChild child;
  SharedBridgeConnection bridge_connection;
  SharedPendingControls pending_controls;
  std::shared_ptr<PermissionBridgeThread> bridge_thread;
};

// Ends what a session that left the table still holds: its waiting control requests, its bridge
// files and thread, and its standard input. With `end_process`, also the process tree of Claude
// Code (the permission server it started is in it).
void end_claude_session(ClaudeSession& session, bool end_process);

}  // namespace vellumark::claude
