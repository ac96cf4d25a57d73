/*
 * Follows ScheduleWakeup tool calls through a transcript to learn whether a wakeup is pending. An
 * assistant line records each usable call by its id, with whether it asks to stop; a later user
 * line brings the tool result that settles it. The pending state is set only when the result's
 * text confirms what was asked, and only then is a value returned. Lines must come in transcript
 * order, since a result without a recorded call is ignored.
 */
#include "claude/scheduled_wakeup.h"

#include <charconv>
#include <cstdint>
#include <string_view>

#include "agent_sessions/content_text.h"
#include "claude/claude_stream.h"
#include "claude/claude_stream_json.h"

namespace vellumark::claude {
namespace {

using Json = nlohmann::ordered_json;

// A whole unsigned decimal number, "+" allowed in front.
std::optional<std::uint64_t> parse_unsigned(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  // Needed before front(), which is undefined on an empty view.
  if (text.empty()) return std::nullopt;
  const char* begin = &text.front();
  const char* end = begin + text.size();
  std::uint64_t value = 0;
  auto [stop, error] = std::from_chars(begin, end, value);
  // from_chars stops at the first character that is not a digit, so "60x" fails the stop test,
  // while "+60" has lost its sign above and gives 60.
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

// "Next wakeup scheduled for <time> (in <seconds>s)" with seconds above 0.
bool confirms_wakeup(std::string_view text) {
  if (!text.starts_with("Next wakeup scheduled for ")) return false;
  const std::size_t open = text.find("(in ");
  if (open == std::string_view::npos) return false;
  // For "(in 300s)" the 4 skips "(in ", the rest starts with "300s)", and close is 3, which leaves
  // "300" to parse.
  const std::string_view rest = text.substr(open + 4);
  const std::size_t close = rest.find("s)");
  if (close == std::string_view::npos) return false;
  auto seconds = parse_unsigned(rest.substr(0, close));
  return seconds.has_value() && *seconds > 0;
}

bool confirms_stop(std::string_view text) {
  return text.starts_with("Loop stopped") &&
         text.find("no further dynamic-loop wakeups scheduled") != std::string_view::npos;
}

bool is_positive_integer(const Json* value) {
  if (value == nullptr) return false;
  if (value->is_number_unsigned()) return value->get<std::uint64_t>() > 0;
  // The JSON parser stores whole numbers from 0 up as unsigned; this covers a value held as
  // signed. 60.0 is a float and fails.
  return value->is_number_integer() && value->get<std::int64_t>() > 0;
}

void record_tool_uses(ScheduledWakeupTracker& tracker, const Json& content) {
  for (const Json& element : content) {
    if (!json_string_is(json_member(element, "type"), "tool_use") ||
        !json_string_is(json_member(element, "name"), "ScheduleWakeup")) {
      continue;
    }
    const std::string* id = json_string_member(element, "id");
    const Json* input = json_member(element, "input");
    if (id == nullptr || id->empty() || input == nullptr || !input->is_object()) continue;
    const Json* stop_value = json_member(*input, "stop");
    const bool stop = stop_value != nullptr && stop_value->is_boolean() && stop_value->get<bool>();
    // A stop needs no delay; a schedule without a whole delay above 0 is not tracked, so its
    // result will be ignored.
    if (!stop && !is_positive_integer(json_member(*input, "delaySeconds"))) continue;
    // A full table takes no new calls until results settle some of the old ones.
    if (tracker.stop_by_tool_use.size() >= ScheduledWakeupTracker::kMostTracked) continue;
    tracker.stop_by_tool_use.insert_or_assign(*id, stop);
  }
}

std::optional<std::string> result_text(const Json& content) {
  if (content.is_string()) return content.get<std::string>();
  if (!content.is_array()) return std::nullopt;
  std::string joined;
  bool first = true;
  for (const std::string& part : agent_sessions::extract_message_text(nlohmann::json(content))) {
    if (!first) joined.push_back('\n');
    joined += part;
    first = false;
  }
  // An array that yields no text gives an empty string, which confirms nothing.
  return joined;
}

std::optional<bool> settle_results(ScheduledWakeupTracker& tracker, const Json& content) {
  std::optional<bool> settled;
  for (const Json& element : content) {
    if (!json_string_is(json_member(element, "type"), "tool_result")) continue;
    const std::string* id = json_string_member(element, "tool_use_id");
    if (id == nullptr) continue;
    auto tracked = tracker.stop_by_tool_use.find(*id);
    if (tracked == tracker.stop_by_tool_use.end()) continue;
    const bool stop = tracked->second;
    // The use is settled by its first result, whatever that says.
    tracker.stop_by_tool_use.erase(tracked);
    if (json_is_true(json_member(element, "is_error"))) continue;
    const Json* inner = json_member(element, "content");
    auto text = inner != nullptr ? result_text(*inner) : std::nullopt;
    if (!text) continue;
    // The text must fit the call: a wakeup text for a stop call changes nothing. With several
    // results in one line, the last confirmed one decides.
    if (stop && confirms_stop(*text)) {
      tracker.pending = false;
      settled = false;
    } else if (!stop && confirms_wakeup(*text)) {
      tracker.pending = true;
      settled = true;
    }
  }
  return settled;
}

}  // namespace

std::optional<bool> track_scheduled_wakeup(ScheduledWakeupTracker& tracker, const Json& line) {
  if (!is_main_thread_transcript_entry(line)) return std::nullopt;
  const Json* content = json_member(json_member(line, "message"), "content");
  if (content == nullptr || !content->is_array()) return std::nullopt;
  const Json* type = json_member(line, "type");
  if (json_string_is(type, "assistant")) {
    record_tool_uses(tracker, *content);
    // A call alone confirms nothing yet, so there is no change to report.
    return std::nullopt;
  }
  if (json_string_is(type, "user")) return settle_results(tracker, *content);
  return std::nullopt;
}

}  // namespace vellumark::claude
