/*
 * Runs the tag pushes and the remote deletions against real repositories and checks what reaches
 * the remote, what the user is told and which records are left behind. A push for a commit takes
 * two steps: a query gives a plan of tags and objects, and the push accepts that plan only while
 * it still matches the repository. Undo entries, capability evidence and the remote tag cache
 * belong to the process, so the tests compare them with a reading taken before the action, or
 * reset them first. Hooks on the remote make a chosen tag fail.
 */
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "git_command/git_test_support.h"
#include "history_actions/repository_key.h"
#include "history_actions/undo_journal.h"
#include "remote_actions/tag_pushes.h"
#include "remote_fixture.h"
#include "tool_compatibility/capability_evidence.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::git_in;
using testing::git_ok;
using testing::ProgramResult;
using Strings = std::vector<std::string>;

// This is the text for three tags of which the second is refused. It ends with a blank line
// because git's own message is appended to it.
constexpr std::string_view kPartialFailure =
    "Git failed: Completed 1 of 3 tag pushes before the push for `v2` failed. Earlier successful "
    "pushes remain on the remote; later tags were not attempted. Refresh remote tags before "
    "retrying.\n\n";

class TagPushes : public testing::IsolatedGitLogTest {
 protected:
  void SetUp() override {
    IsolatedGitLogTest::SetUp();
    // The capability evidence is the process's own: each test starts without an earlier one's.
    reset_tool_detection();
    fixture_.emplace(work_.path());
    commit_ = fixture_->commit_of(repo(), "main");
  }
  fs::path repo() const { return fixture_->repo(); }
  fs::path origin() const { return fixture_->origin(); }

  // The journal is shared by the whole process, so a count means something only against an earlier
  // one for the same repository key.
  std::size_t undo_entries() const {
    return UndoJournal::process().undo_count(normalize_repository_key(repo()));
  }
  // Reads the remote repository directly, not the local view of it. A missing tag makes
  // `rev-parse` exit with an error, which becomes an empty optional.
  std::optional<std::string> remote_tag(const std::string& name) const {
    ProgramResult run = git_in(origin(), {"rev-parse", "--verify", "-q", "refs/tags/" + name});
    if (run.exit_status != 0) return std::nullopt;
    return run.out.substr(0, run.out.find('\n'));
  }
  // The remote refuses every update of the ref.
  void reject_on_origin(const std::string& ref) {
    testing::write_script(origin() / "hooks" / "pre-receive",
                          "while read old new ref; do\n"
                          "  if [ \"$ref\" = '" +
                              ref +
                              "' ]; then echo \"no $ref here\" >&2; exit 1; fi\n"
                              "done\n");
  }
  // Turns a queried plan into the form that a caller sends back, with contract version 1. Tests
  // change a copy of it to make a plan stale.
  contract::TagsOnCommitPlan expected_of(const TagsOnCommitPlan& plan) const {
    contract::TagsOnCommitPlan expected{1, plan.commit, {}};
    for (const TagPushTarget& tag : plan.tags) expected.tags.push_back({tag.name, tag.object});
    return expected;
  }
  // EXPECT stands here because gtest's ASSERT macros work only in functions that return void.
  TagsOnCommitPlan planned() {
    Result<TagsOnCommitPlan> plan = query_tags_on_commit_work(repo(), commit_);
    EXPECT_TRUE(plan) << plan.error().text();
    return *plan;
  }
  bool evidence_recorded() const {
    for (const ToolCapabilityRecord& record : tool_capability_records()) {
      if (record.capability == "git_push_tags_on_commit") return true;
    }
    return false;
  }
  // A lookup on a stale cache starts a refresh, which the counter sees. `seen` carries the count
  // from one call to the next, so the first call in a test only primes the cache, and a later one
  // tells whether the action in between made it stale.
  bool cache_is_stale(int& seen, testing::CountedRemoteTagRefreshes& refreshes) const {
    remote_tags_cache_lookup(repo());
    bool stale = refreshes.count() > seen;
    seen = refreshes.count();
    return stale;
  }

  std::optional<testing::RemoteFixture> fixture_;
  std::string commit_;
};

