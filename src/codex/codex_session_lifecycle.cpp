/*
 * Stops one session or all of them, and lists those running, by calls on the registry alone.
 */
#include "codex/codex_session_lifecycle.h"

namespace vellumark::codex {

std::expected<void, std::string> stop_codex_app_server_session(CodexSessionRegistry& registry,
                                                               std::string_view session_id) {
  // The cancel must come before the take: a start finishing between the two is refused, and one
  // that finished earlier is found by the take.
  registry.cancel_start(session_id);
  std::optional<CodexSession> session = registry.take(session_id);
  if (session) end_codex_session(*session);
  return {};
}

void stop_all_codex_sessions(CodexSessionRegistry& registry) {
  registry.cancel_all_starts();
  for (const std::string& id : registry.session_ids()) {
    (void)stop_codex_app_server_session(registry, id);
  }
}

std::vector<RunningAgent> list_active_codex_sessions(const CodexSessionRegistry& registry) {
  return registry.active_sessions();
}

}  // namespace vellumark::codex
