#pragma once

// A stand-in agent program for one test, with what each of its starts logged: the part the
// stand-in Claude Code and the stand-in Codex share.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/stand_in_folder.h"

namespace vellumark::testing {

// What one session start of a stand-in logged in its run folder.
struct StandInRun {
  std::filesystem::path folder;
  std::vector<std::string> argv;
  std::filesystem::path cwd;
  // Standard input as it arrived, and cut into lines (without their line feeds).
  std::string stdin_bytes;
  std::vector<std::string> stdin_lines;
  // {"event": name, …} as they happened (the stand-in's source lists them).
  std::vector<nlohmann::json> events;

  std::vector<nlohmann::json> events_named(const std::string& name) const;
  // The stand-in has exited (an "exit" event).
  bool exited() const { return !events_named("exit").empty(); }
};

// Reads "argv.json", "cwd", "stdin" and "events.jsonl" of a run folder; the stand-in cuts its
// standard input into lines its own way.
void read_stand_in_run(const std::filesystem::path& folder, StandInRun& run);

// The stand-in in a folder of its own (see StandInFolder), each of whose runs `read_run` reads.
template <typename Run>
class ScriptedStandIn {
 public:
  using RunReader = Run (*)(const std::filesystem::path& folder);

  ScriptedStandIn(std::string program_name, const std::string& built_name, std::string log_variable,
                  std::string script_variable, RunReader read_run)
      : folder_(std::move(program_name), built_name, std::move(log_variable),
                std::move(script_variable)),
        read_run_(read_run) {}

  // The folder holding the program, for the tool search path, and the program itself.
  std::filesystem::path bin() const { return folder_.bin(); }
  std::filesystem::path program() const { return folder_.program(); }
  const std::filesystem::path& folder() const { return folder_.folder(); }
  std::filesystem::path log_folder() const { return folder_.log_folder(); }
  std::filesystem::path scenario_file() const { return folder_.scenario_file(); }
  // The two variables, for a child started with an environment of its own.
  std::vector<std::pair<std::string, std::string>> environment() const {
    return folder_.environment();
  }

  // Replaces the scenario; starts from now on read it.
  void script(const nlohmann::json& scenario) { folder_.script(scenario); }

  // The session starts in the order they began (not --version reads).
  std::vector<Run> runs() const {
    std::vector<Run> runs;
    for (const std::filesystem::path& run : folder_.run_folders()) runs.push_back(read_run_(run));
    return runs;
  }
  // The last one; none before the first start.
  std::optional<Run> last_run() const {
    std::vector<Run> all = runs();
    if (all.empty()) return std::nullopt;
    return std::move(all.back());
  }
  // The argument lists of every start, --version reads included.
  std::vector<std::vector<std::string>> calls() const {
    std::vector<std::vector<std::string>> lists;
    for (const nlohmann::json& call : folder_.calls()) lists.push_back(logged_argv(call));
    return lists;
  }
  // Waits up to `limit` for the last run to have logged `occurrence` events of that name and
  // gives the last of them, reading the log every few milliseconds.
  std::optional<nlohmann::json> wait_for_event(const std::string& name,
                                               std::chrono::milliseconds limit,
                                               std::size_t occurrence = 1) const {
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      if (std::optional<Run> run = last_run()) {
        std::vector<nlohmann::json> named = run->events_named(name);
        if (named.size() >= occurrence && occurrence > 0) return named[occurrence - 1];
      }
      if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

 protected:
  // Every start as logged in "calls.jsonl".
  std::vector<nlohmann::json> logged_calls() const { return folder_.calls(); }

 private:
  StandInFolder folder_;
  RunReader read_run_;
};

}  // namespace vellumark::testing
