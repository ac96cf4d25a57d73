#include "history_actions/rebase_base_candidates.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scripted_rebase_fixture.h"

namespace vellumark::testing {
namespace {

class RebaseBaseCandidatesTest : public ScriptedRebaseFixture {
 public:
  std::vector<RebaseBaseCandidate> candidates(const std::string& branch) {
    auto listed = list_rebase_base_candidates(repo(), branch, id("HEAD"));
    EXPECT_TRUE(listed) << listed.error().text();
    return listed ? *listed : std::vector<RebaseBaseCandidate>{};
  }
  // What "git merge-base" and "git rev-list --count" say for one branch.
  RebaseBaseCandidate asked(const std::string& name, const std::string& ref) {
    std::string base = git_ok(repo(), {"merge-base", "HEAD", ref});
    std::string count = git_ok(repo(), {"rev-list", "--count", base + "..HEAD"});
    return {name, base, std::stoull(count)};
  }
};

TEST_F(RebaseBaseCandidatesTest, TheUpstreamComesFirstThenTrunkNamesThenTheNearest) {
  git_ok(repo(), {"config", "remote.origin.url", (work_ / "nowhere").string()});
  git_ok(repo(), {"config", "remote.origin.fetch", "+refs/heads/*:refs/remotes/origin/*"});
  git_ok(repo(), {"config", "branch.main.remote", "origin"});
  git_ok(repo(), {"config", "branch.main.merge", "refs/heads/main"});
  git_ok(repo(), {"update-ref", "refs/remotes/origin/main", id("main~1")});
  git_ok(repo(), {"symbolic-ref", "refs/remotes/origin/HEAD", "refs/remotes/origin/main"});
  git_ok(repo(), {"update-ref", "refs/remotes/origin/develop", id("main~3")});
  git_ok(repo(), {"branch", "develop", "main~3"});
  git_ok(repo(), {"branch", "feature/main", "main~2"});
  git_ok(repo(), {"branch", "zz-far", "main~3"});  // shares develop's point, priority 2
  git_ok(repo(), {"branch", "at-head", "main"});
  git_ok(repo(), {"switch", "-q", "-c", "ahead", "main"});
  commit_file("ahead.txt", "ahead\n", "ahead");
  git_ok(repo(), {"switch", "-q", "--orphan", "unrelated"});
  commit_file("u.txt", "u\n", "unrelated");
  git_ok(repo(), {"switch", "-q", "main"});

  std::vector<RebaseBaseCandidate> expected = {
      {"origin/main", id("main~1"), 1},
      {"feature/main", id("main~2"), 2},
      // develop and origin/develop tie on everything but the name.
      {"develop", id("main~3"), 3},
      {"other", id("main~4"), 4},
  };
  EXPECT_EQ(candidates("main"), expected);
}

// Where HEAD's first-parent line holds a merge, the walks cannot prove the answer for a branch
// that meets HEAD's history below it: git answers that branch alone, with the same numbers.
TEST_F(RebaseBaseCandidatesTest, BelowAMergeTheAnswersAreGitsOwn) {
  git_ok(repo(), {"switch", "-q", "merged"});
  std::vector<RebaseBaseCandidate> listed = candidates("merged");
  // "octopus" meets HEAD's history at commits "main" or "side" already offer.
  std::vector<RebaseBaseCandidate> expected = {asked("main", "main"), asked("side", "side"),
                                               asked("other", "other")};
  EXPECT_EQ(listed, expected);
  EXPECT_EQ(listed.front().commit, id("main~2"));
  EXPECT_EQ(listed.front().commit_count, 4u);  // the merge and the three side commits
}

TEST_F(RebaseBaseCandidatesTest, BranchesOfManyCommitsMeetWhereGitSays) {
  // A branch of two commits off "second", one that merged "other" into its own line.
  git_ok(repo(), {"switch", "-q", "-c", "topic", "main~3"});
  commit_file("t1.txt", "t1\n", "topic one");
  commit_file("t2.txt", "t2\n", "topic two");
  git_ok(repo(), {"switch", "-q", "-c", "mixed", "main~2"});
  git_ok(repo(), {"merge", "-q", "--no-ff", "-m", "mix", "other"});
  git_ok(repo(), {"switch", "-q", "main"});
  std::vector<RebaseBaseCandidate> listed = candidates("main");
  for (const RebaseBaseCandidate& candidate : listed) {
    EXPECT_EQ(candidate, asked(candidate.name, candidate.name)) << candidate.name;
  }
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0].name, "merged");
  EXPECT_EQ(listed[1].name, "topic");
  EXPECT_EQ(listed[2].name, "other");
}

}  // namespace
}  // namespace vellumark::testing
