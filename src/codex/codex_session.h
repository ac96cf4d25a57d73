#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "codex/codex_writer.h"
#include "platform/child_process.h"

namespace vellumark::codex {

// The app-server process of a session, shared by the session's table entry, its reader and the
// commands that stop it; the pointer itself tells one session's process from a newer one's.
struct CodexChild {
  explicit CodexChild(platform::Child started) : process(std::move(started)) {}
  std::mutex lock;
  platform::Child process;
};

using SharedCodexChild = std::shared_ptr<CodexChild>;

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

// Ends the app-server's process tree unless it was already reaped, and gives how it ended.
platform::ExitStatus end_codex_process(CodexChild& child);

// Ends what a session that left the table holds: its process tree and its standard input. The
// reader then sees the output end.
void end_codex_session(CodexSession& session);

}  // namespace vellumark::codex
