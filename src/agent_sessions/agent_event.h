#pragma once

// The channel of an agent session's events for the interface, and how one is emitted.

#include <string>
#include <string_view>

#include "platform/window_shell.h"
#include "records/record_fields.h"

namespace vellumark::agent_sessions {

// "vellumark:", the agent ("claude"), "-event:" and the session id.
std::string agent_event_channel(std::string_view agent, std::string_view session_id);

// Emits the event record on the channel; a failure is ignored (the page may be gone).
template <typename Event>
void emit_agent_event(const platform::AppHandle& app, std::string_view channel,
                      const Event& event) {
  if (!app) return;  // no window: nothing to encode for
  auto payload = records::encode(event);
  if (payload) (void)app->emit_event(channel, *payload);
}

}  // namespace vellumark::agent_sessions
