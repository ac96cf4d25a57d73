#pragma once

// One stand-in session after its start: turns made of scripted steps, answers to control
// requests, and the permission server kept from its first use to the end.
//
// Steps (objects with a "type"; members in braces, with their defaults):
//   "reply"        {text, deltas = 3, frames = false, result = true}: a stream_event
//                  message_start, `deltas` content_block_delta lines that split the text (on
//                  UTF-8 boundaries), the "assistant" line with the whole text and, unless
//                  result is false, a "result" line with it. frames adds content_block_start,
//                  content_block_stop, message_delta and message_stop around the deltas.
//                  "{message}" in the text stands for the user's message.
//   "line"         {json}: one line: a JSON value written compactly, or a text written as it is
//   "permission"   {tool_name, input = {}, announce = true}: the "assistant" tool_use line
//                  (unless announce is false), then approval_prompt through the permission
//                  server; allowed: a "user" tool_result naming the updated input; refused (or
//                  no server): an error tool_result with the message and a short reply
//                  "I was not allowed to use {tool_name}: {message}" without a result
//   "writeFile"    {path (relative to the working folder, no ".."), content, ask = false}: the
//                  "assistant" tool_use line (Write for a new file; Edit with old_string and
//                  new_string for an existing one), with ask the approval first (refused: as
//                  "permission", nothing written), then the file and its "user" tool_result
//   "stderr"       {text} or {bytes}: the text, or that many bytes in lines of 100
//   "sleep"        {ms}
//   "stopReadingStdin": stays alive and never reads standard input again (a hung agent)
//   "exit"         {code = 0}: ends the permission server and exits
//   "floodDeltas"  {count = 10000, bytes = 16}: message_start, count deltas of that many bytes
//                  written as fast as the pipe takes them, the "assistant" line and a "result"
//   "result"       {text = "", is_error = false, subtype}: a "result" line
//   "rateLimited"  {text = kRateLimitedText}: a "result" line with is_error true

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/stand_in_claude/permission_server.h"
#include "support/stand_in_claude/run_log.h"
#include "support/stand_in_claude/scenario.h"
#include "support/stand_in_claude/stream_output.h"

namespace vellumark::stand_in_claude {

using Json = nlohmann::json;

// How a list of steps ended.
struct StepsEnd {
  enum Kind { Finished, Exit, StopReading } kind = Finished;
  int code = 0;
};

class Session {
 public:
  Session(const Scenario& scenario, const RunLog& log, StreamOutput& out,
          std::optional<std::string> mcp_config)
      : scenario_(scenario), log_(log), out_(out), mcp_config_(std::move(mcp_config)) {}

  // Runs the steps; a turn ends with a "result" line when it wrote none (autoResult).
  StepsEnd run(const std::vector<Json>& steps, const std::string& message, bool turn);
  // Answers (or not) one "control_request" line.
  void answer_control(const Json& line);
  // Starts the permission server now; a failure is logged.
  void start_permission_server();
  // Ends the permission server, if it runs.
  void end();

 private:
  struct Decision {
    bool allowed = false;
    Json updated_input;
    std::string message;
  };

  StepsEnd step(const Json& step, const std::string& message);
  void reply(const Json& step, const std::string& message);
  void permission(const Json& step);
  void write_file(const Json& step);
  void flood_deltas(const Json& step);
  void refused(const std::string& tool_use_id, const std::string& tool_name,
               const std::string& message);
  Decision ask(const std::string& tool_name, const Json& input);

  const Scenario& scenario_;
  const RunLog& log_;
  StreamOutput& out_;
  std::optional<std::string> mcp_config_;
  std::unique_ptr<PermissionServer> server_;
  // How many control requests of each subtype came so far, for a list of canned answers.
  std::map<std::string, std::size_t> control_counts_;
};

// Cuts the text into at most `pieces` non-empty parts, never inside a UTF-8 sequence.
std::vector<std::string> split_text(const std::string& text, int pieces);

}  // namespace vellumark::stand_in_claude
