#include "tool_compatibility/capability_evidence.h"

#include <gtest/gtest.h>

#include "git_command/porcelain_fallback.h"
#include "git_command/version_gate.h"
#include "support/child_processes.h"
#include "tool_compatibility/stand_in_tools.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;

using testing::StandInTools;

class CapabilityEvidenceStore : public StandInTools {
 protected:
  std::optional<ToolCapabilityRecord> held(std::string_view executable,
                                           std::string_view capability) {
    for (ToolCapabilityRecord& row : tool_capability_records()) {
      if (row.executable == executable && row.capability == capability) return row;
    }
    return std::nullopt;
  }
};

TEST_F(CapabilityEvidenceStore, BeforeTheFirstRecordNothingRunsAndEverythingIsAllowed) {
  std::string codex = versioned("codex", "codex-cli 1.0.0").string();
  // The store is created once per process, so the pristine state is looked at in a child.
  std::vector<int> outcome = testing::run_in_child_processes(1, [&](int) {
    bool usable = tool_capability_usable("codex", codex, "codex_models");
    bool allowed = ensure_agent_session_compatible("codex", codex).has_value();
    return usable && allowed && version_reads("codex") == 0 ? 0 : 1;
  });
  EXPECT_EQ(outcome, std::vector<int>{0});
}

TEST_F(CapabilityEvidenceStore, StatusTextsOtherThanTheTwoExactOnesAreUnverified) {
  std::string gh = versioned("gh", "gh version 2.40.0").string();
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"supported", "supported"},    {"unsupported", "unsupported"}, {"unverified", "unverified"},
      {"Supported", "unverified"},   {"UNSUPPORTED", "unverified"},  {"", "unverified"},
      {"unsupported ", "unverified"}};
  for (auto [given, stored] : cases) {
    record_tool_capability("gh", gh, "gh_api_json", given, "seen");
    EXPECT_EQ(held(gh, "gh_api_json")->status, stored) << given;
  }
}

TEST_F(CapabilityEvidenceStore, RecordsApplyOnlyToTheVersionLineTheyWereMadeAt) {
  std::string codex = versioned("codex", "codex-cli 0.9.0").string();
  record_agent_session_capability("codex", codex, "unsupported", "Initialization failed: -32601");
  EXPECT_EQ(held(codex, "codex_session")->version, "codex-cli 0.9.0");
  EXPECT_EQ(ensure_agent_session_compatible("codex", codex),
            std::unexpected("This installed codex version is incompatible with Vellumark: "
                            "Initialization failed: -32601"));
  EXPECT_FALSE(tool_capability_usable("codex", codex, "codex_session"));
  int reads = version_reads("codex");
  EXPECT_FALSE(tool_capability_usable("codex", codex, "codex_session"));
  EXPECT_EQ(version_reads("codex"), reads) << "the line of an unchanged file is remembered";

  versioned("codex", "codex-cli 1.2.0");
  EXPECT_TRUE(ensure_agent_session_compatible("codex", codex));
  EXPECT_TRUE(tool_capability_usable("codex", codex, "codex_session"));
  EXPECT_EQ(version_reads("codex"), reads + 1) << "a replaced file is read again";

  versioned("codex", "codex-cli 0.9.0");
  EXPECT_FALSE(tool_capability_usable("codex", codex, "codex_session")) << "it applies again";
}

TEST_F(CapabilityEvidenceStore, ARecordWithoutAVersionAppliesOnlyWhileNoneCanBeRead) {
  std::string claude = stand_in("claude", "exit 3\n").string();
  record_tool_capability("claude", claude, "claude_mcp_status", "unsupported", "refused");
  EXPECT_EQ(held(claude, "claude_mcp_status")->version, std::nullopt);
  EXPECT_FALSE(tool_capability_usable("claude", claude, "claude_mcp_status"));
  versioned("claude", "2.0.1 (Claude Code)");
  EXPECT_TRUE(tool_capability_usable("claude", claude, "claude_mcp_status"));
}

TEST_F(CapabilityEvidenceStore, UnverifiedNeverBlocksAndTheLastRecordOfAKeyWins) {
  std::string claude = versioned("claude", "2.0.1 (Claude Code)").string();
  record_agent_session_capability("claude", claude, "unverified", "timed out");
  EXPECT_TRUE(ensure_agent_session_compatible("claude", claude));
  EXPECT_TRUE(tool_capability_usable("claude", claude, "claude_session"));
  record_agent_session_capability("claude", claude, "unsupported", "bad protocol");
  record_agent_session_capability("claude", claude, "supported", "worked");
  EXPECT_EQ(held(claude, "claude_session")->evidence, "worked");
  EXPECT_TRUE(ensure_agent_session_compatible("claude", claude));

  std::string upper = (bin() / "CLAUDE").string();
  fs::copy_file(claude, upper);
  record_agent_session_capability("claude", upper, "unsupported", "other file");
  EXPECT_TRUE(held(claude, "claude_session"));
  EXPECT_TRUE(held(upper, "claude_session")) << "paths are compared byte for byte";
}

