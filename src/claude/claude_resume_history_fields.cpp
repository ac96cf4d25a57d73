/*
 * Reads notification texts and line counts out of loosely typed transcript JSON; a value of the
 * wrong type gives no result or zero instead of an exception.
 */
#include "claude/claude_resume_history_fields.h"

#include <algorithm>

#include "agent_sessions/tag_text.h"
#include "claude/claude_stream_json.h"

namespace vellumark::claude {

using agent_sessions::extract_tag_text;

std::optional<TaskNotificationText> parse_task_notification(const nlohmann::json& content) {
  if (!content.is_string()) return std::nullopt;
  // get_ref throws on any other type, so the string check has to come first.
  const std::string& text = content.get_ref<const std::string&>();
  if (text.find("<task-notification>") == std::string::npos) return std::nullopt;
  if (extract_tag_text(text, "tool-use-id")) return std::nullopt;
  auto summary = extract_tag_text(text, "summary");
  if (!summary) return std::nullopt;
  return TaskNotificationText{std::move(*summary), extract_tag_text(text, "system-reminder")};
}

std::uint64_t count_input_field_lines(const nlohmann::json& input, const char* field) {
  const std::string* text = json_string_member(input, field);
  if (text == nullptr || text->empty()) return 0;
  // "a\nb" gives 2, and so does "a\n", because a final line feed counts too.
  return static_cast<std::uint64_t>(std::ranges::count(*text, '\n')) + 1;
}

}  // namespace vellumark::claude
