/*
 * Checks how a workflow's branch is compared with its remote and then pushed. A plan asks the
 * remote where the branch stands and gives back the local head; the push takes that head again and
 * goes ahead only while the branch still stands there. The repository tests run real git on a
 * RemoteFixture: repo() is where the tested functions work, origin() receives the pushes, and
 * pusher() moves the remote without repo() knowing. build() has to run before repo() or
 * commit_on() is used, since both read the fixture.
 */
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "git_command/git_test_support.h"
#include "git_command/operation_log.h"
#include "history_actions/repository_key.h"
#include "history_actions/undo_journal.h"
#include "remote_actions/workflow_branch_push.h"
#include "remote_fixture.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::git_ok;
using testing::TempDir;
using Strings = std::vector<std::string>;

constexpr std::string_view kUnexpected =
    "Git failed: Unexpected remote branch response; workflow was not started.";
constexpr std::string_view kBranchChanged =
    "Git failed: The selected branch changed. Check it again before pushing and running the "
    "workflow.";

// An empty or blank answer means that the remote has no such branch, which is a result without a
// commit and not an error. Ids of 40 and 64 characters are taken, and the 64 capital letters come
// back unchanged. A 12-character id, another ref, a third field or a second line is refused, even
// when the second line only repeats the first.
TEST(RemoteBranchAnswer, IsOneFullIdAndExactlyTheAskedRef) {
  const std::string id(40, 'a');
  struct Row {
    std::string answer;
    std::optional<std::string> commit;
    bool refused = false;
  };
  const std::vector<Row> rows = {
      {"", std::nullopt},
      {" \n", std::nullopt},
      {id + "\trefs/heads/topic\n", id},
      {std::string(64, 'B') + "\trefs/heads/topic\n", std::string(64, 'B')},
      {id + "\trefs/heads/topic\textra\n", std::nullopt, true},
      {id.substr(0, 12) + "\trefs/heads/topic\n", std::nullopt, true},
      {id + "\trefs/heads/other\n", std::nullopt, true},
      {id + "\trefs/heads/topic\n" + id + "\trefs/heads/topic\n", std::nullopt, true},
  };
  for (const Row& row : rows) {
    Result<std::optional<std::string>> parsed = parse_remote_branch_answer(row.answer, "topic");
    if (row.refused) {
      ASSERT_FALSE(parsed) << row.answer;
      EXPECT_EQ(parsed.error().text(), kUnexpected);
      continue;
    }
    ASSERT_TRUE(parsed) << row.answer;
    EXPECT_EQ(*parsed, row.commit) << row.answer;
  }
}

class WorkflowBranchPush : public testing::IsolatedGitLogTest {
 public:
  // Can be called again within one test: each call replaces the fixture, so paths and ids taken
  // from the former one no longer apply.
  void build(const fs::path& folder) {
    fixture_.reset();
    fixture_.emplace(folder);
    root_ = fixture_->commit_of(repo(), "main");
  }
  fs::path repo() const { return fixture_->repo(); }
  // Commits without a checkout: the new commit reuses its parent's tree, so neither the index nor
  // the working files are touched. The branch must already exist, because its tip becomes the
  // parent, and must be given as a full ref such as refs/heads/topic, because update-ref does not
  // expand short names.
  std::string commit_on(const std::string& folder_branch, const fs::path& folder,
                        const std::string& message) {
    std::string parent = fixture_->commit_of(folder, folder_branch);
    std::string made =
        git_ok(folder, {"commit-tree", "-p", parent, "-m", message, parent + "^{tree}"});
    git_ok(folder, {"update-ref", folder_branch, made});
    return made;
  }

  std::optional<testing::RemoteFixture> fixture_;
  std::string root_;
};

