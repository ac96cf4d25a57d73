#pragma once

#include <string>

#include "claude/claude_session_registry.h"
#include "platform/unique_fd.h"
#include "platform/window_shell.h"

namespace vellumark::claude {

// What a session's reader is given when the session starts.
struct ClaudeReaderStart {
  platform::AppHandle app;
  std::string channel;
  std::string session_id;
  std::string executable_path;
  SharedClaudeChild child;
  platform::UniqueFd stdout_pipe;
  platform::UniqueFd stderr_pipe;
};

// The body of a session's reader thread: standard error drained from the start, standard output
// turned into events to its end. Then, when the table still holds this very process, the
// session leaves it and "session/stopped" goes out; the verdict of a session that never
// confirmed its protocol is recorded; what standard error said goes out as "error"; and the
// process is waited for (its tree ended if it lingers after its output ended).
void run_claude_reader_thread(ClaudeSessionRegistry& registry, ClaudeReaderStart start);

}  // namespace vellumark::claude
