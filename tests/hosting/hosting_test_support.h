#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "git_command/git_test_support.h"
#include "git_command/ssh/ssh_test_support.h"
#include "git_command/tool_search_path.h"
#include "hosting/gh_deadlines.h"
#include "support/stand_in_gh.h"
#include "support/temp_dir.h"
#include "tool_compatibility/capability_evidence.h"

namespace vellumark::testing {

// A test with the stand-in gh as the only gh on the tool search path, a home, configuration and
// tool settings of its own, fresh capability evidence, and the fixed gh deadlines.
class WithStandInGh : public WithSshSettings {
 protected:
  WithStandInGh()
      : home_env_("HOME", home_.path().string()),
        config_env_("XDG_CONFIG_HOME", (home_ / ".config").string()),
        data_env_("XDG_DATA_HOME", (home_ / ".local/share").string()) {
    std::string search_path = gh_.bin().string() + ":/usr/bin:/bin";
    replace_tool_path_discovery([search_path] { return search_path; });
    advance_tool_configuration_generation();
    reset_tool_detection();
  }
  ~WithStandInGh() override {
    hosting::override_gh_deadlines(std::nullopt);
    replace_tool_path_discovery(nullptr);
    advance_tool_configuration_generation();
    reset_tool_detection();
  }

  std::string gh() const { return gh_.program().string(); }

  // The evidence held for one gh capability, as "status: sentence"; none when nothing is held.
  static std::optional<std::string> gh_evidence(std::string_view capability) {
    for (const ToolCapabilityRecord& record : tool_capability_records()) {
      if (record.tool == "gh" && record.capability == capability) {
        return record.status + ": " + record.evidence;
      }
    }
    return std::nullopt;
  }
  static std::size_t evidence_count() { return tool_capability_records().size(); }

  TempDir home_;
  ScopedEnvironment home_env_, config_env_, data_env_;
  StandInGh gh_;
};

}  // namespace vellumark::testing
