/*
 * Ends the child process first, then closes its writer, skipping whichever is unset.
 */
#include "codex/codex_session.h"

namespace vellumark::codex {

void end_codex_session(CodexSession& session) {
  if (session.child) (void)agent_sessions::end_agent_process(*session.child);
  if (session.writer) session.writer->close();
}

}  // namespace vellumark::codex
