#pragma once

#include <memory>

#include "lib/stoppable_sessions.h"

namespace vellumark {

// The running terminal sessions and their output threads, by session id. Sessions live only in
// memory; all of them are stopped when the main window goes away.
class TerminalManager {
 public:
  StoppableSessions& sessions() { return sessions_; }

 private:
  StoppableSessions sessions_;
};

inline std::shared_ptr<TerminalManager> new_terminal_manager() {
  return std::make_shared<TerminalManager>();
}

inline void stop_all_terminal_sessions(TerminalManager& registry) {
  registry.sessions().stop_all();
}

}  // namespace vellumark
