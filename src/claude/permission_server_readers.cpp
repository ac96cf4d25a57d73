/*
 * Turns two byte streams into queue items, with one function per stream and a shared line loop,
 * read_json_lines. The callback reports whether the queue still accepts items, and a refused push
 * ends the reading.
 */
#include "claude/permission_server_readers.h"

#include <limits>
#include <string>

#include "claude/permission_bridge_wire.h"
#include "platform/pipe_line_reader.h"
#include "text/json_nesting.h"
#include "text/utf8.h"

namespace vellumark::claude {
namespace {

constexpr std::size_t kInputReadSize = 65536;

}  // namespace

void read_json_lines(int fd, int wake, std::size_t read_size,
                     const std::function<bool(nlohmann::json)>& take) {
  platform::LineReader lines(fd, read_size, std::numeric_limits<std::size_t>::max(), wake);
  for (;;) {
    auto line = lines.next_line();
    // What is left without a line feed at the end of the stream is no line.
    if (!line || !*line || lines.ended()) return;
    std::string_view text = strip_line_ending(**line);
    if (!text::is_valid_utf8(text)) return;
    nlohmann::json value = text::parse_outside_json<nlohmann::json>(text);
    // A line that is not JSON is skipped and reading goes on, unlike one that is not UTF-8.
    if (!value.is_discarded() && !take(std::move(value))) return;
  }
}

void read_mcp_input(int input, int wake, PermissionServerQueue& queue) {
  bool receiving = true;
  read_json_lines(input, wake, kInputReadSize, [&](nlohmann::json value) {
    receiving = queue.push({PermissionServerInput::Kind::ClientMessage, std::move(value)});
    return receiving;
  });
  // Sent however the reading ended, unless the queue has refused an item, since the loop is gone
  // then. One ended stream is enough to end the server.
  if (receiving) queue.push({PermissionServerInput::Kind::InputClosed, nullptr});
}

void read_bridge_response(int bridge, int wake, PermissionServerQueue& queue) {
  bool receiving = true;
  read_json_lines(bridge, wake, kBridgeReadBuffer, [&](nlohmann::json value) {
    // The null default makes an object without a type fail the comparison instead of throwing.
    if (!value.is_object() || value.value("type", nlohmann::json()) != "response") return true;
    receiving = queue.push({PermissionServerInput::Kind::BridgeResponse, std::move(value)});
    return receiving;
  });
  if (receiving) queue.push({PermissionServerInput::Kind::InputClosed, nullptr});
}

}  // namespace vellumark::claude
