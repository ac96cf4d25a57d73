/*
 * Turns the app-server's output into interface events for as long as a session lives. Each line is
 * parsed and classified by its members: a "method" first, then a recognised "result", then an
 * "error". The thread body feeds these events to the session's channel until the output ends, then
 * asks the registry whether the session is still its own to finish. If so, it closes the writer,
 * waits for the process and emits a last "session/exited".
 */
#include "codex/codex_reader.h"

#include <algorithm>

#include "text/json_nesting.h"
#include "text/unicode_space.h"

namespace vellumark::codex {
namespace {

using Json = nlohmann::ordered_json;

std::optional<std::string> string_member(const Json& object, std::string_view key) {
  if (!object.is_object()) return std::nullopt;
  auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// The pointer refers into the given object and must not outlive it. A member whose value is null
// still gives a non-null pointer; only an absent one gives nullptr.
const Json* member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

CodexEvent method_event(const Json& message, std::string method, const std::string& session_id,
                        const std::optional<std::string>& thread_id) {
  const Json* params = member(message, "params");
  // Stands in for absent params: it is JSON null, so the lookups below find nothing and the
  // event's data is null.
  Json no_params;
  const Json& given = params != nullptr ? *params : no_params;
  std::optional<std::string> turn_id = string_member(given, "turnId");
  // The turn is named either directly or by an object: {"turn": {"id": "t1"}} gives "t1" when
  // there is no string "turnId".
  if (!turn_id) {
    if (const Json* turn = member(given, "turn")) turn_id = string_member(*turn, "id");
  }
  std::optional<std::string> text = string_member(given, "delta");
  if (!text) text = string_member(given, "text");
  const Json* id = member(message, "id");
  // The members are filled by position, so this list must follow the order of CodexEvent. The
  // method is both kind and requestMethod, for notifications too; a null requestId is what marks a
  // message without an id.
  return {session_id,
          method,
          string_member(given, "threadId").or_else([&] { return thread_id; }),
          std::move(turn_id),
          string_member(given, "itemId"),
          std::move(text),
          id != nullptr ? *id : Json(),
          method,
          given};
}

CodexEvent answer_event(std::string kind, const std::string& session_id,
                        const std::optional<std::string>& thread_id, Json data,
                        std::optional<std::string> text = std::nullopt) {
  return {session_id,      std::move(kind), thread_id,    std::nullopt,   std::nullopt,
          std::move(text), Json(),          std::nullopt, std::move(data)};
}

bool lists_skills(const Json& result) {
  const Json* data = member(result, "data");
  return data != nullptr && data->is_array() &&
         std::ranges::any_of(*data, [](const Json& entry) { return member(entry, "skills"); });
}

}  // namespace

std::optional<CodexEvent> codex_event_from_line(std::string_view line,
                                                const std::string& session_id,
                                                const std::optional<std::string>& thread_id) {
  Json message = text::parse_outside_json<Json>(trim_unicode_space(line));
  if (message.is_discarded() || !message.is_object()) return std::nullopt;
  // Checked before the answers, so a request from the app-server, which has both a method and an
  // id, keeps its id for the reply.
  if (std::optional<std::string> method = string_member(message, "method")) {
    return method_event(message, std::move(*method), session_id, thread_id);
  }
  if (const Json* result = member(message, "result")) {
    // Answers are recognised by their shape, not by their id, so no record of the requests sent is
    // needed here.
    if (lists_skills(*result)) return answer_event("skills/list", session_id, thread_id, *result);
    if (member(*result, "rateLimits") || member(*result, "primary") ||
        member(*result, "secondary")) {
      return answer_event("account/rateLimits/read", session_id, thread_id, *result);
    }
  }
  if (const Json* error = member(message, "error")) {
    return answer_event("rpc/error", session_id, thread_id, *error,
                        string_member(*error, "message"));
  }
  return std::nullopt;
}

void read_codex_events(CodexLineReader& reader, const std::function<void(const CodexEvent&)>& emit,
                       const std::string& session_id, const std::optional<std::string>& thread_id) {
  for (;;) {
    auto line = reader.next_line();
    // A read failure and the end of the stream both stop the loop, and the caller is not told
    // which it was.
    if (!line || !*line) return;
    if (std::optional<CodexEvent> event = codex_event_from_line(**line, session_id, thread_id)) {
      emit(*event);
    }
  }
}

void run_codex_reader_thread(CodexSessionRegistry& registry, CodexReaderStart start) {
  auto emit = [&](const CodexEvent& event) { emit_codex_event(start.app, start.channel, event); };
  read_codex_events(start.reader, emit, start.session_id, start.thread_id);
  // Closed before any wait below, so that a process still writing does not block on a pipe nobody
  // reads.
  start.reader.close();
  // Matching the process as well as the session id keeps this thread from removing a newer session
  // that reuses the id.
  std::optional<CodexSession> session = registry.take_if_child(start.session_id, start.child.get());
  if (!session) {
    // Stopped by a command: the stop ends the process; what is left is reaped here.
    (void)agent_sessions::wait_for_agent_exit(*start.child);
    return;
  }
  // Comes before the wait, since a process still expecting input might not exit.
  if (session->writer) session->writer->close();
  platform::ExitStatus status = agent_sessions::wait_for_agent_exit(*start.child);
  // Just one of the two is set: a normal exit with code 1 gives {"exitCode": 1, "signal": null},
  // an end by signal 9 gives {"exitCode": null, "signal": 9}.
  Json data = {{"exitCode", status.signal == 0 ? Json(status.code) : Json()},
               {"signal", status.signal != 0 ? Json(status.signal) : Json()}};
  emit(answer_event("session/exited", start.session_id, start.thread_id, std::move(data)));
}

}  // namespace vellumark::codex
