// A Claude Code for tests: answers the command line that sessions give Claude Code with a
// scripted conversation in stream-json, asks the permission server of its --mcp-config as
// Claude Code does, and logs everything it gets.
//
// STAND_IN_CLAUDE_SCRIPT names the scenario (scenario.h; the steps of a turn are in session.h);
// STAND_IN_CLAUDE_LOG names the log folder (run_log.h). "--version" and "--help" alone print
// their text; "plugin …" answers with the scenario's "plugin" output and exit code. Otherwise: the
// "system" init line, then standard input is read a line at a time: each user message runs the next
// turn, each control request is answered (get_usage with the scenario's rate limits). The end of
// standard input ends the permission server and then the stand-in.

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/stand_in_claude/line_io.h"
#include "support/stand_in_claude/run_log.h"
#include "support/stand_in_claude/scenario.h"
#include "support/stand_in_claude/session.h"
#include "support/stand_in_claude/stream_output.h"

namespace {

using namespace vellumark::stand_in_claude;

std::optional<std::string> option_value(const std::vector<std::string>& arguments,
                                        const std::string& option) {
  for (std::size_t index = 0; index + 1 < arguments.size(); ++index) {
    if (arguments[index] == option) return arguments[index + 1];
  }
  return std::nullopt;
}

Json init_line(StreamOutput& out, const Scenario& scenario,
               const std::vector<std::string>& arguments) {
  std::error_code failure;
  Json servers = Json::array();
  if (option_value(arguments, "--mcp-config")) {
    servers.push_back({{"name", "vellumark_permission"}, {"status", "connected"}});
  }
  return {
      {"type", "system"},
      {"subtype", "init"},
      {"cwd", std::filesystem::current_path(failure).string()},
      {"session_id", out.session_id()},
      {"tools", {"Bash", "Edit", "Read", "Write", "mcp__vellumark_permission__approval_prompt"}},
      {"mcp_servers", servers},
      {"model", out.model()},
      {"permissionMode", option_value(arguments, "--permission-mode").value_or("default")},
      {"slash_commands", {"compact", "review"}},
      {"apiKeySource", "none"},
      {"claude_code_version", scenario.version.substr(0, scenario.version.find(' '))},
      {"output_style", "default"},
      {"uuid", out.next_uuid()}};
}

// The text of a user message: its content text, or the texts of its content blocks.
std::string user_text(const Json& line) {
  auto message = line.find("message");
  if (message == line.end() || !message->is_object()) return "";
  auto content = message->find("content");
  if (content == message->end()) return "";
  if (content->is_string()) return content->get<std::string>();
  std::string text;
  if (!content->is_array()) return text;
  for (const Json& block : *content) {
    auto piece = block.find("text");
    if (piece != block.end() && piece->is_string()) text += piece->get<std::string>();
  }
  return text;
}

// Never reads standard input again and stays until it is killed.
[[noreturn]] void hang(const RunLog& log) {
  log.event("stopped_reading_stdin");
  for (;;) ::pause();
}

int finish(Session& session, const RunLog& log, int code) {
  session.end();
  log.event("exit", {{"code", code}});
  return code;
}

int converse(const Scenario& scenario, const RunLog& log, StreamOutput& out, Session& session,
             const std::vector<std::string>& arguments) {
  bool init_written = false;
  auto write_init = [&] {
    if (!init_written) out.line(init_line(out, scenario, arguments));
    init_written = true;
  };
  if (scenario.init == "launch") write_init();
  if (scenario.start_mcp_server == "launch") session.start_permission_server();
  StepsEnd end = session.run(scenario.launch, "", false);
  LineReader input(STDIN_FILENO);
  std::size_t turns = 0;
  while (end.kind == StepsEnd::Finished) {
    std::optional<std::string> line = input.next();
    if (!line) {
      log.event("stdin_closed");
      return finish(session, log, 0);
    }
    log.stdin_line(*line);
    Json message = Json::parse(without_line_end(*line), nullptr, false);
    std::string type = message.is_object() && message.value("type", Json()).is_string()
                           ? message["type"].get<std::string>()
                           : "";
    if (type == "user") {
      std::string text = user_text(message);
      log.event("user_message", {{"text", text}, {"turn", turns}});
      if (scenario.init == "firstTurn") write_init();
      end = session.run(turn_steps(scenario, turns++), text, true);
      if (end.kind == StepsEnd::Finished) log.event("turn_finished", {{"turn", turns - 1}});
    } else if (type == "control_request") {
      session.answer_control(message);
    } else {
      log.event("ignored_line");
    }
  }
  if (end.kind == StepsEnd::StopReading) hang(log);
  return finish(session, log, end.code);
}

// A --version, --help or plugin run has no run folder: its call is all it logs.
void log_text_run(const std::vector<std::string>& arguments) { RunLog logged(arguments, false); }

bool hangs(const Scenario& scenario, const std::string& run) {
  return std::ranges::find(scenario.hang, run) != scenario.hang.end();
}

// What `claude plugin install X` or `claude plugin marketplace add X` prints and exits with.
int plugin(const Scenario& scenario, const std::vector<std::string>& arguments) {
  const Json& answer = scenario.plugin;
  std::string out = answer.value("stdout", "");
  out.append(answer.value("stdoutBytes", std::size_t{0}), 'x');
  std::cout << out << std::flush;
  std::cerr << answer.value("stderr", "") << std::flush;
  log_text_run(arguments);
  if (hangs(scenario, "plugin")) {
    for (;;) ::pause();
  }
  return answer.value("exit", 0);
}

// The --version or --help text, with the scenario's exit code.
int print_text(const Scenario& scenario, bool version, const std::vector<std::string>& arguments) {
  std::cout << (version ? scenario.version + "\n" : scenario.help) << std::flush;
  if (!version) std::cerr << scenario.help_stderr << std::flush;
  log_text_run(arguments);
  if (hangs(scenario, version ? "--version" : "--help")) {
    for (;;) ::pause();
  }
  return version ? scenario.version_exit : scenario.help_exit;
}

int stand_in(int argc, char** argv) {
  // A closed pipe is a failed write here, not the end of the process.
  ::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> arguments(argv + 1, argv + argc);
  bool version = arguments == std::vector<std::string>{"--version"} ||
                 arguments == std::vector<std::string>{"-v"};
  bool help = arguments == std::vector<std::string>{"--help"} ||
              arguments == std::vector<std::string>{"-h"};
  bool plugin_command = !arguments.empty() && arguments.front() == "plugin";
  auto scenario = load_scenario();
  if (!scenario) {
    RunLog logged(arguments, !version && !help && !plugin_command);
    std::cerr << "stand-in claude: " << scenario.error() << "\n";
    return 2;
  }
  // A --version, --help or plugin run is logged once its output is out, so a test that sees
  // the call and then ends a run that hangs finds the output written.
  if (version || help) return print_text(*scenario, version, arguments);
  if (plugin_command) return plugin(*scenario, arguments);
  RunLog log(arguments, true);
  log.start(arguments);
  if (std::string option = refused_option(*scenario, arguments); !option.empty()) {
    log.event("rejected", {{"option", option}});
    std::cerr << "error: unknown option '" << option << "'\n";
    return 1;
  }
  std::string session_id = scenario->session_id.is_string()
                               ? scenario->session_id.get<std::string>()
                               : option_value(arguments, "--resume").value_or(kDefaultSessionId);
  StreamOutput out(log, session_id, scenario->model);
  Session session(*scenario, log, out, option_value(arguments, "--mcp-config"));
  log.event("started", {{"pid", ::getpid()}, {"session_id", session_id}});
  try {
    return converse(*scenario, log, out, session, arguments);
  } catch (const OutputClosed&) {
    log.event("stdout_closed");
    return finish(session, log, 0);
  } catch (const std::exception& failure) {
    log.event("error", {{"message", failure.what()}});
    std::cerr << "stand-in claude: " << failure.what() << "\n";
    session.end();
    return 2;
  }
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return stand_in(argc, argv);
  } catch (const std::exception& failure) {
    std::cerr << "stand-in claude: " << failure.what() << "\n";
    return 2;
  }
}
