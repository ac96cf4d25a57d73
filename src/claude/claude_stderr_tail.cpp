#include <deque>
#include <thread>

#include "claude/claude_stream.h"
#include "claude/claude_stream_line_splitter.h"
#include "text/unicode_space.h"

namespace vellumark::claude {
namespace {

// What is kept of standard error: enough for any message Claude Code ends with, bounded for a
// child that floods it.
constexpr std::size_t kKeptBytes = std::size_t{64} * 1024;

// The last non-blank lines whose joined text fits the bound (the splitter already cut each line
// to it).
class StderrLines {
 public:
  void add(std::string_view line) {
    if (trim_unicode_space(line).empty()) return;
    joined_size_ += line.size() + (lines_.empty() ? 0 : 1);
    lines_.emplace_back(line);
    while (joined_size_ > kKeptBytes) {
      joined_size_ -= lines_.front().size() + 1;
      lines_.pop_front();
    }
  }

  std::string joined() const {
    std::string text;
    text.reserve(joined_size_);
    for (const std::string& line : lines_) {
      if (!text.empty()) text.push_back('\n');
      text += line;
    }
    return text;
  }

 private:
  std::deque<std::string> lines_;
  std::size_t joined_size_ = 0;
};

class ThreadedStderrTail final : public ClaudeStderrTail {
 public:
  explicit ThreadedStderrTail(platform::UniqueFd pipe)
      : pipe_(std::move(pipe)), drain_([this] { drain(); }) {}
  ~ThreadedStderrTail() override {
    if (drain_.joinable()) drain_.join();
  }
  ThreadedStderrTail(const ThreadedStderrTail&) = delete;
  ThreadedStderrTail& operator=(const ThreadedStderrTail&) = delete;

  std::string finish() override {
    if (drain_.joinable()) drain_.join();
    return lines_.joined();
  }

 private:
  void drain() {
    ClaudeLineSplitter splitter(kKeptBytes);
    split_descriptor_lines(pipe_.get(), splitter,
                           [this](std::string_view line) { lines_.add(line); });
    pipe_.reset();
  }

  platform::UniqueFd pipe_;
  // Written by the drain thread only; read after it was joined.
  StderrLines lines_;
  std::thread drain_;
};

}  // namespace

std::unique_ptr<ClaudeStderrTail> ClaudeStderrTail::start(platform::UniqueFd stderr_pipe) {
  return std::make_unique<ThreadedStderrTail>(std::move(stderr_pipe));
}

void record_unconfirmed_claude_session(ClaudeReaderHooks& hooks, std::string_view stderr_text) {
  for (std::string_view option_text : {"unknown option", "Unknown option", "unrecognized option"}) {
    if (stderr_text.find(option_text) != std::string_view::npos) {
      hooks.record_capability("claude_session", "unsupported",
                              "Claude Code rejected a required CLI option.");
      return;
    }
  }
  hooks.record_capability("claude_session", "unverified",
                          "The session ended before Claude Code confirmed its stream-json "
                          "protocol.");
}

}  // namespace vellumark::claude
