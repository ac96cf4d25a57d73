#include "codex/codex_session_registry.h"

#include <system_error>

#include "codex/codex_session_lifecycle.h"

namespace vellumark::codex {

SharedCodexSessionRegistry new_codex_session_registry() {
  return std::make_shared<CodexSessionRegistry>();
}

CodexSessionRegistry::~CodexSessionRegistry() {
  stop_all_codex_sessions(*this);
  std::vector<ReaderThread> readers;
  {
    std::lock_guard guard(readers_lock_);
    readers.swap(readers_);
  }
  for (ReaderThread& reader : readers) reader.thread.join();
}

std::optional<CodexSession> CodexSessionRegistry::take(std::string_view session_id) {
  std::lock_guard guard(lock_);
  auto found = sessions_.find(session_id);
  if (found == sessions_.end()) return std::nullopt;
  CodexSession session = std::move(found->second);
  sessions_.erase(found);
  return session;
}

std::optional<CodexSession> CodexSessionRegistry::take_if_child(std::string_view session_id,
                                                                const CodexChild* child) {
  std::lock_guard guard(lock_);
  auto found = sessions_.find(session_id);
  if (found == sessions_.end() || found->second.child.get() != child) return std::nullopt;
  CodexSession session = std::move(found->second);
  sessions_.erase(found);
  return session;
}

std::expected<void, std::string> CodexSessionRegistry::with_session(
    std::string_view session_id,
    const std::function<std::expected<void, std::string>(const CodexSession&)>& work) const {
  std::lock_guard guard(lock_);
  auto found = sessions_.find(session_id);
  if (found == sessions_.end()) return std::unexpected("Codex session is not running");
  return work(found->second);
}

std::vector<std::string> CodexSessionRegistry::session_ids() const {
  std::lock_guard guard(lock_);
  std::vector<std::string> ids;
  ids.reserve(sessions_.size());
  for (const auto& [id, session] : sessions_) ids.push_back(id);
  return ids;
}

std::vector<RunningAgent> CodexSessionRegistry::active_sessions() const {
  std::lock_guard guard(lock_);
  std::vector<RunningAgent> agents;
  agents.reserve(sessions_.size());
  for (const auto& [id, session] : sessions_) {
    pid_t pid = 0;
    {
      std::lock_guard child_guard(session.child->lock);
      pid = session.child->process.pid();
    }
    agents.push_back(
        {"codex", id, session.thread_id, session.cwd, static_cast<std::uint32_t>(pid)});
  }
  return agents;
}

std::shared_ptr<PendingCodexStart> CodexSessionRegistry::begin_start(const std::string& session_id,
                                                                     SharedCodexChild child) {
  auto start = std::make_shared<PendingCodexStart>(PendingCodexStart{std::move(child), false});
  std::shared_ptr<PendingCodexStart> earlier;
  {
    std::lock_guard guard(lock_);
    auto [slot, inserted] = starting_.try_emplace(session_id, start);
    if (!inserted) {
      earlier = std::exchange(slot->second, start);
      earlier->cancelled = true;
    }
  }
  if (earlier) (void)end_codex_process(*earlier->child);
  return start;
}

void CodexSessionRegistry::cancel_start(std::string_view session_id) {
  std::shared_ptr<PendingCodexStart> start;
  {
    std::lock_guard guard(lock_);
    auto found = starting_.find(session_id);
    if (found == starting_.end()) return;
    start = std::move(found->second);
    starting_.erase(found);
    start->cancelled = true;
  }
  (void)end_codex_process(*start->child);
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
  for (const SharedCodexChild& child : starting) (void)end_codex_process(*child);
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
    if (start->cancelled) return false;
    auto pending = starting_.find(session_id);
    if (pending != starting_.end() && pending->second == start) starting_.erase(pending);
    auto [slot, inserted] = sessions_.try_emplace(session_id, session);
    if (!inserted) replaced = std::exchange(slot->second, std::move(session));
  }
  if (replaced) end_codex_session(*replaced);
  return true;
}

void CodexSessionRegistry::abandon_start(std::string_view session_id,
                                         const std::shared_ptr<PendingCodexStart>& start) {
  std::lock_guard guard(lock_);
  auto pending = starting_.find(session_id);
  if (pending != starting_.end() && pending->second == start) starting_.erase(pending);
}

std::expected<void, std::string> CodexSessionRegistry::start_reader(std::function<void()> body) {
  std::lock_guard guard(readers_lock_);
  // Readers whose session ended are joined here, so their number stays that of the sessions.
  std::erase_if(readers_, [](ReaderThread& reader) {
    if (!reader.done->load()) return false;
    reader.thread.join();
    return true;
  });
  auto done = std::make_shared<std::atomic<bool>>(false);
  try {
    std::thread thread([body = std::move(body), done] {
      body();
      done->store(true);
    });
    readers_.push_back({std::move(thread), std::move(done)});
  } catch (const std::system_error& error) {
    return std::unexpected(std::string(error.what()));
  }
  return {};
}

}  // namespace vellumark::codex
