#pragma once

// The backend's Codex session on the tests' stand-in app-server with no window: a headless shell
// takes the events the reader emits, counts them and wakes the caller at each turn's end.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "codex/codex_session_lifecycle.h"
#include "codex/codex_session_registry.h"
#include "codex/codex_session_start.h"
#include "codex/codex_turns.h"
#include "platform/headless_shell.h"

namespace vellumark::bench {

// Counts a session's events, and the reply deltas among them, and notes when each turn ended.
class CodexTurnWatcher : public platform::HeadlessShell {
 public:
  using Clock = std::chrono::steady_clock;

  CodexTurnWatcher() : HeadlessShell("/tmp", "/tmp") {}
  platform::ShellResult emit_event(std::string_view, std::string_view payload) override {
    const bool delta =
        payload.find(R"("kind":"item/agentMessage/delta")") != std::string_view::npos;
    const bool ended = payload.find(R"("kind":"turn/completed")") != std::string_view::npos;
    std::lock_guard guard(lock_);
    ++events_;
    if (delta) ++deltas_;
    if (ended) {
      ++turns_;
      last_end_ = Clock::now();
      ended_.notify_all();
    }
    return {};
  }
  // Waits for `turns` turns to have ended; answers when the last of them did.
  Clock::time_point wait_for_turns(std::size_t turns) {
    std::unique_lock guard(lock_);
    ended_.wait(guard, [&] { return turns_ >= turns; });
    return last_end_;
  }
  std::size_t events() {
    std::lock_guard guard(lock_);
    return events_;
  }
  std::size_t deltas() {
    std::lock_guard guard(lock_);
    return deltas_;
  }

 private:
  std::mutex lock_;
  std::condition_variable ended_;
  std::size_t events_ = 0;
  std::size_t deltas_ = 0;
  std::size_t turns_ = 0;
  Clock::time_point last_end_{};
};

// The session "bench" of the backend on an app-server program, until dropped.
class BareCodexSession {
 public:
  // Starts `program` in `folder` and runs the handshake; the scenario is the stand-in's, from
  // its variables in this process's environment.
  static std::expected<std::unique_ptr<BareCodexSession>, std::string> start(
      const std::filesystem::path& program, const std::filesystem::path& folder) {
    auto session = std::unique_ptr<BareCodexSession>(new BareCodexSession());
    auto started = codex::start_codex_app_server_session(
        *session->registry_, session->shell_,
        {"bench", folder.string(), std::nullopt, program.string()});
    if (!started) return std::unexpected(started.error());
    return session;
  }
  ~BareCodexSession() { codex::stop_all_codex_sessions(*registry_); }
  BareCodexSession(const BareCodexSession&) = delete;
  BareCodexSession& operator=(const BareCodexSession&) = delete;

  // Sends one turn and waits for its "turn/completed": the time from the request written to
  // that event emitted.
  std::expected<std::chrono::duration<double>, std::string> run_turn() {
    const auto sent = CodexTurnWatcher::Clock::now();
    auto requested = codex::start_codex_turn_request(*registry_, "bench", "go", {}, std::nullopt);
    if (!requested) return std::unexpected("the turn could not be sent: " + requested.error());
    return shell_->wait_for_turns(++turns_) - sent;
  }
  CodexTurnWatcher& watcher() { return *shell_; }

 private:
  BareCodexSession() = default;

  std::shared_ptr<CodexTurnWatcher> shell_ = std::make_shared<CodexTurnWatcher>();
  codex::SharedCodexSessionRegistry registry_ = codex::new_codex_session_registry();
  std::size_t turns_ = 0;
};

}  // namespace vellumark::bench
