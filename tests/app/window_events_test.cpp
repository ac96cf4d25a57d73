#include <gtest/gtest.h>

#include "app/window_events.h"
#include "claude/claude_session_fixture.h"
#include "platform/headless_shell.h"
#include "terminal/terminal_manager.h"

namespace vellumark {
namespace {

// Records, when it is stopped, how many terminals and Claude sessions were still running.
class RecordingSession : public StoppableSession {
 public:
  RecordingSession(std::vector<std::string>* stopped, const AppState* state)
      : stopped_(stopped), state_(state) {}
  void stop() override {
    stopped_->push_back(
        "codex after " + std::to_string(state_->terminals->size()) + " terminals, before " +
        std::to_string(state_->claude_sessions->session_ids().size()) + " Claude session");
  }

 private:
  std::vector<std::string>* stopped_;
  const AppState* state_;
};

struct Sessions {
  testing::StandInClaude claude{testing::stand_in::kHang};
  std::vector<std::string> stopped;
  AppState state;
  Sessions() {
    state.terminals = std::make_shared<terminal::TerminalManager>();
    state.codex_sessions = std::make_shared<StoppableSessions>();
    state.claude_sessions = claude::new_claude_session_registry();
    for (const char* id : {"t1", "t2"}) {
      EXPECT_TRUE(state.terminals->start_shell(nullptr, id, "/", "/bin/cat"));
    }
    state.codex_sessions->insert("c", std::make_shared<RecordingSession>(&stopped, &state));
    EXPECT_TRUE(
        claude::start_claude_code_session(*state.claude_sessions, nullptr, claude.start("a")));
  }
};

TEST(WindowEvents, OnlyTheDestructionOfMainStopsSessionsTerminalsFirstClaudeLast) {
  Sessions s;
  handle_window_event("splashscreen", platform::WindowEvent::Destroyed, &s.state);
  handle_window_event("main", platform::WindowEvent::CloseRequested, &s.state);
  handle_window_event("Main", platform::WindowEvent::Destroyed, &s.state);
  EXPECT_TRUE(s.stopped.empty());
  EXPECT_EQ(s.state.claude_sessions->session_ids().size(), 1u);
  ASSERT_TRUE(s.claude.started());
  pid_t claude = s.claude.pid();

  handle_window_event("main", platform::WindowEvent::Destroyed, &s.state);
  EXPECT_EQ(s.stopped,
            (std::vector<std::string>{"codex after 0 terminals, before 1 Claude session"}));
  EXPECT_TRUE(s.state.claude_sessions->session_ids().empty());
  EXPECT_FALSE(testing::process_alive(claude));

  handle_window_event("main", platform::WindowEvent::Destroyed,
                      &s.state);  // nothing left: no change
  EXPECT_EQ(s.stopped.size(), 1u);
}

TEST(MenuEvents, ReEmitsKnownIdsAndMinimisesMain) {
  platform::HeadlessShell shell("/tmp", "/tmp");
  shell.create_configured_windows();
  handle_menu_event(shell, "show-about");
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
