#pragma once

#include <memory>

#include "lib/stoppable_sessions.h"

namespace vellumark {

// The running Claude Code sessions, by session id. Sessions live only in memory; all of them are
// stopped when the main window goes away.
class ClaudeSessionRegistry {
 public:
  StoppableSessions& sessions() { return sessions_; }

 private:
  StoppableSessions sessions_;
};

inline std::shared_ptr<ClaudeSessionRegistry> new_claude_session_registry() {
  return std::make_shared<ClaudeSessionRegistry>();
}

inline void stop_all_claude_sessions(ClaudeSessionRegistry& registry) {
  registry.sessions().stop_all();
}

}  // namespace vellumark
