#pragma once

// Readers of the parts of a transcript record that the resume history turns into items.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vellumark::claude {

// A background task's report: its summary and the optional system reminder.
struct TaskNotificationText {
  std::string summary;
  std::optional<std::string> reminder;
};

// The report in a string content that holds "<task-notification>"; none for a notification that
// names a tool use (that belongs to a tool call) or has no summary.
std::optional<TaskNotificationText> parse_task_notification(const nlohmann::json& content);

// The line count of a string field of a tool input: 0 when it is missing, not a string or
// empty; otherwise its line feeds plus one.
std::uint64_t count_input_field_lines(const nlohmann::json& input, const char* field);

}  // namespace vellumark::claude
