#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "claude/claude_session_registry.h"

namespace vellumark::claude {

// Numbers the control requests of every session: "vellumark-mcp-1", "vellumark-mcp-2", ...
class ControlRequestIds {
 public:
  std::string next() { return "vellumark-mcp-" + std::to_string(counter_.fetch_add(1)); }

 private:
  std::atomic<std::uint64_t> counter_{1};
};

// The process-wide numbering.
ControlRequestIds& control_request_ids();

// Sends {"request", "request_id", "type": "control_request"} to the session and waits for
// Claude Code's reply (up to the registry's control reply limit; at once when the session ends).
// Gives the reply's result object. A reply that failed records the capability as unsupported
// when Claude Code said it does not know the request, and a capability recorded so is refused
// before anything is written.
std::expected<nlohmann::ordered_json, std::string> send_claude_control_request(
    ClaudeSessionRegistry& registry, std::string_view session_id, std::string_view capability,
    const nlohmann::json& request);

// The result of a "control_response" line, by the reply table.
std::expected<nlohmann::ordered_json, std::string> interpret_claude_control_reply(
    const nlohmann::ordered_json& line);

}  // namespace vellumark::claude
