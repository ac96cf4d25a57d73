#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "claude/claude_event.h"
#include "platform/unique_fd.h"

namespace vellumark::claude {

// What the stream reader needs of the session it reads for; the session table implements it.
class ClaudeReaderHooks {
 public:
  virtual ~ClaudeReaderHooks() = default;
  // Hands a "control_response" line to the control request waiting under the id; false when
  // none waits (the session is gone, or nothing is pending under that id).
  virtual bool deliver_control_reply(const std::string& request_id,
                                     nlohmann::ordered_json line) = 0;
  // Stores the conversation id Claude Code reported in the session's table entry, if it is
  // still there.
  virtual void store_conversation_id(const std::string& conversation_id) = 0;
  // Writes the usage-limits request to the session, if it is still there; failures ignored.
  virtual void request_rate_limits() = 0;
  // Capability evidence for the tool "claude" and the session's executable.
  virtual void record_capability(std::string_view capability, std::string_view status,
                                 std::string_view sentence) = 0;
};

using ClaudeEventSink = std::function<void(ClaudeEvent)>;

// Turns Claude Code's stream-json output lines into events, in line order, keeping the state of
// one session's stream: the conversation id, whether a turn runs, whether the protocol was
// confirmed, and the scheduled wake-ups.
class ClaudeStreamTranslator {
 public:
  ClaudeStreamTranslator(std::string session_id, ClaudeReaderHooks& hooks, ClaudeEventSink sink);
  ~ClaudeStreamTranslator();
  ClaudeStreamTranslator(const ClaudeStreamTranslator&) = delete;
  ClaudeStreamTranslator& operator=(const ClaudeStreamTranslator&) = delete;

  // One line of standard output, its line ending removed.
  void handle_line(std::string_view line);
  bool protocol_confirmed() const;
  const std::optional<std::string>& conversation_id() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Reads the descriptor to its end, line by line (a line feed ends a line, a carriage return
// before it is dropped, a line may be of any length); lines that are not valid UTF-8 are
// skipped. Through buffers of 8,192 bytes.
void read_claude_lines(int fd, const std::function<void(std::string_view)>& on_line);

// Standard error drained on a thread of its own from the start, so a child that writes much
// there never stalls on a full pipe; keeps the last 64 KiB of its non-blank lines.
class ClaudeStderrTail {
 public:
  static std::unique_ptr<ClaudeStderrTail> start(platform::UniqueFd stderr_pipe);
  virtual ~ClaudeStderrTail() = default;
  // Waits for the end of standard error and gives the kept lines joined with "\n".
  virtual std::string finish() = 0;
};

// The capability verdict of a session whose stream ended before Claude Code confirmed its
// protocol, from what it wrote to standard error.
void record_unconfirmed_claude_session(ClaudeReaderHooks& hooks, std::string_view stderr_text);

// The text of a line's message content (see the reader), none when empty.
std::optional<std::string> extract_claude_message_text(const nlohmann::ordered_json& line);
// The same for a transcript record parsed without member order (the resume history).
std::optional<std::string> extract_claude_message_text(const nlohmann::json& record);

// False for lines of a sub-agent rather than of the main conversation.
bool is_main_thread_transcript_entry(const nlohmann::ordered_json& entry);

}  // namespace vellumark::claude
