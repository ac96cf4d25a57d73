/*
 * Prepares one session's permission bridge and sends the answers that later go back over it. The
 * configuration text needs both the port and the token, so the listener is bound and the token
 * made before it. The folder comes last, so the earlier failures leave nothing on disk. The
 * returned PermissionBridge owns the listener, but its folder is a plain path that stays until
 * remove_permission_bridge_files is called. Answers use the connection slot that the bridge thread
 * fills and empties.
 */
#include "claude/permission_bridge.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>

#include "agent_sessions/session_id_rule.h"
#include "claude/permission_bridge_config.h"
#include "claude/permission_bridge_program.h"
#include "claude/permission_bridge_token.h"
#include "errors/os_error.h"
#include "platform/private_folder.h"

namespace vellumark::claude {
namespace {

// With an id of 128 ASCII characters the configuration file's name has 28 + 128 + 5 = 161 bytes,
// within the 255 that common Linux file systems allow.
constexpr std::size_t kLongestSessionId = 128;
// remove_permission_bridge_files recognises folders by this prefix followed by a dash, so the two
// must change together.
constexpr std::string_view kFolderPrefix = "vellumark-claude-permission";

std::string bind_failure(int error) {
  return "failed to start Claude permission bridge: " + os_error_text(error);
}

// A listener on 127.0.0.1 at a port the system chose, non-blocking so the bridge thread can
// poll it beside its connections.
std::expected<platform::UniqueFd, std::string> bind_loopback_listener() {
  platform::UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!listener.valid()) return std::unexpected(bind_failure(errno));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  // From listen() on, the kernel queues connections, so one that comes before the bridge thread
  // runs waits in the backlog.
  if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener.get(), SOMAXCONN) != 0) {
    // errno is read before the listener goes out of scope, since closing the socket could change
    // it.
    return std::unexpected(bind_failure(errno));
  }
  return listener;
}

// Asks the kernel which port it picked, since the bind asked for port 0. The answer is in network
// byte order: port 8080 comes as the bytes 1F 90, and ntohs makes it a host number.
std::expected<std::uint16_t, std::string> listener_port(int listener) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return std::unexpected("failed to read Claude permission bridge port: " + os_error_text(errno));
  }
  return ntohs(address.sin_port);
}

}  // namespace

std::expected<PermissionBridge, std::string> start_claude_permission_bridge(
    std::string_view session_id) {
  // The id becomes part of a file name and of the server's command line.
  if (auto valid =
          agent_sessions::validate_session_id("Claude session ID", session_id, kLongestSessionId);
      !valid) {
    return std::unexpected(valid.error());
  }
  PermissionBridge bridge;
  auto listener = bind_loopback_listener();
  if (!listener) return std::unexpected(listener.error());
  bridge.listener = std::move(*listener);
  auto port = listener_port(bridge.listener.get());
  if (!port) return std::unexpected(port.error());
  bridge.port = *port;
  auto program = locate_permission_server_program();
  if (!program) {
    return std::unexpected("failed to locate Vellumark permission bridge: " + program.error());
  }
  auto token = make_bridge_token();
  if (!token) return std::unexpected("failed to start Claude permission bridge: " + token.error());
  bridge.token = std::move(*token);
  auto text = permission_bridge_config_text(*program, bridge.port, session_id, bridge.token);
  if (!text) return std::unexpected(text.error());
  auto folder = platform::make_private_folder(kFolderPrefix);
  if (!folder) {
    return std::unexpected("failed to create Claude permission bridge config: " +
                           os_error_text(folder.error()));
  }
  auto path =
      write_permission_bridge_config(*folder, permission_bridge_config_name(session_id), *text);
  if (!path) {
    // The caller gets no bridge on this path and so never learns the folder's name; it has to be
    // removed here.
    remove_permission_bridge_files(*folder);
    return std::unexpected(path.error());
  }
  bridge.folder = std::move(*folder);
  bridge.config_path = std::move(*path);
  return bridge;
}

// Tests only the last path component, so an empty path, as in a bridge that was never filled, does
// nothing.
void remove_permission_bridge_files(const std::filesystem::path& folder) {
  // Only a folder this file made: a wrong path must never remove anything else.
  if (folder.filename().string().starts_with(std::string(kFolderPrefix) + "-")) {
    platform::remove_private_folder(folder);
  }
}

std::expected<void, std::string> send_bridge_response(BridgeConnection& connection,
                                                      std::string_view request_id,
                                                      const nlohmann::json& result) {
  // The lock is held for the whole line, so two answers never interleave.
  std::lock_guard guard(connection.lock);
  // The bridge thread resets this socket under the same lock, so a descriptor found valid here
  // stays open until the send returns.
  if (!connection.socket.valid()) {
    return std::unexpected(std::string("Claude permission bridge is not connected"));
  }
  nlohmann::json message = nlohmann::json::object();
  message["request_id"] = std::string(request_id);
  message["result"] = result;
  message["type"] = "response";
  return send_bridge_message(connection.socket.get(), message);
}

}  // namespace vellumark::claude
