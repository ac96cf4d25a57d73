#pragma once

// What every stand-in agent program of the tests shares: a folder with "bin/<name>" linked to
// the built stand-in, its scenario and its log folder, and the two variables that name them,
// set for this process (its children inherit them) while the folder lives.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/scoped_variable.h"
#include "support/temp_dir.h"

namespace vellumark::testing {

class StandInFolder {
 public:
  // `program_name` is the name it is installed under ("claude"), `built_name` the stand-in's
  // file in the build's tests folder.
  StandInFolder(std::string program_name, const std::string& built_name, std::string log_variable,
                std::string script_variable);
  StandInFolder(const StandInFolder&) = delete;
  StandInFolder& operator=(const StandInFolder&) = delete;

  std::filesystem::path bin() const { return folder_ / "bin"; }
  std::filesystem::path program() const { return bin() / program_name_; }
  const std::filesystem::path& folder() const { return folder_.path(); }
  std::filesystem::path log_folder() const { return folder_ / "log"; }
  std::filesystem::path scenario_file() const { return folder_ / "scenario.json"; }
  // The two variables, for a child started with an environment of its own.
  std::vector<std::pair<std::string, std::string>> environment() const;

  // Replaces the scenario, written aside and renamed, so a start reads the old one or the new.
  void script(const nlohmann::json& scenario);
  // The "run-N" folders of the log, in the order the runs began.
  std::vector<std::filesystem::path> run_folders() const;
  // Every start of the program as logged in "calls.jsonl".
  std::vector<nlohmann::json> calls() const;

 private:
  TempDir folder_;
  std::string program_name_;
  std::string log_variable_;
  std::string script_variable_;
  ScopedVariable log_;
  ScopedVariable scenario_;
};

// JSON lines of a log file; a line still being written (no line feed yet) or one that is not
// JSON is left out.
std::vector<nlohmann::json> stand_in_json_lines(const std::filesystem::path& file);

// The "argv" member of a logged call.
std::vector<std::string> logged_argv(const nlohmann::json& call);

}  // namespace vellumark::testing
