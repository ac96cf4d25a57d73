#pragma once

// The stand-in Claude Code (tests/support/stand_in_claude/) for one test: a folder with its
// scenario and its logs, and a "claude" in a bin folder of its own that a test passes as the
// executable path or puts on the tool search path.
//
// Scenario reference (every member optional; the stand-in's scenario.h and session.h say more):
//   {"sessionId": "…",                   the id of its "system" lines (default: the --resume id,
//                                        else a fixed one)
//    "rejectOptions": true,              "error: unknown option '--print'" on stderr, exit 1
//    "init": "launch"|"firstTurn"|"none",
//    "launch": [steps],                  run after the init line, before stdin is read
//    "turns": [[steps], [steps], …],     the n-th user message runs the n-th turn
//    "afterTurns": "default"|"repeatLast"|"silent",
//    "autoResult": true,                 a turn without a "result" line gets one
//    "rateLimits": {…},                  the get_usage answer's "response"
//    "usage": "answer"|"rateLimited"|"silent",
//    "controls": {"mcp_status": {"subtype": "success", "response": {…}}},
//                                        (null: never answered; an array: one answer per
//                                        request of that subtype, the last for the rest)
//    "startMcpServer": "onPermission"|"launch",
//    "mcpCommand": "…",                  started instead of the configured server's command
//    "version": "2.1.14 (Claude Code)", "help": "…", "model": "…",
//    "versionExit": 0, "helpExit": 0, "helpStderr": "…",
//    "plugin": {"stdout": "…", "stderr": "…", "stdoutBytes": n, "exit": 0},
//                                        what `claude plugin …` prints and exits with
//    "hang": ["--version", "--help", "plugin"]}  those runs never exit after their output
// Every control request is logged ("control" events carry the whole request); the arguments
// and folder of every start, --version, --help and plugin runs included, are in calls().
// Steps: claude_steps below. A permission step starts the --mcp-config server, whose command is
// the running program: in a unit test that is the test program itself, so such a test names the
// built application with permission_server_program() (its args and env stay as configured).

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/scripted_stand_in.h"

namespace vellumark::testing {

// Steps of a scripted turn.
namespace claude_steps {
// message_start, `deltas` text deltas, the "assistant" line and a "result" line ("{message}" in
// the text is the user's message).
nlohmann::json reply(const std::string& text, int deltas = 3);
// The same without the "result" line: the turn goes on.
nlohmann::json partial_reply(const std::string& text, int deltas = 3);
// One line: the value written compactly.
nlohmann::json line(const nlohmann::json& value);
// One line written as it is (not JSON, a carriage return, …).
nlohmann::json raw_line(const std::string& text);
// A tool use that asks approval_prompt of the permission server.
nlohmann::json permission(const std::string& tool_name, const nlohmann::json& input);
// The agent writes a file below its working folder (Write for a new one, Edit otherwise);
// `ask`: only after approval_prompt allowed it.
nlohmann::json write_file(const std::string& path, const std::string& content, bool ask = false);
nlohmann::json stderr_text(const std::string& text);
nlohmann::json stderr_flood(std::uint64_t bytes);
nlohmann::json sleep(int ms);
nlohmann::json stop_reading_stdin();
nlohmann::json exit(int code);
// `count` deltas of `bytes` bytes each: "flood flood …", or the text (its bytes ignored).
nlohmann::json flood_deltas(int count = 10000, int bytes = 16, const std::string& text = "");
nlohmann::json result(const std::string& text, bool is_error = false);
// A "result" line with is_error true and "API Error: 429 rate limit exceeded".
nlohmann::json rate_limited();
}  // namespace claude_steps

// A scenario built by chained setters; any other member through set().
class ClaudeScenario {
 public:
  ClaudeScenario& session_id(const std::string& id) { return set("sessionId", id); }
  ClaudeScenario& reject_options() { return set("rejectOptions", true); }
  ClaudeScenario& no_init() { return set("init", "none"); }
  ClaudeScenario& at_launch(std::vector<nlohmann::json> steps) {
    return set("launch", std::move(steps));
  }
  ClaudeScenario& turn(std::vector<nlohmann::json> steps);
  ClaudeScenario& rate_limits(nlohmann::json limits) {
    return set("rateLimits", std::move(limits));
  }
  ClaudeScenario& usage_rate_limited() { return set("usage", "rateLimited"); }
  ClaudeScenario& control(const std::string& subtype, nlohmann::json response);
  // Canned answers to the requests of one subtype, in the order they come.
  ClaudeScenario& controls(const std::string& subtype, std::vector<nlohmann::json> responses);
  ClaudeScenario& plugin(const std::string& out, const std::string& err, int exit_code) {
    return set("plugin", {{"stdout", out}, {"stderr", err}, {"exit", exit_code}});
  }
  // "--version", "--help" or "plugin": that run never exits after its output.
  ClaudeScenario& hang(const std::vector<std::string>& runs) { return set("hang", runs); }
  ClaudeScenario& permission_server_program(const std::filesystem::path& program) {
    return set("mcpCommand", program.string());
  }
  ClaudeScenario& set(const std::string& key, nlohmann::json value) {
    json_[key] = std::move(value);
    return *this;
  }
  const nlohmann::json& json() const { return json_; }

 private:
  nlohmann::json json_ = nlohmann::json::object();
};

// One start of the stand-in, whatever it was for.
struct ClaudeCall {
  std::vector<std::string> argv;
  std::filesystem::path cwd;
  int pid = 0;
};

// What one session start of the stand-in logged. Its events: started (pid, session_id),
// user_message (text, turn), step (type), control (request_id, subtype, answered), mcp_started
// (server, command, args), mcp_tools (tools), permission (tool_name, input, decision: the
// decision text as received), permission_failed (reason), file_written (path, tool),
// turn_finished (turn), stdin_closed, mcp_ended (code or signal, on_its_own), exit (code),
// stopped_reading_stdin, stdout_closed, rejected (option), error (message).
struct ClaudeRun : StandInRun {
  std::map<std::string, std::string> environment;
  std::string stdout_bytes;
  // The MCP messages: {"sent": …} or {"received": …}.
  std::vector<nlohmann::json> mcp;

  // The decision texts of the permission events, in order.
  std::vector<std::string> decisions() const;
};

// "claude" in its folder (bin() holds it, program() is it) and its session runs (runs(), not
// --version or --help).
class ScriptedClaude : public ScriptedStandIn<ClaudeRun> {
 public:
  // Sets STAND_IN_CLAUDE_LOG and STAND_IN_CLAUDE_SCRIPT for this process (its children inherit
  // them) until destroyed; the scenario starts empty (the built-in replies).
  ScriptedClaude();

  using ScriptedStandIn::script;
  void script(const ClaudeScenario& scenario) { script(scenario.json()); }

  // The starts of a conversation, those reading stream-json input (not the plugin runs).
  std::vector<ClaudeRun> conversation_runs() const;
  // The argument lists of every start with the folder and process id of each.
  std::vector<ClaudeCall> call_records() const;
  // Waits up to `limit` for a start with exactly these arguments and gives the first.
  std::optional<ClaudeCall> wait_for_call(const std::vector<std::string>& argv,
                                          std::chrono::milliseconds limit) const;
};

}  // namespace vellumark::testing
