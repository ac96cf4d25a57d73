#pragma once

#include <atomic>
#include <chrono>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agent_sessions/agent_reader_threads.h"
#include "agent_sessions/agent_session_table.h"
#include "codex/codex_session.h"
#include "lib/stoppable_sessions.h"

namespace vellumark::codex {

// How long the handshake waits for each answer of the app-server by default.
inline constexpr std::chrono::milliseconds kCodexHandshakeLimit{60'000};

// A start whose handshake is under way: a stop of its session id ends its process, so the start
// fails instead of registering a session that nobody wants any more.
struct PendingCodexStart {
  SharedCodexChild child;
  bool cancelled = false;
};

// The running Codex sessions by session id, behind one lock that is held only to insert, remove,
// look up or list, and while a command writes its one line to a session. The table also owns the
// sessions' reader threads: dropping it stops every session and waits for their readers, so no
// reader outlives the table it reports to.
class CodexSessionRegistry {
 public:
  CodexSessionRegistry() = default;
  ~CodexSessionRegistry();
  CodexSessionRegistry(const CodexSessionRegistry&) = delete;
  CodexSessionRegistry& operator=(const CodexSessionRegistry&) = delete;

  std::optional<CodexSession> take(std::string_view session_id);
  // Takes the entry out only when it still holds this very process, not a newer session's.
  std::optional<CodexSession> take_if_child(std::string_view session_id, const CodexChild* child);
  // Runs `work` on the session under the table's lock; "Codex session is not running" when
  // the table holds no session under this id (compared byte for byte).
  std::expected<void, std::string> with_session(
      std::string_view session_id,
      const std::function<std::expected<void, std::string>(const CodexSession&)>& work) const;
  std::vector<std::string> session_ids() const;
  // One record per session, read under the table's lock.
  std::vector<RunningAgent> active_sessions() const;

  // Notes a start under way; a start already under way under this id is cancelled (its process
  // ended), as a running session under it would be stopped.
  std::shared_ptr<PendingCodexStart> begin_start(const std::string& session_id,
                                                 SharedCodexChild child);
  // Cancels the start under way under this id, if any: its process is ended.
  void cancel_start(std::string_view session_id);
  // Cancels every start under way.
  void cancel_all_starts();
  bool start_cancelled(const PendingCodexStart& start) const;
  // Ends the start: registers the session unless the start was cancelled meanwhile (false). A
  // session that somehow appeared under the id meanwhile is replaced and ended.
  bool finish_start(const std::string& session_id, const std::shared_ptr<PendingCodexStart>& start,
                    CodexSession session);
  // Forgets a start that failed.
  void abandon_start(std::string_view session_id, const std::shared_ptr<PendingCodexStart>& start);

  // Runs `body` on a reader thread of the table's own.
  std::expected<void, std::string> start_reader(std::function<void()> body);

  std::chrono::milliseconds handshake_limit() const { return handshake_limit_.load(); }
  // A shorter wait, for tests.
  void set_handshake_limit(std::chrono::milliseconds limit) { handshake_limit_.store(limit); }

 private:
  mutable std::mutex lock_;
  agent_sessions::AgentSessionTable<CodexSession> sessions_;
  std::map<std::string, std::shared_ptr<PendingCodexStart>, std::less<>> starting_;
  agent_sessions::AgentReaderThreads readers_;
  std::atomic<std::chrono::milliseconds> handshake_limit_{kCodexHandshakeLimit};
};

using SharedCodexSessionRegistry = std::shared_ptr<CodexSessionRegistry>;

// A new, empty table.
SharedCodexSessionRegistry new_codex_session_registry();

}  // namespace vellumark::codex
