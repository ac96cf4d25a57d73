#include "codex/codex_session.h"

namespace vellumark::codex {

platform::ExitStatus end_codex_process(CodexChild& child) {
  std::lock_guard guard(child.lock);
  if (child.process.reaped()) return *child.process.status();
  return child.process.end_tree();
}

void end_codex_session(CodexSession& session) {
  if (session.child) (void)end_codex_process(*session.child);
  if (session.writer) session.writer->close();
}

}  // namespace vellumark::codex
