#include "codex/codex_event.h"

namespace vellumark::codex {

std::string codex_event_channel(std::string_view session_id) {
  return "vellumark:codex-event:" + std::string(session_id);
}

void emit_codex_event(const platform::AppHandle& app, std::string_view channel,
                      const CodexEvent& event) {
  auto payload = records::encode(event);
  if (payload && app) (void)app->emit_event(channel, *payload);
}

}  // namespace vellumark::codex