TEST_F(TagPushes, TagsOnACommitAreListedOnlyForAFullLowerCaseCommitId) {
  git_ok(repo(), {"tag", "-a", "-m", "annotated", "annotated"});
  std::string tag_object = fixture_->commit_of(repo(), "refs/tags/annotated");
  std::string upper = commit_;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The short id fails on its length. The other two have full length and fail a later check: one
  // is in upper case, the other names a tag object although that tag leads to the right commit.
  const std::vector<std::pair<std::string, std::string>> refused = {
      {commit_.substr(0, 12), "a full commit ID is required"},
      {upper, "selected object is not a commit"},
      {tag_object, "selected object is not a commit"},
  };
  for (const auto& [commit, message] : refused) {
    Result<TagsOnCommitPlan> plan = query_tags_on_commit_work(repo(), commit);
    ASSERT_FALSE(plan) << commit;
    EXPECT_EQ(plan.error().text(), "Git failed: " + message) << commit;
  }
  TagsOnCommitPlan plan = planned();
  ASSERT_EQ(plan.tags.size(), 1U);
  // The plan holds the id of the annotated tag object, not of the commit it points at.
  EXPECT_EQ(plan.tags[0], (TagPushTarget{"annotated", tag_object}));
}

TEST_F(TagPushes, AHundredTagsAreListedAndOneMoreIsRefused) {
  std::string input;
  // The tags t0 to t99 are created by a single `update-ref` call, which spares a hundred git
  // processes. t100 is then the 101st tag and goes over the limit.
  for (int i = 0; i < 100; ++i)
    input += "create refs/tags/t" + std::to_string(i) + " " + commit_ + "\n";
  testing::write_file(work_ / "tags", input);
  testing::shell("git -C " + testing::quoted(repo()) + " update-ref --stdin < " +
                 testing::quoted(work_ / "tags"));
  EXPECT_EQ(planned().tags.size(), 100U);
  git_ok(repo(), {"tag", "t100"});
  Result<TagsOnCommitPlan> plan = query_tags_on_commit_work(repo(), commit_);
  ASSERT_FALSE(plan);
  EXPECT_EQ(plan.error().text(),
            "Git failed: Git returned invalid or too many tags on this commit");
}

TEST_F(TagPushes, TagsGoOnePerPushAndTheFirstFailureStopsTheSequence) {
  // The hook rejects a whole push as soon as it contains v2. That v1 still arrives shows that the
  // tags travel in separate pushes, and that v3 is absent shows that nothing follows a failure.
  for (const char* tag : {"v1", "v2", "v3"}) git_ok(repo(), {"tag", tag});
  reject_on_origin("refs/tags/v2");
  testing::CountedRemoteTagRefreshes refreshes;
  int seen = 0;
  cache_is_stale(seen, refreshes);
  std::size_t before = undo_entries();

  // Spaces around the remote name are accepted here, unlike in the push of a single tag.
  Result<TagsOnCommitPushResult> pushed =
      push_tags_on_commit_work(repo(), expected_of(planned()), " origin ");
  ASSERT_FALSE(pushed);
  // Git's own words follow, without a second "Git failed: ".
  EXPECT_TRUE(pushed.error().text().starts_with(kPartialFailure)) << pushed.error().text();
  EXPECT_NE(pushed.error().text().find("no refs/tags/v2 here"), std::string::npos);
  // The search starts at 1 to pass over the prefix that opens the message.
  EXPECT_EQ(pushed.error().text().find("Git failed: ", 1), std::string::npos);
  EXPECT_EQ(remote_tag("v1"), commit_);
  EXPECT_EQ(remote_tag("v2"), std::nullopt);
  EXPECT_EQ(remote_tag("v3"), std::nullopt);
  // v1 did reach the remote, so the cache goes stale and an undo entry is added even though the
  // call as a whole failed. Evidence needs a full success.
  EXPECT_TRUE(cache_is_stale(seen, refreshes));
  EXPECT_EQ(undo_entries(), before + 1);
  EXPECT_FALSE(evidence_recorded());
}

TEST_F(TagPushes, ASequenceThatPushedNothingLeavesUndoAlone) {
  for (const char* tag : {"v2", "v3"}) git_ok(repo(), {"tag", tag});
  // v2 is now the first tag to be tried, so the sequence stops before anything has changed on the
  // remote.
  reject_on_origin("refs/tags/v2");
  std::size_t before = undo_entries();
  Result<TagsOnCommitPushResult> pushed =
      push_tags_on_commit_work(repo(), expected_of(planned()), "origin");
  ASSERT_FALSE(pushed);
  EXPECT_TRUE(pushed.error().text().starts_with("Git failed: Completed 0 of 2 tag pushes"));
  EXPECT_EQ(undo_entries(), before);
}

