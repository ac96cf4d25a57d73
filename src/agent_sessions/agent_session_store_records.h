#pragma once

// The JSON forms of the agent detection answer and of one listed past session.

#include <cstdint>
#include <optional>
#include <string>

#include "records/record_fields.h"

namespace vellumark::agent_sessions {

// Which agent programs can be started, and where they were found.
struct AvailableAgents {
  bool claude = false;
  std::optional<std::string> claudePath;
  bool codex = false;
  std::optional<std::string> codexPath;
};

constexpr auto record_description(records::Tag<AvailableAgents>) {
  using A = AvailableAgents;
  return records::describe<A>("AvailableAgents", records::field("claude", &A::claude),
                              records::field("claudePath", &A::claudePath),
                              records::field("codex", &A::codex),
                              records::field("codexPath", &A::codexPath));
}

// One past session of an agent's store.
struct AgentSessionSummary {
  std::string id;
  std::string title;
  std::string lastMessage;
  std::optional<std::string> origin;
  std::uint64_t updatedAt = 0;
  bool owned = false;
};

constexpr auto record_description(records::Tag<AgentSessionSummary>) {
  using S = AgentSessionSummary;
  return records::describe<S>(
      "AgentSessionSummary", records::field("id", &S::id), records::field("title", &S::title),
      records::field("lastMessage", &S::lastMessage), records::field("origin", &S::origin),
      records::field("updatedAt", &S::updatedAt), records::field("owned", &S::owned));
}

}  // namespace vellumark::agent_sessions
