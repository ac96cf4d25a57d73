#pragma once

// What one start of the stand-in logs for the test, in the folder named by STAND_IN_CLAUDE_LOG:
//   calls.jsonl      every start: {"argv": [...], "run": "run-N" or null, "cwd": its folder,
//                    "pid": its process id}
//   run-N/           one folder per session start (not for --version, --help or plugin),
//                    numbered in the order the starts made them:
//     argv.json      the arguments after the program path, one JSON array and a line feed
//     cwd            the working folder
//     environment.json  every variable, one JSON object
//     stdin          every standard-input line as it arrived, byte for byte
//     stdout         every line written to standard output
//     events.jsonl   what happened, one {"event": name, ...} a line
//     mcp.jsonl      the exchange with the permission server: {"sent": ...} or {"received": ...}
//     mcp-stderr     the permission server's standard error
// Without STAND_IN_CLAUDE_LOG nothing is written.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vellumark::stand_in_claude {

using Json = nlohmann::json;

// Compact JSON text; bytes that are not UTF-8 are replaced rather than failing.
std::string compact(const Json& value);

class RunLog {
 public:
  // Records the start in calls.jsonl and, for a session, opens a fresh run folder.
  RunLog(const std::vector<std::string>& arguments, bool session);

  bool enabled() const { return folder_.has_value(); }
  const std::optional<std::filesystem::path>& folder() const { return folder_; }

  // argv.json, cwd and environment.json.
  void start(const std::vector<std::string>& arguments) const;
  void stdin_line(std::string_view bytes) const;
  void stdout_bytes(std::string_view bytes) const;
  void event(const std::string& name, Json details = Json::object()) const;
  void mcp(const char* direction, const Json& message) const;
  // Where the permission server's standard error goes: the log, or the null device.
  std::filesystem::path mcp_stderr() const;

 private:
  void append(const char* file, std::string_view bytes) const;
  std::optional<std::filesystem::path> folder_;
};

}  // namespace vellumark::stand_in_claude
