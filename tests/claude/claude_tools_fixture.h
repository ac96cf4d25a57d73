#pragma once

// The stand-in Claude Code and desktop terminal on a tool search path of the test's own, with a
// home, a configuration folder and a Claude configuration folder of the test's own.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "git_command/git_test_support.h"
#include "git_command/tool_search_path.h"
#include "support/stand_in_claude.h"
#include "support/stand_in_terminal.h"
#include "support/temp_dir.h"
#include "tool_compatibility/capability_evidence.h"

namespace vellumark::testing {

class ClaudeToolsTest : public ::testing::Test {
 protected:
  ClaudeToolsTest()
      : home_env_("HOME", home_.path().string()),
        config_env_("XDG_CONFIG_HOME", (home_ / ".config").string()),
        claude_config_env_("CLAUDE_CONFIG_DIR", (home_ / "claude-config").string()) {
    search({claude_.bin(), terminal_.bin()});
    reset_tool_detection();
  }
  ~ClaudeToolsTest() override {
    replace_tool_path_discovery(nullptr);
    advance_tool_configuration_generation();
    reset_tool_detection();
  }

  // The tool search path: these folders, then the system's.
  void search(const std::vector<std::filesystem::path>& folders) {
    std::string path;
    for (const auto& folder : folders) path += folder.string() + ":";
    path += "/usr/bin:/bin";
    replace_tool_path_discovery([path] { return path; });
    advance_tool_configuration_generation();
  }

  std::filesystem::path claude_config() const { return home_ / "claude-config"; }

  TempDir home_;
  ScopedEnvironment home_env_;
  ScopedEnvironment config_env_;
  ScopedEnvironment claude_config_env_;
  ScriptedClaude claude_;
  RecordingTerminal terminal_;
};

}  // namespace vellumark::testing
