#include "claude/claude_event.h"

namespace vellumark::claude {

std::string claude_event_channel(std::string_view session_id) {
  return "vellumark:claude-event:" + std::string(session_id);
}

void emit_claude_event(const platform::AppHandle& app, std::string_view channel,
                       const ClaudeEvent& event) {
  auto payload = records::encode(event);
  if (payload && app) (void)app->emit_event(channel, *payload);
}

}  // namespace vellumark::claude
