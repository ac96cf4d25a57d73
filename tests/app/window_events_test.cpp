#include <gtest/gtest.h>

#include "app/window_events.h"
#include "platform/headless_shell.h"
#include "terminal/terminal_manager.h"

namespace vellumark {
namespace {

// Records its name and how many terminals were still registered when it was stopped.
class RecordingSession : public StoppableSession {
 public:
  RecordingSession(std::string name, std::vector<std::string>* stopped,
                   const terminal::TerminalManager* terminals)
      : name_(std::move(name)), stopped_(stopped), terminals_(terminals) {}
  void stop() override {
    stopped_->push_back(name_ + " after " + std::to_string(terminals_->size()) + " terminals");
  }

 private:
  std::string name_;
  std::vector<std::string>* stopped_;
  const terminal::TerminalManager* terminals_;
};

struct Sessions {
  std::vector<std::string> stopped;
  AppState state;
  Sessions() {
    state.terminals = std::make_shared<terminal::TerminalManager>();
    state.codex_sessions = std::make_shared<StoppableSessions>();
    state.claude_sessions = std::make_shared<StoppableSessions>();
    for (const char* id : {"t1", "t2"}) {
      EXPECT_TRUE(state.terminals->start_shell(nullptr, id, "/", "/bin/cat"));
    }
    state.codex_sessions->insert(
        "c", std::make_shared<RecordingSession>("codex", &stopped, state.terminals.get()));
    state.claude_sessions->insert(
        "a", std::make_shared<RecordingSession>("claude", &stopped, state.terminals.get()));
  }
};

TEST(WindowEvents, OnlyTheDestructionOfMainStopsSessionsTerminalsFirst) {
  Sessions s;
  handle_window_event("splashscreen", platform::WindowEvent::Destroyed, &s.state);
  handle_window_event("main", platform::WindowEvent::CloseRequested, &s.state);
  handle_window_event("Main", platform::WindowEvent::Destroyed, &s.state);
  EXPECT_TRUE(s.stopped.empty());

  handle_window_event("main", platform::WindowEvent::Destroyed, &s.state);
  EXPECT_EQ(s.stopped,
            (std::vector<std::string>{"codex after 0 terminals", "claude after 0 terminals"}));

  handle_window_event("main", platform::WindowEvent::Destroyed,
                      &s.state);  // nothing left: no change
  EXPECT_EQ(s.stopped.size(), 2u);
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
