#include "support/stand_in_claude.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace vellumark::testing {

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace claude_steps {

Json reply(const std::string& text, int deltas) {
  return {{"type", "reply"}, {"text", text}, {"deltas", deltas}};
}

// The step of reply() with "result" set to false; reply() itself leaves that key out.
Json partial_reply(const std::string& text, int deltas) {
  Json step = reply(text, deltas);
  step["result"] = false;
  return step;
}

Json line(const Json& value) { return {{"type", "line"}, {"json", value}}; }

// Uses the same step type as line(), so only the JSON type of "json" differs: a string here.
// Calling line() with a string value gives the same step.
Json raw_line(const std::string& text) { return {{"type", "line"}, {"json", text}}; }

Json permission(const std::string& tool_name, const Json& input) {
  return {{"type", "permission"}, {"tool_name", tool_name}, {"input", input}};
}

Json write_file(const std::string& path, const std::string& content, bool ask) {
  return {{"type", "writeFile"}, {"path", path}, {"content", content}, {"ask", ask}};
}

Json stderr_text(const std::string& text) { return {{"type", "stderr"}, {"text", text}}; }

// Has the same type as stderr_text but carries "bytes" in place of "text".
Json stderr_flood(std::uint64_t bytes) { return {{"type", "stderr"}, {"bytes", bytes}}; }

Json sleep(int ms) { return {{"type", "sleep"}, {"ms", ms}}; }

Json stop_reading_stdin() { return {{"type", "stopReadingStdin"}}; }

Json exit(int code) { return {{"type", "exit"}, {"code", code}}; }

Json flood_deltas(int count, int bytes, const std::string& text) {
  Json step = {{"type", "floodDeltas"}, {"count", count}, {"bytes", bytes}};
  // An empty text leaves the key out altogether instead of passing an empty string.
  if (!text.empty()) step["text"] = text;
  return step;
}

Json result(const std::string& text, bool is_error) {
  return {{"type", "result"}, {"text", text}, {"is_error", is_error}};
}

Json rate_limited() { return {{"type", "rateLimited"}}; }

}  // namespace claude_steps

ClaudeScenario& ClaudeScenario::turn(std::vector<Json> steps) {
  if (!json_.contains("turns")) json_["turns"] = Json::array();
  // The steps become one JSON array, so each call adds a single element: calls with 2 and 3 steps
  // give two turns, not five entries.
  json_["turns"].push_back(std::move(steps));
  return *this;
}

ClaudeScenario& ClaudeScenario::control(const std::string& subtype, Json response) {
  // A second call for the same subtype replaces the first response.
  json_["controls"][subtype] = std::move(response);
  return *this;
}

ClaudeScenario& ClaudeScenario::controls(const std::string& subtype, std::vector<Json> responses) {
  // Stores an array under the key where control() stores its single response, so whichever of the
  // two is called last for a subtype wins.
  json_["controls"][subtype] = Json(std::move(responses));
  return *this;
}

std::vector<std::string> ClaudeRun::decisions() const {
  std::vector<std::string> texts;
  for (const Json& event : events_named("permission")) {
    // An event without a decision gives an empty string, which keeps one entry for each permission
    // event.
    texts.push_back(event.value("decision", ""));
  }
  return texts;
}

namespace {

std::vector<std::string> split_lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    // A last line without a line feed is kept, while a closing line feed adds no empty line:
    // "a\n\nb" gives "a", "" and "b", and "a\n" gives just "a".
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

ClaudeRun read_claude_run(const fs::path& folder) {
  ClaudeRun run;
  read_stand_in_run(folder, run);
  Json environment = Json::parse(read_file(folder / "environment.json"), nullptr, false);
  // Missing or unparsable JSON is no object and leaves the map empty; an object with a value that
  // is not a string makes get throw.
  if (environment.is_object())
    run.environment = environment.get<std::map<std::string, std::string>>();
  run.stdin_lines = split_lines(run.stdin_bytes);
  run.stdout_bytes = read_file(folder / "stdout");
  run.mcp = stand_in_json_lines(folder / "mcp.jsonl");
  return run;
}

}  // namespace

ScriptedClaude::ScriptedClaude()
    : ScriptedStandIn("claude", "stand-in-claude", "STAND_IN_CLAUDE_LOG", "STAND_IN_CLAUDE_SCRIPT",
                      read_claude_run) {}

std::vector<ClaudeRun> ScriptedClaude::conversation_runs() const {
  std::vector<ClaudeRun> found = runs();
  std::erase_if(found, [](const ClaudeRun& run) {
    // A conversation is recognised by its "--input-format" argument; runs started without it are
    // dropped.
    return std::ranges::find(run.argv, "--input-format") == run.argv.end();
  });
  return found;
}

std::vector<ClaudeCall> ScriptedClaude::call_records() const {
  std::vector<ClaudeCall> records;
  for (const Json& call : logged_calls()) {
    // Keys absent from a logged call fall back to no arguments, an empty folder and pid 0.
    records.push_back({call.value("argv", std::vector<std::string>{}),
                       call.value("cwd", std::string()), call.value("pid", 0)});
  }
  return records;
}

std::optional<ClaudeCall> ScriptedClaude::wait_for_call(const std::vector<std::string>& argv,
                                                        std::chrono::milliseconds limit) const {
  auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    for (ClaudeCall& call : call_records()) {
      // The whole argument list must match, order included. Moving the record out is fine because
      // call_records() builds a new vector on each pass.
      if (call.argv == argv) return std::move(call);
    }
    // The deadline is checked after the search, so a limit of zero still searches the log once.
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace vellumark::testing
