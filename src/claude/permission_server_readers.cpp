#include "claude/permission_server_readers.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "claude/permission_bridge_wire.h"
#include "text/json_nesting.h"
#include "text/utf8.h"

namespace vellumark::claude {
namespace {

constexpr std::size_t kInputReadSize = 65536;

// Hands over the whole lines of `buffered`; false when one is not UTF-8 or `take` says stop.
bool take_lines(std::string& buffered, const std::function<bool(nlohmann::json)>& take) {
  std::size_t start = 0;
  bool going = true;
  for (std::size_t end = buffered.find('\n'); going && end != std::string::npos;
       end = buffered.find('\n', start)) {
    std::string_view line =
        strip_line_ending(std::string_view(buffered).substr(start, end - start + 1));
    start = end + 1;
    if (!text::is_valid_utf8(line)) {
      going = false;
      break;
    }
    nlohmann::json value = text::parse_outside_json<nlohmann::json>(line);
    if (!value.is_discarded()) going = take(std::move(value));
  }
  buffered.erase(0, start);
  return going;
}

}  // namespace

void read_json_lines(int fd, int wake, std::size_t read_size,
                     const std::function<bool(nlohmann::json)>& take) {
  std::vector<char> chunk(read_size);
  std::string buffered;
  for (;;) {
    pollfd watched[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
    if (::poll(watched, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (watched[1].revents != 0) return;
    if (watched[0].revents == 0) continue;
    ssize_t got = ::read(fd, chunk.data(), chunk.size());
    if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (got <= 0) return;
    buffered.append(chunk.data(), static_cast<std::size_t>(got));
    if (!take_lines(buffered, take)) return;
  }
}

void read_mcp_input(int input, int wake, PermissionServerQueue& queue) {
  bool receiving = true;
  read_json_lines(input, wake, kInputReadSize, [&](nlohmann::json value) {
    receiving = queue.push({PermissionServerInput::Kind::ClientMessage, std::move(value)});
    return receiving;
  });
  if (receiving) queue.push({PermissionServerInput::Kind::InputClosed, nullptr});
}

void read_bridge_response(int bridge, int wake, PermissionServerQueue& queue) {
  bool receiving = true;
  read_json_lines(bridge, wake, kBridgeReadBuffer, [&](nlohmann::json value) {
    if (!value.is_object() || value.value("type", nlohmann::json()) != "response") return true;
    receiving = queue.push({PermissionServerInput::Kind::BridgeResponse, std::move(value)});
    return receiving;
  });
  if (receiving) queue.push({PermissionServerInput::Kind::InputClosed, nullptr});
}

}  // namespace vellumark::claude
