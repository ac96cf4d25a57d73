#include "history_actions/first_parent_walks_beside.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "branch_actions/branch_helpers.h"
#include "git_command/git_runner.h"
#include "history_actions_fixture.h"

namespace vellumark::testing {
namespace {

// main: first (root), second, third = HEAD.
class FirstParentWalksBesideTest : public HistoryActionsTest {
 public:
  std::vector<std::string> subjects(const std::optional<std::vector<LineCommit>>& line) {
    std::vector<std::string> names;
    if (line) {
      for (const LineCommit& commit : *line) names.push_back(commit.subject);
    }
    return names;
  }
};

// What the walk from HEAD found serves for the head the inspection saw, with no second run; once
// HEAD has moved on, the line of the head asked for is walked again.
TEST_F(FirstParentWalksBesideTest, ServeTheWalkOnlyForTheHeadItBeganAt) {
  const std::string walked_head = id("HEAD");
  FirstParentWalksBeside walks(repo(), {"main~1"});
  auto ids = walks.ids();
  ASSERT_TRUE(ids) << ids.error().text();
  ASSERT_EQ(*ids, std::vector<std::string>{id("main~1")});
  commit_file("e.txt", "later\n", "later");

  std::uint64_t before = git_runs_started();
  auto walked = walks.line_down_to(repo(), walked_head, ids->front());
  ASSERT_TRUE(walked) << walked.error().text();
  EXPECT_EQ(git_runs_started(), before);
  EXPECT_EQ(subjects(*walked), (std::vector<std::string>{"second", "third"}));

  auto moved = walks.line_down_to(repo(), id("HEAD"), ids->front());
  ASSERT_TRUE(moved) << moved.error().text();
  EXPECT_EQ(git_runs_started(), before + 1);
  EXPECT_EQ(subjects(*moved), (std::vector<std::string>{"second", "third", "later"}));
}

// Each revision gets a walk of its own beside, so a reorder's reading finds the older of its two
// commits in either order (a drag of the tip onto an older commit reads down to the older one)
// and runs git no more once the ids are known.
TEST_F(FirstParentWalksBesideTest, WalkDownToTheOlderOfTwo) {
  struct Case {
    std::vector<std::string> revisions;
    std::vector<std::string> line;
  };
  const Case cases[] = {
      {{"main~1", "main"}, {"second", "third"}},
      {{"main", "main~1"}, {"second", "third"}},
  };
  const std::string head = id("HEAD");
  for (const Case& c : cases) {
    FirstParentWalksBeside walks(repo(), c.revisions);
    auto ids = walks.ids();
    ASSERT_TRUE(ids) << ids.error().text();
    std::uint64_t before = git_runs_started();
    auto line = walks.line_down_to(repo(), head, (*ids)[0]);
    ASSERT_TRUE(line && line->has_value()) << c.revisions[0];
    if (std::ranges::find(**line, (*ids)[1], &LineCommit::id) == (*line)->end()) {
      line = walks.line_down_to(repo(), head, (*ids)[1]);
      ASSERT_TRUE(line) << line.error().text();
    }
    EXPECT_EQ(subjects(*line), c.line) << c.revisions[0];
    EXPECT_EQ(git_runs_started(), before) << c.revisions[0];
  }
}

// A revision that names no commit is the answer, as its own resolution gives it; a commit off
// HEAD's line is none, and a HEAD that names no commit yet leaves the walk to the caller's head.
TEST_F(FirstParentWalksBesideTest, AnswerAsTheReadsAloneWould) {
  FirstParentWalksBeside missing(repo(), {"main", "no-such-branch"});
  auto ids = missing.ids();
  auto alone = branch_actions::resolve_commit_oid(repo(), "no-such-branch");
  ASSERT_FALSE(ids);
  ASSERT_FALSE(alone);
  EXPECT_EQ(ids.error().text(), alone.error().text());

  FirstParentWalksBeside off_line(repo(), {"side"});
  auto side = off_line.ids();
  ASSERT_TRUE(side) << side.error().text();
  auto line = off_line.line_down_to(repo(), id("HEAD"), side->front());
  ASSERT_TRUE(line) << line.error().text();
  EXPECT_FALSE(line->has_value());

  git_ok(repo(), {"switch", "-q", "--orphan", "unborn"});
  FirstParentWalksBeside unborn(repo(), {"main"});
  auto main = unborn.ids();
  ASSERT_TRUE(main) << main.error().text();
  auto from_main = unborn.line_down_to(repo(), main->front(), main->front());
  ASSERT_TRUE(from_main) << from_main.error().text();
  EXPECT_EQ(subjects(*from_main), std::vector<std::string>{"third"});
}

}  // namespace
}  // namespace vellumark::testing
