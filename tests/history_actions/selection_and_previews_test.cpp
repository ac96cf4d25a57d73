/*
 * Checks planning and executing a multi-commit cherry-pick, and the read-only previews for reset,
 * revert and diffs, against a real repository built by the fixture. Plans are made first and
 * inspected, then executed with the HEAD the caller saw, so a test captures HEAD before it runs
 * the action. Refusals are compared as full error texts, which also fixes which check wins when
 * several apply. Later tests feed the same code odd paths, renames, binary files and a noisy git
 * program, and expect unchanged answers.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "git_command/git_test_support.h"
#include "history_actions/cherry_pick_selection.h"
#include "history_actions/pick_plan.h"
#include "history_actions/preflight.h"
#include "history_actions/previews.h"
#include "history_actions/reset_action.h"
#include "history_actions_fixture.h"
#include "records/record_fields.h"
#include "support/fault_git.h"

namespace vellumark {
namespace {

using testing::git_ok;
using testing::write_file;
using Strings = std::vector<std::string>;

class SelectionAndPreviews : public testing::HistoryActionsTest {};

TEST_F(SelectionAndPreviews, ANewestFirstSelectionIsAppliedOldestFirst) {
  const std::string head = id("HEAD");
  // The selection arrives as side, side~1, side~2, the order of a log listing. Applied that way
  // the newest change would land first, so the plan has to reverse it.
  Strings newest_first = {id("side"), id("side~1"), id("side~2")};
  auto plan = plan_cherry_pick_selection_work(repo(), newest_first);
  ASSERT_TRUE(plan) << plan.error().text();
  EXPECT_EQ(plan->head, head);
  Strings order;
  for (const CherryPickPlan& commit : plan->commits) order.push_back(commit.commit);
  EXPECT_EQ(order, (Strings{id("side~2"), id("side~1"), id("side")}));
  auto result = execute_cherry_pick_selection_work(repo(), newest_first, head);
  ASSERT_TRUE(result) << result.error().text();
  EXPECT_EQ(git_ok(repo(), {"log", "--format=%s", "-3"}), "side three\nside two\nside one");
  EXPECT_EQ(result->commit, id("HEAD"));
}

TEST_F(SelectionAndPreviews, SelectionRefusals) {
  // One more than the limit of 500. The entries are all the same commit, so this row also shows
  // that the size check comes before the duplicate check.
  Strings too_many(501, id("side"));
  struct Row {
    Strings commits;
    std::string refusal;
  };
  // The duplicate row names one commit as a branch and as an id, so it is found only after
  // resolving both. The row with the merge twice expects the merge refusal, which therefore takes
  // precedence over the duplicate one.
  const std::vector<Row> rows = {
      {{}, "select between 1 and 500 commits to cherry-pick"},
      {too_many, "select between 1 and 500 commits to cherry-pick"},
      {{"side", id("side")}, "the cherry-pick selection contains duplicate commits"},
      {{id("merged"), id("merged")},
       "pick merge commits individually to choose their mainline parent"},
      {{id("side"), "main~1"},
       "commit " + id("main~1").substr(0, 7) + " is already reachable from HEAD"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.refusal);
    auto plan = plan_cherry_pick_selection_work(repo(), row.commits);
    ASSERT_FALSE(plan);
    EXPECT_EQ(plan.error().text(), "Git failed: " + row.refusal);
  }
  // A dirty tree does not stop planning, which lists the paths for the user to see; the refusal
  // comes only on execution.
  write_file(repo() / "a.txt", "dirty\n");
  auto dirty_plan = plan_cherry_pick_selection_work(repo(), {id("side")});
  ASSERT_TRUE(dirty_plan);
  EXPECT_EQ(dirty_plan->commits[0].dirty_paths, Strings{"a.txt"});
  auto dirty = execute_cherry_pick_selection_work(repo(), {id("side")}, id("HEAD"));
  ASSERT_FALSE(dirty);
  EXPECT_EQ(dirty.error().text(), "Git failed: cherry-pick requires a clean working tree");
}

TEST_F(SelectionAndPreviews, DirtyPathsComeUnquotedWithTheNewPathOfARename) {
  // With this setting git's line output escapes non-ASCII bytes and puts the name in quotes, so
  // the listing must not depend on that form.
  git_ok(repo(), {"config", "core.quotePath", "true"});
  EXPECT_EQ(list_dirty_paths(repo()).value(), Strings{});
  git_ok(repo(), {"mv", "b.txt", "renamed -> b.txt"});
  write_file(repo() / "n\xc3\xa4me.txt", "x\n");
  std::filesystem::create_directories(repo() / "new" / "deep");
  write_file(repo() / "new" / "deep" / "-lead.txt", "x\n");
  write_file(repo() / ".gitignore", "*.log\n");
  write_file(repo() / "ignored.log", "x\n");
  // The tracked rename comes first under its new name, then the untracked files in byte order:
  // "new/" sorts before "n\xc3" because 'e' is below 0xc3. The file in a new folder is listed
  // itself, not as "new/", and ignored.log is left out.
  EXPECT_EQ(list_dirty_paths(repo()).value(),
            (Strings{"renamed -> b.txt", ".gitignore", "new/deep/-lead.txt", "n\xc3\xa4me.txt"}));
}

TEST_F(SelectionAndPreviews, ARenameKeepsItsCountsAndABinaryCountsNothing) {
  git_ok(repo(), {"mv", "a.txt", "moved.txt"});
  write_file(repo() / "moved.txt", "one\ntwo\nthree\n");
  // The length is given because the data begins with a NUL, where a plain C string would end; that
  // NUL is also what makes git treat the file as binary.
  write_file(repo() / "blob.bin", std::string("\0\1\2", 3));
  git_ok(repo(), {"add", "-A"});
  git_ok(repo(), {"commit", "-q", "-m", "move"});
  auto preview = preview_commit_diff(repo(), id("HEAD~1"), id("HEAD"));
  ASSERT_TRUE(preview) << preview.error().text();
  ASSERT_EQ(preview->files.size(), 2u);
  EXPECT_EQ(preview->files[0].path, "blob.bin");
  EXPECT_EQ(preview->files[0].additions, 0u);
  EXPECT_EQ(preview->files[1].path, "moved.txt");
  EXPECT_EQ(preview->files[1].old_path, "a.txt");
  EXPECT_TRUE(preview->files[1].status.starts_with("R"));
  // The rename is compared with a.txt, so one added line counts; taken as a new file it would
  // count three.
  EXPECT_EQ(preview->files[1].additions, 1u);
  EXPECT_EQ(preview->additions, 1u);
  EXPECT_EQ(preview_commit_diff(repo(), "HEAD", "HEAD")->files.size(), 0u);
  auto capped = list_reset_commits(repo(), id("HEAD"), id("main~3"), 1);
  ASSERT_TRUE(capped);
  // The limit of 1 shortens the list but not the count, which still tells how many commits the
  // reset would drop.
  EXPECT_EQ(capped->count, 3u);
  ASSERT_EQ(capped->commits.size(), 1u);
  EXPECT_EQ(capped->commits[0].subject, "move");
}

TEST_F(SelectionAndPreviews, NoiseOnStandardErrorChangesNoAnswer) {
  auto encode_all = [&] {
    std::string all;
    all += records::encode(plan_reset_preview(repo(), id("main~2")).value()).value();
    all += records::encode(plan_revert_preview(repo(), id("merged"), 2).value()).value();
    all +=
        records::encode(plan_cherry_pick_selection_work(repo(), {id("side"), id("side~1")}).value())
            .value();
    return all;
  };
  // The baseline has to be taken before the variable below redirects git to the noisy program.
  std::string quiet = encode_all();
  testing::FaultGit fault(work_ / "fault-git");
  fault.add_stderr_noise();
  testing::ScopedEnvironment configured("VELLUMARK_GIT", fault.program().string());
  EXPECT_EQ(encode_all(), quiet);
  // Without a recorded run the comparison above would prove nothing, since the noisy program might
  // not have been used.
  EXPECT_FALSE(fault.runs().empty());
  auto executed = execute_reset_work(repo(), id("main~1"), id("main"), contract::ResetMode::Hard);
  ASSERT_TRUE(executed) << executed.error().text();
}

TEST_F(SelectionAndPreviews, ThePreflightRefusesBareRepositoriesFirst) {
  git_ok(work_.path(), {"clone", "-q", "--bare", repo().string(), "bare.git"});
  std::filesystem::path bare = work_ / "bare.git";
  // A merge in progress would be a second ground for refusal; the expected text shows that the
  // bare check is made before it.
  write_file(bare / "MERGE_HEAD", id("side") + "\n");
  auto refused = ensure_history_actions_allowed(bare);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "Git failed: bare repositories do not support history actions");
}

}  // namespace
}  // namespace vellumark
