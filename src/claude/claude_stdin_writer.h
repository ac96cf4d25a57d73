#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/unique_fd.h"

namespace vellumark::claude {

// Lines queued for Claude Code and not yet taken by it, past which a message is refused.
inline constexpr std::size_t kStdinQueueBound = std::size_t{64} << 20;

// Claude Code's standard input. A message is queued whole and written by the writer's own
// thread, so a Claude Code that stops reading never holds up the thread that queued it, and
// lines of several writers never interleave. Once a write on the pipe failed, every later
// message fails with that failure.
class ClaudeStdinWriter {
 public:
  static std::expected<std::shared_ptr<ClaudeStdinWriter>, std::string> start(
      platform::UniqueFd pipe);
  ~ClaudeStdinWriter();
  ClaudeStdinWriter(const ClaudeStdinWriter&) = delete;
  ClaudeStdinWriter& operator=(const ClaudeStdinWriter&) = delete;

  // Queues one whole line (its line feed included).
  std::expected<void, std::string> queue_line(std::string line);
  // Drops what is still queued, ends the writer thread and closes the pipe; later messages fail.
  void close();

 private:
  ClaudeStdinWriter(platform::UniqueFd pipe, platform::UniqueFd wake);
  void write_queued();
  // 0, or the errno of the failed write.
  int write_whole(const std::string& line);
  void failed(std::string message);

  platform::UniqueFd pipe_;
  // Readable once the writer is closed: wakes a write that waits for room in the pipe.
  platform::UniqueFd wake_;
  std::mutex lock_;
  std::condition_variable queued_;
  std::deque<std::string> lines_;
  std::size_t queued_bytes_ = 0;
  bool closed_ = false;
  std::optional<std::string> failure_;
  std::mutex close_lock_;
  std::thread thread_;
};

using SharedStdinWriter = std::shared_ptr<ClaudeStdinWriter>;

}  // namespace vellumark::claude
