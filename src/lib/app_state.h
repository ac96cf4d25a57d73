#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

namespace vellumark {

class ClaudeSessionRegistry;
class CodexSessionRegistry;
class TerminalManager;

// Where the repository settings live and the launch path, until the first bootstrap takes it.
struct RepositorySettingsStore {
  std::filesystem::path settings_path;
  std::optional<std::filesystem::path> launch_path;
};

// The one managed state every command can receive, built once by setup. Each member is
// reached only through its own lock.
struct AppState {
  std::shared_ptr<ClaudeSessionRegistry> claude_sessions;
  std::mutex repository_settings_lock;
  RepositorySettingsStore repository_settings;
  std::shared_ptr<TerminalManager> terminals;
  std::shared_ptr<CodexSessionRegistry> codex_sessions;
};

}  // namespace vellumark
