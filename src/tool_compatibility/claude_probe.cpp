/*
 * Runs Claude Code once in a private folder with a tiny prompt and decides from its output whether
 * the streamed JSON protocol works. The probe builds the command, runs it under a time limit,
 * deletes the folder and then tests in turn for run failure, timeout, encoding and exit status.
 * Only output that passes all of these reaches the JSON reader, which looks for a session start
 * and a successful result. Failures come back as text, and the caller classifies them by phrases
 * in it, so the wording is part of the contract.
 */
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "errors/os_error.h"
#include "platform/child_run.h"
#include "platform/private_folder.h"
#include "text/json_nesting.h"
#include "text/unicode_space.h"
#include "text/utf8.h"
#include "tool_compatibility/compatibility_probes.h"
#include "tool_compatibility/probe_runs.h"

namespace vellumark {
namespace {

using Json = nlohmann::json;

// Keeps the reply short. The reply's text is not compared with "OK"; read_stream_json accepts any
// string result.
constexpr std::string_view kClaudeCheckPrompt = "Reply with exactly OK.";

// Splits without copying, so the views are valid only while the text behind them lives.
// "a\r\n\nb\n" gives "a", "" and "b": blank lines are kept, but a final line feed adds no extra
// empty line.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    // Must come before the removal below: npos + 1 wraps to 0, so nothing would be removed and the
    // loop would never end.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Gives a short excerpt for an error message, limited to 200 characters. Text with nothing but
// blank lines gives nullopt, which lets the caller try its next source.
std::optional<std::string> first_filled_line(std::string_view text) {
  for (std::string_view line : lines_of(text)) {
    if (trim_unicode_space(line).empty()) continue;
    return std::string(text::first_characters(line, 200));
  }
  return std::nullopt;
}

bool text_member(const Json& line, const char* key) {
  auto member = line.find(key);
  return member != line.end() && member->is_string();
}

// The string test has to precede get, which throws on a value of another type. As in text_member,
// the line must already be known to be an object.
bool member_is(const Json& line, const char* key, std::string_view value) {
  auto member = line.find(key);
  return member != line.end() && member->is_string() && member->get<std::string>() == value;
}

// The flags gather over the whole output, so the start and result events may be separated by any
// number of other lines.
std::expected<void, std::string> read_stream_json(std::string_view output) {
  bool session = false;
  bool error = false;
  bool result = false;
  for (std::string_view text : lines_of(output)) {
    Json line = text::parse_outside_json<Json>(text);
    // One unparsable line fails the check at once, even after a good result. claude_verdict
    // recognises the "invalid stream-json" wording.
    if (line.is_discarded()) {
      return std::unexpected("Claude Code returned invalid stream-json output.");
    }
    if (!line.is_object()) continue;
    if (member_is(line, "type", "system") && member_is(line, "subtype", "init")) {
      // Either spelling is accepted, but session_id takes precedence: if it is present and not a
      // string, sessionId is not consulted for that line.
      bool has_snake = line.contains("session_id");
      session |= has_snake ? text_member(line, "session_id") : text_member(line, "sessionId");
    }
    if (member_is(line, "type", "result")) {
      // is_error must be a real boolean. If it is missing or of another type, the line counts
      // neither as an error nor as a success.
      auto flag = line.find("is_error");
      bool is_bool = flag != line.end() && flag->is_boolean();
      if (is_bool && flag->get<bool>()) error = true;
      if (is_bool && !flag->get<bool>() && text_member(line, "result")) result = true;
    }
  }
  // Tested first so that a reported error outweighs a successful result seen on another line.
  if (error) {
    return std::unexpected(
        "Claude Code returned a session error; check authentication and provider availability.");
  }
  if (session && result) return {};
  return std::unexpected("Claude Code did not return both a session ID and a successful result.");
}

}  // namespace

std::expected<void, std::string> probe_claude_cli(const std::string& executable) {
  auto folder = agent_check_folder("Claude Code");
  if (!folder) return std::unexpected(folder.error());
  platform::ChildCommand command = probe_command(executable);
  // The stream-json format puts one JSON value on each line of stdout, which is what
  // read_stream_json splits and parses.
  for (std::string_view argument :
       {std::string_view("--print"), kClaudeCheckPrompt, std::string_view("--output-format"),
        std::string_view("stream-json"), std::string_view("--verbose"), std::string_view("--model"),
        std::string_view("haiku"), std::string_view("--effort"), std::string_view("low"),
        std::string_view("--safe-mode"), std::string_view("--tools"), std::string_view(""),
        std::string_view("--disallowedTools"), std::string_view("mcp__*"),
        std::string_view("--no-session-persistence"), std::string_view("--max-turns"),
        std::string_view("1"), std::string_view("--max-budget-usd"), std::string_view("0.05")}) {
    command.arg(std::string(argument));
  }
  command.current_dir(*folder);
  platform::ChildRunOptions options =
      probe_run_options(probe_limits().claude, std::chrono::milliseconds(30));
  auto run = platform::run_child(command, options);
  // Done before the outcome is looked at, so none of the returns below has to clean up.
  platform::remove_private_folder(*folder);
  if (!run) {
    std::string reason = os_error_text(run.error().error_number);
    switch (run.error().stage) {
      case platform::ChildRunError::Stage::Start:
        return std::unexpected(fmt::format("Could not start Claude Code: {}", reason));
      case platform::ChildRunError::Stage::Wait:
        return std::unexpected(fmt::format("Could not wait for Claude Code: {}", reason));
      default:
        return std::unexpected(fmt::format("Could not read Claude Code output: {}", reason));
    }
  }
  // Comes before the output is judged, because a child stopped at its deadline may have written
  // only part of it.
  if (run->ending == platform::ChildEnding::TimedOut) {
    return std::unexpected("Claude Code check timed out.");
  }
  if (!text::is_valid_utf8(run->stdout_bytes)) {
    return std::unexpected("Could not read Claude Code output: stream did not contain valid UTF-8");
  }
  // Unreadable stderr is dropped rather than reported, since it only supplies wording; unreadable
  // stdout is a failure because the verdict depends on it.
  std::string errors = text::is_valid_utf8(run->stderr_bytes) ? run->stderr_bytes : "";
  // The child's own words are preferred, stderr before stdout. They also let claude_verdict spot a
  // rejected option.
  if (!run->status.success()) {
    if (auto line = first_filled_line(errors)) return std::unexpected(*line);
    if (auto line = first_filled_line(run->stdout_bytes)) return std::unexpected(*line);
    return std::unexpected("Claude Code exited without a successful result.");
  }
  return read_stream_json(run->stdout_bytes);
}

}  // namespace vellumark
