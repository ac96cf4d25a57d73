#include <string>

#include <gtest/gtest.h>

#include "branch_actions/branch_helpers.h"
#include "remote_actions/remote_fixture.h"

namespace vellumark {
namespace {

using testing::git_ok;

class BranchHelpers : public testing::IsolatedGitLogTest {
 protected:
  void SetUp() override {
    IsolatedGitLogTest::SetUp();
    git_ok(work_.path(), {"init", "-q", "-b", "main"});
    git_ok(work_.path(), {"commit", "-q", "--allow-empty", "-m", "one"});
    git_ok(work_.path(), {"commit", "-q", "--allow-empty", "-m", "two"});
    git_ok(work_.path(), {"tag", "-a", "-m", "annotated", "v1", "HEAD~1"});
  }
};

TEST_F(BranchHelpers, RevisionsResolveToFullCommitIds) {
  std::string first = git_ok(work_.path(), {"rev-parse", "HEAD~1"});
  EXPECT_EQ(branch_actions::resolve_commit_oid(work_.path(), "v1").value(), first);
  EXPECT_EQ(branch_actions::resolve_commit_oid(work_.path(), first.substr(0, 8)).value(), first);
  for (const std::string revision : {"nothing", "--all", "-h"}) {
    auto refused = branch_actions::resolve_commit_oid(work_.path(), revision);
    ASSERT_FALSE(refused) << revision;
    EXPECT_TRUE(refused.error().text().starts_with("Git failed: fatal: "))
        << refused.error().text();
  }
}

TEST_F(BranchHelpers, AncestryIsYesNoOrAFailure) {
  EXPECT_TRUE(branch_actions::is_ancestor(work_.path(), "HEAD~1", "HEAD").value());
  EXPECT_TRUE(branch_actions::is_ancestor(work_.path(), "HEAD", "HEAD").value());
  EXPECT_FALSE(branch_actions::is_ancestor(work_.path(), "HEAD", "HEAD~1").value());
  auto unknown = branch_actions::is_ancestor(work_.path(), std::string(40, 'f'), "HEAD");
  EXPECT_FALSE(unknown) << "an unknown commit is no answer";
}

}  // namespace
}  // namespace vellumark
