#pragma once

#include <atomic>
#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agent_sessions/agent_reader_threads.h"
#include "agent_sessions/agent_session_table.h"
#include "claude/claude_session.h"
#include "lib/stoppable_sessions.h"

namespace vellumark::claude {

// How long a control request waits for Claude Code's reply by default.
inline constexpr std::chrono::milliseconds kControlReplyLimit{30'000};

// The running Claude sessions by session id, behind one lock that is held only to insert,
// remove, look up or list, never while a process starts or stops or a line is written. The
// registry also owns the sessions' reader threads: dropping it stops every session and waits
// for their readers, so no reader outlives the table it reports to.
class ClaudeSessionRegistry {
 public:
  ClaudeSessionRegistry() = default;
  ~ClaudeSessionRegistry();
  ClaudeSessionRegistry(const ClaudeSessionRegistry&) = delete;
  ClaudeSessionRegistry& operator=(const ClaudeSessionRegistry&) = delete;

  // Registers the session; gives the entry it replaced, if any.
  std::optional<ClaudeSession> insert(const std::string& session_id, ClaudeSession session);
  std::optional<ClaudeSession> take(std::string_view session_id);
  // Takes the entry out only when it still holds this very process, not a newer session's.
  std::optional<ClaudeSession> take_if_child(std::string_view session_id, const ClaudeChild* child);
  // A copy of the entry (its shared pieces shared).
  std::optional<ClaudeSession> find(std::string_view session_id) const;
  // The same, only when the entry still holds this very process.
  std::optional<ClaudeSession> find_with_child(std::string_view session_id,
                                               const ClaudeChild* child) const;
  // Records the conversation Claude Code reported, when the entry holds this very process.
  void store_conversation_id(std::string_view session_id, const ClaudeChild* child,
                             const std::string& conversation_id);
  std::vector<std::string> session_ids() const;
  // One record per session, read under the table's lock.
  std::vector<RunningAgent> active_sessions() const;

  // Runs `body` on a reader thread of the registry's own.
  std::expected<void, std::string> start_reader(std::function<void()> body);

  std::chrono::milliseconds control_reply_limit() const { return control_reply_limit_.load(); }
  // A shorter wait, for tests.
  void set_control_reply_limit(std::chrono::milliseconds limit) {
    control_reply_limit_.store(limit);
  }

 private:
  mutable std::mutex lock_;
  agent_sessions::AgentSessionTable<ClaudeSession> sessions_;
  agent_sessions::AgentReaderThreads readers_;
  std::atomic<std::chrono::milliseconds> control_reply_limit_{kControlReplyLimit};
};

using SharedClaudeSessionRegistry = std::shared_ptr<ClaudeSessionRegistry>;

// A new, empty registry.
SharedClaudeSessionRegistry new_claude_session_registry();

}  // namespace vellumark::claude
