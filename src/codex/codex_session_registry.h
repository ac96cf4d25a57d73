#pragma once

#include <memory>

#include "lib/stoppable_sessions.h"

namespace vellumark {

// The running Codex app-server sessions, by session id. Sessions live only in memory; all of them
// are stopped when the main window goes away.
class CodexSessionRegistry {
 public:
  StoppableSessions& sessions() { return sessions_; }

 private:
  StoppableSessions sessions_;
};

inline std::shared_ptr<CodexSessionRegistry> new_codex_session_registry() {
  return std::make_shared<CodexSessionRegistry>();
}

inline void stop_all_codex_sessions(CodexSessionRegistry& registry) {
  registry.sessions().stop_all();
}

}  // namespace vellumark
