#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "claude/permission_server_queue.h"

namespace vellumark::claude {

// A tool call relayed to the bridge and not answered yet.
struct PendingPermissionRequest {
  nlohmann::json mcp_request_id;  // exactly as Claude Code sent it
  nlohmann::json request;         // {"input", "tool_name"}
};

// The permission server's state: the relayed calls, the approvals granted for the rest of the
// run, and the counter of bridge request ids. Writes to standard output and to the bridge.
class PermissionMcpServer {
 public:
  PermissionMcpServer(int bridge, int output, std::string connection_id);

  // Handles one item of the queue; false when the server ends.
  bool handle(const PermissionServerInput& item);

 private:
  bool handle_client_message(const nlohmann::json& message);
  bool handle_tool_call(const nlohmann::json& id, const nlohmann::json& message);
  bool handle_cancelled(const nlohmann::json& message);
  bool handle_bridge_response(const nlohmann::json& response);

  int bridge_;
  int output_;
  std::string connection_id_;
  std::int32_t counter_ = 0;
  std::map<std::string, PendingPermissionRequest, std::less<>> pending_;
  std::vector<nlohmann::json> remembered_;
};

// Serves items from the queue until one stream closes or a write fails.
void run_permission_mcp_server(PermissionServerQueue& queue, int bridge, int output,
                               const std::string& connection_id);

}  // namespace vellumark::claude
