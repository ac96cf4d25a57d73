#include "tool_compatibility/compatibility_report.h"

#include <gtest/gtest.h>

#include "git_command/porcelain_fallback.h"
#include "tool_compatibility/stand_in_tools.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;

using testing::StandInTools;

// Both executable paths stay empty, so an enabled agent is looked up by its name on the fixture's
// search path.
contract::AgentDetectionSettings agents(bool claude, bool codex) {
  return {{claude, ""}, {codex, ""}};
}

class CompatibilityReport : public StandInTools {
 protected:
  static void save_git(const fs::path& git) {
    // Saving a path is not counted on to move the configuration generation, so it is advanced by
    // hand once the save has worked. A failed ASSERT_TRUE returns from this helper only: the
    // generation then stays put and the calling test runs on, already marked as failed.
    ASSERT_TRUE(update_tool_config([&](ToolConfig& config) { config.git_path = git.string(); }));
    advance_tool_configuration_generation();
  }
  // The reference points into `tool`, which has to outlive it. ASSERT macros need a void function,
  // so an unknown id throws instead, and GoogleTest reports that as a failure of the running test.
  static const ToolCapability& row(const ToolCompatibility& tool, std::string_view id) {
    for (const ToolCapability& capability : tool.capabilities) {
      if (capability.id == id) return capability;
    }
    throw std::logic_error("no such row");
  }
};

TEST_F(CompatibilityReport, FourToolsInOrderWithEveryRowOfTheirTables) {
  versioned("claude", "2.0.1 (Claude Code)");
  auto report = query_tool_compatibility_report(agents(true, false));
  // Stops the test on a wrong count, since the fixed indexes below would read past the end.
  ASSERT_EQ(report.size(), 4u);
  const struct {
    std::string_view tool, label;
    ToolStatus status;
    std::size_t rows;
  } expected[] = {{"git", "Git", ToolStatus::detected, 25},
                  {"claude", "Claude Code", ToolStatus::detected, 7},
                  {"codex", "Codex", ToolStatus::disabled, 5},
                  {"gh", "GitHub CLI (`gh`)", ToolStatus::missing, 21}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(report[i].tool, expected[i].tool);
    EXPECT_EQ(report[i].label, expected[i].label);
    EXPECT_EQ(report[i].status, expected[i].status) << expected[i].tool;
    EXPECT_EQ(report[i].capabilities.size(), expected[i].rows);
  }
  EXPECT_EQ(report[1].version, "2.0.1 (Claude Code)");
  EXPECT_EQ(report[1].message, "Executable detected.");
  EXPECT_EQ(row(report[1], "claude_handshake").detail,
            "Temporary session not yet checked. Use Check Claude handshake to verify it.");
  EXPECT_EQ(row(report[1], "claude_mcp_status").detail,
            "Session compatibility not yet checked. Start a session to verify it.");

  EXPECT_EQ(report[2].message, "Disabled in Settings.");
  EXPECT_EQ(report[2].path, std::nullopt);
  for (const ToolCapability& capability : report[2].capabilities) {
    EXPECT_EQ(capability.status, CapabilitySupport::disabled);
    EXPECT_EQ(capability.detail, "Tool detection is disabled.");
  }
  EXPECT_EQ(report[3].message, "Executable was not found.");
  EXPECT_EQ(report[3].path, std::nullopt);
  for (const ToolCapability& capability : report[3].capabilities) {
    EXPECT_EQ(capability.status, CapabilitySupport::missing);
    EXPECT_EQ(capability.detail, "Executable was not found.");
  }
}

TEST_F(CompatibilityReport, AnOldGitFailsEveryRowWithoutEvidence) {
  fs::path git = versioned("git", "git version 2.16.2");
  save_git(git);
  // Evidence is recorded for a tool together with its path. Here it outranks the 2.17.0 minimum,
  // and its text becomes the detail of the row.
  record_tool_capability("git", git.string(), "git_untrack_paths", "supported", "It worked.");
  // Evidence does not decide every row: this one has some too, yet the loop below expects it to
  // fail on the version like the rest.
  record_tool_capability("git", git.string(), "git_worktree_list", "supported", "ignored");
  // Copies the git entry out of the temporary vector, so that references into its rows stay valid.
  ToolCompatibility report = query_tool_compatibility_report(agents(false, false))[0];
  EXPECT_EQ(report.status, ToolStatus::detected);
  EXPECT_EQ(report.path, git.string());
  EXPECT_EQ(report.version, "git version 2.16.2");
  for (const ToolCapability& capability : report.capabilities) {
    if (capability.id == "git_untrack_paths") {
      EXPECT_EQ(capability.status, CapabilitySupport::supported);
      EXPECT_EQ(capability.detail, "It worked.");
      continue;
    }
    EXPECT_EQ(capability.status, CapabilitySupport::unsupported) << capability.id;
    EXPECT_EQ(capability.detail, "Requires version 2.17.0 or newer.") << capability.id;
  }
}

