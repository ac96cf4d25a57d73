#pragma once

// One poll of a session's transcript by the interface.

#include <cstdint>
#include <optional>
#include <string_view>

#include "agent_sessions/agent_message.h"
#include "agent_sessions/transcript_cache.h"

namespace vellumark::agent_sessions {

// The session's items and their revision: from the cache when the transcript is unchanged
// (no items when the caller already has that revision), from the appended lines when it
// changed (at most every 2 seconds), with the subagents' items re-checked every fifth poll and
// new subagents looked for every 30 seconds (at once when `force_subagent_scan`). Never fails:
// an unknown agent, a bad id or a missing file give revision 0 and no items. Without a cache
// (none given, or unusable) every poll reads afresh and answers revision 0.
AgentSessionMessages read_agent_session_transcript(TranscriptCache* cache, std::string_view agent,
                                                   std::string_view session_id,
                                                   std::optional<std::uint64_t> known_revision,
                                                   bool force_subagent_scan);

}  // namespace vellumark::agent_sessions
