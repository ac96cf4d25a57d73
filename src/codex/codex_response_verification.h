#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vellumark::codex {

// The outcome of one awaited request: the whole answer object, or the failure's text.
using CodexAnswer = std::expected<nlohmann::ordered_json, std::string>;

inline constexpr std::string_view kCodexModelsCapability = "codex_models";
inline constexpr std::string_view kCodexSkillsCapability = "codex_skills";
inline constexpr std::string_view kCodexRateLimitsCapability = "codex_rate_limits";

// True when the answer's "result" holds the fields the application uses for the capability.
bool codex_result_has_fields(std::string_view capability, const nlohmann::ordered_json& result);

// Records what the answer showed as evidence of the capability for the tool "codex" and the
// executable; gives the answer when it has the fields, nothing otherwise. Never fails.
std::optional<nlohmann::ordered_json> verify_codex_response_fields(std::string_view executable,
                                                                   std::string_view capability,
                                                                   const CodexAnswer& outcome);

}  // namespace vellumark::codex
