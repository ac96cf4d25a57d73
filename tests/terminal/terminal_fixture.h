#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "git_command/git_test_support.h"
#include "git_command/tool_search_path.h"
#include "platform/headless_shell.h"
#include "support/temp_dir.h"
#include "terminal/terminal_manager.h"

namespace vellumark::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Real shells on pseudo terminals under a headless shell that keeps every event, with a home,
// a configuration folder and a tool search path of the test's own.
class TerminalTest : public ::testing::Test {
 protected:
  TerminalTest()
      : home_env_("HOME", home_.path().string()),
        config_env_("XDG_CONFIG_HOME", (home_ / ".config").string()),
        shell_env_("SHELL", "/bin/bash"),
        app_(std::make_shared<platform::HeadlessShell>(data_.path(), data_.path())) {
    fs::create_directories(bin());
    std::string search_path = bin().string() + ":/usr/bin:/bin";
    replace_tool_path_discovery([search_path] { return search_path; });
    advance_tool_configuration_generation();
  }
  ~TerminalTest() override {
    (void)terminals_.stop_all();
    replace_tool_path_discovery(nullptr);
    advance_tool_configuration_generation();
  }

  fs::path bin() const { return folder_ / "bin"; }
  fs::path folder() const { return folder_.path(); }

  // An executable script in the test's bin folder.
  fs::path script(const std::string& name, const std::string& body) const {
    fs::path at = bin() / name;
    write_file(at, "#!/bin/sh\n" + body);
    fs::permissions(at, fs::perms::owner_all);
    return at;
  }

  void start_bash(const std::string& id) {
    auto started = terminals_.start_shell(app_, id, folder_.path().string(), "/bin/bash");
    ASSERT_TRUE(started) << started.error();
  }
  void type(const std::string& id, const std::string& text) {
    auto written = terminals_.write_input(id, text);
    ASSERT_TRUE(written) << written.error();
  }

  // Everything the session sent so far, and whether its last event came.
  struct Output {
    std::string text;
    bool exited = false;
    std::size_t events = 0;
  };
  // Only the events that came since the last call are parsed: waits poll this while megabytes
  // of output arrive, and parsing all of it each time made them slower than their deadlines.
  Output output(const std::string& id) const {
    auto& [scanned, seen] = outputs_[id];
    std::vector<platform::HeadlessShell::Event> events = app_->events();
    for (; scanned < events.size(); ++scanned) {
      const auto& event = events[scanned];
      if (event.name != "vellumark:terminal-output:" + id) continue;
      auto payload = nlohmann::json::parse(event.payload_json);
      EXPECT_EQ(payload["sessionId"], id);
      seen.text += payload["data"].get<std::string>();
      seen.exited = seen.exited || payload["exited"].get<bool>();
      ++seen.events;
    }
    return seen;
  }
  // Waits for the text to appear in the output; the output so far.
  std::string wait_for(const std::string& id, const std::string& needle,
                       std::chrono::seconds limit = 20s) const {
    auto give_up = std::chrono::steady_clock::now() + limit;
    for (;;) {
      std::string text = output(id).text;
      if (text.find(needle) != std::string::npos) return text;
      if (std::chrono::steady_clock::now() > give_up) {
        ADD_FAILURE() << "no \"" << needle
                      << "\" in: " << text.substr(text.size() > 2000 ? text.size() - 2000 : 0);
        return text;
      }
      std::this_thread::sleep_for(20ms);
    }
  }
  bool wait_for_exit(const std::string& id, std::chrono::seconds limit = 20s) const {
    auto give_up = std::chrono::steady_clock::now() + limit;
    while (!output(id).exited) {
      if (std::chrono::steady_clock::now() > give_up) return false;
      std::this_thread::sleep_for(20ms);
    }
    return true;
  }
  // Runs a command line in the shell and waits for it to finish; what it printed comes
  // between the markers "<<" and ">>" that its `printf` writes.
  std::string run(const std::string& id, const std::string& command) {
    std::string marker = "done" + std::to_string(++commands_);
    type(id, "printf '<<'; " + command + "; printf '>>%s\\n' " + marker + "\n");
    std::string text = wait_for(id, ">>" + marker);
    std::size_t end = text.rfind(">>" + marker);
    std::size_t begin = text.rfind("<<", end);
    return begin == std::string::npos ? text : text.substr(begin + 2, end - begin - 2);
  }

  TempDir home_;
  TempDir folder_;
  TempDir data_;
  ScopedEnvironment home_env_, config_env_, shell_env_;
  std::shared_ptr<platform::HeadlessShell> app_;
  terminal::TerminalManager terminals_;
  int commands_ = 0;
  // Per session: how many of the shell's events were looked at, and what they said.
  mutable std::map<std::string, std::pair<std::size_t, Output>> outputs_;
};

}  // namespace vellumark::testing
