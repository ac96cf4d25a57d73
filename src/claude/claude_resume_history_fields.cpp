#include "claude/claude_resume_history_fields.h"

#include <algorithm>

#include <fmt/format.h>

#include "claude/claude_stream_json.h"
#include "text/unicode_space.h"

namespace vellumark::claude {

std::optional<std::string> extract_tag_text(std::string_view text, std::string_view tag) {
  const std::string open = fmt::format("<{}>", tag);
  const std::string close = fmt::format("</{}>", tag);
  const std::size_t start = text.find(open);
  if (start == std::string_view::npos) return std::nullopt;
  const std::size_t value_start = start + open.size();
  const std::size_t end = text.find(close, value_start);
  if (end == std::string_view::npos) return std::nullopt;
  const std::string_view value = trim_unicode_space(text.substr(value_start, end - value_start));
  if (value.empty()) return std::nullopt;
  return std::string(value);
}

std::optional<TaskNotificationText> parse_task_notification(const nlohmann::json& content) {
  if (!content.is_string()) return std::nullopt;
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
  return static_cast<std::uint64_t>(std::ranges::count(*text, '\n')) + 1;
}

}  // namespace vellumark::claude
