#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "built_programs.h"
#include "support/temp_dir.h"
#include "webdriver.h"
#include "x_display.h"

namespace vellumark::e2e {

// The real program in a window of its own: a fresh Xvfb, a temp HOME, no session bus and no
// accessibility bus, and a WebDriver session that started the test build of the application.
// Journeys start as a returning user (an "onboarding.json" is there, so setup does not open by
// itself) unless they ask for a first run.
struct FirstRun {};
// With arguments on the program's command line, as typed after "vellumark" in a terminal.
struct CommandLine {};

class WindowSession {
 public:
  explicit WindowSession(const std::string& name);
  // As a new user: no state file at all, so the first-run setup opens.
  WindowSession(const std::string& name, const Environment& extra_environment, FirstRun);
  // Started with arguments of its own.
  WindowSession(const std::string& name, CommandLine, std::vector<std::string> arguments);
  // With more variables in the program's environment (the test build's switches).
  WindowSession(const std::string& name, const Environment& extra_environment);
  // On a home folder that outlives the session (the test owns it), so a second run of the
  // program finds what the first one stored.
  WindowSession(const std::string& name, const std::filesystem::path& existing_home,
                const Environment& extra_environment = {});
  // The same, started from another copy of the test program (one that an update may replace).
  WindowSession(const std::string& name, const std::filesystem::path& existing_home,
                const Environment& extra_environment, const std::filesystem::path& program);

  WebDriver& driver() { return *driver_; }
  XClient& x() { return *x_; }
  // The X display the program runs on, for a connection of the test's own.
  const std::string& display() const { return xvfb_->display(); }
  const std::filesystem::path& home() const { return home_path_; }
  std::filesystem::path opened_log() const { return home_path_ / "opened.log"; }
  // Every call the page made, one JSON line {command, args} each, in the order they came.
  std::filesystem::path bridge_log() const { return home_path_ / "bridge.log"; }
  // Answers for the next native file or folder choosers, in order: a path each, "" for a
  // cancelled chooser. Appends to what is still queued; may be called while the program runs.
  void queue_chooser_answers(const std::vector<std::string>& answers);
  // What each chooser asked so far: one JSON object {kind: "open"|"save", options} a line.
  std::filesystem::path chooser_requests() const { return home_path_ / "chooser-queue.asked"; }
  std::filesystem::path chooser_queue() const { return home_path_ / "chooser-queue"; }
  // Where screenshots and logs of this session are kept.
  static std::filesystem::path artifacts();

  // The result of a script run as `async (ipc) => ...` in the main page.
  std::expected<Json, std::string> in_page(
      const std::string& body, std::chrono::milliseconds timeout = std::chrono::seconds(20));

 private:
  void start(const std::string& name, const Environment& extra_environment);

  testing::TempDir home_;
  std::filesystem::path home_path_ = home_.path();
  bool first_run_ = false;
  std::filesystem::path program_ = automation_program();
  std::vector<std::string> arguments_;
  std::unique_ptr<XvfbServer> xvfb_;
  std::unique_ptr<XClient> x_;
  std::unique_ptr<WebDriver> driver_;
};

// Polls until the condition holds or the time is up.
bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit);

}  // namespace vellumark::e2e
