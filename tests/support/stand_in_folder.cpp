#include "support/stand_in_folder.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "support/build_paths.h"

namespace vellumark::testing {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// The two variables are built from the members, not the moved-from parameters, so folder_ and the
// name members must stay declared before them.
StandInFolder::StandInFolder(std::string program_name, const std::string& built_name,
                             std::string log_variable, std::string script_variable)
    : program_name_(std::move(program_name)),
      log_variable_(std::move(log_variable)),
      script_variable_(std::move(script_variable)),
      log_(log_variable_, log_folder().string()),
      scenario_(script_variable_, scenario_file().string()) {
  fs::create_directories(bin());
  fs::create_directories(log_folder());
  fs::create_symlink(build_folder() / "tests" / built_name, program());
  script(Json::object());
}

std::vector<std::pair<std::string, std::string>> StandInFolder::environment() const {
  return {{log_variable_, log_folder().string()}, {script_variable_, scenario_file().string()}};
}

void StandInFolder::script(const Json& scenario) {
  fs::path fresh = folder_ / "scenario.json.new";
  // The unnamed stream closes at the end of this statement, so the text is flushed before the
  // rename.
  std::ofstream(fresh, std::ios::binary | std::ios::trunc) << scenario.dump();
  fs::rename(fresh, scenario_file());
}

std::vector<fs::path> StandInFolder::run_folders() const {
  std::vector<std::pair<int, fs::path>> numbered;
  for (const auto& entry : fs::directory_iterator(log_folder())) {
    std::string name = entry.path().filename().string();
    if (!name.starts_with("run-")) continue;
    // Sorting by number puts "run-2" before "run-10", which sorting by name would reverse.
    numbered.emplace_back(std::atoi(name.c_str() + 4), entry.path());
  }
  std::ranges::sort(numbered);
  std::vector<fs::path> folders;
  folders.reserve(numbered.size());
  for (auto& [number, folder] : numbered) folders.push_back(std::move(folder));
  return folders;
}

std::vector<Json> StandInFolder::calls() const {
  return stand_in_json_lines(log_folder() / "calls.jsonl");
}

std::vector<Json> stand_in_json_lines(const fs::path& file) {
  std::vector<Json> values;
  std::string text = read_file(file);
  std::size_t start = 0;
  // Each pass needs a line feed, so text after the last one is never parsed.
  for (std::size_t end = text.find('\n'); end != std::string::npos;
       start = end + 1, end = text.find('\n', start)) {
    Json value = Json::parse(text.substr(start, end - start), nullptr, false);
    if (!value.is_discarded()) values.push_back(std::move(value));
  }
  return values;
}

std::vector<std::string> logged_argv(const Json& call) {
  // A call without "argv" gives an empty list.
  return call.value("argv", std::vector<std::string>{});
}

}  // namespace vellumark::testing
