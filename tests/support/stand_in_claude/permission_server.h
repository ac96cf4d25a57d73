#pragma once

// The MCP server that the --mcp-config file names, as Claude Code runs it: a child on stdio
// pipes (in the stand-in's process group, so it ends with it), asked through "tools/call" of
// "approval_prompt" whenever the agent wants to use a tool. It is started once and kept for the
// rest of the session.

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/unique_fd.h"
#include "support/stand_in_claude/line_io.h"
#include "support/stand_in_claude/run_log.h"

namespace vellumark::stand_in_claude {

using Json = nlohmann::json;

inline constexpr const char* kMcpProtocolVersion = "2025-06-18";

class PermissionServer {
 public:
  // Starts the server "vellumark_permission" of the configuration (else its first one; the
  // configuration is a file path or the JSON text itself; `command_override`, when not empty,
  // replaces its command) and makes the MCP handshake: initialize, notifications/initialized,
  // tools/list.
  static std::expected<std::unique_ptr<PermissionServer>, std::string> start(
      const std::string& config, const std::string& command_override, const RunLog& log,
      const std::string& client_version);

  PermissionServer(const PermissionServer&) = delete;
  PermissionServer& operator=(const PermissionServer&) = delete;
  ~PermissionServer();

  // The decision text that "approval_prompt" answers for the tool call (the text of the
  // result's first content element), or why there is none.
  std::expected<std::string, std::string> approve(const std::string& tool_name, const Json& input);

  // Closes its input, as Claude Code does when it ends; waits a few seconds for it to end, then
  // ends it; logs how it ended.
  void end();

 private:
  PermissionServer(pid_t pid, platform::UniqueFd to_server, platform::UniqueFd from_server,
                   const RunLog& log)
      : pid_(pid),
        to_server_(std::move(to_server)),
        from_server_(std::move(from_server)),
        reader_(from_server_.get()),
        log_(log) {}

  struct Ending {
    int wait_status = 0;
    bool on_its_own = false;  // it ended after its input closed, without a signal from us
  };
  // Closes its input and reaps it, ending it after a grace period; none when it is gone.
  std::optional<Ending> stop() noexcept;
  std::expected<void, std::string> handshake(const std::string& client_version);
  std::expected<Json, std::string> request(const std::string& method, Json params);
  bool send(const Json& message);

  pid_t pid_;
  platform::UniqueFd to_server_;
  platform::UniqueFd from_server_;
  LineReader reader_;
  const RunLog& log_;
  std::int64_t next_id_ = 1;
};

}  // namespace vellumark::stand_in_claude
