#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "codex/codex_line_reader.h"
#include "codex/codex_response_verification.h"
#include "codex/codex_writer.h"

namespace vellumark::codex {

// The text of an answer that did not come before the handshake's deadline.
inline constexpr std::string_view kCodexHandshakeTimedOut =
    "Codex app-server did not respond in time";

// The messages of the handshake, with their fixed ids.
nlohmann::json codex_initialize_message();
nlohmann::json codex_initialized_message();
nlohmann::json codex_model_list_message();
nlohmann::json codex_thread_start_params(const std::string& cwd);
nlohmann::json codex_thread_resume_message(const std::string& thread_id, const std::string& cwd);
nlohmann::json codex_rate_limits_message(std::uint64_t id);
nlohmann::json codex_skills_message(std::uint64_t id, const std::string& cwd, bool force_reload);

// Reads lines until the answer whose "id" is the integer `id` (every other line is dropped): the
// whole answer, or "Codex app-server request failed: {error}", "Codex app-server exited before
// responding", "invalid Codex JSON response: {}", "failed to read Codex response: {}", or the
// deadline's text.
CodexAnswer await_codex_response(CodexLineReader& reader, std::uint64_t id,
                                 CodexLineReader::Clock::time_point deadline);

// "thread/start" (id 3), or "thread/resume" (id 3) with a fall-back to "thread/start" (id 4) for
// a thread whose rollout the app-server no longer has. Each answer waits at most `limit`.
CodexAnswer open_codex_thread(const std::optional<std::string>& resume_thread_id,
                              CodexWriter& writer, const std::string& cwd, CodexLineReader& reader,
                              std::chrono::milliseconds limit);

}  // namespace vellumark::codex
