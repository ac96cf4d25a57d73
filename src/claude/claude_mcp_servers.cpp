/*
 * Lists the MCP servers of a running Claude Code session and switches single ones, by control
 * requests sent through the session registry. An answer is checked from start to end before a list
 * is returned, and the verdict is kept as capability evidence for the session's executable. An
 * action takes a fresh listing through the same path first and goes out only when the named server
 * is in it. The permission server takes part in the checks but is left out of the result.
 */
#include "claude/claude_mcp_servers.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>

#include "claude/claude_control_request.h"
#include "claude/claude_stream_json.h"
#include "text/unicode_space.h"
#include "text/utf8.h"
#include "tool_compatibility/capability_evidence.h"

namespace vellumark::claude {

namespace {

using Json = nlohmann::ordered_json;

// Counted in bytes, not characters, and inclusive: a name of 1,024 bytes passes and one of 1,025
// fails.
constexpr std::size_t kLongestMcpServerName = 1'024;
constexpr std::array<std::string_view, 5> kConnectionStates = {"pending", "connected", "needs-auth",
                                                               "failed", "disabled"};

const std::string kInvalidList = "Claude returned an invalid MCP server list";
const std::string kInvalidName = "Claude returned an invalid MCP server name";
const std::string kUnfamiliarState = "Claude returned an unfamiliar MCP connection state";
const std::string kDuplicateNames = "Claude returned duplicate MCP server names";

// A null pointer means the member is absent, so a missing name and one of another type fail alike.
// Trimming serves the blank check only: a name with spaces around it passes and is listed as it
// came.
bool is_valid_name(const Json* name) {
  if (name == nullptr || !name->is_string()) return false;
  const std::string& text = name->get_ref<const std::string&>();
  return !trim_unicode_space(text).empty() && text.size() <= kLongestMcpServerName &&
         !text::has_control_character(text);
}

// The match is exact, so "Connected" fails. One state outside the table makes the whole listing
// fail, which is why a new state has to be added there first.
bool is_connection_state(const Json* status) {
  if (status == nullptr || !status->is_string()) return false;
  return std::ranges::find(kConnectionStates, status->get_ref<const std::string&>()) !=
         kConnectionStates.end();
}

// The request object of an action on one server, with the capability its outcome is kept under.
struct ServerAction {
  nlohmann::json request;
  std::string_view capability;
};

std::optional<ServerAction> server_action(std::string_view action, std::string_view name) {
  if (action == "enable" || action == "disable") {
    // Both actions share one subtype and differ only in the flag: "disable" sends "enabled" as
    // false. Each inner pair begins with a string, so nlohmann builds an object from the braces
    // and not an array.
    return ServerAction{
        {{"subtype", "mcp_toggle"}, {"serverName", name}, {"enabled", action == "enable"}},
        "claude_mcp_toggle"};
  }
  if (action == "reconnect") {
    return ServerAction{{{"subtype", "mcp_reconnect"}, {"serverName", name}},
                        "claude_mcp_reconnect"};
  }
  return std::nullopt;
}

}  // namespace

std::expected<std::vector<McpServerStatus>, std::string> read_mcp_server_list(const Json& answer) {
  const Json* servers = json_member(answer, "mcpServers");
  // The size is checked before the walk, so an oversized array costs no per-element work; exactly
  // kMostListedMcpServers entries still pass.
  if (servers == nullptr || !servers->is_array() || servers->size() > kMostListedMcpServers) {
    return std::unexpected(kInvalidList);
  }
  std::vector<McpServerStatus> listed;
  std::set<std::string, std::less<>> seen;
  for (const Json& element : *servers) {
    const Json* name = json_member(element, "name");
    if (!is_valid_name(name)) return std::unexpected(kInvalidName);
    const Json* status = json_member(element, "status");
    if (!is_connection_state(status)) return std::unexpected(kUnfamiliarState);
    const std::string& text = name->get_ref<const std::string&>();
    // The permission server counts here too: two of them are as wrong as two of any other.
    if (!seen.insert(text).second) return std::unexpected(kDuplicateNames);
    // Skipped only after its name and state were checked and its name was put in the set, so a
    // faulty permission entry still fails the listing.
    if (text == kPermissionServerName) continue;
    listed.push_back({text, status->get<std::string>()});
  }
  return listed;
}

std::expected<std::vector<McpServerStatus>, std::string> query_claude_mcp_status(
    ClaudeSessionRegistry& registry, std::string_view session_id) {
  auto answer = send_claude_control_request(registry, session_id, "claude_mcp_status",
                                            {{"subtype", "mcp_status"}});
  // An error here returns before the evidence below is recorded, since there is no answer to judge
  // the listing by.
  if (!answer) return std::unexpected(std::move(answer.error()));
  auto listed = read_mcp_server_list(*answer);
  // The session may have ended meanwhile: then there is no executable to keep evidence for.
  if (std::optional<ClaudeSession> session = registry.find(session_id)) {
    if (listed) {
      record_tool_capability("claude", session->executable_path, "claude_mcp_status", "supported",
                             "Claude returned MCP server names and connection states.");
    } else {
      record_tool_capability("claude", session->executable_path, "claude_mcp_status", "unverified",
                             "Claude returned an unfamiliar MCP status response.");
    }
  }
  return listed;
}

std::expected<void, std::string> manage_claude_mcp_server_action(ClaudeSessionRegistry& registry,
                                                                 std::string_view session_id,
                                                                 std::string_view name,
                                                                 std::string_view action) {
  // Must come before the lookup in the listing: that list leaves this server out, so the user
  // would otherwise be told that it is no longer in the session.
  if (name == kPermissionServerName) {
    return std::unexpected("Vellumark's permission server cannot be changed here.");
  }
  // Resolved before the listing is asked for, so an unknown action causes no exchange with Claude
  // Code and leaves no evidence.
  std::optional<ServerAction> request = server_action(action, name);
  if (!request) return std::unexpected("Unknown MCP action");
  auto listed = query_claude_mcp_status(registry, session_id);
  if (!listed) return std::unexpected(std::move(listed.error()));
  if (std::ranges::none_of(*listed,
                           [&](const McpServerStatus& server) { return server.name == name; })) {
    return std::unexpected("This MCP server is no longer in the session. Refresh the list.");
  }
  auto sent =
      send_claude_control_request(registry, session_id, request->capability, request->request);
  if (!sent) return std::unexpected(std::move(sent.error()));
  return {};
}

}  // namespace vellumark::claude
