#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "codex/codex_session_registry.h"

namespace vellumark::codex {

// Asks the session's app-server for a fresh skills list ("forceReload" true) or for the
// account's rate limits; the answer comes back through the session's reader. Nothing is written
// while the capability is recorded unsupported for the executable's current version.
std::expected<void, std::string> request_codex_skills(const CodexSessionRegistry& registry,
                                                      std::string_view session_id);
std::expected<void, std::string> request_codex_rate_limits(const CodexSessionRegistry& registry,
                                                           std::string_view session_id);

}  // namespace vellumark::codex
