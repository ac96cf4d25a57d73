#pragma once

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vellumark::claude {

// One MCP message on the server's standard output: compact JSON text and a line feed, written
// straight to the descriptor (nothing stays buffered).
std::expected<void, std::string> write_mcp_message(int output, const nlohmann::json& message);

// {"id", "jsonrpc": "2.0", "result"}.
std::expected<void, std::string> write_mcp_result(int output, const nlohmann::json& id,
                                                  const nlohmann::json& result);

// {"error": {"code": -32601, "message": "Method not found: <method>"}, "id", "jsonrpc": "2.0"}.
std::expected<void, std::string> write_mcp_method_not_found(int output, const nlohmann::json& id,
                                                            std::string_view method);

// The answer to "initialize": the protocol version the request names (else "2025-11-25"),
// the tools capability and the server's name and version.
nlohmann::json mcp_initialize_result(const nlohmann::json& message);

// The answer to "tools/list": the one tool, "approval_prompt".
nlohmann::json mcp_tools_list_result();

}  // namespace vellumark::claude
