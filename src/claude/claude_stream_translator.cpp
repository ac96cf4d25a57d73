/*
 * Turns each JSON output line of Claude Code into events for the sink and keeps the session's
 * state between lines. handle_line parses a line, offers a control response to whoever waits for
 * it, then updates the wake-up and turn state and finally emits the line's own event. State
 * changes therefore reach the sink before the line that caused them. The hooks carry what concerns
 * the session outside the stream: replies, the conversation id, the usage-limits request and
 * capability evidence.
 */
#include <utility>

#include "claude/claude_stdin_messages.h"
#include "claude/claude_stream.h"
#include "claude/claude_stream_json.h"
#include "claude/scheduled_wakeup.h"

namespace vellumark::claude {
namespace {

using Json = nlohmann::ordered_json;

// Returns a copy, so the text stays valid after the line it came from is moved into an event.
std::optional<std::string> optional_string(const Json* value) {
  const std::string* text = json_string(value);
  return text != nullptr ? std::optional<std::string>(*text) : std::nullopt;
}

Json copy_or_null(const Json* value) { return value != nullptr ? *value : Json(); }

// A turn can show itself in two ways: as a whole assistant message with a content array, or as the
// message_start of a streamed one. Either suffices, so it works with and without partial output.
bool starts_assistant_message(const Json& line, const std::string& type) {
  if (type == "assistant") {
    const Json* message = json_member(line, "message");
    const Json* content = json_member(message, "content");
    return json_string_is(json_member(message, "role"), "assistant") && content != nullptr &&
           content->is_array();
  }
  if (type == "stream_event") {
    const Json* event = json_member(line, "event");
    return json_string_is(json_member(event, "type"), "message_start") &&
           json_string_is(json_member(json_member(event, "message"), "role"), "assistant");
  }
  return false;
}

}  // namespace

struct ClaudeStreamTranslator::State {
  std::string session_id;
  // Held by reference, so the hooks must outlive the translator.
  ClaudeReaderHooks& hooks;
  ClaudeEventSink sink;
  std::optional<std::string> conversation_id{};
  bool turn_running = false;
  bool protocol_confirmed = false;
  ScheduledWakeupTracker wakeups{};

  // Each event carries the conversation id known at that moment, which is none until a system line
  // has brought one.
  void emit(std::string kind, Json data, std::optional<std::string> text = std::nullopt,
            std::optional<std::string> request_id = std::nullopt,
            std::optional<std::string> request_method = std::nullopt) const {
    sink(ClaudeEvent{.sessionId = session_id,
                     .kind = std::move(kind),
                     .conversationId = conversation_id,
                     .text = std::move(text),
                     .requestId = std::move(request_id),
                     .requestMethod = std::move(request_method),
                     .data = std::move(data)});
  }

  // A reply some command waits for goes to it and nowhere else.
  bool route_reply(const Json& line) const {
    const std::string* id = json_string(json_member(json_member(line, "response"), "request_id"));
    // The line stays ours when nobody takes it, so the waiter gets a copy.
    return id != nullptr && hooks.deliver_control_reply(*id, line);
  }

  void track_wakeups(const Json& line) {
    auto pending = track_scheduled_wakeup(wakeups, line);
    // No value means the line changed nothing about the wake-ups, so neither evidence nor an event
    // follows.
    if (!pending) return;
    hooks.record_capability("claude_scheduled_wakeup", "supported",
                            "Validated ScheduleWakeup input and its successful correlated result.");
    emit("schedule/changed", Json{{"pending", *pending}});
  }

  void track_turn(const Json& line, const std::string& type) {
    // Sub-agents run inside the main turn; their lines neither start nor end it.
    if (!is_main_thread_transcript_entry(line)) return;
    // The flag lets only the first assistant line of a turn report its start. For example,
    // message_start, assistant, result, assistant gives two "turn/started" events: one for the
    // first line and one for the last.
    if (!turn_running && starts_assistant_message(line, type)) {
      // A starting turn uses up the pending wake-up, and the interface learns this before it hears
      // of the turn.
      if (wakeups.pending) {
        wakeups.pending = false;
        emit("schedule/changed", Json{{"pending", false}});
      }
      emit("turn/started", Json::object());
      turn_running = true;
    }
    if (type == "result") turn_running = false;
  }

