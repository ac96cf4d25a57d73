/*
 * Checks how a branch's upstream is suggested, read, changed and removed, with a repository that
 * has fetched from its remote origin. The suggestion and the remote order are computed from plain
 * values, while the query and the change run git. Both of those take the commit id the caller last
 * saw on the branch and refuse when it no longer matches. The change tests then read the
 * configuration keys back, and the last one makes a write fail halfway to see the earlier value
 * restored.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "branch_actions/actions/branch_upstream.h"
#include "branch_fixture.h"
#include "git_command/git_test_support.h"
#include "support/fault_git.h"
#include "tool_compatibility/capability_evidence.h"

namespace vellumark {
namespace {

using testing::git_ok;

// The fetch creates the remote-tracking refs, such as origin/feature, that the query lists and the
// suggestions are matched against.
class BranchUpstream : public testing::BranchActionsTest {
 protected:
  void SetUp() override {
    BranchActionsTest::SetUp();
    git_ok(repo(), {"fetch", "-q", "origin"});
  }
  // Gives one line for each value of the key, so a key that was left doubled shows up as two
  // lines.
  std::string config(const std::string& key) {
    return git_ok(repo(), {"config", "--local", "--get-all", key});
  }
};

TEST_F(BranchUpstream, TheSuggestionTriesEachRemoteOriginFirst) {
  struct Row {
    std::optional<std::string> upstream;
    std::vector<std::string> remotes;
    std::vector<std::string> remote_branches;
    std::optional<std::string> suggestion;
  };
  // A present upstream wins over a matching remote branch. Otherwise remotes are tried in the
  // given order: with origin/topic and backup/topic both there, origin wins although backup is
  // listed first among the branches. With no match, the first remote is joined to the branch name,
  // and with no remotes there is no suggestion.
  const std::vector<Row> rows = {
      {"main", {"origin"}, {"origin/topic"}, "main"},
      {std::nullopt, {"origin", "backup"}, {"backup/topic"}, "backup/topic"},
      {std::nullopt, {"origin", "backup"}, {"backup/topic", "origin/topic"}, "origin/topic"},
      {std::nullopt, {"origin", "backup"}, {"backup/other"}, "origin/topic"},
      {std::nullopt, {}, {}, std::nullopt},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(suggest_branch_upstream(row.upstream, row.remotes, "topic", row.remote_branches),
              row.suggestion);
  }
  RepositorySnapshot snapshot;
  // The names go in unsorted: origin moves to the front and the others follow by name.
  snapshot.remotes = {{"zeta", {}, {}}, {"alpha", {}, {}}, {"origin", {}, {}}};
  EXPECT_EQ(order_remotes_origin_first(snapshot),
            (std::vector<std::string>{"origin", "alpha", "zeta"}));
}

TEST_F(BranchUpstream, TheQueryReadsTheUpstreamAndTheRemoteBranches) {
  git_ok(repo(), {"branch", "--set-upstream-to", "origin/feature", "feature"});
  // The upstream of "merged" is a local branch, so it is later read back as "main" without a
  // remote in front.
  git_ok(repo(), {"branch", "--set-upstream-to", "main", "merged"});
  auto queried = query_branch_upstream_work(repo(), "feature", id("feature"));
  ASSERT_TRUE(queried) << queried.error().text();
  auto feature = *queried;
  EXPECT_EQ(feature.upstream, "origin/feature");
  EXPECT_EQ(feature.suggested_upstream, "origin/feature");
  EXPECT_EQ(feature.remote_branches, (std::vector<std::string>{"origin/feature", "origin/main"}));
  auto local = query_branch_upstream_work(repo(), "merged", id("merged")).value();
  EXPECT_EQ(local.upstream, "main");
  auto none = query_branch_upstream_work(repo(), "main", id("main")).value();
  EXPECT_EQ(none.upstream, std::nullopt);
  // main has no upstream, yet origin has a branch of the same name, which is suggested.
  EXPECT_EQ(none.suggested_upstream, "origin/main");
}

TEST_F(BranchUpstream, AStaleTargetIsRefusedByBothBeforeAnyWrite) {
  // Taken once before the refusals and compared at the end, so a write by any of the calls between
  // would show.
  std::string before = fingerprint();
  // Passing the id of main for "feature" plays the part of a branch that moved after the caller
  // read it.
  EXPECT_EQ(query_branch_upstream_work(repo(), "feature", id("main")).error().text(),
            "Git failed: branch `feature` changed or could not be read; refresh the branch "
            "before changing its upstream");
  EXPECT_EQ(
      change_branch_upstream_work(repo(), "feature", "origin/main", id("main")).error().text(),
      "Git failed: branch `feature` changed; review the upstream action again");
  struct Row {
    std::string upstream;
    std::string error;
  };
  // The text is split into remote and branch, and the remote must be configured. For an empty
  // error column the test asks for a refusal without fixing its words.
  const std::vector<Row> rows = {
      {"origin", "Git failed: upstream must be formatted as remote/branch"},
      {"elsewhere/main", "Git failed: remote `elsewhere` is not configured"},
      {"origin/", ""},
      {"origin/a..b", ""},
  };
  for (const Row& row : rows) {
    auto changed = change_branch_upstream_work(repo(), "feature", row.upstream, id("feature"));
    ASSERT_FALSE(changed) << row.upstream;
    if (!row.error.empty()) {
      EXPECT_EQ(changed.error().text(), row.error);
    }
  }
  EXPECT_EQ(fingerprint(), before);
}

TEST_F(BranchUpstream, PublishedAndUnpublishedUpstreamsAreSetAndRemoved) {
  clear_tool_capability_records();
  // The blanks around the name are trimmed before it is used.
  ASSERT_TRUE(change_branch_upstream_work(repo(), "feature", " origin/main ", id("feature")));
  EXPECT_EQ(git_ok(repo(), {"rev-parse", "--abbrev-ref", "feature@{upstream}"}), "origin/main");
  // Several remote values before end with exactly one.
  git_ok(repo(), {"config", "--add", "branch.merged.remote", "first"});
  git_ok(repo(), {"config", "--add", "branch.merged.remote", "second"});
  // No branch topic/new was fetched, so the upstream is one that is not published yet. The split
  // is at the first slash: remote "origin", branch "topic/new".
  auto unpublished =
      change_branch_upstream_work(repo(), "merged", "origin/topic/new", id("merged"));
  ASSERT_TRUE(unpublished) << unpublished.error().text();
  EXPECT_EQ(config("branch.merged.remote"), "origin");
  EXPECT_EQ(config("branch.merged.merge"), "refs/heads/topic/new");
  // The query must work from the configuration here, as there is no remote-tracking ref to find.
  auto read_back = query_branch_upstream_work(repo(), "merged", id("merged")).value();
  EXPECT_EQ(read_back.upstream, "origin/topic/new");
  // A blank string and nullopt both mean removal. The upstream is set again in each round, so that
  // there is something to remove.
  for (const std::optional<std::string>& removal :
       std::vector<std::optional<std::string>>{"  ", std::nullopt}) {
    git_ok(repo(), {"branch", "--set-upstream-to", "origin/main", "merged"});
    ASSERT_TRUE(change_branch_upstream_work(repo(), "merged", removal, id("merged")));
    EXPECT_EQ(query_branch_upstream_work(repo(), "merged", id("merged"))->upstream, std::nullopt);
  }
  EXPECT_EQ(undo_count(), 0u) << "upstream changes record no undo entry";
}

TEST_F(BranchUpstream, AFailingMergeKeyWritePutsTheRemoteKeyBack) {
  // Two values, so the restore has to bring back both and in order, which rewriting a single value
  // would not do.
  git_ok(repo(), {"config", "--add", "branch.merged.remote", "first"});
  git_ok(repo(), {"config", "--add", "branch.merged.remote", "second"});
  testing::FaultGit fault(data_ / "fault-git");
  testing::ScopedEnvironment configured("VELLUMARK_GIT", fault.program().string());
  // Where the merge write falls among the configuration runs, from a run on another branch.
  ASSERT_TRUE(change_branch_upstream_work(repo(), "feature", "origin/unpublished", id("feature")));
  std::vector<std::string> verbs = fault.runs();
  int configs_before_check = 0;
  // Counts the configuration runs before the name check. With 2 of them, the fault below is set on
  // config run 5, the third after the check. This holds while both branches take the same number
  // of runs, so a new config call in the change can shift it.
  for (const std::string& verb : verbs) {
    if (verb == "check-ref-format") break;
    if (verb == "config") ++configs_before_check;
  }
  // Comes before fail, which would otherwise be at risk of being cleared along with the rest.
  fault.clear_faults();
  fault.fail("config", configs_before_check + 3);
  auto failed = change_branch_upstream_work(repo(), "merged", "origin/unpublished", id("merged"));
  ASSERT_FALSE(failed);
  EXPECT_EQ(config("branch.merged.remote"), "first\nsecond");
  // git config exits with 1 for a key that is not set, which is the wanted outcome here, so git_in
  // is used and its status compared.
  EXPECT_EQ(testing::git_in(repo(), {"config", "branch.merged.merge"}).exit_status, 1);
}

}  // namespace
}  // namespace vellumark
