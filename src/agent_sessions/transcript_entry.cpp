/*
 * Sorts a parsed record through an ordered chain of tests, the first match deciding the item.
 * Finished Claude task notifications are consumed first, then compaction markers are taken out,
 * and the rest goes by agent. Codex records branch on the record's type and then the payload's
 * type, while Claude records and the remaining Codex response items meet in message_item. No state
 * is kept between records, so a Codex tool call and its output become two items linked by the same
 * "tool-" id. Ids fall back to the line number when the record brings none of its own.
 */
#include "agent_sessions/transcript_entry.h"

#include <fmt/format.h>

#include "agent_sessions/content_text.h"
#include "agent_sessions/file_change_diff.h"
#include "agent_sessions/injected_context.h"
#include "agent_sessions/json_lookups.h"
#include "agent_sessions/tag_text.h"
#include "text/unicode_space.h"
#include "text/utf8.h"
#include "tool_compatibility/capability_evidence.h"
#include "tool_compatibility/executable_lookup.h"

namespace vellumark::agent_sessions {
namespace {

using Json = nlohmann::json;

// An absent member counts as a mismatch, so callers need no presence test of their own.
bool string_member_is(const Json& object, const char* key, std::string_view expected) {
  const std::string* value = string_member(object, key);
  return value != nullptr && *value == expected;
}

// The type is tested before get<bool>, which throws on a value that is not a boolean; a 1 or the
// string "true" therefore counts as false.
bool is_true(const Json& object, const char* key) {
  const Json* value = member(object, key);
  return value != nullptr && value->is_boolean() && value->get<bool>();
}

bool non_blank(std::string_view text) { return !trim_unicode_space(text).empty(); }

// The content of a member; null when it is absent.
const Json& content_or_null(const Json* holder) {
  // Static, because the function returns a reference that must outlive the call.
  static const Json null;
  const Json* content = holder != nullptr ? member(*holder, "content") : nullptr;
  return content != nullptr ? *content : null;
}

// A record without a timestamp gives an empty string, and its item is still made.
std::string occurred_at(const Json& record) {
  const std::string* timestamp = string_member(record, "timestamp");
  return timestamp != nullptr ? *timestamp : std::string();
}

// The part the activity items share; title, output and status are left for the caller to fill in.
AgentMessage activity(std::string id, std::string kind, const Json& record) {
  return AgentMessage{.id = std::move(id),
                      .role = "activity",
                      .activityKind = std::move(kind),
                      .occurredAt = occurred_at(record)};
}

// The JSON object that starts at `open`, delimited by counting braces outside strings.
std::optional<std::string_view> braced_object(std::string_view text, std::size_t open) {
  // `open` must point at a '{': that raises the depth to 1 before a '}' can lower it, and the
  // unsigned count would wrap below zero otherwise. With {"cmd":"echo }"} the quoted brace is
  // passed over and the last one brings the depth back to 0.
  std::size_t depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (std::size_t at = open; at < text.size(); ++at) {
    const char c = text[at];
    if (in_string) {
      if (escaped) {
        // A backslash covers one character, so \" stays inside the string while the quote in \\"
        // ends it.
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '{') {
      ++depth;
    } else if (c == '}' && --depth == 0) {
      return text.substr(open, at - open + 1);
    }
  }
  // The text ended before the braces balanced, as with an input that was cut short.
  return std::nullopt;
}

// A Codex completed file-change item of an "event_msg" record.
std::optional<AgentMessage> codex_file_change_item(const Json& record, const Json& payload,
                                                   std::uint64_t line) {
  const Json* item = member(payload, "item");
  if (item == nullptr || !string_member_is(payload, "type", "item_completed")) return std::nullopt;
  // Two spellings of the item type are accepted.
  if (!string_member_is(*item, "type", "FileChange") &&
      !string_member_is(*item, "type", "fileChange")) {
    return std::nullopt;
  }
  const std::string* id = string_member(*item, "id");
  AgentMessage change =
      activity(id != nullptr ? *id : fmt::format("file-change-{}", line), "fileChange", record);
  change.activityTitle = "File changes";
  const std::string* status = string_member(*item, "status");
  // The payload type already says that the item completed, so a missing status is read that way.
  change.activityStatus = status != nullptr ? *status : "completed";
  // nlohmann's object keeps its members in ascending byte order of their names.
  if (const Json* changes = member(*item, "changes"); changes != nullptr && changes->is_object()) {
    for (const auto& [path, diff] : changes->items()) {
      change.activityFiles.push_back(summarize_file_change_diff(path, diff));
    }
  }
  return change;
}

// A Codex exec or write_stdin call: the command is read from the tool call's JSON argument.
std::optional<AgentMessage> codex_tool_call_item(const Json& record, const Json& payload,
                                                 std::uint64_t line) {
  const std::string* name = string_member(payload, "name");
  std::string_view marker;
  if (name != nullptr && *name == "exec") marker = "tools.exec_command(";
  if (name != nullptr && *name == "write_stdin") marker = "tools.write_stdin(";
  // The marker stays empty for other tool names, and those calls give no item.
  if (marker.empty()) return std::nullopt;
  const std::string* input_text = string_member(payload, "input");
  const std::string_view input = input_text != nullptr ? std::string_view(*input_text) : "";
  // The input is text that contains a call, not JSON itself. From
  // tools.exec_command({"cmd":"ls","workdir":"/tmp"}) the braced part is cut out and parsed, which
  // gives the title "ls" and the detail "/tmp".
  const std::size_t call = input.find(marker);
  if (call == std::string_view::npos) return std::nullopt;
  const std::size_t open = input.find('{', call + marker.size());
  if (open == std::string_view::npos) return std::nullopt;
  const auto object_text = braced_object(input, open);
  if (!object_text) return std::nullopt;
  // The last argument turns exceptions off: text that is not strict JSON comes back as a discarded
  // value instead of throwing.
  const Json arguments = Json::parse(*object_text, nullptr, false);
  const std::string* command = string_member(arguments, "cmd");
  if (command == nullptr) return std::nullopt;
  const std::string* call_id = string_member(payload, "call_id");
  // codex_tool_output_item builds the same "tool-" id from the call id, which ties the output to
  // this command; change both together. The line-based id has no such counterpart.
  AgentMessage item = activity(
      call_id != nullptr ? fmt::format("tool-{}", *call_id) : fmt::format("activity-{}", line),
      "command", record);
  item.activityTitle = *command;
  if (const std::string* folder = string_member(arguments, "workdir"))
    item.activityDetail = *folder;
  if (const std::string* status = string_member(payload, "status")) item.activityStatus = *status;
  return item;
}

// Gives the output half of a tool call. The command itself is in the item codex_tool_call_item
// made from the call's record, so the title here is empty.
std::optional<AgentMessage> codex_tool_output_item(const Json& record, const Json& payload) {
  const Json* output = member(payload, "output");
  if (output == nullptr) return std::nullopt;
  std::string text = codex_content_text(*output);
  if (!non_blank(text)) {
    // A string output is shown as it is, blank or not; parts without text give no item.
    if (!output->is_string()) return std::nullopt;
    text = output->get<std::string>();
  }
  const std::string* call_id = string_member(payload, "call_id");
  // Without a call id under either spelling the output could not be tied to its command, so it is
  // dropped.
  if (call_id == nullptr) call_id = string_member(payload, "callId");
  if (call_id == nullptr) return std::nullopt;
  AgentMessage item = activity(fmt::format("tool-{}", *call_id), "command", record);
  item.activityTitle = "";
  item.activityOutput = std::move(text);
  item.activityStatus = "completed";
  return item;
}

AgentMessage codex_patch_item(const Json& record, const Json& payload, std::uint64_t line) {
  const std::string* call_id = string_member(payload, "call_id");
  AgentMessage item =
      activity(fmt::format("patch-{}", call_id != nullptr ? *call_id : std::to_string(line)),
               "fileChange", record);
  item.activityTitle = "File changes";
  // A blank output leaves activityOutput unset, but the item is still made.
  if (const std::string* out = string_member(payload, "stdout");
      out != nullptr && non_blank(*out)) {
    item.activityOutput = *out;
  }
  const Json* success = member(payload, "success");
  // Failure needs an explicit false; a missing or non-boolean "success" counts as completed.
  const bool failed = success != nullptr && success->is_boolean() && !success->get<bool>();
  item.activityStatus = failed ? "failed" : "completed";
  return item;
}

// A Claude user text that reports a finished background task (not one tool call's result).
std::optional<AgentMessage> background_report_item(const Json& record, std::string_view text,
                                                   std::uint64_t line) {
  if (text.find("<task-notification>") == std::string_view::npos) return std::nullopt;
  // parse_claude_task_notification requires this tag, so the two functions cannot both accept the
  // same text.
  if (extract_tag_text(text, "tool-use-id")) return std::nullopt;
  auto summary = extract_tag_text(text, "summary");
  if (!summary) return std::nullopt;
  const std::string* uuid = string_member(record, "uuid");
  AgentMessage item =
      activity(fmt::format("background-review-{}", uuid != nullptr ? *uuid : std::to_string(line)),
               "backgroundReview", record);
  item.activityTitle = std::move(summary);
  // Stays unset when the text has no such tag; unlike the summary, it is not required.
  item.activityOutput = extract_tag_text(text, "system-reminder");
  item.activityStatus = "completed";
  return item;
}

// The message's own id: the first of message.id, id and uuid that is present, when a string.
std::string message_id(const Json& source, std::uint64_t line) {
  const Json* message = member(source, "message");
  const Json* found = message != nullptr ? member(*message, "id") : nullptr;
  // The search stops at the first member present, whatever its type: a numeric message.id beside a
  // string uuid gives "transcript-<line>", not the uuid.
  if (found == nullptr) found = member(source, "id");
  if (found == nullptr) found = member(source, "uuid");
  if (found != nullptr && found->is_string()) return found->get<std::string>();
  return fmt::format("transcript-{}", line);
}

bool from_peer(const Json& record) {
  const Json* origin = member(record, "origin");
  return origin != nullptr && string_member_is(*origin, "kind", "peer");
}

// Builds the user or assistant message for both agents. id_source is the payload for Codex and the
// whole record for Claude, because message_id looks for its candidates at different depths.
std::optional<AgentMessage> message_item(std::string_view agent, const Json& record,
                                         const std::string* role, const Json& content,
                                         const Json& id_source, std::uint64_t line) {
  if (role == nullptr || (*role != "user" && *role != "assistant")) return std::nullopt;
  AgentMessage item{.role = *role};
  std::optional<SubagentHandback> handback;
  if (agent == "codex") {
    item.text = codex_content_text(content);
  } else {
    // Peer records are kept out of this test so that a hand-back quoting a notification still
    // reaches parse_subagent_handback below.
    if (*role == "user" && !from_peer(record)) {
      if (auto report = background_report_item(record, claude_content_text(content), line)) {
        return report;
      }
    }
    handback = parse_subagent_handback(record);
    if (handback) {
      item.text = std::move(handback->text);
      // The item changes sides here, but *role still says "user"; that is why the filter on user
      // texts below has to exempt hand-backs explicitly.
      item.role = "assistant";
      // The label reads the sender, so it must be built before the next line moves the sender
      // away.
      item.agentLabel = fmt::format("Claude · {}", text::first_characters(handback->sender, 8));
      item.agentId = std::move(handback->sender);
    } else {
      item.text = claude_content_text(content);
    }
  }
  if (!non_blank(item.text)) return std::nullopt;
  // Only the yes-or-no of the test counts: a typed prompt keeps its text exactly.
  if (*role == "user" && !handback && !is_injected_user_context(item.text)) return std::nullopt;
  item.id = message_id(id_source, line);
  item.imagePaths = extract_quoted_path_attribute(content);
  item.occurredAt = occurred_at(record);
  return item;
}

// Event records give file changes and patch results, response records give tool calls, tool
// outputs and messages; other record types give nothing.
std::optional<AgentMessage> codex_item(const Json& record, std::uint64_t line) {
  const Json* payload = member(record, "payload");
  const std::string* payload_type = payload != nullptr ? string_member(*payload, "type") : nullptr;
  const std::string_view kind = payload_type != nullptr ? std::string_view(*payload_type) : "";
  if (string_member_is(record, "type", "event_msg")) {
    if (payload == nullptr) return std::nullopt;
    if (auto change = codex_file_change_item(record, *payload, line)) return change;
    if (kind == "patch_apply_end") return codex_patch_item(record, *payload, line);
    // An event of another kind ends here and is not tried as a message.
    return std::nullopt;
  }
  if (!string_member_is(record, "type", "response_item")) return std::nullopt;
  if (payload == nullptr) return std::nullopt;
  if (kind == "custom_tool_call") return codex_tool_call_item(record, *payload, line);
  if (kind == "custom_tool_call_output") return codex_tool_output_item(record, *payload);
  // What is left counts as a message if its role is "user" or "assistant"; message_item turns away
  // the rest.
  return message_item("codex", record, string_member(*payload, "role"), content_or_null(payload),
                      *payload, line);
}

// The role is taken from the record's own type, not from a role inside the message. A content
// member that is present but null passes this check and is left to the blank-text test in
// message_item.
std::optional<AgentMessage> claude_item(const Json& record, std::uint64_t line) {
  const Json* message = member(record, "message");
  if (message == nullptr || !message->is_object() || member(*message, "content") == nullptr) {
    return std::nullopt;
  }
  return message_item("claude", record, string_member(record, "type"), content_or_null(message),
                      record, line);
}

// The report of a hand-back whose every non-empty line carries the two-space indent, with one
// indent removed; none when a line breaks the pattern.
std::optional<std::string> unindented_report(std::string_view report) {
  std::string text;
  bool first = true;
  // The loop has no end condition because the piece after the last newline must be handled too,
  // even when it is empty. "  a\n\n    b" becomes "a\n\n  b", and a final newline is kept.
  for (std::size_t start = 0;;) {
    const std::size_t end = report.find('\n', start);
    std::string_view line = report.substr(start, end == std::string_view::npos ? end : end - start);
    // (A line of one character never carries the indent, so it breaks the pattern too.)
    if (!line.empty() && !line.starts_with("  ")) return std::nullopt;
    if (!line.empty()) line.remove_prefix(2);
    if (!first) text.push_back('\n');
    text.append(line);
    first = false;
    if (end == std::string_view::npos) return text;
    start = end + 1;
  }
}

}  // namespace

// The tests run from plain field checks to tag searches, and evidence is recorded once they have
// all passed. A false result does not discard the record: transcript_entry_to_items goes on to its
// other rules.
bool parse_claude_task_notification(const Json& record) {
  if (!string_member_is(record, "type", "user")) return false;
  const Json* origin = member(record, "origin");
  if (origin == nullptr || !string_member_is(*origin, "kind", "task-notification")) return false;
  const std::string text = claude_content_text(content_or_null(member(record, "message")));
  const std::string_view trimmed = trim_unicode_space(text);
  if (trimmed.empty()) return false;
  // The notification must be the whole text; one surrounded by other words is not consumed.
  if (!trimmed.starts_with("<task-notification>") || !trimmed.ends_with("</task-notification>")) {
    return false;
  }
  if (!extract_tag_text(text, "task-id") || !extract_tag_text(text, "tool-use-id")) return false;
  const auto status = extract_tag_text(text, "status");
  // An absent status differs from all three strings, so it is refused here as well.
  if (status != "failed" && status != "stopped" && status != "completed") return false;
  // Finding no executable skips the evidence but does not change the answer.
  if (auto claude = resolve_tool_executable("", "claude")) {
    record_tool_capability("claude", *claude, "claude_task_notifications", "supported",
                           "Claude task-notification origin and completion fields passed "
                           "validation.");
  }
  return true;
}

std::optional<AgentMessage> compaction_marker_item(std::string_view agent, const Json& record,
                                                   std::uint64_t line) {
  std::optional<std::string> output;
  if (agent == "codex") {
    const Json* payload = member(record, "payload");
    const std::string* message = payload != nullptr ? string_member(*payload, "message") : nullptr;
    // A Codex marker needs its message to be a string, though a blank one still gives an item,
    // without output.
    if (!string_member_is(record, "type", "compacted") || message == nullptr) return std::nullopt;
    if (non_blank(*message)) output = *message;
  } else if (agent == "claude") {
    if (!string_member_is(record, "type", "user") || !is_true(record, "isCompactSummary")) {
      return std::nullopt;
    }
    std::string summary = claude_content_text(content_or_null(member(record, "message")));
    if (non_blank(summary)) output = std::move(summary);
  } else {
    return std::nullopt;
  }
  const std::string* uuid = string_member(record, "uuid");
  AgentMessage item =
      activity(uuid != nullptr ? *uuid : fmt::format("compaction-{}", line), "compaction", record);
  // Other agent names have returned above, so "Codex" is the one remaining case.
  item.activityTitle = fmt::format("{} compacted session.", agent == "claude" ? "Claude" : "Codex");
  item.activityOutput = std::move(output);
  item.activityStatus = "completed";
  return item;
}

// Accepts user records from a peer that name a sender and carry a body. A body in the known
// hand-back form is reduced to its report; otherwise the body is returned whole.
std::optional<SubagentHandback> parse_subagent_handback(const Json& record) {
  if (!string_member_is(record, "type", "user") || !from_peer(record)) return std::nullopt;
  // from_peer has just found this member, so the pointer is not null.
  const Json& origin = *member(record, "origin");
  const std::string* sender = string_member(origin, "senderTaskId");
  // A blank task id counts as missing and gives way to "from".
  if (sender == nullptr || !non_blank(*sender)) sender = string_member(origin, "from");
  const std::string* body = string_member(origin, "body");
  if (sender == nullptr || body == nullptr || !non_blank(*sender) || !non_blank(*body)) {
    return std::nullopt;
  }
  static constexpr std::string_view lead = "[Subagent hand-back] ";
  static constexpr std::string_view follows = " The report follows:\n";
  const std::size_t report = body->find(follows);
  // The body "[Subagent hand-back] Done. The report follows:\n  ok" yields "ok". If a line lacks
  // the indent, control falls through to the full body, so no report is lost.
  if (is_true(origin, "handback") && body->starts_with(lead) && report != std::string::npos) {
    if (auto text = unindented_report(std::string_view(*body).substr(report + follows.size()))) {
      return SubagentHandback{*sender, std::move(*text)};
    }
  }
  return SubagentHandback{*sender, *body};
}

std::optional<AgentMessage> transcript_entry_to_items(std::string_view agent, const Json& record,
                                                      std::uint64_t line) {
  if (agent != "claude" && agent != "codex") return std::nullopt;
  if (agent == "claude" && parse_claude_task_notification(record)) return std::nullopt;
  // Must come before claude_item: a Claude compaction summary is itself a user record with a
  // message, and could otherwise be taken for a typed prompt.
  if (auto marker = compaction_marker_item(agent, record, line)) return marker;
  return agent == "codex" ? codex_item(record, line) : claude_item(record, line);
}

}  // namespace vellumark::agent_sessions