TEST_F(CapabilityEvidenceStore, CodexSessionFailuresAreClassifiedByTheirText) {
  std::string codex = versioned("codex", "codex-cli 1.0.0").string();
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"Codex app-server request failed: {\"code\":-32601}", "unsupported"},
      {"bad params -32602", "unsupported"},
      {"invalid Codex JSON response: x", "unsupported"},
      {"Invalid Codex JSON response: x", "unverified"},
      {"Codex app-server check timed out.", "unverified"}};
  for (auto [error, status] : cases) {
    record_codex_session_failure(codex, "Initialization failed", error);
    auto row = held(codex, "codex_session");
    EXPECT_EQ(row->status, status) << error;
    EXPECT_EQ(row->evidence, "Initialization failed: " + std::string(error));
  }
}

TEST_F(CapabilityEvidenceStore, SshChangesForgetTheSshRowsAndARefreshForgetsEverything) {
  for (const char* git : {"/usr/bin/git", "/opt/git/bin/git"}) {
    record_tool_capability("git", git, "git_github_ssh", "supported", "seen");
    record_tool_capability("git", git, "git_github_ssh_system_identity", "supported", "seen");
    record_tool_capability("git", git, "git_repository_inspection", "supported", "seen");
  }
  forget_github_ssh_capabilities();
  std::vector<std::string> left;
  for (const auto& row : tool_capability_records()) left.push_back(row.capability);
  EXPECT_EQ(left,
            (std::vector<std::string>{"git_repository_inspection", "git_repository_inspection"}));

  ASSERT_TRUE(resolve_checked_git_executable());
  ASSERT_TRUE(git_startup_check());
  note_porcelain_v1_fallback(tool_configuration_generation());
  reset_tool_detection();
  EXPECT_TRUE(tool_capability_records().empty());
  EXPECT_FALSE(git_startup_check());
  EXPECT_FALSE(porcelain_v1_fallback_active());
}

TEST_F(CapabilityEvidenceStore, AnInspectedRepositoryIsRecordedForTheAcceptedGitWithItsVersion) {
  record_repository_inspection_capability();
  EXPECT_TRUE(tool_capability_records().empty()) << "no git accepted yet: nothing recorded";
  ASSERT_TRUE(resolve_checked_git_executable());
  record_repository_inspection_capability();
  auto accepted = git_startup_check();
  auto row = held(accepted->executable, "git_repository_inspection");
  ASSERT_TRUE(row);
  EXPECT_EQ(row->status, "supported");
  EXPECT_EQ(row->version, accepted->version_text);
  EXPECT_EQ(row->evidence,
            "Repository paths, references, HEAD, state, and remotes passed inspection.");
}

// The gate reads git's version before git's first run; the evidence of that git is recorded at
// the line the gate read, without a second "--version".
TEST_F(CapabilityEvidenceStore, GitsEvidenceTakesTheVersionLineTheGateRead) {
  fs::path git = versioned("git", "git version 2.39.5", "exec /usr/bin/git \"$@\"\n");
  ASSERT_TRUE(resolve_checked_git_executable());
  ASSERT_EQ(git_startup_check()->executable, git.string());
  EXPECT_EQ(version_reads("git"), 1);
  record_git_capability("git_repository_inspection", "supported", "seen");
  EXPECT_EQ(held(git.string(), "git_repository_inspection")->version, "git version 2.39.5");
  EXPECT_TRUE(tool_capability_usable("git", git.string(), "git_repository_inspection"));
  EXPECT_EQ(version_reads("git"), 1);
}

TEST_F(CapabilityEvidenceStore, AFailureInsideTheLockLeavesTheStoreUnusable) {
  std::string codex = versioned("codex", "codex-cli 1.0.0").string();
  std::vector<int> outcome = testing::run_in_child_processes(1, [&](int) {
    record_agent_session_capability("codex", codex, "unsupported", "refused");
    bool passed_on = false;
    try {
      run_inside_capability_store_lock([] { throw std::runtime_error("holder failed"); });
    } catch (const std::runtime_error&) {
      passed_on = true;
    }
    record_agent_session_capability("codex", codex, "unsupported", "dropped");
    bool gate = ensure_agent_session_compatible("codex", codex) ==
                std::unexpected(std::string("Tool compatibility state is unavailable"));
    bool usable = tool_capability_usable("codex", codex, "codex_session");
    bool no_evidence =
        !applicable_capability_evidence("codex", codex, "codex_session", "codex-cli 1.0.0");
    return passed_on && gate && usable && no_evidence ? 0 : 1;
  });
  EXPECT_EQ(outcome, std::vector<int>{0});
}

}  // namespace
}  // namespace vellumark