TEST_F(WorkflowBranchPush, ThePlanAsksTheRemoteWhereItsBranchStands) {
  struct Row {
    std::string what;
    std::function<void(WorkflowBranchPush&)> arrange;
    std::string branch;
    bool exists = true;
    bool needs_push = false;
    // Empty when the plan cannot count, which is different from 0, nothing to push.
    std::optional<std::uint64_t> unpushed = 0;
  };
  // Starts topic at main and adds the commits on top. With a count of 2 and no topic on the
  // remote, 3 commits are unpushed: the two made here and the one from main, although the origin
  // has that one under main.
  auto local_commits = [](WorkflowBranchPush& t, int count) {
    git_ok(t.repo(), {"branch", "topic", "main"});
    for (int i = 0; i < count; ++i) t.commit_on("refs/heads/topic", t.repo(), "local");
  };
  const std::vector<Row> rows = {
      {"only on the remote",
       [](WorkflowBranchPush& t) {
         // The branch is created on the origin under a name that has no local branch, so there is
         // no head to push and the plan is empty.
         git_ok(t.repo(), {"push", "-q", "origin", "main:refs/heads/remote-only"});
       },
       "remote-only", false},
      {"missing on the remote", [&](WorkflowBranchPush& t) { local_commits(t, 2); }, "topic", true,
       true, 3},
      {"equal", [](WorkflowBranchPush&) {}, "main", true, false, 0},
      {"the remote commit unknown here",
       [&](WorkflowBranchPush& t) {
         local_commits(t, 1);
         git_ok(t.repo(), {"push", "-q", "origin", "topic"});
         const fs::path pusher = t.fixture_->pusher();
         git_ok(pusher, {"fetch", "-q", "origin"});
         // Gives the pusher a local topic at the fetched commit, so that the next commit builds on
         // it and the push is a plain fast-forward.
         git_ok(pusher, {"update-ref", "refs/heads/topic", "origin/topic"});
         t.commit_on("refs/heads/topic", pusher, "remote");
         // repo() does not fetch after this, so the id that the remote reports is no object it
         // has. A push is still needed, but the commits between the two tips cannot be counted.
         git_ok(pusher, {"push", "-q", "origin", "topic"});
       },
       "topic", true, true, std::nullopt},
      {"the remote ahead",
       [&](WorkflowBranchPush& t) {
         local_commits(t, 1);
         std::string local = t.fixture_->commit_of(t.repo(), "topic");
         t.commit_on("refs/heads/topic", t.repo(), "pushed");
         git_ok(t.repo(), {"push", "-q", "origin", "topic"});
         // Only the branch goes back; the pushed commit stays in repo()'s object store. The plan
         // can therefore see that the remote's tip already contains the local one, and nothing
         // needs pushing.
         git_ok(t.repo(), {"update-ref", "refs/heads/topic", local});
       },
       "topic", true, false, 0},
      {"local ahead of the remote",
       [&](WorkflowBranchPush& t) {
         local_commits(t, 1);
         git_ok(t.repo(), {"push", "-q", "origin", "topic"});
         // The remote stays at the first local commit and the branch is one further, hence 1.
         t.commit_on("refs/heads/topic", t.repo(), "later");
       },
       "topic", true, true, 1},
  };
  for (const Row& row : rows) {
    TempDir folder;
    build(folder.path());
    row.arrange(*this);
    Result<std::optional<WorkflowBranchPushPlan>> plan =
        plan_workflow_branch_push_work(repo(), row.branch, "origin");
    ASSERT_TRUE(plan) << row.what << ": " << plan.error().text();
    ASSERT_EQ(plan->has_value(), row.exists) << row.what;
    // An empty plan holds nothing to compare, and reading it below would be undefined.
    if (!row.exists) continue;
    const WorkflowBranchPushPlan& answer = **plan;
    EXPECT_EQ(answer.head, fixture_->commit_of(repo(), "refs/heads/" + row.branch)) << row.what;
    EXPECT_EQ(answer.needs_push, row.needs_push) << row.what;
    EXPECT_EQ(answer.unpushed_commits, row.unpushed) << row.what;
  }

  // The remote is taken as passed, never trimmed.
  build(work_.path());
  Result<std::optional<WorkflowBranchPushPlan>> blank =
      plan_workflow_branch_push_work(repo(), "main", " origin");
  ASSERT_FALSE(blank);
  EXPECT_EQ(blank.error().text(), "Git failed: remote ` origin` is not configured");
}

