#include "support/stand_in_codex.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace vellumark::testing {

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace codex_steps {

Json notify(const std::string& method, Json params) {
  return {{"type", "notify"}, {"method", method}, {"params", std::move(params)}};
}

Json request(Json id, const std::string& method, Json params, bool await) {
  return {{"type", "request"},
          {"id", std::move(id)},
          {"method", method},
          {"params", std::move(params)},
          {"await", await}};
}

// Leaves `await` at its default of true, so the turn stops here until the client answers this id.
Json command_approval(Json id, const std::string& command,
                      const std::vector<std::string>& amendment) {
  return request(std::move(id), "item/commandExecution/requestApproval",
                 {{"threadId", "{threadId}"},
                  {"turnId", "{turnId}"},
                  {"itemId", "cmd-1"},
                  {"command", command},
                  {"reason", "The command needs approval."},
                  {"proposedExecpolicyAmendment", amendment}});
}

// A string value is written as it is, without quotes, just as raw_line() does.
Json line(const Json& value) { return {{"type", "line"}, {"json", value}}; }

// Ids are filled in only where a whole string equals the placeholder, so one inside a longer raw
// text is written literally.
Json raw_line(const std::string& text) { return {{"type", "line"}, {"json", text}}; }

// One step stands for all the lines, which keeps the scenario small for large counts. It sets no
// "itemId", so the lines carry "msg".
Json deltas(int count, const std::string& text) {
  return {{"type", "deltas"}, {"count", count}, {"text", text}};
}

Json sleep(int ms) { return {{"type", "sleep"}, {"ms", ms}}; }

Json exit(int code) { return {{"type", "exit"}, {"code", code}}; }

Json spawn_child() { return {{"type", "spawnChild"}}; }

// The completed item carries the pieces joined: "Hel" and "lo" give two deltas and the text
// "Hello". No pieces give no deltas and an empty text.
std::vector<Json> reply(const std::vector<std::string>& pieces) {
  std::vector<Json> steps = {
      notify("turn/started", {{"threadId", "{threadId}"}, {"turn", {{"id", "{turnId}"}}}}),
      notify("item/started", {{"threadId", "{threadId}"},
                              {"turnId", "{turnId}"},
                              {"item", {{"type", "agentMessage"}, {"id", "msg"}}}})};
  std::string text;
  for (const std::string& piece : pieces) {
    text += piece;
    steps.push_back(notify(
        "item/agentMessage/delta",
        {{"threadId", "{threadId}"}, {"turnId", "{turnId}"}, {"itemId", "msg"}, {"delta", piece}}));
  }
  steps.push_back(notify("item/completed",
                         {{"threadId", "{threadId}"},
                          {"turnId", "{turnId}"},
                          {"item", {{"type", "agentMessage"}, {"id", "msg"}, {"text", text}}}}));
  steps.push_back(notify(
      "turn/completed",
      {{"threadId", "{threadId}"}, {"turn", {{"id", "{turnId}"}, {"status", "completed"}}}}));
  return steps;
}

}  // namespace codex_steps

// A second answer for the same method replaces the first.
CodexScenario& CodexScenario::answer(const std::string& method, Json answer) {
  json_["answers"][method] = std::move(answer);
  return *this;
}

CodexScenario& CodexScenario::no_rollout() {
  return error("thread/resume", -32600, "no rollout found for thread id thr_gone");
}

CodexScenario& CodexScenario::before_answer(const std::string& method, std::vector<Json> lines) {
  json_["beforeAnswer"][method] = std::move(lines);
  return *this;
}

// Each call adds one turn, played in the order of the "turn/start" requests. An empty list still
// takes its place: that turn plays no steps instead of the built-in ones.
CodexScenario& CodexScenario::turn(std::vector<Json> steps) {
  if (!json_.contains("turns")) json_["turns"] = Json::array();
  json_["turns"].push_back(std::move(steps));
  return *this;
}

namespace {

// Whole lines only: a line still being written is left out.
std::vector<std::string> complete_lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end = bytes.find('\n'); end != std::string::npos;
       start = end + 1, end = bytes.find('\n', start)) {
    lines.push_back(bytes.substr(start, end - start));
  }
  return lines;
}

CodexRun read_codex_run(const fs::path& folder) {
  CodexRun run;
  read_stand_in_run(folder, run);
  // Must follow the read, since the lines are cut from the bytes it fills in.
  run.stdin_lines = complete_lines(run.stdin_bytes);
  return run;
}

}  // namespace

ScriptedCodex::ScriptedCodex()
    : ScriptedStandIn("codex", "stand-in-codex", "STAND_IN_CODEX_LOG", "STAND_IN_CODEX_SCRIPT",
                      read_codex_run) {}

// Reads the log again every 5 ms. At the deadline it returns the lines there are, perhaps fewer
// than `count`, so the caller must check the size. The log is read before the clock is checked, so
// a zero limit still gets one look.
std::vector<std::string> ScriptedCodex::wait_for_stdin_lines(
    std::size_t count, std::chrono::milliseconds limit) const {
  auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    std::optional<CodexRun> run = last_run();
    if (run && run->stdin_lines.size() >= count) return run->stdin_lines;
    if (std::chrono::steady_clock::now() >= deadline)
      return run ? run->stdin_lines : std::vector<std::string>{};
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace vellumark::testing
