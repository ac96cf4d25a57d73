/*
 * Joins the text parts of a Claude message and decides whether a transcript entry belongs to the
 * main thread. One template serves both the ordered and the plain JSON type, so the two are read
 * by the same rules.
 */
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "claude/claude_stream.h"
#include "claude/claude_stream_json.h"

namespace vellumark::claude {
namespace {

template <typename Json>
std::optional<std::string> message_text(const Json& line) {
  const Json* message = json_member(line, "message");
  const Json* content =
      message != nullptr && message->is_object() ? json_member(*message, "content") : nullptr;
  // The outer "content" is used only when the nested one is absent. A nested "content" that is not
  // an array gives none, even if the outer one would do.
  if (content == nullptr) content = json_member(line, "content");
  if (content == nullptr || !content->is_array()) return std::nullopt;
  // Every element with a string "text" counts, whatever its type.
  std::string text;
  // Parts are joined with nothing between them: "Hel" and "lo" give "Hello".
  for (const Json& element : *content) {
    if (const std::string* part = json_string_member(element, "text")) text += *part;
  }
  if (text.empty()) return std::nullopt;
  return text;
}

// Present, not null and not the empty string; a value of another type counts as set.
bool is_set(const nlohmann::ordered_json& entry, const char* key) {
  const nlohmann::ordered_json* value = json_member(entry, key);
  if (value == nullptr || value->is_null()) return false;
  return !(value->is_string() && value->get_ref<const std::string&>().empty());
}

}  // namespace

std::optional<std::string> extract_claude_message_text(const nlohmann::ordered_json& line) {
  return message_text(line);
}

std::optional<std::string> extract_claude_message_text(const nlohmann::json& record) {
  return message_text(record);
}

bool is_main_thread_transcript_entry(const nlohmann::ordered_json& entry) {
  // Either spelling of either key is enough to rule the entry out; a key that is null or an empty
  // string does not count.
  for (const char* key : {"parent_tool_use_id", "parentToolUseId", "agent_id", "agentId"}) {
    if (is_set(entry, key)) return false;
  }
  return !json_is_true(json_member(entry, "isSidechain"));
}

}  // namespace vellumark::claude
