#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "codex/codex_event.h"
#include "codex/codex_line_reader.h"
#include "codex/codex_session_registry.h"
#include "platform/window_shell.h"

namespace vellumark::codex {

// The event one output line of the app-server gives: its notifications and requests under their
// method, the answers with skills or rate limits, and error answers; none for anything else
// (other answers, lines that are not JSON).
std::optional<CodexEvent> codex_event_from_line(std::string_view line,
                                                const std::string& session_id,
                                                const std::optional<std::string>& thread_id);

// Reads the output to its end (or to a line that cannot be read), emitting each line's event.
void read_codex_events(CodexLineReader& reader, const std::function<void(const CodexEvent&)>& emit,
                       const std::string& session_id, const std::optional<std::string>& thread_id);

// What a session's reader is given when the session starts.
struct CodexReaderStart {
  platform::AppHandle app;
  std::string channel;
  std::string session_id;
  std::string thread_id;
  SharedCodexChild child;
  CodexLineReader reader;
};

// The body of a session's reader thread: the output turned into events to its end. Then, when the
// table still holds this very process (the app-server ended on its own, or its output broke), the
// session leaves the table, its process tree is ended, and "session/exited" goes out with how it
// ended ({"exitCode", "signal"}, each null when it does not apply).
void run_codex_reader_thread(CodexSessionRegistry& registry, CodexReaderStart start);

}  // namespace vellumark::codex
