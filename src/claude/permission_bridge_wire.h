#pragma once

#include <cstddef>
#include <expected>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "claude/claude_event.h"

namespace vellumark::claude {

// The longest first line of a bridge connection, line feed included.
inline constexpr std::size_t kBridgeAuthenticationLineLimit = 1024;
// What one read of a bridge connection asks for.
inline constexpr std::size_t kBridgeReadBuffer = 8192;
inline constexpr std::size_t kNoLineLimit = std::numeric_limits<std::size_t>::max();

// One line taken from the bytes read so far of a connection.
struct BridgeLine {
  enum class Status {
    Complete,    // `text` is the line, line feed included, and left the buffer
    Incomplete,  // no line feed yet: read more
    Refused,     // longer than the limit, or not UTF-8: the connection is done with
  };
  Status status = Status::Incomplete;
  std::string text;
};

// The first line of `buffered` when it is whole, valid UTF-8 and, line feed included, no longer
// than `limit`; refused as soon as more than `limit` bytes are there without a line feed.
BridgeLine read_bridge_request(std::string& buffered, std::size_t limit);

// The line without its line feed and a carriage return before it.
std::string_view strip_line_ending(std::string_view line);

// True for {"type": "authenticate", "token": <the token>} (a final line feed allowed).
bool check_bridge_authentication(std::string_view line, std::string_view token);

// The event for a "request" or "cancel" line of an authenticated connection; none for a line
// that is not JSON or lacks a string "request_id".
std::optional<ClaudeEvent> bridge_line_event(std::string_view line, std::string_view session_id);

// Writes the compact JSON text and a line feed to a socket (`is_socket`) or a pipe, in one
// go. A failure before the whole JSON text is out is "failed to encode Claude permission
// response: …", one on the line feed "failed to send Claude permission response: …".
std::expected<void, std::string> write_json_line(int fd, const nlohmann::json& message,
                                                 bool is_socket);

}  // namespace vellumark::claude
