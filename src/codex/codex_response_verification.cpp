/*
 * Decides whether an app-server answer has the fields the application relies on, and records the
 * verdict per executable. A failed request is judged by its error text, a completed one by the
 * shape of its "result". Each path records exactly one of "supported", "unsupported" or
 * "unverified", and only the supported one hands the answer back.
 */
#include "codex/codex_response_verification.h"

#include <algorithm>

#include "tool_compatibility/capability_evidence.h"

namespace vellumark::codex {
namespace {

using Json = nlohmann::ordered_json;

bool has_string(const Json& object, std::string_view key) {
  auto found = object.find(key);
  return found != object.end() && found->is_string();
}

bool has_array(const Json& object, std::string_view key) {
  auto found = object.find(key);
  return found != object.end() && found->is_array();
}

bool is_model(const Json& model) {
  return model.is_object() && has_string(model, "id") && has_string(model, "displayName") &&
         has_string(model, "defaultReasoningEffort") &&
         has_array(model, "supportedReasoningEfforts");
}

bool is_skill(const Json& skill) {
  return skill.is_object() && has_string(skill, "name") && has_string(skill, "path");
}

bool is_skill_group(const Json& group) {
  // The array check must come first: indexing a const JSON object with a missing key is undefined
  // behaviour.
  return group.is_object() && has_array(group, "skills") &&
         std::ranges::all_of(group["skills"], is_skill);
}

}  // namespace

bool codex_result_has_fields(std::string_view capability, const Json& result) {
  if (!result.is_object()) return false;
  if (capability == kCodexModelsCapability) {
    // An empty list passes, as there is no entry to contradict the shape; one malformed entry
    // fails the whole answer.
    return has_array(result, "data") && std::ranges::all_of(result["data"], is_model);
  }
  if (capability == kCodexSkillsCapability) {
    return has_array(result, "data") && std::ranges::all_of(result["data"], is_skill_group);
  }
  if (capability == kCodexRateLimitsCapability) {
    // One of these is enough. The first three need only be present, whatever their value, while
    // "planType" must be a string.
    return result.contains("rateLimits") || result.contains("primary") ||
           result.contains("secondary") || has_string(result, "planType");
  }
  // An unknown capability name never matches, so its answer is recorded as unsupported.
  return false;
}

std::optional<Json> verify_codex_response_fields(std::string_view executable,
                                                 std::string_view capability,
                                                 const CodexAnswer& outcome) {
  if (!outcome) {
    const std::string& failure = outcome.error();
    // These are the JSON-RPC codes for an unknown method and for invalid params. They are searched
    // for in the text because the awaited failure carries the error object only in its dumped
    // form. Other failures, such as a timeout, say nothing about the method itself and are
    // recorded as unverified.
    if (failure.contains("-32601") || failure.contains("-32602")) {
      record_tool_capability("codex", executable, capability, "unsupported",
                             "The app-server does not support this method.");
    } else {
      record_tool_capability("codex", executable, capability, "unverified",
                             "The method could not be verified: " + failure);
    }
    return std::nullopt;
  }
  auto result = outcome->find("result");
  if (result == outcome->end() || !codex_result_has_fields(capability, *result)) {
    record_tool_capability("codex", executable, capability, "unsupported",
                           "The app-server response does not match the fields Vellumark uses.");
    return std::nullopt;
  }
  record_tool_capability("codex", executable, capability, "supported",
                         "The app-server response contains the fields Vellumark uses.");
  // The whole answer is returned, so the caller still has to take "result" out of it.
  return *outcome;
}

}  // namespace vellumark::codex
