#include "claude/claude_reader_thread.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "claude/claude_event.h"
#include "claude/claude_reader_thread_hooks.h"
#include "claude/claude_stream.h"

namespace vellumark::claude {
namespace {

// Waits for Claude Code to exit. One that is still there this long after its output ended is
// ended with what is left of its tree, so the reader always ends.
void wait_for_claude_exit(ClaudeChild& child) {
  int exit_fd = -1;
  {
    std::lock_guard guard(child.lock);
    if (child.process.reaped()) return;
    exit_fd = child.process.exit_fd();
  }
  auto give_up = std::chrono::steady_clock::now() + platform::kProcessTreeKillGrace;
  while (std::chrono::steady_clock::now() < give_up) {
    if (exit_fd >= 0) {
      pollfd ended{exit_fd, POLLIN, 0};
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          give_up - std::chrono::steady_clock::now());
      int ready = ::poll(&ended, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
      if (ready < 0 && errno == EINTR) continue;
      break;  // it ended, or the grace is over
    }
    {
      std::lock_guard guard(child.lock);
      auto ended = child.process.has_ended();
      if (!ended || *ended) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  (void)agent_sessions::end_agent_process(child);
}

}  // namespace

void run_claude_reader_thread(ClaudeSessionRegistry& registry, ClaudeReaderStart start) {
  std::unique_ptr<ClaudeStderrTail> stderr_tail =
      ClaudeStderrTail::start(std::move(start.stderr_pipe));
  RegistryReaderHooks hooks(registry, start.session_id, start.child.get(), start.executable_path);
  auto emit = [&](const ClaudeEvent& event) { emit_claude_event(start.app, start.channel, event); };
  ClaudeStreamTranslator translator(start.session_id, hooks, emit);
  read_claude_lines(start.stdout_pipe.get(),
                    [&](std::string_view line) { translator.handle_line(line); });
  start.stdout_pipe.reset();

  if (std::optional<ClaudeSession> session =
          registry.take_if_child(start.session_id, start.child.get())) {
    end_claude_session(*session, false);
    emit({start.session_id, "session/stopped", translator.conversation_id(), std::nullopt,
          std::nullopt, std::nullopt, nlohmann::ordered_json::object()});
  }
  std::string stderr_text = stderr_tail ? stderr_tail->finish() : std::string();
  if (!translator.protocol_confirmed()) record_unconfirmed_claude_session(hooks, stderr_text);
  if (!stderr_text.empty()) {
    emit({start.session_id, "error", std::nullopt, stderr_text, std::nullopt, std::nullopt,
          nullptr});
  }
  wait_for_claude_exit(*start.child);
}

}  // namespace vellumark::claude
