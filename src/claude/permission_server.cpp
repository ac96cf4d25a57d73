/*
 * Runs the permission helper from connect to shutdown: it opens a loopback TCP connection, sends
 * the token as the first message, then starts two reader threads that feed one queue. The calling
 * thread empties that queue and does the writing to both streams. At the end the loop closes the
 * queue, the readers are woken through an eventfd and joined, and only then are the descriptors
 * they read from released. A failure on the way returns a line of text instead.
 */
#include "claude/permission_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>
#include <vector>

#include "claude/permission_bridge.h"
#include "claude/permission_bridge_token.h"
#include "claude/permission_server_loop.h"
#include "claude/permission_server_readers.h"
#include "platform/unique_fd.h"
#include "text/utf8.h"

namespace vellumark::claude {
namespace {

platform::UniqueFd connect_to_bridge(std::uint16_t port) {
  platform::UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!socket.valid()) return socket;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  int connected = 0;
  do {
    connected =
        ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
  } while (connected != 0 && errno == EINTR);
  if (connected != 0) socket.reset();
  return socket;
}

// The two readers and the wake that ends them; joined when dropped.
class ServerReaders {
 public:
  explicit ServerReaders(platform::UniqueFd wake) : wake_(std::move(wake)) {}
  ~ServerReaders() {
    std::uint64_t one = 1;
    // An eventfd takes writes of eight bytes, hence the 64-bit value. Without this wake, a reader
    // waiting on an idle stream would keep the join below from returning.
    [[maybe_unused]] ssize_t woken = ::write(wake_.get(), &one, sizeof one);
    for (std::thread& reader : readers_) reader.join();
  }
  // The threads capture this object's address, so it must stay where it was built.
  ServerReaders(const ServerReaders&) = delete;
  ServerReaders& operator=(const ServerReaders&) = delete;

  bool start(int input, int bridge_reader, PermissionServerQueue& queue) {
    try {
      readers_.emplace_back([this, input, &queue] { read_mcp_input(input, wake_.get(), queue); });
      // If this second thread cannot start, the first one is already running; the destructor still
      // wakes and joins it.
      readers_.emplace_back([this, bridge_reader, &queue] {
        read_bridge_response(bridge_reader, wake_.get(), queue);
      });
    } catch (const std::system_error&) {
      return false;
    }
    return true;
  }

 private:
  platform::UniqueFd wake_;
  std::vector<std::thread> readers_;
};

}  // namespace

std::expected<std::string, std::string> make_bridge_connection_id() { return make_random_hex_id(); }

std::optional<std::string> permission_prompt_helper_main(std::uint16_t port,
                                                         const std::optional<std::string>& token,
                                                         PermissionServerStreams streams) {
  platform::UniqueFd bridge = connect_to_bridge(port);
  if (!bridge.valid())
    return "Vellumark permission MCP server could not connect to the application.";
  // JSON strings have to be UTF-8, so a token that is not could not be put in the message below.
  if (!token || !text::is_valid_utf8(*token)) {
    return "Vellumark permission MCP server is missing its bridge credential.";
  }
  nlohmann::json authenticate = nlohmann::json::object();
  authenticate["token"] = *token;
  authenticate["type"] = "authenticate";
  if (!send_bridge_message(bridge.get(), authenticate)) {
    return "Vellumark permission MCP server could not authenticate the application connection.";
  }
  platform::UniqueFd bridge_reader(::fcntl(bridge.get(), F_DUPFD_CLOEXEC, 0));
  if (!bridge_reader.valid()) {
    return "Vellumark permission MCP server could not clone its application connection.";
  }
  auto connection_id = make_bridge_connection_id();
  if (!connection_id) return "Vellumark permission MCP server could not assign a connection ID.";
  platform::UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!wake.valid()) return "Vellumark permission MCP server could not start its readers.";
  // Declared before the readers so that it outlives the threads that hold a reference to it.
  PermissionServerQueue queue;
  {
    ServerReaders readers(std::move(wake));
    if (!readers.start(streams.input, bridge_reader.get(), queue)) {
      // From here a push is refused, so a first reader that did start stops instead of queueing
      // for a loop that never runs.
      queue.close_receiver();
      return "Vellumark permission MCP server could not start its readers.";
    }
    run_permission_mcp_server(queue, bridge.get(), streams.output, *connection_id);
    // The readers are woken and joined here, before the connection closes.
  }
  return std::nullopt;
}

}  // namespace vellumark::claude