TEST_F(TagPushes, TagsOnACommitArePushedOnlyWhereMissingAndOnlyWhilePlanned) {
  for (const char* tag : {"v1", "v2", "v3"}) git_ok(repo(), {"tag", tag});
  git_ok(repo(), {"push", "-q", "origin", "refs/tags/v1"});
  TagsOnCommitPlan plan = planned();

  // Plans of fewer than two tags, or after a tag moved, are stale.
  contract::TagsOnCommitPlan one = expected_of(plan);
  // Each of the four copies differs from the valid plan in one respect: a single tag, no tags,
  // another contract version, or another object for v2. They share one refusal, which comes before
  // any push, as the check on v2 after the loop confirms.
  one.tags.resize(1);
  contract::TagsOnCommitPlan none = expected_of(plan);
  none.tags.clear();
  contract::TagsOnCommitPlan version = expected_of(plan);
  version.contract_version = 2;
  contract::TagsOnCommitPlan moved = expected_of(plan);
  moved.tags[1].object = std::string(40, '0');
  for (const contract::TagsOnCommitPlan& stale : {one, none, version, moved}) {
    Result<TagsOnCommitPushResult> refused = push_tags_on_commit_work(repo(), stale, "origin");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(),
              "Git failed: tags on this commit changed; reopen the tag menu before pushing");
  }
  EXPECT_EQ(remote_tag("v2"), std::nullopt);

  std::size_t before = undo_entries();
  Result<TagsOnCommitPushResult> pushed =
      push_tags_on_commit_work(repo(), expected_of(plan), "origin");
  ASSERT_TRUE(pushed) << pushed.error().text();
  // v1 was already on origin and is counted as skipped. The two pushes that remain add one undo
  // entry between them.
  EXPECT_EQ(pushed->pushed_tags, 2U);
  EXPECT_EQ(pushed->skipped_tags, 1U);
  EXPECT_EQ(remote_tag("v3"), commit_);
  EXPECT_EQ(undo_entries(), before + 1);
  bool recorded = false;
  for (const ToolCapabilityRecord& record : tool_capability_records()) {
    recorded |= record.capability == "git_push_tags_on_commit" && record.status == "supported" &&
                record.evidence ==
                    "Validated local tag objects and pushed the selected commit\u2019s tags "
                    "individually.";
  }
  EXPECT_TRUE(recorded);
}

TEST_F(TagPushes, TagsAlreadyEverywhereArePushedNeverButTheCacheGoesStale) {
  for (const char* tag : {"v1", "v2"}) git_ok(repo(), {"tag", tag});
  git_ok(repo(), {"push", "-q", "origin", "refs/tags/v1", "refs/tags/v2"});
  testing::CountedRemoteTagRefreshes refreshes;
  int seen = 0;
  cache_is_stale(seen, refreshes);
  std::size_t before = undo_entries();
  Result<TagsOnCommitPushResult> pushed =
      push_tags_on_commit_work(repo(), expected_of(planned()), "origin");
  ASSERT_TRUE(pushed) << pushed.error().text();
  // With nothing to send, the call succeeds with empty output, no undo entry and no evidence. The
  // cache is made stale all the same.
  EXPECT_EQ(pushed->pushed_tags, 0U);
  EXPECT_EQ(pushed->skipped_tags, 2U);
  EXPECT_EQ(pushed->output, "");
  EXPECT_EQ(undo_entries(), before);
  EXPECT_FALSE(evidence_recorded());
  EXPECT_TRUE(cache_is_stale(seen, refreshes));
}

