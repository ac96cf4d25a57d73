#pragma once

// The scenario of one stand-in start: the JSON file named by STAND_IN_CLAUDE_SCRIPT (an empty
// object, or no variable at all, gives the defaults). Members, all optional:
//   "sessionId"       the id of the "system" lines; default: the --resume id, else
//   kDefaultSessionId "rejectOptions"   true: refuses the first option of its arguments; a text or
//   an array of texts:
//                     refuses the first of them that the arguments hold (stderr
//                     "error: unknown option '--print'", exit 1, nothing on stdout)
//   "init"            "launch" (default): the "system" init line at once; "firstTurn": just before
//                     the first turn; "none": never
//   "launch"          steps run right after the init line, before standard input is read
//   "turns"           an array of turns, each an array of steps; the n-th user message runs the
//                     n-th turn
//   "afterTurns"      what user messages past the scripted turns get: "default" (the built-in
//                     reply), "repeatLast" (the last scripted turn again) or "silent" (nothing)
//   "autoResult"      true (default): a turn that wrote no "result" line ends with one
//   "rateLimits"      the "response" of a successful get_usage answer
//   "usage"           how get_usage is answered: "answer" (default), "rateLimited" (an error
//                     answer with the 429 text) or "silent" (never)
//   "controls"        subtype → the "response" member of the answer without its request_id, e.g.
//                     {"mcp_status": {"subtype": "success", "response": {...}}}; null: never
//                     answered; an array of them: the n-th request of that subtype gets the n-th,
//                     the last one answers the rest; get_usage listed here wins over "usage"
//   "startMcpServer"  "onPermission" (default): at the first step that asks; "launch": right
//                     after the init line
//   "mcpCommand"      the program to start instead of the configured server's command (its
//                     args and env stay): a unit test's configuration names the test program
//   "version"         the --version line, default kDefaultVersion
//   "help"            the --help text, default kDefaultHelp
//   "versionExit", "helpExit"  the exit codes of --version and --help (default 0)
//   "helpStderr"      written to standard error by --help
//   "plugin"          what `claude plugin …` does (its arguments are in calls.jsonl): {"stdout",
//                     "stderr": texts, "stdoutBytes": that many "x" after stdout, "exit": code}
//   "hang"            an array of "--version", "--help" and "plugin": that run writes its output
//                     and then never exits (until it is killed)
//   "model"           the model named in the lines written
// Steps are objects with a "type"; see turn.h.

#include <expected>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vellumark::stand_in_claude {

using Json = nlohmann::json;

inline constexpr const char* kDefaultSessionId = "5d0c8e2a-7b14-4f3e-9a61-c2b8d47e1f90";
inline constexpr const char* kDefaultVersion = "2.1.14 (Claude Code)";
inline constexpr const char* kDefaultModel = "claude-sonnet-4-5-20250929";
inline constexpr const char* kDefaultHelp =
    "Usage: claude [options] [command] [prompt]\n"
    "\n"
    "Options:\n"
    "  -p, --print                  Print response and exit (useful for pipes).\n"
    "  --output-format <format>     Output format (only works with --print): \"text\", "
    "\"json\" or \"stream-json\"\n"
    "  --input-format <format>      Input format (only works with --print): \"text\" or "
    "\"stream-json\"\n"
    "  --model <model>              Model for the current session. Provide an alias for the\n"
    "                               latest model (e.g. 'sonnet' or 'opus') or a model's full\n"
    "                               name (e.g. 'claude-sonnet-4-5-20250929').\n"
    "  -r, --resume [sessionId]     Resume a conversation by session ID\n"
    "  -v, --version                Output the version number\n"
    "  -h, --help                   Display help for command\n";
inline constexpr const char* kRateLimitedText = "API Error: 429 rate limit exceeded";

struct Scenario {
  Json session_id;  // a text, or null for the default
  Json reject_options = false;
  std::string init = "launch";
  std::vector<Json> launch;
  std::vector<Json> turns;
  std::string after_turns = "default";
  bool auto_result = true;
  Json rate_limits;
  std::string usage = "answer";
  Json controls = Json::object();
  std::string start_mcp_server = "onPermission";
  std::string mcp_command;  // empty: the configured command
  std::string version = kDefaultVersion;
  std::string help = kDefaultHelp;
  int version_exit = 0;
  int help_exit = 0;
  std::string help_stderr;
  Json plugin = Json::object();
  std::vector<std::string> hang;
  std::string model = kDefaultModel;
};

// The scenario of STAND_IN_CLAUDE_SCRIPT, or why it cannot be used.
std::expected<Scenario, std::string> load_scenario();

// The steps of the turn that answers the user message with this index (0 for the first);
// empty for a silent one.
std::vector<Json> turn_steps(const Scenario& scenario, std::size_t index);

// The option of `arguments` that the scenario tells it to refuse, or empty.
std::string refused_option(const Scenario& scenario, const std::vector<std::string>& arguments);

}  // namespace vellumark::stand_in_claude
