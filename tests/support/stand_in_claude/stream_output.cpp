/*
 * Builds the JSON lines of a session and writes them to standard output, keeping a small tally of
 * the current turn. The builders only return values, and nothing goes out until line() or
 * raw_line() is called. Those two pass the value through note(), which updates the result count
 * and last text, and then through write(), which sends and logs the bytes. bulk() goes straight to
 * write(), so its lines leave the tally alone. The id counters run on for the whole session, while
 * begin_turn() resets just the tally.
 */
#include "support/stand_in_claude/stream_output.h"

#include <unistd.h>

#include <cstdio>

#include "support/stand_in_claude/line_io.h"

namespace vellumark::stand_in_claude {

namespace {

// Pads with zeros to at least the width: 7 at width 6 gives "000007", and a longer number is kept
// whole. The largest 64-bit value has 20 digits, so the buffer holds it. The cast makes the
// argument match %llu where std::uint64_t is another type.
std::string numbered(const char* prefix, std::uint64_t number, int width) {
  char digits[32];
  std::snprintf(digits, sizeof digits, "%0*llu", width, static_cast<unsigned long long>(number));
  return prefix + std::string(digits);
}

}  // namespace

void StreamOutput::write(std::string_view bytes) {
  // Logging comes after the write, so bytes whose write failed are not logged.
  if (!write_all(STDOUT_FILENO, bytes)) throw OutputClosed{};
  log_.stdout_bytes(bytes);
}

void StreamOutput::note(const Json& value) {
  if (!value.is_object()) return;
  auto type = value.find("type");
  if (type == value.end() || !type->is_string()) return;
  // Counted before the line is written, so a result whose write throws is counted too.
  if (*type == "result") ++results_;
  if (*type != "assistant") return;
  auto message = value.find("message");
  if (message == value.end() || !message->is_object()) return;
  auto content = message->find("content");
  if (content == message->end() || !content->is_array()) return;
  std::string text;
  for (const Json& block : *content) {
    // find() gives end() on a block that is not an object, so such blocks are passed over, as are
    // tool_use blocks without "text". Text blocks are joined with nothing between: "a" and "b"
    // give "ab".
    auto piece = block.find("text");
    if (piece != block.end() && piece->is_string()) text += piece->get<std::string>();
  }
  // A message without text, such as one with tool calls alone, keeps the earlier text of the turn.
  if (!text.empty()) last_text_ = text;
}

void StreamOutput::line(const Json& value) {
  note(value);
  write(compact(value) + "\n");
}

void StreamOutput::raw_line(std::string_view text) {
  // With exceptions off, text that is not JSON parses to a discarded value, which note() ignores;
  // the text is still written unchanged.
  note(Json::parse(text, nullptr, false));
  std::string bytes(text);
  bytes += '\n';
  write(bytes);
}

void StreamOutput::bulk(std::string_view lines) { write(lines); }

// The counter goes up first, so the first id ends in 000001.
std::string StreamOutput::next_message_id() { return numbered("msg_stand_in_", ++messages_, 6); }

std::string StreamOutput::next_tool_use_id() {
  return numbered("toolu_stand_in_", ++tool_uses_, 6);
}

// Twelve digits fill the last group of a UUID, so the first one ends in 000000000001.
std::string StreamOutput::next_uuid() { return numbered("00000000-0000-4000-8000-", ++uuids_, 12); }

// Takes a new uuid on each call, so a value built but not written leaves a gap in the numbers.
Json StreamOutput::stream_event(Json event) {
  return {{"type", "stream_event"},
          {"event", std::move(event)},
          {"session_id", session_id_},
          {"parent_tool_use_id", nullptr},
          {"uuid", next_uuid()}};
}

Json StreamOutput::message_start(const std::string& message_id) {
  return stream_event({{"type", "message_start"},
                       {"message",
                        {{"id", message_id},
                         {"type", "message"},
                         {"role", "assistant"},
                         {"model", model_},
                         {"content", Json::array()},
                         {"stop_reason", nullptr},
                         {"usage", {{"input_tokens", 12}, {"output_tokens", 1}}}}}});
}

Json StreamOutput::text_delta(std::string text) {
  return stream_event({{"type", "content_block_delta"},
                       {"index", 0},
                       {"delta", {{"type", "text_delta"}, {"text", std::move(text)}}}});
}

// The content should be an array of blocks, since note() takes text from an array alone.
Json StreamOutput::assistant(const std::string& message_id, Json content) {
  return {{"type", "assistant"},
          {"message",
           {{"id", message_id},
            {"type", "message"},
            {"role", "assistant"},
            {"model", model_},
            {"content", std::move(content)},
            {"stop_reason", nullptr},
            {"usage", {{"input_tokens", 12}, {"output_tokens", 8}}}}},
          {"session_id", session_id_},
          {"parent_tool_use_id", nullptr},
          {"uuid", next_uuid()}};
}

Json StreamOutput::assistant_text(const std::string& message_id, const std::string& text) {
  return assistant(message_id, Json::array({{{"type", "text"}, {"text", text}}}));
}

// Returns a bare content block, to be put in the array given to assistant(). It uses no counter,
// so it can be const.
Json StreamOutput::tool_use(const std::string& tool_use_id, const std::string& name,
                            Json input) const {
  return {{"type", "tool_use"}, {"id", tool_use_id}, {"name", name}, {"input", std::move(input)}};
}

Json StreamOutput::tool_result(const std::string& tool_use_id, const std::string& content,
                               bool is_error) {
  Json block = {{"type", "tool_result"}, {"tool_use_id", tool_use_id}, {"content", content}};
  // The member is left out on success rather than written as false.
  if (is_error) block["is_error"] = true;
  return {{"type", "user"},
          {"message", {{"role", "user"}, {"content", Json::array({block})}}},
          {"session_id", session_id_},
          {"parent_tool_use_id", nullptr},
          {"uuid", next_uuid()}};
}

// The flag sets both "subtype" and "is_error", so the two agree; durations, cost and usage are
// fixed.
Json StreamOutput::result(const std::string& text, bool is_error) {
  return {{"type", "result"},         {"subtype", is_error ? "error_during_execution" : "success"},
          {"is_error", is_error},     {"duration_ms", 40},
          {"duration_api_ms", 30},    {"num_turns", 1},
          {"result", text},           {"session_id", session_id_},
          {"total_cost_usd", 0.0012}, {"usage", {{"input_tokens", 12}, {"output_tokens", 8}}},
          {"uuid", next_uuid()}};
}

}  // namespace vellumark::stand_in_claude
