#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/window_shell.h"
#include "records/record_fields.h"

namespace vellumark::codex {

// One event of a Codex session for the interface, on "vellumark:codex-event:<session id>".
// Every member is always written; an absent one as null.
struct CodexEvent {
  std::string sessionId;
  std::string kind;
  std::optional<std::string> threadId;
  std::optional<std::string> turnId;
  std::optional<std::string> itemId;
  std::optional<std::string> text;
  // Any JSON value the app-server gave as the id of its request; null for everything else.
  nlohmann::ordered_json requestId;
  std::optional<std::string> requestMethod;
  nlohmann::ordered_json data;
};

constexpr auto record_description(records::Tag<CodexEvent>) {
  return records::describe<CodexEvent>(
      "CodexEvent", records::field("sessionId", &CodexEvent::sessionId),
      records::field("kind", &CodexEvent::kind), records::field("threadId", &CodexEvent::threadId),
      records::field("turnId", &CodexEvent::turnId), records::field("itemId", &CodexEvent::itemId),
      records::field("text", &CodexEvent::text),
      records::field("requestId", &CodexEvent::requestId),
      records::field("requestMethod", &CodexEvent::requestMethod),
      records::field("data", &CodexEvent::data));
}

// "vellumark:codex-event:" and the session id.
std::string codex_event_channel(std::string_view session_id);

// Emits the event on the channel; a failure is ignored (the page may be gone).
void emit_codex_event(const platform::AppHandle& app, std::string_view channel,
                      const CodexEvent& event);

}  // namespace vellumark::codex
