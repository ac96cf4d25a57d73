/*
 * Builds the JSON-RPC answers of the MCP server and writes them out. The result and error writers
 * fill in a common envelope and end in write_mcp_message; the functions for initialize and
 * tools/list only build values, which the caller passes to write_mcp_result.
 */
#include "claude/permission_server_mcp.h"

#include "claude/permission_bridge_wire.h"

namespace vellumark::claude {
namespace {

constexpr std::string_view kDefaultProtocolVersion = "2025-11-25";

nlohmann::json answer(const nlohmann::json& id) {
  nlohmann::json message = nlohmann::json::object();
  // The id goes back with its JSON type kept, so a request with the id "7" is not answered with
  // the number 7.
  message["id"] = id;
  message["jsonrpc"] = "2.0";
  return message;
}

}  // namespace

std::expected<void, std::string> write_mcp_message(int output, const nlohmann::json& message) {
  return write_json_line(output, message, false);
}

std::expected<void, std::string> write_mcp_result(int output, const nlohmann::json& id,
                                                  const nlohmann::json& result) {
  nlohmann::json message = answer(id);
  message["result"] = result;
  return write_mcp_message(output, message);
}

std::expected<void, std::string> write_mcp_method_not_found(int output, const nlohmann::json& id,
                                                            std::string_view method) {
  nlohmann::json message = answer(id);
  // -32601 is JSON-RPC's code for an unknown method. nlohmann::json turns a braced list of pairs
  // that each start with a string into an object.
  message["error"] = {{"code", -32601}, {"message", "Method not found: " + std::string(method)}};
  return write_mcp_message(output, message);
}

nlohmann::json mcp_initialize_result(const nlohmann::json& message) {
  nlohmann::json version = std::string(kDefaultProtocolVersion);
  if (message.is_object()) {
    auto params = message.find("params");
    if (params != message.end() && params->is_object()) {
      auto asked = params->find("protocolVersion");
      // A version string is echoed whatever it says; a missing one, or one that is not a string,
      // leaves the default in place.
      if (asked != params->end() && asked->is_string()) version = *asked;
    }
  }
  return {
      {"capabilities", {{"tools", nlohmann::json::object()}}},
      {"protocolVersion", version},
      {"serverInfo", {{"name", "Vellumark permission bridge"}, {"version", "1.1.3"}}},
  };
}

nlohmann::json mcp_tools_list_result() {
  nlohmann::json schema = {
      {"properties", {{"input", {{"type", "object"}}}, {"tool_name", {{"type", "string"}}}}},
      {"required", nlohmann::json::array({"tool_name", "input"})},
      {"type", "object"},
  };
  nlohmann::json tool = {
      {"description", "Ask the Vellumark user to approve a Claude tool call."},
      {"inputSchema", schema},
      {"name", "approval_prompt"},
  };
  return {{"tools", nlohmann::json::array({tool})}};
}

}  // namespace vellumark::claude
