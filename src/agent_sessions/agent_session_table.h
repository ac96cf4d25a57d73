#pragma once

// The running sessions of one agent by session id, as its registry keeps them.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "agent_sessions/agent_child.h"
#include "lib/stoppable_sessions.h"

namespace vellumark::agent_sessions {

// Sessions by id, keys compared byte for byte. The table takes no lock of its own: the registry
// that holds it takes its one lock around every call, so that a step may change the registry's
// other state too. A `Session` has a `child` (a SharedAgentChild) and a `cwd`.
template <typename Session>
class AgentSessionTable {
 public:
  // Registers the session; gives the entry it replaced, if any.
  std::optional<Session> insert(const std::string& session_id, Session session) {
    auto [slot, inserted] = sessions_.try_emplace(session_id, std::move(session));
    if (inserted) return std::nullopt;
    return std::exchange(slot->second, std::move(session));
  }

  std::optional<Session> take(std::string_view session_id) {
    return take_entry(sessions_.find(session_id));
  }
  // Takes the entry out only when it still holds this very process, not a newer session's.
  std::optional<Session> take_if_child(std::string_view session_id, const AgentChild* child) {
    return take_entry(entry_with_child(sessions_, session_id, child));
  }

  const Session* find(std::string_view session_id) const {
    auto found = sessions_.find(session_id);
    return found == sessions_.end() ? nullptr : &found->second;
  }
  // The entry only when it still holds this very process.
  const Session* find_with_child(std::string_view session_id, const AgentChild* child) const {
    auto found = entry_with_child(sessions_, session_id, child);
    return found == sessions_.end() ? nullptr : &found->second;
  }
  Session* find_with_child(std::string_view session_id, const AgentChild* child) {
    auto found = entry_with_child(sessions_, session_id, child);
    return found == sessions_.end() ? nullptr : &found->second;
  }

  std::vector<std::string> session_ids() const {
    std::vector<std::string> ids;
    ids.reserve(sessions_.size());
    for (const auto& [id, session] : sessions_) ids.push_back(id);
    return ids;
  }

  // One record per session of the agent `provider`; `agent_session_id` gives the agent's own id
  // of a session's conversation.
  template <typename AgentSessionId>
  std::vector<RunningAgent> running_agents(std::string_view provider,
                                           const AgentSessionId& agent_session_id) const {
    std::vector<RunningAgent> agents;
    agents.reserve(sessions_.size());
    for (const auto& [id, session] : sessions_) {
      agents.push_back({std::string(provider), id, agent_session_id(session), session.cwd,
                        agent_process_id(*session.child)});
    }
    return agents;
  }

 private:
  using Map = std::map<std::string, Session, std::less<>>;

  template <typename Sessions>
  static auto entry_with_child(Sessions& sessions, std::string_view session_id,
                               const AgentChild* child) {
    auto found = sessions.find(session_id);
    if (found != sessions.end() && found->second.child.get() != child) return sessions.end();
    return found;
  }

  std::optional<Session> take_entry(typename Map::iterator found) {
    if (found == sessions_.end()) return std::nullopt;
    Session session = std::move(found->second);
    sessions_.erase(found);
    return session;
  }

  Map sessions_;
};

}  // namespace vellumark::agent_sessions
