#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "configuration/tool_config.h"
#include "git_command/git_test_support.h"
#include "git_command/ssh/ssh_test_support.h"
#include "git_command/tool_search_path.h"
#include "support/temp_dir.h"
#include "tool_compatibility/capability_evidence.h"

namespace vellumark::testing {

namespace fs = std::filesystem;

// Stand-in tools on a search path of the test's own, with tool settings of its own: each script
// answers from canned text and appends its arguments (one a line), its working folder and its input
// to "<name>.log".
class StandInTools : public WithSshSettings {
 protected:
  StandInTools()
      : home_env_("HOME", home_.path().string()),
        config_env_("XDG_CONFIG_HOME", (home_ / ".config").string()) {
    fs::create_directories(bin());
    std::string search_path = bin().string() + ":/usr/bin:/bin";
    replace_tool_path_discovery([search_path] { return search_path; });
    advance_tool_configuration_generation();
    reset_tool_detection();
  }
  ~StandInTools() override {
    replace_tool_path_discovery(nullptr);
    advance_tool_configuration_generation();
    reset_tool_detection();
  }

  fs::path bin() const { return folder_ / "bin"; }
  fs::path log_of(const std::string& name) const { return folder_ / (name + ".log"); }
  std::string log(const std::string& name) const {
    return fs::exists(log_of(name)) ? read_file(log_of(name)) : "";
  }

  // A script whose body runs after the logging lines; replaced through a rename, as an
  // installer would.
  fs::path stand_in(const std::string& name, const std::string& body, const fs::path& folder = {}) {
    fs::path at = (folder.empty() ? bin() : folder) / name;
    fs::path fresh = at.string() + ".new";
    write_script(fresh, "log=" + quoted(log_of(name)) +
                            "\nfor a in \"$@\"; do printf 'arg:%s\\n' \"$a\" >> \"$log\"; done\n"
                            "printf 'cwd:%s\\n' \"$(pwd)\" >> \"$log\"\n" +
                            body);
    fs::rename(fresh, at);
    return at;
  }
  // A tool that prints `version` for "--version" and runs `body` for anything else.
  fs::path versioned(const std::string& name, const std::string& version,
                     const std::string& body = "exit 0\n") {
    return stand_in(name, "if [ \"$1\" = --version ]; then printf '%s\\n' " +
                              quoted(fs::path(version)) + "; exit 0; fi\n" + body);
  }
  // How many times the tool was asked for its version.
  int version_reads(const std::string& name) const {
    std::string text = log(name);
    int count = 0;
    for (std::size_t at = text.find("arg:--version\n"); at != std::string::npos;
         at = text.find("arg:--version\n", at + 1)) {
      ++count;
    }
    return count;
  }

  static std::size_t thread_count() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/task")) ++count;
    return count;
  }

  TempDir home_;
  TempDir folder_;
  ScopedEnvironment home_env_, config_env_;
};

}  // namespace vellumark::testing
