/*
 * Encodes messages for Claude Code as single JSON lines and queues them on the session's writer;
 * success means queued, not yet written.
 */
#include "claude/claude_stdin_messages.h"

namespace vellumark::claude {

std::expected<void, std::string> write_claude_message(ClaudeStdinWriter& writer,
                                                      const nlohmann::json& message) {
  std::string line;
  try {
    line = message.dump();
  } catch (const nlohmann::json::exception& error) {
    // Text that is not UTF-8 cannot be written as JSON.
    return std::unexpected(std::string("failed to encode Claude message: ") + error.what());
  }
  line += '\n';
  return writer.queue_line(std::move(line));
}

std::expected<void, std::string> request_claude_rate_limits(ClaudeStdinWriter& writer) {
  // Each braced list holds only pairs led by a string, which nlohmann::json turns into an object
  // rather than an array.
  return write_claude_message(writer,
                              {{"type", "control_request"},
                               {"request_id", kRateLimitsRequestId},
                               {"request", {{"subtype", "get_usage"}, {"skip_behaviors", true}}}});
}

}  // namespace vellumark::claude
