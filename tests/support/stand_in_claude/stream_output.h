#pragma once

// Standard output of the stand-in: stream-json lines as Claude Code writes them, each line
// written whole (one write) and logged.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "support/stand_in_claude/run_log.h"

namespace vellumark::stand_in_claude {

using Json = nlohmann::json;

// Standard output went away: the session ends.
struct OutputClosed {};

class StreamOutput {
 public:
  StreamOutput(const RunLog& log, std::string session_id, std::string model)
      : log_(log), session_id_(std::move(session_id)), model_(std::move(model)) {}

  const std::string& session_id() const { return session_id_; }
  const std::string& model() const { return model_; }

  // One line; throws OutputClosed when standard output fails.
  void line(const Json& value);
  void raw_line(std::string_view text);
  // Many lines at once, each already ending in a line feed (floods).
  void bulk(std::string_view lines);

  // A turn begins: no result and no text written in it yet.
  void begin_turn() {
    results_ = 0;
    last_text_.clear();
  }
  // "result" lines written since the turn began.
  int result_count() const { return results_; }
  // The text of the turn's last assistant text line, for a result the turn did not write.
  const std::string& last_text() const { return last_text_; }

  std::string next_message_id();
  std::string next_tool_use_id();
  std::string next_uuid();

  // {"type": "stream_event", "event": event, ...}
  Json stream_event(Json event);
  Json message_start(const std::string& message_id);
  Json text_delta(std::string text);
  // {"type": "assistant", "message": {"id", "role": "assistant", "content", ...}, ...}
  Json assistant(const std::string& message_id, Json content);
  Json assistant_text(const std::string& message_id, const std::string& text);
  Json tool_use(const std::string& tool_use_id, const std::string& name, Json input) const;
  // {"type": "user", "message": {"role": "user", "content": [tool_result]}, ...}
  Json tool_result(const std::string& tool_use_id, const std::string& content, bool is_error);
  Json result(const std::string& text, bool is_error);

 private:
  void write(std::string_view bytes);
  void note(const Json& value);
  const RunLog& log_;
  std::string session_id_;
  std::string model_;
  std::uint64_t messages_ = 0;
  std::uint64_t tool_uses_ = 0;
  std::uint64_t uuids_ = 0;
  int results_ = 0;
  std::string last_text_;
};

}  // namespace vellumark::stand_in_claude
