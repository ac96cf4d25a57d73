#include <gtest/gtest.h>

#include "app/window_events.h"
#include "platform/headless_shell.h"

namespace vellumark {
namespace {

class RecordingSession : public StoppableSession {
 public:
  RecordingSession(std::string name, std::vector<std::string>* stopped)
      : name_(std::move(name)), stopped_(stopped) {}
  void stop() override { stopped_->push_back(name_); }

 private:
  std::string name_;
  std::vector<std::string>* stopped_;
};

struct Sessions {
  std::vector<std::string> stopped;
  AppState state;
  Sessions() {
    state.terminals = std::make_shared<StoppableSessions>();
    state.codex_sessions = std::make_shared<StoppableSessions>();
    state.claude_sessions = std::make_shared<StoppableSessions>();
    state.terminals->insert("t1", std::make_shared<RecordingSession>("terminal", &stopped));
    state.terminals->insert("t2", std::make_shared<RecordingSession>("terminal", &stopped));
    state.codex_sessions->insert("c", std::make_shared<RecordingSession>("codex", &stopped));
    state.claude_sessions->insert("a", std::make_shared<RecordingSession>("claude", &stopped));
  }
};

TEST(WindowEvents, OnlyTheDestructionOfMainStopsSessionsTerminalsFirst) {
  Sessions s;
  handle_window_event("splashscreen", platform::WindowEvent::Destroyed, &s.state);
  handle_window_event("main", platform::WindowEvent::CloseRequested, &s.state);
  handle_window_event("Main", platform::WindowEvent::Destroyed, &s.state);
  EXPECT_TRUE(s.stopped.empty());

  handle_window_event("main", platform::WindowEvent::Destroyed, &s.state);
  EXPECT_EQ(s.stopped, (std::vector<std::string>{"terminal", "terminal", "codex", "claude"}));
  EXPECT_EQ(s.state.terminals->size(), 0u);

  handle_window_event("main", platform::WindowEvent::Destroyed,
                      &s.state);  // nothing left: no change
  EXPECT_EQ(s.stopped.size(), 4u);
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
