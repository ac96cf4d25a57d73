#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/unique_fd.h"

namespace vellumark::codex {

// How long one message may wait for room in the app-server's standard input: an app-server that
// stopped reading fails the write instead of holding the command (and the session table) for good.
inline constexpr std::chrono::milliseconds kCodexWriteLimit{10'000};

// The app-server's standard input, shared by the session's table entry and the commands that
// write to it. Its lock keeps the lines of different threads from interleaving.
class CodexWriter {
 public:
  // Takes the pipe and makes our end of it non-blocking, so a write can be bounded in time.
  explicit CodexWriter(platform::UniqueFd pipe,
                       std::chrono::milliseconds write_limit = kCodexWriteLimit);
  CodexWriter(const CodexWriter&) = delete;
  CodexWriter& operator=(const CodexWriter&) = delete;

  // Writes the text and then one line feed, both whole, under the writer's lock.
  std::expected<void, std::string> write_line(const std::string& text);
  // Closes the pipe: the app-server sees the end of its input; later writes fail.
  void close();

 private:
  std::mutex lock_;
  platform::UniqueFd pipe_;
  std::chrono::milliseconds write_limit_;
};

using SharedCodexWriter = std::shared_ptr<CodexWriter>;

// A message as the app-server reads it: compact, the members of every object in ascending byte
// order of their names, no "jsonrpc". A text that is not UTF-8 is an encoding failure.
std::expected<std::string, std::string> encode_codex_message(const nlohmann::json& message);

// Encodes the message and writes it as one line: "failed to encode Codex request: {}" or
// "failed to write Codex request: {}". Nothing is retried.
std::expected<void, std::string> write_codex_request(CodexWriter& writer,
                                                     const nlohmann::json& message);

// The ids of every request after the handshake, shared by all sessions: 10 first.
std::atomic<std::uint64_t>& codex_request_counter();
std::uint64_t next_codex_request_id();

}  // namespace vellumark::codex
