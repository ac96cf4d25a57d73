/*
 * Calls the window and menu event handlers directly, with child processes behind the sessions and
 * a headless shell in place of real windows. Destroying the main window has to empty the three
 * session registries in the application state and end the Codex and Claude processes, while other
 * windows and a mere close request leave them alone. Known menu ids go out again as shell events,
 * but minimising acts on the window itself.
 */
#include <gtest/gtest.h>

#include "app/window_events.h"
#include "claude/claude_session_fixture.h"
#include "codex/codex_session_lifecycle.h"
#include "codex/codex_session_start.h"
#include "platform/headless_shell.h"
#include "support/stand_in_codex.h"
#include "terminal/terminal_manager.h"

namespace vellumark {
namespace {

struct Sessions {
  testing::StandInClaude claude{testing::stand_in::kHang};
  testing::ScriptedCodex codex;
  testing::TempDir work;
  AppState state;
  Sessions() {
    state.terminals = std::make_shared<terminal::TerminalManager>();
    state.codex_sessions = codex::new_codex_session_registry();
    state.claude_sessions = claude::new_claude_session_registry();
    // Without a file argument cat waits for input, so these terminals do not end by themselves.
    for (const char* id : {"t1", "t2"}) {
      EXPECT_TRUE(state.terminals->start_shell(nullptr, id, "/", "/bin/cat"));
    }
    EXPECT_TRUE(codex::start_codex_app_server_session(
        *state.codex_sessions, nullptr,
        {"c", work.path().string(), std::nullopt, codex.program().string()}));
    EXPECT_TRUE(
        claude::start_claude_code_session(*state.claude_sessions, nullptr, claude.start("a")));
  }
  pid_t codex_pid() const {
    // The pid arrives in an event that may lag behind the session start; -1 means none came within
    // 30 seconds.
    auto started = codex.wait_for_event("started", std::chrono::seconds(30));
    return started ? started->value("pid", -1) : -1;
  }
};

TEST(WindowEvents, OnlyTheDestructionOfMainStopsTerminalsCodexAndClaudeSessions) {
  Sessions s;
  handle_window_event("splashscreen", platform::WindowEvent::Destroyed, &s.state);
  handle_window_event("main", platform::WindowEvent::CloseRequested, &s.state);
  // Labels are compared by exact case, so this is not the main window.
  handle_window_event("Main", platform::WindowEvent::Destroyed, &s.state);
  EXPECT_EQ(s.state.terminals->size(), 2u);
  EXPECT_EQ(s.state.codex_sessions->session_ids().size(), 1u);
  EXPECT_EQ(s.state.claude_sessions->session_ids().size(), 1u);
  ASSERT_TRUE(s.claude.started());
  // Both pids are taken while the processes run, so that their end can be checked after the
  // registries are empty.
  pid_t claude = s.claude.pid();
  pid_t codex = s.codex_pid();
  ASSERT_TRUE(testing::process_alive(codex));

  handle_window_event("main", platform::WindowEvent::Destroyed, &s.state);
  EXPECT_EQ(s.state.terminals->size(), 0u);
  EXPECT_TRUE(s.state.codex_sessions->session_ids().empty());
  EXPECT_TRUE(s.state.claude_sessions->session_ids().empty());
  EXPECT_FALSE(testing::process_alive(codex));
  EXPECT_FALSE(testing::process_alive(claude));

  handle_window_event("main", platform::WindowEvent::Destroyed,
                      &s.state);  // nothing left: no change
  EXPECT_TRUE(s.state.codex_sessions->session_ids().empty());
}

TEST(MenuEvents, ReEmitsKnownIdsAndMinimisesMain) {
  platform::HeadlessShell shell("/tmp", "/tmp");
  shell.create_configured_windows();
  handle_menu_event(shell, "show-about");
  // An id in another letter case is unknown and emits nothing. Minimising emits nothing either,
  // which is why four calls leave two events.
  handle_menu_event(shell, "Show-About");
  handle_menu_event(shell, "open-worktrees");
  handle_menu_event(shell, "minimize-window");
  auto events = shell.events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].name, "show-about");
  EXPECT_EQ(events[0].payload_json, "null");
  EXPECT_EQ(events[1].name, "open-worktrees");
  EXPECT_TRUE(shell.window("main")->minimized);

  ASSERT_TRUE(shell.close_window("main"));
  handle_menu_event(shell, "minimize-window");  // no main window: nothing happens
  EXPECT_EQ(shell.events().size(), 2u);
}

}  // namespace
}  // namespace vellumark
