/*
 * Reads a JSON file into a Scenario and answers two questions about it: which steps a turn runs
 * and which option is refused. from_json() throws on a wrong shape, and load_scenario() turns that
 * into an error text with the path. Checking the steps while loading lets turn_steps() convert the
 * stored turns without testing them again.
 */
#include "support/stand_in_claude/scenario.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace vellumark::stand_in_claude {

namespace {

Json default_rate_limits() {
  return {{"rate_limits",
           {{"five_hour", {{"utilization", 20}, {"resets_at", "2030-01-01T05:00:00Z"}}},
            {"seven_day", {{"utilization", 45}, {"resets_at", "2030-01-07T00:00:00Z"}}}}},
          {"subscription_type", "max"}};
}

// A short streamed reply that names what it answers.
std::vector<Json> default_turn() {
  return {{{"type", "reply"}, {"text", "Stand-in Claude received: {message}"}, {"deltas", 3}}};
}

// Checks only what all steps share, an object with a string "type"; an unknown type passes, and so
// does an empty array. `what` names the place in the error, as in "a turn is not an array".
std::vector<Json> step_list(const Json& steps, const char* what) {
  if (!steps.is_array()) throw std::runtime_error(std::string(what) + " is not an array");
  for (const Json& step : steps) {
    if (!step.is_object() || !step.contains("type") || !step["type"].is_string()) {
      throw std::runtime_error(std::string("a step of ") + what +
                               " has no \"type\": " + step.dump());
    }
  }
  return steps.get<std::vector<Json>>();
}

Scenario from_json(const Json& file) {
  if (!file.is_object()) throw std::runtime_error("the scenario is not a JSON object");
  Scenario scenario;
  scenario.session_id = file.value("sessionId", Json());
  // Kept as raw JSON, since refused_option() accepts true, one option as a string or an array of
  // them.
  scenario.reject_options = file.value("rejectOptions", Json(false));
  // Here and below, the field's own initial value serves as the default, so a default is changed
  // in Scenario and not here.
  scenario.init = file.value("init", scenario.init);
  if (file.contains("launch")) scenario.launch = step_list(file["launch"], "\"launch\"");
  if (file.contains("turns")) {
    if (!file["turns"].is_array()) throw std::runtime_error("\"turns\" is not an array");
    for (const Json& turn : file["turns"]) {
      scenario.turns.push_back(Json(step_list(turn, "a turn")));
    }
  }
  scenario.after_turns = file.value("afterTurns", scenario.after_turns);
  scenario.auto_result = file.value("autoResult", scenario.auto_result);
  // A given "rateLimits" replaces the default whole; the two are not merged.
  scenario.rate_limits = file.value("rateLimits", default_rate_limits());
  scenario.usage = file.value("usage", scenario.usage);
  scenario.controls = file.value("controls", scenario.controls);
  scenario.start_mcp_server = file.value("startMcpServer", scenario.start_mcp_server);
  scenario.mcp_command = file.value("mcpCommand", scenario.mcp_command);
  scenario.version = file.value("version", scenario.version);
  scenario.help = file.value("help", scenario.help);
  scenario.version_exit = file.value("versionExit", scenario.version_exit);
  scenario.help_exit = file.value("helpExit", scenario.help_exit);
  scenario.help_stderr = file.value("helpStderr", scenario.help_stderr);
  scenario.plugin = file.value("plugin", scenario.plugin);
  if (!scenario.plugin.is_object()) throw std::runtime_error("\"plugin\" is not an object");
  scenario.hang = file.value("hang", scenario.hang);
  scenario.model = file.value("model", scenario.model);
  return scenario;
}

}  // namespace

std::expected<Scenario, std::string> load_scenario() {
  const char* path = std::getenv("STAND_IN_CLAUDE_SCRIPT");
  // An unset or empty variable is no error: the empty object leaves each member at its default.
  if (path == nullptr || *path == '\0') return from_json(Json::object());
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected(std::string("cannot read the scenario ") + path);
  std::ostringstream text;
  text << in.rdbuf();
  Json file = Json::parse(text.str(), nullptr, false);
  if (file.is_discarded()) return std::unexpected(std::string("the scenario is not JSON: ") + path);
  try {
    return from_json(file);
  } catch (const std::exception& failure) {
    return std::unexpected(std::string("bad scenario ") + path + ": " + failure.what());
  }
}

// `index` counts from zero: with two scripted turns, 0 and 1 run them and 2 is the first that
// after_turns decides. "repeatLast" without any turns falls through to the default reply, as does
// an unknown value.
std::vector<Json> turn_steps(const Scenario& scenario, std::size_t index) {
  if (index < scenario.turns.size()) return scenario.turns[index].get<std::vector<Json>>();
  if (scenario.after_turns == "silent") return {};
  if (scenario.after_turns == "repeatLast" && !scenario.turns.empty()) {
    return scenario.turns.back().get<std::vector<Json>>();
  }
  return default_turn();
}

std::string refused_option(const Scenario& scenario, const std::vector<std::string>& arguments) {
  const Json& refuse = scenario.reject_options;
  if (refuse == true) {
    // With true, the first argument that starts with "-" is refused: "mcp", "-p", "--print" gives
    // "-p". An empty string means nothing is refused.
    auto option = std::ranges::find_if(
        arguments, [](const std::string& argument) { return argument.starts_with("-"); });
    return option != arguments.end() ? *option : std::string();
  }
  std::vector<std::string> listed;
  if (refuse.is_string()) listed.push_back(refuse.get<std::string>());
  if (refuse.is_array()) listed = refuse.get<std::vector<std::string>>();
  // The order of the arguments decides, not that of the list: with "--b" and "--a" listed, the
  // arguments "--a --b" give "--a". Only whole arguments match, so a listed "--model" does not
  // refuse "--model=x".
  for (const std::string& argument : arguments) {
    if (std::ranges::find(listed, argument) != listed.end()) return argument;
  }
  return {};
}

}  // namespace vellumark::stand_in_claude
