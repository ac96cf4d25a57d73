/*
 * Sends refresh requests to a running session without waiting for the answers. Each function finds
 * the session, checks that the capability is usable for its executable, and writes the request
 * under a new id; the reader thread later recognises the answer by its shape and emits it as an
 * event.
 */
#include "codex/codex_refresh.h"

#include "codex/codex_handshake.h"
#include "codex/codex_response_verification.h"
#include "tool_compatibility/capability_evidence.h"

namespace vellumark::codex {

std::expected<void, std::string> request_codex_skills(const CodexSessionRegistry& registry,
                                                      std::string_view session_id) {
  return registry.with_session(session_id, [](const CodexSession& session) {
    if (!tool_capability_usable("codex", session.executable_path, kCodexSkillsCapability)) {
      // Skipping counts as success, so a caller must not take success as a promise that an event
      // will follow.
      return std::expected<void, std::string>{};
    }
    return write_codex_request(*session.writer,
                               codex_skills_message(next_codex_request_id(), session.cwd, true));
  });
}

std::expected<void, std::string> request_codex_rate_limits(const CodexSessionRegistry& registry,
                                                           std::string_view session_id) {
  return registry.with_session(session_id, [](const CodexSession& session) {
    if (!tool_capability_usable("codex", session.executable_path, kCodexRateLimitsCapability)) {
      return std::expected<void, std::string>{};
    }
    return write_codex_request(*session.writer, codex_rate_limits_message(next_codex_request_id()));
  });
}

}  // namespace vellumark::codex
