#pragma once

// The stand-in Codex CLI (tests/support/stand_in_codex/) for one test or journey: a folder with
// its scenario and its log, and a "codex" in a bin folder of its own that a test passes as the
// executable path or puts on the tool search path. "codex --version" prints the scenario's
// version; "codex app-server --stdio" answers the handshake and plays scripted turns.
//
// Scenario (a JSON object in the file named by STAND_IN_CODEX_SCRIPT; every member optional):
//   {"version": "codex-cli 0.80.0",        what --version prints
//    "threadId": "thr_stand_in",           the id "thread/start" answers ("thread/resume" answers
//                                          with the id it was given)
//    "closeAtStart": true,                 exits at once, its output closed unanswered
//    "answers": {method: answer},          the answer to a request of that method, its "id"
//                                          taken from the request: {"result": …}, {"error": …},
//                                          or "never" (no answer at all)
//    "beforeAnswer": {method: [lines]},    written before that method's answer: a JSON value
//                                          (written compactly) or a string (written as it is)
//    "turns": [[steps], …],                the n-th "turn/start" plays the n-th list after its
//                                          answer; past the last, the built-in turn
//    "afterInitialized": [steps]}          played when "initialized" arrives
// Built-in answers: "initialize", "model/list" (one model), "thread/start", "thread/resume",
// "account/rateLimits/read", "skills/list" (one skill "review"), "turn/start" ({"turn": {"id":
// "turn-N", …}}), "turn/steer", "turn/interrupt" (then "turn/completed" with status
// "interrupted"); any other method: error -32601. The built-in turn: "turn/started",
// "item/started", two "item/agentMessage/delta" ("Hello ", "from Codex."), "item/completed",
// "thread/tokenUsage/updated", "turn/completed".
// Steps (codex_steps below): {"type": "notify", "method", "params"}; {"type": "request", "id",
// "method", "params", "await": true} (a server request; with "await" the stand-in reads on until
// the answer with that id arrives); {"type": "line", "json": value or raw text}; {"type":
// "deltas", "count", "text", "itemId"}; {"type": "sleep", "ms"}; {"type": "exit", "code"};
// {"type": "spawnChild"} (starts "sleep 1000" in its process group, logged as "child"). Any
// string "{threadId}" or "{turnId}" in a step or a scripted line becomes the current id.
// The log (STAND_IN_CODEX_LOG): see stand_in_codex/stand_in_codex.cpp; read it with runs().

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/scripted_stand_in.h"

namespace vellumark::testing {

// Steps of a scripted turn.
namespace codex_steps {
nlohmann::json notify(const std::string& method, nlohmann::json params);
// A server request; `await`: the stand-in waits for its answer before the next step.
nlohmann::json request(nlohmann::json id, const std::string& method, nlohmann::json params,
                       bool await = true);
// "item/commandExecution/requestApproval" for the command, proposing to allow its prefix from
// now on ("proposedExecpolicyAmendment": the prefix).
nlohmann::json command_approval(nlohmann::json id, const std::string& command,
                                const std::vector<std::string>& amendment);
nlohmann::json line(const nlohmann::json& value);
nlohmann::json raw_line(const std::string& text);
// `count` "item/agentMessage/delta" lines of the text.
nlohmann::json deltas(int count, const std::string& text = "x");
nlohmann::json sleep(int ms);
nlohmann::json exit(int code);
nlohmann::json spawn_child();
// "turn/started", the reply as one agent message in deltas of the given pieces, and
// "turn/completed".
std::vector<nlohmann::json> reply(const std::vector<std::string>& pieces);
}  // namespace codex_steps

// A scenario built by chained setters; any other member through set().
class CodexScenario {
 public:
  CodexScenario& version(const std::string& text) { return set("version", text); }
  CodexScenario& thread_id(const std::string& id) { return set("threadId", id); }
  CodexScenario& close_at_start() { return set("closeAtStart", true); }
  CodexScenario& never_answer(const std::string& method) { return answer(method, "never"); }
  CodexScenario& answer(const std::string& method, nlohmann::json answer);
  CodexScenario& result(const std::string& method, nlohmann::json result) {
    return answer(method, {{"result", std::move(result)}});
  }
  CodexScenario& error(const std::string& method, int code, const std::string& message) {
    return answer(method, {{"error", {{"code", code}, {"message", message}}}});
  }
  // "thread/resume" answered "no rollout found for thread id …".
  CodexScenario& no_rollout();
  CodexScenario& before_answer(const std::string& method, std::vector<nlohmann::json> lines);
  CodexScenario& turn(std::vector<nlohmann::json> steps);
  CodexScenario& after_initialized(std::vector<nlohmann::json> steps) {
    return set("afterInitialized", std::move(steps));
  }
  CodexScenario& set(const std::string& key, nlohmann::json value) {
    json_[key] = std::move(value);
    return *this;
  }
  const nlohmann::json& json() const { return json_; }

 private:
  nlohmann::json json_ = nlohmann::json::object();
};

// What one app-server start of the stand-in logged.
struct CodexRun : StandInRun {};

// "codex" in its folder (bin() holds it, program() is it) and its app-server runs (runs()).
class ScriptedCodex : public ScriptedStandIn<CodexRun> {
 public:
  // Sets STAND_IN_CODEX_LOG and STAND_IN_CODEX_SCRIPT for this process (its children inherit
  // them) until destroyed; the scenario starts empty (the built-in answers).
  ScriptedCodex();

  using ScriptedStandIn::script;
  void script(const CodexScenario& scenario) { script(scenario.json()); }

  // Waits up to `limit` for the last run's standard input to hold `count` lines.
  std::vector<std::string> wait_for_stdin_lines(std::size_t count,
                                                std::chrono::milliseconds limit) const;
};

}  // namespace vellumark::testing
