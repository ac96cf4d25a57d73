#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "lib/repository_caches.h"
#include "lib/stoppable_sessions.h"

namespace vellumark {

namespace claude {
class ClaudeSessionRegistry;
}  // namespace claude

namespace codex {
class CodexSessionRegistry;
}  // namespace codex

namespace terminal {
class TerminalManager;
}  // namespace terminal

// Where the repository settings live and the launch path, until the first bootstrap takes it.
struct RepositorySettingsStore {
  std::filesystem::path settings_path;
  std::optional<std::filesystem::path> launch_path;
};

// The one managed state every command can receive, built once by setup. Each member is
// reached only through its own lock.
struct AppState {
  // The agent and terminal sessions live only in memory; all of them are stopped when the
  // main window goes away.
  std::shared_ptr<claude::ClaudeSessionRegistry> claude_sessions;
  std::mutex repository_settings_lock;
  RepositorySettingsStore repository_settings;
  std::shared_ptr<terminal::TerminalManager> terminals;
  std::shared_ptr<codex::CodexSessionRegistry> codex_sessions;
  // What each repository keeps between calls; a call reaches its entry through its
  // `CallContext`, and a worker that outlives the call holds the entry itself.
  std::shared_ptr<RepositoryCaches> repository_caches = std::make_shared<RepositoryCaches>();
};

}  // namespace vellumark