TEST_F(TagPushes, OneTagIsPushedToTheOnlyOrTheNamedRemote) {
  git_ok(repo(), {"tag", "v1"});
  struct Row {
    std::optional<std::string> remote;
    std::string refusal;
  };
  // The fixture has two remotes, so leaving the remote out is ambiguous, and a name of blanks
  // counts as left out. Any other name is taken exactly as written, so the leading space in `
  // origin` makes it an unknown remote.
  const std::vector<Row> refused = {
      {std::nullopt, "set an upstream before pushing with multiple remotes"},
      {"  ", "set an upstream before pushing with multiple remotes"},
      {" origin", "remote ` origin` is not configured"},
  };
  for (const Row& row : refused) {
    Result<RemoteActionResult> pushed = push_tag_work(repo(), "v1", row.remote);
    ASSERT_FALSE(pushed);
    EXPECT_EQ(pushed.error().text(), "Git failed: " + row.refusal);
  }
  // Passed on unchecked, the first name would be a refspec that pushes the tag onto the branch
  // main, and the last would be an option that pushes all branches.
  for (const std::string& name : Strings{"v1:refs/heads/main", "v1^{tree}", "--all"}) {
    Result<RemoteActionResult> pushed = push_tag_work(repo(), name, "origin");
    ASSERT_FALSE(pushed) << name;
    EXPECT_EQ(pushed.error().text(), "Git failed: invalid tag name `" + name + "`");
  }
  Result<RemoteActionResult> missing = push_tag_work(repo(), "v9", "origin");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text(), "Git failed: local tag `v9` does not exist");

  // With origin as the only remote left, the same call without a remote name has a single possible
  // target.
  git_ok(repo(), {"remote", "remove", "backup"});
  std::size_t before = undo_entries();
  Result<RemoteActionResult> pushed = push_tag_work(repo(), "v1", std::nullopt);
  ASSERT_TRUE(pushed) << pushed.error().text();
  EXPECT_EQ(remote_tag("v1"), commit_);
  EXPECT_EQ(undo_entries(), before + 1);
  git_ok(repo(), {"remote", "remove", "origin"});
  Result<RemoteActionResult> none = push_tag_work(repo(), "v1", std::nullopt);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().text(), "Git failed: set an upstream or add a remote before pushing");
}

TEST_F(TagPushes, RecentTagsTheRemoteLacksArePushedOneByOne) {
  // The commits carry an old fixed date, but the ref files of both tags have just been written,
  // which makes the tags recent.
  git_ok(repo(), {"tag", "new-one"});
  git_ok(repo(), {"tag", "new-two"});
  git_ok(repo(), {"push", "-q", "origin", "refs/tags/new-two"});
  Result<RemoteActionResult> pushed = push_scoped_tags_work(repo(), "origin");
  ASSERT_TRUE(pushed) << pushed.error().text();
  EXPECT_EQ(remote_tag("new-one"), commit_);
  // Both tags are on origin by now, so the second run finds nothing to send and must not leave an
  // undo entry.
  std::size_t before = undo_entries();
  pushed = push_scoped_tags_work(repo(), "origin");
  ASSERT_TRUE(pushed) << pushed.error().text();
  EXPECT_EQ(pushed->output, "");
  EXPECT_EQ(undo_entries(), before);
}

TEST_F(TagPushes, DeletionsNameTheFullRefAfterTheOptions) {
  // With a branch and a tag of the same name, a deletion by short name would be ambiguous to git.
  // Both are pushed by full ref for the same reason.
  git_ok(repo(), {"tag", "shared"});
  git_ok(repo(), {"branch", "shared"});
  git_ok(repo(), {"push", "-q", "origin", "refs/tags/shared", "refs/heads/shared"});

  Result<RemoteActionResult> bad = delete_remote_tag_work(repo(), "a..b", "origin");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().text(), "Git failed: invalid tag name `a..b`");
  bad = delete_remote_branch_work(repo(), "shared", "nowhere");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().text(), "Git failed: remote `nowhere` is not configured");
  bad = delete_remote_branch_work(repo(), "--all", "origin");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().text(), "Git failed: invalid branch name `--all`");

  // A branch sharing its name with a tag is deleted alone.
  std::size_t before = undo_entries();
  Result<RemoteActionResult> deleted = delete_remote_branch_work(repo(), "shared", "origin");
  ASSERT_TRUE(deleted) << deleted.error().text();
  // What the deletion dialog says it runs.
  flush_git_operation_log();
  EXPECT_EQ(read_git_operation_log(fs::canonical(repo())).back().command,
            "git push --progress -- origin :refs/heads/shared");
  EXPECT_NE(git_in(origin(), {"rev-parse", "--verify", "-q", "refs/heads/shared"}).exit_status, 0);
  EXPECT_EQ(remote_tag("shared"), commit_);
  EXPECT_EQ(undo_entries(), before + 1);
  deleted = delete_remote_tag_work(repo(), "shared", "origin");
  ASSERT_TRUE(deleted) << deleted.error().text();
  EXPECT_EQ(remote_tag("shared"), std::nullopt);
}

}  // namespace
}  // namespace vellumark
