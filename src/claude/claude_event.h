#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/window_shell.h"
#include "records/record_fields.h"

namespace vellumark::claude {

// One event of a Claude session for the interface, on "vellumark:claude-event:<session id>".
// Every member is always written; an absent one as null.
struct ClaudeEvent {
  std::string sessionId;
  std::string kind;
  std::optional<std::string> conversationId;
  std::optional<std::string> text;
  std::optional<std::string> requestId;
  std::optional<std::string> requestMethod;
  nlohmann::ordered_json data;
};

constexpr auto record_description(records::Tag<ClaudeEvent>) {
  return records::describe<ClaudeEvent>(
      "ClaudeEvent", records::field("sessionId", &ClaudeEvent::sessionId),
      records::field("kind", &ClaudeEvent::kind),
      records::field("conversationId", &ClaudeEvent::conversationId),
      records::field("text", &ClaudeEvent::text),
      records::field("requestId", &ClaudeEvent::requestId),
      records::field("requestMethod", &ClaudeEvent::requestMethod),
      records::field("data", &ClaudeEvent::data));
}

// "vellumark:claude-event:" and the session id.
std::string claude_event_channel(std::string_view session_id);

// Emits the event on the channel; a failure is ignored (the page may be gone).
void emit_claude_event(const platform::AppHandle& app, std::string_view channel,
                       const ClaudeEvent& event);

}  // namespace vellumark::claude