  void capture_session_id(const Json& line) {
    const Json* id = json_member(line, "session_id");
    // The second spelling is tried only when the first is missing; a "session_id" that is not a
    // string does not fall back to it.
    if (id == nullptr) id = json_member(line, "sessionId");
    if (const std::string* text = json_string(id)) conversation_id = *text;
    // A system line without an id still passes when an earlier one brought it, and then the rest
    // is repeated with the known id.
    if (!conversation_id) return;
    hooks.record_capability("claude_session", "supported",
                            "Claude Code emitted a stream-json session event with an ID.");
    if (json_string_is(json_member(line, "subtype"), "init")) {
      hooks.record_capability("claude_handshake", "supported",
                              "Claude Code emitted a session initialization event with an ID.");
    }
    hooks.store_conversation_id(*conversation_id);
    protocol_confirmed = true;
  }

  void emit_stream_event(Json line) const {
    const Json* event = json_member(line, "event");
    // Text deltas are recognised by their "text" string alone, whatever the event's type. A delta
    // without one is named after the event, so "content_block_delta" becomes
    // "stream/content_block_delta".
    if (auto delta = optional_string(json_member(json_member(event, "delta"), "text"))) {
      emit("message/delta", std::move(line), std::move(delta));
      return;
    }
    const std::string* event_type = json_string(json_member(event, "type"));
    std::string kind = "stream/" + (event_type != nullptr ? *event_type : std::string("event"));
    emit(std::move(kind), std::move(line));
  }

  // Reached only when no waiting command took the reply. The usage-limits answer is told apart by
  // its fixed request id, and just its inner "response" is passed on, or null if it has none.
  void emit_control_response(Json line) const {
    const Json* response = json_member(line, "response");
    if (json_string_is(json_member(response, "request_id"), kRateLimitsRequestId)) {
      emit("account/rateLimits", copy_or_null(json_member(response, "response")), std::nullopt,
           std::string(kRateLimitsRequestId), "get_usage");
      return;
    }
    auto text = extract_claude_message_text(line);
    emit("claude/control_response", std::move(line), std::move(text));
  }

  void emit_line_event(Json line, const std::string& type) {
    if (type == "system") {
      // The id is captured before the event is emitted, so even the first "session/started"
      // carries it.
      capture_session_id(line);
      emit("session/started", std::move(line));
    } else if (type == "result") {
      // Asked before the turn is reported, so the limits follow the turn's end.
      hooks.request_rate_limits();
      // Here and in the branches below, the text is copied out before the line is moved; in a
      // single call the order of the two would not be certain.
      auto text = optional_string(json_member(line, "result"));
      emit("turn/completed", std::move(line), std::move(text));
    } else if (type == "assistant") {
      auto text = extract_claude_message_text(line);
      emit("assistant/message", std::move(line), std::move(text));
    } else if (type == "stream_event") {
      emit_stream_event(std::move(line));
    } else if (type == "control_request") {
      // Forwarded to the interface; Claude Code's own requests are never answered here.
      const Json* request = json_member(line, "request");
      emit("interaction/request", copy_or_null(request), std::nullopt,
           optional_string(json_member(line, "request_id")),
           optional_string(json_member(request, "subtype")));
    } else if (type == "control_response") {
      emit_control_response(std::move(line));
    } else {
      // Types not known here are still forwarded under their own name: a "user" line becomes
      // "claude/user".
      auto text = extract_claude_message_text(line);
      emit("claude/" + type, std::move(line), std::move(text));
    }
  }
};

ClaudeStreamTranslator::ClaudeStreamTranslator(std::string session_id, ClaudeReaderHooks& hooks,
                                               ClaudeEventSink sink)
    : state_(std::make_unique<State>(
          State{.session_id = std::move(session_id), .hooks = hooks, .sink = std::move(sink)})) {}

ClaudeStreamTranslator::~ClaudeStreamTranslator() = default;

void ClaudeStreamTranslator::handle_line(std::string_view line) {
  // Parsing without exceptions turns broken JSON into a discarded value. That is not an object, so
  // the type lookup finds nothing and the line is dropped, as is one without a string "type".
  Json parsed = Json::parse(line, nullptr, false);
  const std::string* type_text = json_string_member(parsed, "type");
  if (type_text == nullptr) return;
  // The line is moved into its event, so the type is kept apart.
  const std::string type = *type_text;
  // A reply that was taken ends here and leaves no event and no change of state.
  if (type == "control_response" && state_->route_reply(parsed)) return;
  state_->track_wakeups(parsed);
  state_->track_turn(parsed, type);
  state_->emit_line_event(std::move(parsed), type);
}

bool ClaudeStreamTranslator::protocol_confirmed() const { return state_->protocol_confirmed; }

const std::optional<std::string>& ClaudeStreamTranslator::conversation_id() const {
  // The reference points into the translator's state: it must not outlive the translator, and a
  // later system line can change its value.
  return state_->conversation_id;
}

}  // namespace vellumark::claude
