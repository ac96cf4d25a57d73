/*
 * Loads one run folder into a StandInRun and picks its events by name, leaving stdin_lines for the
 * caller to fill.
 */
#include "support/scripted_stand_in.h"

#include "support/temp_dir.h"

namespace vellumark::testing {

using Json = nlohmann::json;

std::vector<Json> StandInRun::events_named(const std::string& name) const {
  std::vector<Json> named;
  for (const Json& event : events) {
    if (event.value("event", "") == name) named.push_back(event);
  }
  return named;
}

void read_stand_in_run(const std::filesystem::path& folder, StandInRun& run) {
  run.folder = folder;
  // With exceptions turned off, text that does not parse gives a discarded value, which is no
  // array, so run.argv stays unchanged.
  Json argv = Json::parse(read_file(folder / "argv.json"), nullptr, false);
  if (argv.is_array()) run.argv = argv.get<std::vector<std::string>>();
  run.cwd = read_file(folder / "cwd");
  run.stdin_bytes = read_file(folder / "stdin");
  run.events = stand_in_json_lines(folder / "events.jsonl");
}

}  // namespace vellumark::testing
