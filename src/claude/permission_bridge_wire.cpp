/*
 * Implements the bridge's line protocol, one JSON message to a line. Received bytes gather in a
 * buffer the caller keeps, and read_bridge_request cuts whole lines from it. A connection's first
 * line goes to check_bridge_authentication, later ones through strip_line_ending to
 * bridge_line_event. Messages going out pass through write_json_line, which adds the line feed.
 */
#include "claude/permission_bridge_wire.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "claude/permission_bridge.h"
#include "claude/permission_bridge_token.h"
#include "errors/os_error.h"
#include "platform/sigpipe_block.h"
#include "text/json_nesting.h"
#include "text/utf8.h"

namespace vellumark::claude {

// The limit counts the line feed. With a limit of 10, a line feed at index 9 completes a line and
// one at index 10 is refused; without any, 10 bytes are incomplete and 11 are refused. A refusal
// leaves the buffer as it was, so trying again would only refuse again.
BridgeLine read_bridge_request(std::string& buffered, std::size_t limit) {
  std::size_t searched = std::min(buffered.size(), limit);
  std::size_t end = buffered.find('\n');
  if (end == std::string::npos || end >= searched) {
    // A line feed beyond the limit makes the line too long just as its absence does.
    bool too_long = end != std::string::npos || buffered.size() > limit;
    return {too_long ? BridgeLine::Status::Refused : BridgeLine::Status::Incomplete, {}};
  }
  std::string line = buffered.substr(0, end + 1);
  if (!text::is_valid_utf8(line)) return {BridgeLine::Status::Refused, {}};
  // Bytes after the line feed stay for the next call, since one read can bring several lines.
  buffered.erase(0, end + 1);
  return {BridgeLine::Status::Complete, std::move(line)};
}

// Removes at most one line feed and then one carriage return, in that order, so "{}\r\n" becomes
// "{}". The result points into the caller's text and must not outlive it.
std::string_view strip_line_ending(std::string_view line) {
  if (line.ends_with('\n')) line.remove_suffix(1);
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

bool check_bridge_authentication(std::string_view line, std::string_view token) {
  nlohmann::json message = text::parse_outside_json<nlohmann::json>(line);
  if (!message.is_object()) return false;
  auto type = message.find("type");
  auto offered = message.find("token");
  if (type == message.end() || offered == message.end()) return false;
  // get_ref throws on a value of another type, so is_string() has to be tested first.
  if (!type->is_string() || type->get_ref<const std::string&>() != "authenticate") return false;
  if (!offered->is_string()) return false;
  return bridge_tokens_equal(offered->get_ref<const std::string&>(), token);
}

// Gives nothing for a line that is not a request or cancel with a string request_id; the listener
// skips such a line and keeps the connection.
std::optional<ClaudeEvent> bridge_line_event(std::string_view line, std::string_view session_id) {
  // ordered_json keeps the members of "data" in the order the peer sent them.
  nlohmann::ordered_json message = text::parse_outside_json<nlohmann::ordered_json>(line);
  if (!message.is_object()) return std::nullopt;
  auto type = message.find("type");
  if (type == message.end() || !type->is_string()) return std::nullopt;
  const std::string& kind = type->get_ref<const std::string&>();
  if (kind != "request" && kind != "cancel") return std::nullopt;
  auto request_id = message.find("request_id");
  if (request_id == message.end() || !request_id->is_string()) return std::nullopt;
  auto data = message.find("data");
  bool request = kind == "request";
  return ClaudeEvent{
      .sessionId = std::string(session_id),
      .kind = request ? "interaction/request" : "interaction/cancelled",
      .conversationId = std::nullopt,
      .text = std::nullopt,
      .requestId = request_id->get<std::string>(),
      .requestMethod = request ? std::optional<std::string>("can_use_tool") : std::nullopt,
      .data = data == message.end() ? nullptr : *data,
  };
}

// Loops until the whole line is out, as one call may take only part of it. The descriptor should
// be blocking: EAGAIN counts as a failure and can leave half a line sent.
std::expected<void, std::string> write_json_line(int fd, const nlohmann::json& message,
                                                 bool is_socket) {
  std::string text;
  try {
    // dump() throws when a string in the message is not valid UTF-8.
    text = message.dump();
  } catch (const nlohmann::json::exception& error) {
    return std::unexpected(std::string("failed to encode Claude permission response: ") +
                           error.what());
  }
  std::size_t body = text.size();
  text += '\n';
  // A reader that is gone must fail the write, not end the process.
  platform::SigpipeBlock sigpipe;
  std::size_t sent = 0;
  while (sent < text.size()) {
    // MSG_NOSIGNAL works only with send(), so the plain write() relies on the SIGPIPE block above.
    ssize_t put = is_socket ? ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL)
                            : ::write(fd, text.data() + sent, text.size() - sent);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      int error = put < 0 ? errno : EIO;
      if (error == EPIPE) sigpipe.note_raised();
      // The wording depends on how far the line got. For "{}" the body is 2 bytes: a failure after
      // 0 or 1 of them reports encoding, and one after 2, with only the line feed left, reports
      // sending.
      std::string_view step = sent < body ? "failed to encode Claude permission response: "
                                          : "failed to send Claude permission response: ";
      return std::unexpected(std::string(step) + os_error_text(error));
    }
    sent += static_cast<std::size_t>(put);
  }
  return {};
}

std::expected<void, std::string> send_bridge_message(int socket, const nlohmann::json& message) {
  return write_json_line(socket, message, true);
}

}  // namespace vellumark::claude
