/*
 * Relays tool calls from the MCP client to the bridge and carries the decisions back. A tool call
 * is either answered at once from a remembered approval or sent over the bridge and kept in
 * pending_ until a response or a cancellation takes it out. One loop on one thread handles the
 * items in turn, so the members need no lock. A handler that returns false ends the loop, after
 * which the queue refuses further items.
 */
#include "claude/permission_server_loop.h"

#include <algorithm>
#include <string_view>

#include "claude/permission_bridge.h"
#include "claude/permission_server_decision.h"
#include "claude/permission_server_mcp.h"

namespace vellumark::claude {
namespace {

// The member of an object, or null.
const nlohmann::json& member_or_null(const nlohmann::json& value, std::string_view name) {
  // Static, so that the returned reference to null stays valid and calls can be nested along a
  // path whose first part may be missing.
  static const nlohmann::json kNull;
  if (!value.is_object()) return kNull;
  auto found = value.find(name);
  return found == value.end() ? kNull : *found;
}

nlohmann::json bridge_message(std::string_view type, const std::string& request_id) {
  nlohmann::json message = nlohmann::json::object();
  message["request_id"] = request_id;
  message["type"] = type;
  return message;
}

}  // namespace

PermissionMcpServer::PermissionMcpServer(int bridge, int output, std::string connection_id)
    : bridge_(bridge), output_(output), connection_id_(std::move(connection_id)) {}

bool PermissionMcpServer::handle(const PermissionServerInput& item) {
  switch (item.kind) {
    case PermissionServerInput::Kind::ClientMessage:
      return handle_client_message(item.message);
    case PermissionServerInput::Kind::BridgeResponse:
      return handle_bridge_response(item.message);
    case PermissionServerInput::Kind::InputClosed:
      return false;
  }
  return false;
}

bool PermissionMcpServer::handle_client_message(const nlohmann::json& message) {
  const nlohmann::json& id = member_or_null(message, "id");
  const nlohmann::json& method_value = member_or_null(message, "method");
  std::string method = method_value.is_string() ? method_value.get<std::string>() : "";
  // Tested before the id, since a notification carries none and would be dropped by the next
  // check.
  if (method == "notifications/cancelled") return handle_cancelled(message);
  // Without a number or string id there is nothing to answer to, so other notifications and null
  // ids are passed over and the server goes on.
  if (!id.is_number() && !id.is_string()) return true;
  if (method == "ping") return write_mcp_result(output_, id, nlohmann::json::object()).has_value();
  if (method == "initialize") {
    return write_mcp_result(output_, id, mcp_initialize_result(message)).has_value();
  }
  if (method == "tools/list") {
    return write_mcp_result(output_, id, mcp_tools_list_result()).has_value();
  }
  if (method == "tools/call") return handle_tool_call(id, message);
  // A failure to write the error is not acted on.
  (void)write_mcp_method_not_found(output_, id, method);
  return true;
}

bool PermissionMcpServer::handle_cancelled(const nlohmann::json& message) {
  const nlohmann::json& params = member_or_null(message, "params");
  if (!params.is_object() || !params.contains("requestId")) return true;
  const nlohmann::json& withdrawn = params.at("requestId");
  // Compared as JSON values: the number 7 and the string "7" are different requests.
  auto entry = std::ranges::find_if(
      pending_, [&](const auto& pending) { return pending.second.mcp_request_id == withdrawn; });
  if (entry == pending_.end()) return true;
  // Copied because the erase destroys the key. With the entry gone, a response that still arrives
  // for this id finds nothing and is ignored.
  std::string bridge_request_id = entry->first;
  pending_.erase(entry);
  return send_bridge_message(bridge_, bridge_message("cancel", bridge_request_id)).has_value();
}

bool PermissionMcpServer::handle_tool_call(const nlohmann::json& id,
                                           const nlohmann::json& message) {
  std::string bridge_request_id = "mcp-" + connection_id_ + "-" + std::to_string(counter_);
  // The step goes through unsigned arithmetic because signed overflow is undefined: 2147483647 is
  // followed by -2147483648. A call answered from a remembered approval uses up a number too, so
  // the ids sent can have gaps.
  counter_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(counter_) + 1U);
  const nlohmann::json& arguments = member_or_null(member_or_null(message, "params"), "arguments");
  const nlohmann::json& tool_name = member_or_null(arguments, "tool_name");
  // Both members are filled in even when the call lacks them, input with null and tool_name with
  // an empty string, so that later lookups find them.
  nlohmann::json request = nlohmann::json::object();
  request["input"] = member_or_null(arguments, "input");
  request["tool_name"] = tool_name.is_string() ? tool_name : nlohmann::json("");
  if (std::ranges::find(remembered_, summarize_permission_request(request)) != remembered_.end()) {
    nlohmann::json decision = nlohmann::json::object();
    decision["behavior"] = "allow";
    decision["updatedInput"] = request["input"];
    return write_mcp_result(output_, id, build_permission_tool_result(decision, request["input"]))
        .has_value();
  }
  nlohmann::json relayed = bridge_message("request", bridge_request_id);
  relayed["data"] = request;
  if (!send_bridge_message(bridge_, relayed)) return false;
  // Recorded only once the send has succeeded. A quick response cannot overtake this, because it
  // waits in the queue until this handler returns.
  pending_[bridge_request_id] = PendingPermissionRequest{id, std::move(request)};
  return true;
}

bool PermissionMcpServer::handle_bridge_response(const nlohmann::json& response) {
  const nlohmann::json& request_id = member_or_null(response, "request_id");
  if (!request_id.is_string()) return true;
  auto entry = pending_.find(request_id.get_ref<const std::string&>());
  if (entry == pending_.end()) return true;
  PendingPermissionRequest pending = std::move(entry->second);
  pending_.erase(entry);
  // A response without a result counts as a refusal, so the client still gets an answer.
  nlohmann::json decision =
      response.contains("result")
          ? response.at("result")
          : nlohmann::json{{"behavior", "deny"},
                           {"message", "Invalid permission bridge response."}};
  // Only the JSON boolean true counts, not the string "true". This has to come before the decision
  // is moved away below, where sessionPermission is taken out.
  if (member_or_null(decision, "sessionPermission") == true &&
      member_or_null(decision, "behavior") == "allow") {
    remembered_.push_back(summarize_permission_request(pending.request));
  }
  nlohmann::json result =
      build_permission_tool_result(std::move(decision), pending.request["input"]);
  return write_mcp_result(output_, pending.mcp_request_id, result).has_value();
}

void run_permission_mcp_server(PermissionServerQueue& queue, int bridge, int output,
                               const std::string& connection_id) {
  PermissionMcpServer server(bridge, output, connection_id);
  while (server.handle(queue.pop())) {
  }
  queue.close_receiver();
}

}  // namespace vellumark::claude
