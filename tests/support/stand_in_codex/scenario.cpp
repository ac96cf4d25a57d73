/*
 * Loads the scenario file over the defaults of Scenario. With no variable, or a file that cannot
 * be opened, the defaults stand; a file that opens but has the wrong content gives an error text
 * instead.
 */
#include "support/stand_in_codex/scenario.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace vellumark::stand_in_codex {

std::expected<Scenario, std::string> load_scenario() {
  Scenario scenario;
  const char* path = std::getenv("STAND_IN_CODEX_SCRIPT");
  if (path == nullptr) return scenario;
  std::ifstream in(path, std::ios::binary);
  if (!in) return scenario;
  std::stringstream text;
  text << in.rdbuf();
  Json file = Json::parse(text.str(), nullptr, false);
  // An empty file is discarded by the parser, so it ends here too.
  if (file.is_discarded() || !file.is_object()) {
    return std::unexpected(std::string("the scenario is not a JSON object: ") + path);
  }
  try {
    // value() falls back to the default only for an absent key; a member of the wrong type throws
    // and is reported below.
    scenario.version = file.value("version", scenario.version);
    scenario.thread_id = file.value("threadId", scenario.thread_id);
    scenario.close_at_start = file.value("closeAtStart", false);
    if (file.contains("answers")) {
      scenario.answers = file["answers"].get<std::map<std::string, Json>>();
    }
    if (file.contains("beforeAnswer")) {
      // Each method needs an array, even for a single line.
      scenario.before_answer = file["beforeAnswer"].get<std::map<std::string, std::vector<Json>>>();
    }
    if (file.contains("turns")) {
      scenario.turns = file["turns"].get<std::vector<std::vector<Json>>>();
    }
    if (file.contains("afterInitialized")) {
      scenario.after_initialized = file["afterInitialized"].get<std::vector<Json>>();
    }
  } catch (const Json::exception& error) {
    return std::unexpected(std::string("the scenario is malformed: ") + error.what());
  }
  return scenario;
}

}  // namespace vellumark::stand_in_codex
