#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "codex/codex_session_registry.h"

namespace vellumark::codex {

// The skill a turn starts with.
struct CodexSkill {
  std::string name;
  std::string path;
};

// The options of "turn/start"; every one may be absent.
struct CodexTurnSettings {
  std::optional<std::string> model;
  std::optional<std::string> effort;
  std::optional<std::string> collaboration_mode;
  std::optional<std::string> approval_policy;
  std::optional<std::string> sandbox_policy;
  std::optional<CodexSkill> skill;
};

// The "input" items: the skill, the text when it has a byte, then one localImage per path.
nlohmann::json build_codex_turn_input(std::string text, std::vector<std::string> image_paths,
                                      std::optional<CodexSkill> skill);

// The "params" of "turn/start" for the session's thread.
nlohmann::json codex_turn_start_params(const std::string& thread_id, const std::string& text,
                                       const std::vector<std::string>& image_paths,
                                       const std::optional<CodexTurnSettings>& options);

// Each writes one line to the session (a request takes the next id of the shared counter) and
// returns without waiting for an answer: "Codex session is not running" or the writer's failure.
std::expected<void, std::string> start_codex_turn_request(
    const CodexSessionRegistry& registry, std::string_view session_id, const std::string& text,
    const std::vector<std::string>& image_paths, const std::optional<CodexTurnSettings>& options);
std::expected<void, std::string> steer_codex_turn_request(
    const CodexSessionRegistry& registry, std::string_view session_id, const std::string& turn_id,
    const std::string& text, const std::vector<std::string>& image_paths,
    const std::optional<CodexSkill>& skill);
std::expected<void, std::string> interrupt_codex_turn_request(const CodexSessionRegistry& registry,
                                                              std::string_view session_id,
                                                              const std::string& turn_id);
// {"id": the request id as received, "result": the result as received}.
std::expected<void, std::string> answer_codex_server_request(const CodexSessionRegistry& registry,
                                                             std::string_view session_id,
                                                             const nlohmann::json& request_id,
                                                             const nlohmann::json& result);

}  // namespace vellumark::codex
