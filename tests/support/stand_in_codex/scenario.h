#pragma once

// The scenario of the stand-in Codex app-server, read from the file named by
// STAND_IN_CODEX_SCRIPT at each start (no variable, or no file: the defaults). Its members are
// described in support/stand_in_codex.h, which tests use to write it.

#include <expected>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vellumark::stand_in_codex {

using Json = nlohmann::json;

struct Scenario {
  std::string version = "codex-cli 0.80.0";
  std::string thread_id = "thr_stand_in";
  // Exits before reading anything, its output closed unanswered.
  bool close_at_start = false;
  // By method: {"result": …}, {"error": …} or "never"; the built-in answers otherwise.
  std::map<std::string, Json> answers;
  // By method: lines written before that method's answer (each a JSON value written compactly,
  // or a string written as it is).
  std::map<std::string, std::vector<Json>> before_answer;
  // The n-th "turn/start" plays the n-th list of steps; past the last, the built-in turn.
  std::vector<std::vector<Json>> turns;
  // Steps played right after "initialized".
  std::vector<Json> after_initialized;
};

std::expected<Scenario, std::string> load_scenario();

}  // namespace vellumark::stand_in_codex