// Git still counts as detected and its line is shown as printed. With no number to compare, the
// rows are left undecided rather than unsupported.
TEST_F(CompatibilityReport, AVersionLineWithoutANumberLeavesRowsUnverified) {
  save_git(versioned("git", "git version unknown"));
  ToolCompatibility report = query_tool_compatibility_report(agents(false, false))[0];
  EXPECT_EQ(report.status, ToolStatus::detected);
  EXPECT_EQ(report.version, "git version unknown");
  for (const ToolCapability& capability : report.capabilities) {
    EXPECT_EQ(capability.status, CapabilitySupport::unverified) << capability.id;
    EXPECT_EQ(capability.detail, "The executable version could not be verified.");
  }
}

TEST_F(CompatibilityReport, ASlowVersionReadMakesTheVersionUnavailable) {
  // The script sleeps 3 seconds whatever its arguments, one more than the 2 second limit, so its
  // 2.0.1 comes too late to be used.
  fs::path claude = stand_in("claude", "sleep 3\necho 2.0.1\n");
  ToolCompatibility report = query_tool_compatibility_report(agents(true, false))[1];
  EXPECT_EQ(report.status, ToolStatus::version_unavailable);
  EXPECT_EQ(report.message, "Version check for " + claude.string() + " timed out after 2 seconds.");
  EXPECT_EQ(report.version, std::nullopt);
  EXPECT_EQ(row(report, "claude_session").detail, "The executable version could not be verified.");
}

TEST_F(CompatibilityReport, TheVersionDecidesVersionRowsAndThePorcelainFallbackIsNamed) {
  ToolCompatibility before = query_tool_compatibility_report(agents(false, false))[0];
  // Three kinds of row for the same git: one settled by the version alone, one that waits for an
  // open repository and one that waits for the feature to be used.
  EXPECT_EQ(row(before, "git_status_porcelain_v2").detail, "Available in this tool version.");
  EXPECT_EQ(row(before, "git_repository_inspection").detail,
            "Open a repository to verify basic Git access.");
  EXPECT_EQ(row(before, "git_squash_autostash").detail,
            "Not checked yet. Using this feature verifies its compatibility.");
  // `before.path` is the git the first report found, so the evidence lands on the executable the
  // second report looks at. It says unsupported, but the fallback noted for the current generation
  // wins and the row reads supported.
  record_tool_capability("git", *before.path, "git_status_porcelain_v2", "unsupported", "no");
  note_porcelain_v1_fallback(tool_configuration_generation());
  ToolCompatibility after = query_tool_compatibility_report(agents(false, false))[0];
  EXPECT_EQ(row(after, "git_status_porcelain_v2").status, CapabilitySupport::supported);
  EXPECT_EQ(row(after, "git_status_porcelain_v2").detail,
            "Using the porcelain v1 fallback for workspace status.");
  // The note is kept outside the fixture and StandInTools does not clear it, so it is dropped here
  // before other tests run in this process.
  reset_porcelain_v1_fallback();
}

TEST_F(CompatibilityReport, KnownIncompatibleRangesAndMinimumsAreReadFromTheRow) {
  // The upper end is exclusive: 1.2.0 and 1.2.99 fall inside the range, 1.3.0 is already past it.
  // 1.0.9 fails on the 1.1.0 minimum instead.
  constexpr VersionRange kBroken[] = {{{1, 2, 0}, {1, 3, 0}}};
  CapabilitySpec spec{ToolVersion{1, 1, 0}, "x_feature", "Feature", kBroken, true};
  const struct {
    ToolVersion version;
    CapabilitySupport status;
    std::string_view detail;
  } cases[] = {
      {{1, 0, 9}, CapabilitySupport::unsupported, "Requires version 1.1.0 or newer."},
      {{1, 2, 0},
       CapabilitySupport::unsupported,
       "This installed version is known to be incompatible."},
      {{1, 2, 99},
       CapabilitySupport::unsupported,
       "This installed version is known to be incompatible."},
      {{1, 3, 0},
       CapabilitySupport::unverified,
       "Session compatibility not yet checked. Start a session to verify it."},
  };
  // Inside the loop `row` names the table entry and hides the fixture's row() helper.
  for (const auto& row : cases) {
    CapabilityVerdict verdict =
        evaluate_capability_status(spec, true, true, row.version, std::nullopt);
    EXPECT_EQ(verdict.status, row.status);
    EXPECT_EQ(verdict.detail, row.detail);
  }
  // Version 1.0.0 is below the 1.1.0 minimum and would be refused without evidence; the recorded
  // success wins over it.
  CapabilityEvidence seen{"Worked.", "v", CapabilitySupport::supported};
  EXPECT_EQ(evaluate_capability_status(spec, true, true, ToolVersion{1, 0, 0}, seen).detail,
            "Worked.");
}

}  // namespace
}  // namespace vellumark
