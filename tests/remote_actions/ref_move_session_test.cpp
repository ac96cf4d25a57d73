/*
 * Checks moving several refs by compare-and-swap through git update-ref sessions, and the reading
 * of such a session's output. In the first test a stale ref is reported as not moved without
 * failing the call, and the others still move. The second feeds the parser fixed text, whose
 * committed count and prepare flag tell how far a session got.
 */
#include "remote_actions/ref_move_session.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "remote_fixture.h"

namespace vellumark {
namespace {

using testing::git_ok;

class RefMoveSession : public testing::IsolatedGitLogTest {};

// Five branches on the first commit are moved to the second; the stale ones were moved to a
// third commit before the session, so their compare-and-swap fails.
TEST_F(RefMoveSession, AReferenceThatMovedMeanwhileStaysAndTheOthersStillMove) {
  struct Row {
    std::string what;
    std::vector<bool> stale;
    // A session ends at the first ref that fails, and the refs after it need a new one. For "two
    // in a row", b0 moves and b1 stops the first session, b2 stops the second, and b3 and b4 move
    // in the third, which makes 3. When only the last ref fails nothing is left to move, so 1 is
    // enough.
    std::size_t sessions;
  };
  const std::vector<Row> rows = {
      {"none moved", {false, false, false, false, false}, 1},
      {"the first", {true, false, false, false, false}, 2},
      {"two in a row", {false, true, true, false, false}, 3},
      {"the last", {false, false, false, false, true}, 1},
      {"every one", {true, true, true, true, true}, 5},
  };
  for (const Row& row : rows) {
    std::filesystem::path repo = work_ / row.what;
    testing::make_repository(repo);
    std::string first = git_ok(repo, {"rev-parse", "HEAD"});
    std::string second = git_ok(repo, {"commit-tree", "-p", first, "-m", "two", "HEAD^{tree}"});
    std::string third = git_ok(repo, {"commit-tree", "-p", first, "-m", "three", "HEAD^{tree}"});
    std::vector<RefUpdate> moves;
    for (std::size_t i = 0; i < row.stale.size(); ++i) {
      std::string ref = "refs/heads/b" + std::to_string(i);
      git_ok(repo, {"update-ref", ref, row.stale[i] ? third : first});
      // The new commit comes before the expected old one: a ref that sits at third does not match
      // first and must stay.
      moves.push_back({ref, second, first});
    }
    auto made = apply_ref_moves(repo, moves, false);
    ASSERT_TRUE(made) << row.what << ": " << made.error().text();
    ASSERT_EQ(made->size(), moves.size()) << row.what;
    for (std::size_t i = 0; i < moves.size(); ++i) {
      EXPECT_EQ((*made)[i], !row.stale[i]) << row.what << " " << i;
      EXPECT_EQ(git_ok(repo, {"rev-parse", moves[i].reference}), row.stale[i] ? third : second)
          << row.what << " " << i;
    }
    std::size_t sessions = 0;
    for (const GitOperationLogEntry& entry : read_git_operation_log(repo)) {
      if (entry.command == "git update-ref --stdin") ++sessions;
    }
    EXPECT_EQ(sessions, row.sessions) << row.what;
  }
}

TEST(RefSessionProgress, CountsTheCommittedTransactionsAndTellsAFailedPrepare) {
  struct Row {
    std::string output;
    std::size_t committed;
    // True when the output ends on a start with no prepare line after it. With start and prepare
    // but no commit, the prepare worked, so this stays false and nothing counts as committed.
    bool prepare_failed;
  };
  const std::vector<Row> rows = {
      {"", 0, false},
      {"start: ok\nprepare: ok\ncommit: ok\n", 1, false},
      {"start: ok\nprepare: ok\ncommit: ok\nstart: ok\n", 1, true},
      {"start: ok\n", 0, true},
      {"start: ok\nprepare: ok\n", 0, false},
  };
  for (const Row& row : rows) {
    RefSessionProgress progress = parse_ref_session_progress(row.output);
    EXPECT_EQ(progress.committed, row.committed) << row.output;
    EXPECT_EQ(progress.prepare_failed, row.prepare_failed) << row.output;
  }
}

}  // namespace
}  // namespace vellumark
