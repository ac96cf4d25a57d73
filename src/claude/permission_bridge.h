#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "claude/bridge_connection.h"
#include "platform/unique_fd.h"
#include "platform/window_shell.h"

namespace vellumark::claude {

// One session's permission bridge: a loopback listener, its token, and the MCP configuration
// file that tells Claude Code to start this program as its permission server. The file lies in a
// private folder of its own (0700, under $XDG_RUNTIME_DIR), so neither the token nor the file
// is open to other local accounts; removing the folder removes the file.
struct PermissionBridge {
  std::filesystem::path folder;
  std::filesystem::path config_path;
  platform::UniqueFd listener;
  std::uint16_t port = 0;
  std::string token;
};

// Binds 127.0.0.1:0, makes the token and writes the configuration file for the session.
std::expected<PermissionBridge, std::string> start_claude_permission_bridge(
    std::string_view session_id);

// The program the configuration file names as the permission server: the running executable,
// unless a test named another.
std::filesystem::path permission_server_program();
void set_permission_server_program_for_tests(std::filesystem::path program);

// Removes the bridge's folder and the configuration file in it; errors are ignored.
void remove_permission_bridge_files(const std::filesystem::path& folder);

// How long a new connection has to send its "authenticate" line.
inline constexpr std::chrono::milliseconds kBridgeAuthenticationLimit{2000};

// The session's bridge thread: accepts one permission server at a time, checks its token,
// stores the connection in `connection` and turns its requests and withdrawals into events on
// "vellumark:claude-event:<session id>". It ends when stop() is called or the object is dropped;
// stop() wakes it wherever it waits (accept, the 2-second authentication, a connection read)
// and returns once the thread has ended and its sockets are closed.
class PermissionBridgeThread {
 public:
  static std::expected<std::unique_ptr<PermissionBridgeThread>, std::string> spawn(
      platform::UniqueFd listener, platform::AppHandle app, std::string session_id,
      SharedBridgeConnection connection, std::string token);
  // The same with another limit for a new connection's "authenticate" line than the
  // kBridgeAuthenticationLimit of the sessions (tests shorten it).
  static std::expected<std::unique_ptr<PermissionBridgeThread>, std::string> spawn(
      platform::UniqueFd listener, platform::AppHandle app, std::string session_id,
      SharedBridgeConnection connection, std::string token,
      std::chrono::milliseconds authentication_limit);
  virtual ~PermissionBridgeThread() = default;
  virtual void stop() = 0;
};

// One message on a bridge socket: compact JSON text and a line feed.
std::expected<void, std::string> send_bridge_message(int socket, const nlohmann::json& message);

// The user's decision on the connection: {"request_id", "result", "type": "response"} written
// under the connection's lock; "Claude permission bridge is not connected" when it is empty.
std::expected<void, std::string> send_bridge_response(BridgeConnection& connection,
                                                      std::string_view request_id,
                                                      const nlohmann::json& result);

}  // namespace vellumark::claude
