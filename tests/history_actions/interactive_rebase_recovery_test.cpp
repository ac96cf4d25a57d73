// Operation recovery of an interactive rebase the application started with a todo: git asks
// our message editor for every message, the pins of the start still hold, and the state goes
// once the repository is clean.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "history_actions/interactive_rebase_todo.h"
#include "history_actions/recovery_execution.h"
#include "scripted_rebase_fixture.h"

namespace vellumark::testing {
namespace {

namespace fs = std::filesystem;
using contract::InteractiveRebaseTodoItem;
using contract::OperationRecoveryAction;
using enum contract::InteractiveRebaseTodoAction;

class InteractiveRebaseRecoveryTest : public ScriptedRebaseFixture {
 public:
  // The head the plan read is handed straight on, so these tests start from a rebase whose pins
  // match.
  Result<HistoryActionResult> run(const std::string& base,
                                  const std::vector<InteractiveRebaseTodoItem>& items) {
    auto plan = plan_interactive_rebase_todo_checked(repo(), base);
    if (!plan) return std::unexpected(plan.error());
    return execute_interactive_rebase_todo_work(repo(), base, plan->head, items);
  }
  Result<RepositoryActionResult> recover(OperationRecoveryAction action) {
    return execute_operation_recovery_work(repo(), RepositoryState::Rebase, action, false);
  }
  // The bar after each message marks where it ends, so stray blank lines or a message joined to
  // the wrong commit show up. The newest commit comes first.
  std::string messages(const std::string& base) {
    return git_ok(repo(), {"log", "--format=%B|", base + "..main"});
  }
  fs::path state_file() const { return repo() / ".git" / "vellumark" / "rebase-reword.json"; }
  std::string safety_refs() { return git_ok(repo(), {"for-each-ref", "refs/vellumark/"}); }
};

TEST_F(InteractiveRebaseRecoveryTest, AnAmendAtAnEditStopThenARewordAndASquashKeepEveryMessage) {
  // Settings that would strip "#123 fix" or stop at an editor, were the start's pins lost.
  git_ok(repo(), {"config", "commit.cleanup", "strip"});
  // "false" always exits with a failure, so a rebase that opened this editor instead of ours would
  // stop.
  git_ok(repo(), {"config", "core.editor", "false"});
  // Kept as an id: the finished rebase leaves three commits above it, and main~4 would no longer
  // exist.
  std::string base = id("main~4");
  std::vector<InteractiveRebaseTodoItem> items = {{id("main~3"), Edit, std::nullopt},
                                                  {id("main~2"), Reword, "#123 fix\n\nwhy"},
                                                  {id("main~1"), Pick, std::nullopt},
                                                  {id("main"), Squash, std::nullopt}};
  auto stopped = run(base, items);
  ASSERT_TRUE(stopped) << stopped.error().text();
  ASSERT_EQ(stopped->repository.repository_state, RepositoryState::Rebase);
  // Staged but not committed: continuing the rebase folds it into the commit stopped at, which
  // keeps its message "second".
  write_file(repo() / "a.txt", "one\ntwo\namended\n");
  git_ok(repo(), {"add", "a.txt"});

  auto continued = recover(OperationRecoveryAction::Continue);
  ASSERT_TRUE(continued) << continued.error().text();
  EXPECT_EQ(continued->repository.repository_state, RepositoryState::Clean);
  // From the newest down: "fourth" with the squashed "fifth" and its body, then the reworded
  // "third" with its "#" line intact, then the amended "second".
  EXPECT_EQ(messages(base), "fourth\n\nfifth\n\nfifth body\n|\n#123 fix\n\nwhy\n|\nsecond\n|");
  EXPECT_EQ(git_ok(repo(), {"show", "HEAD~2:a.txt"}), "one\ntwo\namended");
  EXPECT_FALSE(fs::exists(state_file()));
  EXPECT_EQ(safety_refs(), "");
}

// A message is waiting for the commit that gets skipped. If messages were handed out just by turn,
// the next reword, of "fifth", would receive "sixth again".
TEST_F(InteractiveRebaseRecoveryTest, ASkippedRewordHandsItsMessageToNoOtherCommit) {
  // "sixth" changes a line "second" adds: picked first, it stops on a conflict.
  commit_file("a.txt", "one\nTWO\n", "sixth");
  // The extra commit shifts the names by one: "first" is now main~5 and "second" main~4.
  std::string base = id("main~5");
  std::vector<InteractiveRebaseTodoItem> items = {{id("main"), Reword, "sixth again"},
                                                  {id("main~4"), Pick, std::nullopt},
                                                  {id("main~3"), Pick, std::nullopt},
                                                  {id("main~2"), Pick, std::nullopt},
                                                  {id("main~1"), Reword, "fifth again"}};
  auto stopped = run(base, items);
  ASSERT_TRUE(stopped) << stopped.error().text();
  ASSERT_EQ(stopped->repository.repository_state, RepositoryState::Rebase);
  // Makes sure the message really is pending before the skip; otherwise the log below would prove
  // little.
  EXPECT_NE(read_file(state_file()).find("sixth again"), std::string::npos);

  auto skipped = recover(OperationRecoveryAction::Skip);
  ASSERT_TRUE(skipped) << skipped.error().text();
  EXPECT_EQ(skipped->repository.repository_state, RepositoryState::Clean);
  // "sixth" is gone, and "fifth" carries its own new message.
  EXPECT_EQ(git_ok(repo(), {"log", "--format=%s", "main"}),
            "fifth again\nfourth\nthird\nsecond\nfirst");
  EXPECT_FALSE(fs::exists(state_file()));
  EXPECT_EQ(safety_refs(), "");
}

// The abort comes at the stop on "third", with the reword of "fourth" still ahead, so the state
// file holds a message that is never used and must not outlive the rebase.
TEST_F(InteractiveRebaseRecoveryTest, AnAbortReturnsToTheStartAndClearsTheState) {
  std::string head = id("HEAD");
  std::vector<InteractiveRebaseTodoItem> items = {{id("main~3"), Pick, std::nullopt},
                                                  {id("main~2"), Edit, std::nullopt},
                                                  {id("main~1"), Reword, "fourth again"},
                                                  {id("main"), Pick, std::nullopt}};
  auto stopped = run(id("main~4"), items);
  ASSERT_TRUE(stopped) << stopped.error().text();
  ASSERT_EQ(stopped->repository.repository_state, RepositoryState::Rebase);
  auto aborted = recover(OperationRecoveryAction::Abort);
  ASSERT_TRUE(aborted) << aborted.error().text();
  EXPECT_EQ(aborted->repository.repository_state, RepositoryState::Clean);
  // The same id as before, not just equal content: the branch is back on its original commits.
  EXPECT_EQ(id("HEAD"), head);
  EXPECT_FALSE(fs::exists(state_file()));
  EXPECT_EQ(safety_refs(), "");
}

}  // namespace
}  // namespace vellumark::testing
