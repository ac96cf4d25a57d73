/*
 * Ends a session's pieces in a fixed order, waiters first and standard input last, skipping null
 * pointers so that a partly filled session can be ended too.
 */
#include "claude/claude_session.h"

namespace vellumark::claude {

void end_claude_session(ClaudeSession& session, bool end_process) {
  if (session.pending_controls) session.pending_controls->drop_all();
  remove_permission_bridge_files(session.bridge_folder);
  if (end_process && session.child) (void)agent_sessions::end_agent_process(*session.child);
  if (session.bridge_thread) session.bridge_thread->stop();
  if (session.stdin_writer) session.stdin_writer->close();
}

}  // namespace vellumark::claude
