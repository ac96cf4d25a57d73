/*
 * Sends one control request to a running session and turns the answering line into a result object
 * or an error text. The capability's recorded evidence is consulted first, then the request is
 * registered under a new id, written and awaited. The reply is interpreted, and what it shows is
 * recorded as new evidence for later requests. The calling thread blocks during the wait, so the
 * reply has to be delivered from another thread.
 */
#include "claude/claude_control_request.h"

#include <array>

#include "claude/claude_stdin_messages.h"
#include "text/ascii_case.h"
#include "tool_compatibility/capability_evidence.h"

namespace vellumark::claude {
namespace {

// The capability whose evidence the MCP status query records itself.
constexpr std::string_view kMcpStatusCapability = "claude_mcp_status";

// The comparison is in lower case, so "Unknown control request: x" matches. Other error texts
// leave the capability unverified, which keeps a passing failure from marking it as unsupported.
bool tells_unsupported(std::string_view error) {
  std::string lower = text::ascii_lowercase(error);
  constexpr std::array<std::string_view, 3> kUnsupported = {
      "unknown control request", "unsupported control", "unknown request subtype"};
  for (std::string_view marker : kUnsupported) {
    if (lower.find(marker) != std::string::npos) return true;
  }
  return false;
}

std::expected<nlohmann::ordered_json, std::string> wait_for_reply(ClaudeSessionRegistry& registry,
                                                                  const ClaudeSession& session,
                                                                  const nlohmann::json& request) {
  std::string request_id = control_request_ids().next();
  auto channel = std::make_shared<ControlReplyChannel>();
  // Registered before the request is written, so that even an immediate reply finds its waiter.
  // The map takes the sending end, and the local pointer keeps the channel alive for the wait.
  if (!session.pending_controls->add(request_id, ControlReplySender(channel))) {
    return std::unexpected("Another MCP action is still pending. Try again shortly.");
  }
  auto written = write_claude_message(
      *session.stdin_writer,
      {{"type", "control_request"}, {"request_id", request_id}, {"request", request}});
  std::expected<nlohmann::ordered_json, std::string> outcome;
  // With nothing written no reply can come, so the wait is skipped, but the entry still has to be
  // removed below.
  if (!written) {
    outcome = std::unexpected(written.error());
  } else {
    ControlWaitOutcome waited = wait_for_control_reply(*channel, registry.control_reply_limit());
    switch (waited.kind) {
      case ControlWait::Replied:
        outcome = std::move(waited.reply);
        break;
      case ControlWait::TimedOut:
        outcome =
            std::unexpected("Claude MCP action timed out. Refresh server status before retrying.");
        break;
      case ControlWait::SessionEnded:
        outcome = std::unexpected(
            "Claude session ended while the MCP action was pending. Resume the session and "
            "refresh server status.");
        break;
    }
  }
  // Reached on every path after a successful add. A delivered entry is already gone and this does
  // nothing; after a timeout or a failed write it frees one of the limited places, and a late
  // reply then finds no waiter.
  session.pending_controls->remove(request_id);
  return outcome;
}

}  // namespace

ControlRequestIds& control_request_ids() {
  // One counter serves all sessions, so an id is not reused between them while the process runs.
  static ControlRequestIds ids;
  return ids;
}

std::expected<nlohmann::ordered_json, std::string> interpret_claude_control_reply(
    const nlohmann::ordered_json& line) {
  auto response = line.find("response");
  // Calling find on a JSON value that is not an object gives end(), so the lookup may come before
  // the type check.
  if (!line.is_object() || response == line.end()) {
    return std::unexpected("Claude returned an invalid MCP control response");
  }
  // Stays null when the response is not an object or has no subtype; both cases fall through to
  // the unfamiliar response at the end.
  const nlohmann::ordered_json* subtype = nullptr;
  if (response->is_object()) {
    if (auto found = response->find("subtype"); found != response->end()) subtype = &*found;
  }
  if (subtype != nullptr && *subtype == "error") {
    auto error = response->find("error");
    if (error != response->end() && error->is_string()) {
      return std::unexpected(error->get<std::string>());
    }
    return std::unexpected("Claude rejected the MCP action");
  }
  if (subtype != nullptr && *subtype == "success") {
    // The result sits one level deeper: {"response": {"subtype": "success", "response": {"a": 1}}}
    // gives {"a": 1}. A missing inner response counts as an empty object, while a null or an array
    // there is an error.
    auto result = response->find("response");
    if (result == response->end()) return nlohmann::ordered_json::object();
    if (result->is_object()) return *result;
    return std::unexpected("Claude returned an invalid MCP success response");
  }
  return std::unexpected("Claude returned an unfamiliar MCP control response");
}

std::expected<nlohmann::ordered_json, std::string> send_claude_control_request(
    ClaudeSessionRegistry& registry, std::string_view session_id, std::string_view capability,
    const nlohmann::json& request) {
  std::optional<ClaudeSession> session = registry.find(session_id);
  if (!session) {
    return std::unexpected(
        "Claude session is not running. Wait for it to start, then refresh MCP servers.");
  }
  if (!tool_capability_usable("claude", session->executable_path, capability)) {
    return std::unexpected(
        "This Claude Code version does not support this MCP action. Update Claude Code and "
        "resume this session.");
  }
  auto reply = wait_for_reply(registry, *session, request);
  // A full queue, a failed write, a timeout or an ended session says nothing about the capability,
  // so its evidence stays as it was.
  if (!reply) return reply;
  auto result = interpret_claude_control_reply(*reply);
  if (!result) {
    record_tool_capability("claude", session->executable_path, capability,
                           tells_unsupported(result.error()) ? "unsupported" : "unverified",
                           result.error());
  } else if (capability != kMcpStatusCapability) {
    // A successful status query is left out, so that the evidence it records itself is not
    // replaced; a failed one is still recorded above.
    record_tool_capability("claude", session->executable_path, capability, "supported",
                           "Claude accepted the MCP session control action.");
  }
  return result;
}

}  // namespace vellumark::claude
