#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "codex/codex_session_registry.h"
#include "platform/window_shell.h"

namespace vellumark::codex {

// The arguments of a session start, as the interface passes them.
struct CodexSessionStart {
  std::string session_id;
  std::string cwd;
  std::optional<std::string> resume_thread_id;
  std::optional<std::string> executable_path;
};

// 1 to 128 bytes, each an ASCII letter or digit, "-" or "_".
bool is_valid_codex_session_id(std::string_view session_id);

// What a stop of the session while its handshake ran makes the start answer.
inline constexpr std::string_view kCodexStartStopped =
    "Codex session was stopped before it started";

// Checks the arguments, stops a session running under the same id, starts the app-server, runs
// the handshake (each answer awaited at most the table's handshake limit), emits what it learnt,
// registers the session and starts its reader. A failed start leaves nothing registered and
// nothing running. Blocks for the handshake: not for the thread that paints the window.
std::expected<void, std::string> start_codex_app_server_session(CodexSessionRegistry& registry,
                                                                const platform::AppHandle& app,
                                                                const CodexSessionStart& start);

}  // namespace vellumark::codex
