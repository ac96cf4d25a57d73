/*
 * Takes one linked worktree through its life with the built vellumark-call program: created on a
 * new branch, listed, planned for removal, removed, and then refused by prune because its entry is
 * gone. The steps share one repository and build on one another, so the order of the calls
 * matters. Replies are checked along with what is left on disk.
 */
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/vellumark_call_support.h"
#include "repository/repository_test_support.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::TempDir;
using testing::write_file;

// The repository sits one level below the temporary folder, so a worktree created beside it still
// lies inside that folder and goes away with it.
class WorktreeCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(repo());
    ASSERT_EQ(testing::git_in(repo(), {"init", "-q", "-b", "main"}).exit_status, 0);
    write_file(repo() / ".gitignore", "*.log\n");
    ASSERT_EQ(testing::git_in(repo(), {"add", "-A"}).exit_status, 0);
    ASSERT_EQ(testing::git_in(repo(), {"commit", "-q", "-m", "one"}).exit_status, 0);
  }
  testing::ProgramResult call(const std::string& command, const json& arguments) {
    return testing::run_vellumark_call(data_.path(), home_.path(), command, arguments.dump());
  }
  fs::path repo() const { return work_.path() / "repo"; }
  // Resolves symbolic links, as the temporary folder may be reached through one while the replies
  // are compared with the real path as text. The folder has to exist, or canonical throws.
  fs::path parent() const { return fs::canonical(work_.path()); }

  TempDir data_;
  TempDir home_;
  TempDir work_;
};

TEST_F(WorktreeCommands, CreateListPlanRemoveAndPruneThroughTheirRows) {
  // The new branch worktree/feature starts from the local branch main; the null remote goes with
  // that local source.
  auto created = call("create_worktree", {{"path", repo().string()},
                                          {"parent", parent().string()},
                                          {"directoryName", "feature tree"},
                                          {"branch", "main"},
                                          {"remote", nullptr},
                                          {"newBranch", "worktree/feature"}});
  ASSERT_EQ(created.exit_status, 0) << created.out << created.err;
  const std::string made = (parent() / "feature tree").string();
  EXPECT_EQ(json::parse(created.out)["currentRepository"]["path"], made);

  auto listed = call("list_worktrees", {{"path", repo().string()}});
  ASSERT_EQ(listed.exit_status, 0) << listed.out << listed.err;
  nlohmann::ordered_json entries = nlohmann::ordered_json::parse(listed.out);
  ASSERT_EQ(entries.size(), 2u) << listed.out;
  // No commit was made since the worktree was created, so its head must equal that of the main
  // worktree in entries[0]. The comparison of dumps also fixes the order of the keys.
  EXPECT_EQ(entries[1].dump(), nlohmann::ordered_json({{"path", made},
                                                       {"name", "feature tree"},
                                                       {"head", entries[0]["head"]},
                                                       {"branch", "worktree/feature"},
                                                       {"sourceBranch", "main"},
                                                       {"bare", false},
                                                       {"detached", false},
                                                       {"prunable", false},
                                                       {"stale", false}})
                                   .dump());

  // Matches the committed *.log rule, so the plan must report one ignored file by name. The
  // removal below succeeds although this file is still there.
  write_file(fs::path(made) / "debug.log", "x\n");
  auto plan = call("plan_worktree_removal", {{"path", repo().string()}, {"worktreePath", made}});
  ASSERT_EQ(plan.exit_status, 0) << plan.out << plan.err;
  json planned = json::parse(plan.out);
  EXPECT_EQ(planned["contractVersion"], 1);
  EXPECT_EQ(planned["ignoredFileCount"], 1);
  EXPECT_EQ(planned["ignoredFiles"], json::array({"debug.log"}));
  EXPECT_EQ(planned["current"], false);

  auto removed = call("remove_worktree", {{"path", repo().string()}, {"worktreePath", made}});
  ASSERT_EQ(removed.exit_status, 0) << removed.out << removed.err;
  // A command with nothing to return prints the JSON null and a newline.
  EXPECT_EQ(removed.out, "null\n");
  EXPECT_FALSE(fs::exists(made));

  // Removing the worktree also dropped git's record of it, so prune finds no reference to clean up
  // and must say so.
  auto refused = call("prune_stale_worktree", {{"path", repo().string()}, {"worktreePath", made}});
  EXPECT_NE(refused.exit_status, 0);
  // Both streams are searched, so the check does not depend on which one carries the message.
  EXPECT_NE(
      (refused.out + refused.err).find("Git failed: worktree reference no longer exists: " + made),
      std::string::npos)
      << refused.out << refused.err;
}

}  // namespace
}  // namespace vellumark