// The plan's head ties the push to what was reviewed. A branch that has moved on and a branch that
// does not exist are refused with the same message; once the branch is back at the reviewed
// commit, the same head is accepted.
TEST_F(WorkflowBranchPush, ThePushSendsTheReviewedCommitAndNothingLater) {
  TempDir folder;
  build(folder.path());
  git_ok(repo(), {"branch", "topic", "main"});
  std::string reviewed = commit_on("refs/heads/topic", repo(), "reviewed");
  Result<std::optional<WorkflowBranchPushPlan>> plan =
      plan_workflow_branch_push_work(repo(), "topic", "origin");
  ASSERT_TRUE(plan) << plan.error().text();
  ASSERT_TRUE(plan->has_value());

  std::string later = commit_on("refs/heads/topic", repo(), "later");
  Result<RemoteActionResult> refused =
      push_workflow_branch_work(repo(), "topic", "origin", (*plan)->head);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), kBranchChanged);
  refused = push_workflow_branch_work(repo(), "missing", "origin", (*plan)->head);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), kBranchChanged);

  git_ok(repo(), {"update-ref", "refs/heads/topic", reviewed});
  // Counted after the two refusals, so the one new undo entry belongs to the successful push
  // alone.
  std::size_t before = UndoJournal::process().undo_count(normalize_repository_key(repo()));
  Result<RemoteActionResult> pushed =
      push_workflow_branch_work(repo(), "topic", "origin", (*plan)->head);
  ASSERT_TRUE(pushed) << pushed.error().text();
  EXPECT_EQ(fixture_->commit_of(fixture_->origin(), "refs/heads/topic"), reviewed);
  EXPECT_EQ(UndoJournal::process().undo_count(normalize_repository_key(repo())), before + 1);
  Strings pushes;
  for (const GitOperationLogEntry& entry : read_git_operation_log(fs::canonical(repo()))) {
    if (entry.command.starts_with("git push")) pushes.push_back(entry.command);
  }
  // Three calls but one push in the log: the refusals came before git push was started.
  ASSERT_EQ(pushes.size(), 1U);
  // The refspec names the commit id and not the branch, so a commit that lands on topic after the
  // check is not sent along.
  EXPECT_TRUE(pushes.front().ends_with(reviewed + ":refs/heads/topic")) << pushes.front();
  EXPECT_NE(later, reviewed);
}

// Nobody can cancel the plan's question to the remote, so it may never wait for a prompt.
TEST_F(WorkflowBranchPush, ThePlansQuestionToTheRemoteCannotPrompt) {
  build(work_.path() / "fixture");
  const fs::path recorded = work_ / "ls-remote-env";
  testing::write_script(work_ / "git", "for a in \"$@\"; do [ \"$a\" = ls-remote ] && env -0 > " +
                                           testing::quoted(recorded) +
                                           "; done\nexec /usr/bin/git \"$@\"\n");
  testing::ScopedEnvironment configured("VELLUMARK_GIT", (work_ / "git").string());
  Result<std::optional<WorkflowBranchPushPlan>> plan =
      plan_workflow_branch_push_work(repo(), "main", "origin");
  ASSERT_TRUE(plan) << plan.error().text();
  // With this variable at 0 git fails instead of asking for a user name or password on the
  // terminal.
  EXPECT_EQ(testing::captured_variable(recorded, "GIT_TERMINAL_PROMPT"), "0");
}

}  // namespace
}  // namespace vellumark
