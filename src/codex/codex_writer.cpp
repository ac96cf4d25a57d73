/*
 * Sends JSON messages down a pipe as lines of text. A request is encoded in full first, so a
 * message that can't be encoded leaves the pipe untouched. The line is then written under the
 * writer's lock, with one deadline for the text and its line feed. Failures come back as strings,
 * and closing takes the same lock, so it waits for a line in progress.
 */
#include "codex/codex_writer.h"

#include <fcntl.h>

#include <cerrno>
#include <string_view>

#include "errors/os_error.h"
#include "platform/descriptor_wait.h"
#include "platform/sigpipe_block.h"

namespace vellumark::codex {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kFirstRequestId = 10;

// Writes every byte before the deadline; the errno of the failure, ETIMEDOUT when the reader
// left no room in time.
int write_before(int fd, std::string_view bytes, Clock::time_point deadline) {
  platform::SigpipeBlock sigpipe;
  auto written = platform::write_all(fd, bytes, {.deadline = deadline});
  if (written) return 0;
  // A write that fails with EPIPE also raises SIGPIPE, so the block is told that there is one to
  // deal with.
  if (written.error() == EPIPE) sigpipe.note_raised();
  return written.error();
}

}  // namespace

CodexWriter::CodexWriter(platform::UniqueFd pipe, std::chrono::milliseconds write_limit)
    : pipe_(std::move(pipe)), write_limit_(write_limit) {
  int flags = ::fcntl(pipe_.get(), F_GETFL);
  // The flag is added to those already set. When the flags can't be read, flags is -1 and the
  // descriptor is left as it is.
  if (flags >= 0) (void)::fcntl(pipe_.get(), F_SETFL, flags | O_NONBLOCK);
}

std::expected<void, std::string> CodexWriter::write_line(const std::string& text) {
  std::lock_guard guard(lock_);
  // A closed input fails where the text would have been written.
  if (!pipe_.valid())
    return std::unexpected("failed to encode Codex request: " + os_error_text(EPIPE));
  // The clock starts once the lock is held, so waiting behind another thread's line doesn't count.
  // With a limit of 10 s, a text that takes 9 s leaves 1 s for the line feed.
  Clock::time_point deadline = Clock::now() + write_limit_;
  if (int failed = write_before(pipe_.get(), text, deadline); failed != 0) {
    return std::unexpected("failed to encode Codex request: " + os_error_text(failed));
  }
  if (int failed = write_before(pipe_.get(), "\n", deadline); failed != 0) {
    return std::unexpected("failed to write Codex request: " + os_error_text(failed));
  }
  return {};
}

void CodexWriter::close() {
  std::lock_guard guard(lock_);
  pipe_.reset();
}

std::expected<std::string, std::string> encode_codex_message(const nlohmann::json& message) {
  try {
    // The -1 means no indentation or line breaks, which keeps the message on one line. Strict
    // handling throws on invalid UTF-8, and the catch turns that into an error.
    return message.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
  } catch (const nlohmann::json::exception& error) {
    return std::unexpected(std::string(error.what()));
  }
}

std::expected<void, std::string> write_codex_request(CodexWriter& writer,
                                                     const nlohmann::json& message) {
  auto text = encode_codex_message(message);
  if (!text) return std::unexpected("failed to encode Codex request: " + text.error());
  return writer.write_line(*text);
}

std::atomic<std::uint64_t>& codex_request_counter() {
  static std::atomic<std::uint64_t> counter{kFirstRequestId};
  return counter;
}

// fetch_add returns the value before the addition, so the first caller gets 10 and the next 11,
// even from different threads.
std::uint64_t next_codex_request_id() { return codex_request_counter().fetch_add(1); }

}  // namespace vellumark::codex
