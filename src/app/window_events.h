#pragma once

#include <string_view>

#include "lib/app_state.h"
#include "platform/window_shell.h"

namespace vellumark {

// Only the destruction of "main" acts: it ends every terminal, then every Codex session, then
// every Claude session, with their child processes.
void handle_window_event(std::string_view label, platform::WindowEvent event, AppState* state);

// Re-emits the menu choices the interface listens to, or minimises "main"; other ids are ignored.
void handle_menu_event(platform::WindowShell& shell, std::string_view menu_id);

}  // namespace vellumark
