#include "support/stand_in_gh.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "support/build_paths.h"

namespace vellumark::testing {

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

constexpr const char* kFolderVariable = "VELLUMARK_STAND_IN_GH";

// A missing or unparsable file counts as an empty list, because a discarded parse result is not an
// array.
Json read_responses(const fs::path& file) {
  std::ifstream in(file);
  Json entries = Json::parse(in, nullptr, false);
  return entries.is_array() ? entries : Json::array();
}

// Null and absent both become none, which keeps "no input read" apart from input that was read but
// empty.
std::optional<std::string> optional_text(const Json& line, const char* key) {
  auto it = line.find(key);
  if (it == line.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

StandInGh::StandInGh() : folder_variable_(kFolderVariable, folder_.path().string()) {
  fs::create_directories(bin());
  fs::create_symlink(build_folder() / "tests" / "stand-in-gh", program());
  clear_responses();
}

void StandInGh::add(const char* match_key, const std::vector<std::string>& argv,
                    const GhResponse& response) {
  fs::path file = folder_ / "responses.json";
  Json entries = read_responses(file);
  Json entry;
  entry[match_key] = argv;
  entry["stdout_file"] = write_body(response.stdout_text);
  entry["stdout_fill"] = response.stdout_fill;
  entry["stdout_suffix"] = response.stdout_suffix;
  entry["stderr_file"] = write_body(response.stderr_text);
  entry["stderr_fill"] = response.stderr_fill;
  entry["exit"] = static_cast<unsigned>(response.exit_code);
  entry["signal"] = static_cast<unsigned>(response.signal_number);
  entry["delay_ms"] = static_cast<unsigned>(response.delay_ms);
  entry["hold_pipe_ms"] = static_cast<unsigned>(response.hold_pipe_ms);
  entry["read_stdin"] = response.read_stdin;
  if (response.times) entry["times"] = *response.times;
  entries.push_back(std::move(entry));
  // Written aside and renamed, so a stand-in running now reads the old list or the new one.
  fs::path fresh = folder_ / "responses.json.new";
  std::ofstream(fresh) << entries.dump();
  fs::rename(fresh, file);
}

std::string StandInGh::write_body(const std::string& bytes) {
  if (bytes.empty()) return {};
  // Never written over: a stand-in running now may still read an entry of an older list.
  const std::string name = "body-" + std::to_string(bodies_written_++);
  std::ofstream(folder_ / name, std::ios::binary) << bytes;
  return name;
}

void StandInGh::respond(const std::vector<std::string>& argv, const GhResponse& response) {
  add("argv", argv, response);
}

void StandInGh::respond_to_prefix(const std::vector<std::string>& prefix,
                                  const GhResponse& response) {
  // An empty prefix matches every call, so later responses are then reached only once its uses run
  // out.
  add("argv_prefix", prefix, response);
}

void StandInGh::respond_json(const std::vector<std::string>& argv, const std::string& json) {
  respond(argv, GhResponse().out(json));
}

void StandInGh::clear_responses() {
  std::ofstream(folder_ / "responses.json") << "[]";
  // Counters go by index: a leftover "used-0" holding 1 would make a new first entry limited to
  // one use look spent already.
  for (const auto& entry : fs::directory_iterator(folder_.path())) {
    if (entry.path().filename().string().starts_with("used-")) fs::remove(entry.path());
  }
}

std::vector<GhCall> StandInGh::calls(bool with_version_reads) const {
  std::vector<GhCall> calls;
  std::ifstream in(folder_ / "calls.jsonl");
  for (std::string text; std::getline(in, text);) {
    Json line = Json::parse(text, nullptr, false);
    if (!line.is_object()) continue;
    GhCall call{line.value("argv", std::vector<std::string>{}), optional_text(line, "stdin"),
                optional_text(line, "gh_host")};
    // Only the lone argument is dropped; "--version" with anything after it stays.
    if (!with_version_reads && call.argv == std::vector<std::string>{"--version"}) continue;
    calls.push_back(std::move(call));
  }
  return calls;
}

std::vector<std::vector<std::string>> StandInGh::argvs() const {
  std::vector<std::vector<std::string>> lists;
  // The list is a temporary of this loop, so its arguments can be moved out.
  for (GhCall& call : calls()) lists.push_back(std::move(call.argv));
  return lists;
}

void StandInGh::clear_calls() {
  // Removing a file that does not exist is no error, so this works before the first call too.
  fs::remove(folder_ / "calls.jsonl");
  fs::remove(folder_ / "finished.jsonl");
}

// Lists only calls that a canned response answered, including those that then exit with an error
// or a signal; the built-in version reply is not noted here.
std::vector<std::vector<std::string>> StandInGh::finished() const {
  std::vector<std::vector<std::string>> lists;
  std::ifstream in(folder_ / "finished.jsonl");
  for (std::string text; std::getline(in, text);) {
    Json line = Json::parse(text, nullptr, false);
    if (line.is_array()) lists.push_back(line.get<std::vector<std::string>>());
  }
  return lists;
}

}  // namespace vellumark::testing
