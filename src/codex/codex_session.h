#pragma once

#include <string>

#include "agent_sessions/agent_child.h"
#include "codex/codex_writer.h"

namespace vellumark::codex {

// The app-server process of a session.
using CodexChild = agent_sessions::AgentChild;
using SharedCodexChild = agent_sessions::SharedAgentChild;

// One running app-server session.
struct CodexSession {
  // The app-server thread the handshake started or resumed.
  std::string thread_id;
  std::string cwd;
  // As the interface passed it: the capability evidence is keyed by it.
  std::string executable_path;
  SharedCodexWriter writer;
  SharedCodexChild child;
};

// Ends what a session that left the table holds: its process tree and its standard input. The
// reader then sees the output end.
void end_codex_session(CodexSession& session);

}  // namespace vellumark::codex
