/*
 * Follows one Claude session from its first output line to the end of its process. Lines pass
 * through the translator, which emits events to the window and reports to the registry through the
 * hooks. The clean-up after the last line depends on its order: the session leaves the registry
 * before the stop is announced, and standard error is collected before the protocol verdict that
 * uses it.
 */
#include "claude/claude_reader_thread.h"

#include "claude/claude_event.h"
#include "claude/claude_reader_thread_hooks.h"
#include "claude/claude_stream.h"

namespace vellumark::claude {

void run_claude_reader_thread(ClaudeSessionRegistry& registry, ClaudeReaderStart start) {
  // Started before standard output is read: a child blocked on a full error pipe would stop
  // writing output, and the loop below would wait forever.
  std::unique_ptr<ClaudeStderrTail> stderr_tail =
      ClaudeStderrTail::start(std::move(start.stderr_pipe));
  RegistryReaderHooks hooks(registry, start.session_id, start.child.get(), start.executable_path);
  auto emit = [&](const ClaudeEvent& event) { emit_claude_event(start.app, start.channel, event); };
  ClaudeStreamTranslator translator(start.session_id, hooks, emit);
  read_claude_lines(start.stdout_pipe.get(),
                    [&](std::string_view line) { translator.handle_line(line); });
  start.stdout_pipe.reset();

  // Matching the process as well as the id leaves a newer process under the same id alone. If the
  // entry is already gone, no stop event is sent from here.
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
  (void)agent_sessions::wait_for_agent_exit(*start.child);
}

}  // namespace vellumark::claude
