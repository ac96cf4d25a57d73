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

Json partial_reply(const std::string& text, int deltas) {
  Json step = reply(text, deltas);
  step["result"] = false;
  return step;
}

Json line(const Json& value) { return {{"type", "line"}, {"json", value}}; }

Json raw_line(const std::string& text) { return {{"type", "line"}, {"json", text}}; }

Json permission(const std::string& tool_name, const Json& input) {
  return {{"type", "permission"}, {"tool_name", tool_name}, {"input", input}};
}

Json write_file(const std::string& path, const std::string& content, bool ask) {
  return {{"type", "writeFile"}, {"path", path}, {"content", content}, {"ask", ask}};
}

Json stderr_text(const std::string& text) { return {{"type", "stderr"}, {"text", text}}; }

Json stderr_flood(std::uint64_t bytes) { return {{"type", "stderr"}, {"bytes", bytes}}; }

Json sleep(int ms) { return {{"type", "sleep"}, {"ms", ms}}; }

Json stop_reading_stdin() { return {{"type", "stopReadingStdin"}}; }

Json exit(int code) { return {{"type", "exit"}, {"code", code}}; }

Json flood_deltas(int count, int bytes, const std::string& text) {
  Json step = {{"type", "floodDeltas"}, {"count", count}, {"bytes", bytes}};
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
  json_["turns"].push_back(std::move(steps));
  return *this;
}

ClaudeScenario& ClaudeScenario::control(const std::string& subtype, Json response) {
  json_["controls"][subtype] = std::move(response);
  return *this;
}

ClaudeScenario& ClaudeScenario::controls(const std::string& subtype, std::vector<Json> responses) {
  json_["controls"][subtype] = Json(std::move(responses));
  return *this;
}

std::vector<Json> ClaudeRun::events_named(const std::string& name) const {
  std::vector<Json> named;
  for (const Json& event : events) {
    if (event.value("event", "") == name) named.push_back(event);
  }
  return named;
}

std::vector<std::string> ClaudeRun::decisions() const {
  std::vector<std::string> texts;
  for (const Json& event : events_named("permission")) {
    texts.push_back(event.value("decision", ""));
  }
  return texts;
}

namespace {

constexpr const char* kLogVariable = "STAND_IN_CLAUDE_LOG";
constexpr const char* kScriptVariable = "STAND_IN_CLAUDE_SCRIPT";

std::optional<std::string> set_variable(const char* name, const std::string& value) {
  std::optional<std::string> before;
  if (const char* old = std::getenv(name)) before = old;
  ::setenv(name, value.c_str(), 1);
  return before;
}

void restore_variable(const char* name, const std::optional<std::string>& before) {
  if (before) {
    ::setenv(name, before->c_str(), 1);
  } else {
    ::unsetenv(name);
  }
}

// JSON lines of a log file; a line still being written (no line feed yet) is left out.
std::vector<Json> json_lines(const fs::path& file) {
  std::vector<Json> values;
  std::string text = read_file(file);
  std::size_t start = 0;
  for (std::size_t end = text.find('\n'); end != std::string::npos;
       start = end + 1, end = text.find('\n', start)) {
    Json value = Json::parse(text.substr(start, end - start), nullptr, false);
    if (!value.is_discarded()) values.push_back(std::move(value));
  }
  return values;
}

std::vector<std::string> split_lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

ClaudeRun read_run(const fs::path& folder) {
  ClaudeRun run;
  run.folder = folder;
  Json argv = Json::parse(read_file(folder / "argv.json"), nullptr, false);
  if (argv.is_array()) run.argv = argv.get<std::vector<std::string>>();
  run.cwd = read_file(folder / "cwd");
  Json environment = Json::parse(read_file(folder / "environment.json"), nullptr, false);
  if (environment.is_object())
    run.environment = environment.get<std::map<std::string, std::string>>();
  run.stdin_bytes = read_file(folder / "stdin");
  run.stdin_lines = split_lines(run.stdin_bytes);
  run.stdout_bytes = read_file(folder / "stdout");
  run.events = json_lines(folder / "events.jsonl");
  run.mcp = json_lines(folder / "mcp.jsonl");
  return run;
}

}  // namespace

ScriptedClaude::ScriptedClaude() {
  fs::create_directories(bin());
  fs::create_directories(log_folder());
  fs::create_symlink(fs::path(VELLUMARK_BINARY_DIR) / "tests" / "stand-in-claude", program());
  script(Json::object());
  previous_log_ = set_variable(kLogVariable, log_folder().string());
  previous_script_ = set_variable(kScriptVariable, scenario_file().string());
}

ScriptedClaude::~ScriptedClaude() {
  restore_variable(kLogVariable, previous_log_);
  restore_variable(kScriptVariable, previous_script_);
}

std::vector<std::pair<std::string, std::string>> ScriptedClaude::environment() const {
  return {{kLogVariable, log_folder().string()}, {kScriptVariable, scenario_file().string()}};
}

void ScriptedClaude::script(const Json& scenario) {
  // Written aside and renamed, so a start reads the old scenario or the new one.
  fs::path fresh = folder_ / "scenario.json.new";
  std::ofstream(fresh, std::ios::binary | std::ios::trunc) << scenario.dump();
  fs::rename(fresh, scenario_file());
}

std::vector<ClaudeRun> ScriptedClaude::runs() const {
  std::vector<std::pair<int, fs::path>> folders;
  for (const auto& entry : fs::directory_iterator(log_folder())) {
    std::string name = entry.path().filename().string();
    if (!name.starts_with("run-")) continue;
    folders.emplace_back(std::atoi(name.c_str() + 4), entry.path());
  }
  std::ranges::sort(folders);
  std::vector<ClaudeRun> runs;
  runs.reserve(folders.size());
  for (const auto& [number, folder] : folders) runs.push_back(read_run(folder));
  return runs;
}

std::optional<ClaudeRun> ScriptedClaude::last_run() const {
  std::vector<ClaudeRun> all = runs();
  if (all.empty()) return std::nullopt;
  return std::move(all.back());
}

std::vector<std::vector<std::string>> ScriptedClaude::calls() const {
  std::vector<std::vector<std::string>> lists;
  for (const Json& call : json_lines(log_folder() / "calls.jsonl")) {
    lists.push_back(call.value("argv", std::vector<std::string>{}));
  }
  return lists;
}

std::vector<ClaudeCall> ScriptedClaude::call_records() const {
  std::vector<ClaudeCall> records;
  for (const Json& call : json_lines(log_folder() / "calls.jsonl")) {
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
      if (call.argv == argv) return std::move(call);
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::optional<Json> ScriptedClaude::wait_for_event(const std::string& name,
                                                   std::chrono::milliseconds limit,
                                                   std::size_t occurrence) const {
  auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (std::optional<ClaudeRun> run = last_run()) {
      std::vector<Json> named = run->events_named(name);
      if (named.size() >= occurrence && occurrence > 0) return named[occurrence - 1];
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace vellumark::testing
