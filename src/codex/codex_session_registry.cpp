/*
 * Keeps starts under way and running sessions in two tables behind one mutex. A start enters
 * through begin_start and leaves through finish_start, which turns it into a running session, or
 * through a cancel or abandon_start. Entries are changed under the lock, but processes are ended
 * after it is released, so other callers need not wait for that.
 */
#include "codex/codex_session_registry.h"

#include "codex/codex_session_lifecycle.h"

namespace vellumark::codex {

SharedCodexSessionRegistry new_codex_session_registry() {
  return std::make_shared<CodexSessionRegistry>();
}

CodexSessionRegistry::~CodexSessionRegistry() {
  // Stopping comes first because a reader returns once it sees its output end; joining before that
  // would wait on processes still running.
  stop_all_codex_sessions(*this);
  readers_.join_all();
}

std::optional<CodexSession> CodexSessionRegistry::take(std::string_view session_id) {
  std::lock_guard guard(lock_);
  return sessions_.take(session_id);
}

std::optional<CodexSession> CodexSessionRegistry::take_if_child(std::string_view session_id,
                                                                const CodexChild* child) {
  std::lock_guard guard(lock_);
  return sessions_.take_if_child(session_id, child);
}

std::expected<void, std::string> CodexSessionRegistry::with_session(
    std::string_view session_id,
    const std::function<std::expected<void, std::string>(const CodexSession&)>& work) const {
  std::lock_guard guard(lock_);
  const CodexSession* found = sessions_.find(session_id);
  if (found == nullptr) return std::unexpected("Codex session is not running");
  // The lock is held while work runs and is not recursive, so work must not call back into the
  // registry.
  return work(*found);
}

std::vector<std::string> CodexSessionRegistry::session_ids() const {
  std::lock_guard guard(lock_);
  return sessions_.session_ids();
}

std::vector<RunningAgent> CodexSessionRegistry::active_sessions() const {
  std::lock_guard guard(lock_);
  return sessions_.running_agents("codex", [](const CodexSession& session) {
    return std::optional<std::string>(session.thread_id);
  });
}

std::shared_ptr<PendingCodexStart> CodexSessionRegistry::begin_start(const std::string& session_id,
                                                                     SharedCodexChild child) {
  auto start = std::make_shared<PendingCodexStart>(PendingCodexStart{std::move(child), false});
  std::shared_ptr<PendingCodexStart> earlier;
  {
    std::lock_guard guard(lock_);
    auto [slot, inserted] = starting_.try_emplace(session_id, start);
    if (!inserted) {
      // The slot now holds the new start, so a later finish_start or abandon_start of the earlier
      // one no longer matches it and leaves the new entry alone.
      earlier = std::exchange(slot->second, start);
      earlier->cancelled = true;
    }
  }
  if (earlier) (void)agent_sessions::end_agent_process(*earlier->child);
  return start;
}

void CodexSessionRegistry::cancel_start(std::string_view session_id) {
  std::shared_ptr<PendingCodexStart> start;
  {
    std::lock_guard guard(lock_);
    auto found = starting_.find(session_id);
    if (found == starting_.end()) return;
    // The pointer is moved out before the erase, so the start and its child stay alive until the
    // process has been ended.
    start = std::move(found->second);
    starting_.erase(found);
    start->cancelled = true;
  }
  (void)agent_sessions::end_agent_process(*start->child);
}

void CodexSessionRegistry::cancel_all_starts() {
  std::vector<SharedCodexChild> starting;
  {
    std::lock_guard guard(lock_);
    for (auto& [id, start] : starting_) {
      start->cancelled = true;
      starting.push_back(start->child);
    }
    starting_.clear();
  }
  for (const SharedCodexChild& child : starting) (void)agent_sessions::end_agent_process(*child);
}

bool CodexSessionRegistry::start_cancelled(const PendingCodexStart& start) const {
  std::lock_guard guard(lock_);
  return start.cancelled;
}

bool CodexSessionRegistry::finish_start(const std::string& session_id,
                                        const std::shared_ptr<PendingCodexStart>& start,
                                        CodexSession session) {
  std::optional<CodexSession> replaced;
  {
    std::lock_guard guard(lock_);
    // The flag is read under the lock that cancel_start takes. Either the cancel came first and
    // nothing is registered, or the session is already in the table for a stop to take.
    if (start->cancelled) return false;
    auto pending = starting_.find(session_id);
    if (pending != starting_.end() && pending->second == start) starting_.erase(pending);
    replaced = sessions_.insert(session_id, std::move(session));
  }
  if (replaced) end_codex_session(*replaced);
  return true;
}

void CodexSessionRegistry::abandon_start(std::string_view session_id,
                                         const std::shared_ptr<PendingCodexStart>& start) {
  std::lock_guard guard(lock_);
  auto pending = starting_.find(session_id);
  // Compares the start itself, not just the id: a newer start under the same id keeps its entry.
  if (pending != starting_.end() && pending->second == start) starting_.erase(pending);
}

std::expected<void, std::string> CodexSessionRegistry::start_reader(std::function<void()> body) {
  return readers_.start(std::move(body));
}

}  // namespace vellumark::codex
