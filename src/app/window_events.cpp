/*
 * Turns window and menu notices from the shell into action: the end of the main window stops the
 * running sessions, and a menu choice becomes an event for the page or a window call. Nothing is
 * kept here between calls.
 */
#include "app/window_events.h"

#include <array>

#include "claude/claude_session_lifecycle.h"
#include "codex/codex_session_lifecycle.h"
#include "terminal/terminal_manager.h"

namespace vellumark {
namespace {

constexpr std::array<std::string_view, 6> kMenuEvents = {
    "focus-reference-filter", "check-for-updates",      "show-about",
    "open-repository-folder", "open-repository-in-ide", "open-worktrees",
};

}  // namespace

void handle_window_event(std::string_view label, platform::WindowEvent event, AppState* state) {
  // The caller's state pointer stays null until setup succeeds, so a window destroyed before then
  // has no sessions to end.
  if (label != "main" || event != platform::WindowEvent::Destroyed || state == nullptr) return;
  if (state->terminals) (void)state->terminals->stop_all();
  if (state->codex_sessions) codex::stop_all_codex_sessions(*state->codex_sessions);
  if (state->claude_sessions) claude::stop_all_claude_sessions(*state->claude_sessions);
}

void handle_menu_event(platform::WindowShell& shell, std::string_view menu_id) {
  for (std::string_view event : kMenuEvents) {
    // A listed id doubles as the event name.
    if (menu_id == event) {
      (void)shell.emit_event(event, "null");
      return;
    }
  }
  if (menu_id == "minimize-window" && shell.has_window("main")) {
    (void)shell.minimize_window("main");
  }
}

}  // namespace vellumark
