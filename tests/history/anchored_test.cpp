/*
 * Checks pages of history opened around a given commit against paging from the top of the same
 * repository. The fixture writes one repository for the whole suite, takes git's own order of ids
 * from it, then pages it from the top and keeps the lanes of each commit by id. The tests pick
 * targets by their index in git's order and compare rows, lanes, cursors and refusals with that
 * record, which they only read. A separate test builds a repository of SHA-256 ids, and the last
 * one checks the lead alone, without a repository.
 */
#include "history/anchored_history.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "history/commit_search.h"
#include "history/history_cursor.h"
#include "history/history_page_query.h"
#include "history_fixture.h"
#include "working_tree/differential_harness.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::git_in;
using testing::git_log_ids;
using testing::git_text;
using testing::HistoryGraph;
using testing::kBase;
using testing::TempDir;

// The part of a commit that depends on the rows above it, cut out so that the defaulted comparison
// covers nothing else. The vectors compare in order, so the same parent lanes listed differently
// count as a difference.
struct Lanes {
  std::uint64_t lane;
  std::vector<std::uint64_t> parent_lanes;
  std::vector<std::uint64_t> passing_lanes;
  std::uint64_t lane_count;
  bool operator==(const Lanes&) const = default;
};

Lanes lanes_of(const HistoryCommit& commit) {
  return {commit.lane, commit.parent_lanes, commit.passing_lanes, commit.lane_count};
}

class AnchoredHistory : public ::testing::Test {
 protected:
  // About 900 commits: a trunk with short side branches merged back every 40 commits, so that
  // lanes open and close all the way down.
  static void SetUpTestSuite() {
    environment_ = new testing::IsolatedGitEnvironment();
    root_ = new TempDir();
    HistoryGraph graph;
    // Each commit takes the next time, so no two tie and git's order by date has one answer.
    std::int64_t time = kBase;
    int tip = graph.add({}, time++, "root release\n");
    for (int round = 0; round < 22; ++round) {
      int side = tip;
      // The side branch leaves from the last merge and gets older times than the 36 trunk commits
      // of its round. The whole history is 1 + 22 * (3 + 36 + 1) = 881 commits.
      for (int i = 0; i < 3; ++i) side = graph.add({side}, time++);
      for (int i = 0; i < 36; ++i) tip = graph.add({tip}, time++);
      tip = graph.add({tip, side}, time++, "merge side " + std::to_string(round) + " release\n");
    }
    graph.ref("refs/heads/main", tip);
    graph.write(root_->path());
    *walk_ = git_log_ids(root_->path(), {"main"});
    // Top paging, the yardstick: every commit with its lanes.
    std::optional<std::string> cursor;
    do {
      // 137 is no multiple of the 40 commits in a round, so page borders fall at different places
      // in the rounds and lanes have to carry over through the cursor.
      auto page = query_history_page(CallContext(root_->path()), "", cursor, 137, 1, {});
      ASSERT_TRUE(page) << page.error().text();
      for (const HistoryCommit& commit : page->commits) {
        (*top_lanes_)[commit.id] = lanes_of(commit);
        top_order_->push_back(commit.id);
      }
      cursor = page->next_cursor;
    } while (cursor);
  }
  static void TearDownTestSuite() {
    delete root_;
    delete environment_;
  }

  // Passes 5 as the generation, which the page has to hand back. With no limit given, the page
  // size is the query's own choice.
  static Result<CommitHistoryPage> anchored(const std::string& target,
                                            std::optional<std::uint64_t> limit,
                                            const std::string& query = "") {
    return query_anchored_history(CallContext(root_->path()), query, target, limit, 5, {});
  }
  // Gives the number of rows when the id is not on the page, so callers compare the result with
  // the size before they index with it.
  static std::size_t position_of(const CommitHistoryPage& page, const std::string& id) {
    for (std::size_t i = 0; i < page.commits.size(); ++i)
      if (page.commits[i].id == id) return i;
    return page.commits.size();
  }

  static testing::IsolatedGitEnvironment* environment_;
  static TempDir* root_;
  static std::vector<std::string>* walk_;
  static std::map<std::string, Lanes>* top_lanes_;
  static std::vector<std::string>* top_order_;
};

testing::IsolatedGitEnvironment* AnchoredHistory::environment_ = nullptr;
TempDir* AnchoredHistory::root_ = nullptr;
// These three exist before the suite starts, since SetUpTestSuite fills them through the pointers;
// the two above are created there.
std::vector<std::string>* AnchoredHistory::walk_ = new std::vector<std::string>();
std::map<std::string, Lanes>* AnchoredHistory::top_lanes_ = new std::map<std::string, Lanes>();
std::vector<std::string>* AnchoredHistory::top_order_ = new std::vector<std::string>();

TEST_F(AnchoredHistory, TargetStandsAThirdDownWithTopPagingsLanes) {
  // The yardstick is checked first: lanes taken from top paging mean something only if it met the
  // same commits in the same order as git.
  ASSERT_EQ(*top_order_, *walk_);
  ASSERT_GT(walk_->size(), 850u);
  struct Case {
    std::optional<std::uint64_t> limit;
    std::size_t target_index;
    std::size_t page_size;
    std::size_t position;  // the target's place on the page
  };
  // No limit means 200 rows, 0 counts as 1, and 9'000 is cut to 500. A target nearer the top than
  // the lead keeps its own index as its place: index 10 stands at 10, although the lead for 200
  // rows is 66. Index 67 is the first whose page no longer starts at the tip.
  const std::vector<Case> cases = {
      {std::nullopt, 300, 200, 66},
      {1, 300, 1, 0},
      {0, 300, 1, 0},
      {2, 300, 2, 1},
      {3, 300, 3, 1},
      {9'000, 300, 500, 166},
      {std::nullopt, 10, 200, 10},
      {std::nullopt, 0, 200, 0},
      {std::nullopt, 66, 200, 66},
      {std::nullopt, 67, 200, 66},
  };
  for (const Case& c : cases) {
    std::string label = "target " + std::to_string(c.target_index) + " limit " +
                        (c.limit ? std::to_string(*c.limit) : "none");
    const std::string& target = (*walk_)[c.target_index];
    auto page = anchored(target, c.limit);
    ASSERT_TRUE(page) << label << ": " << page.error().text();
    EXPECT_EQ(page->generation, 5u);
    ASSERT_EQ(page->commits.size(), c.page_size) << label;
    EXPECT_EQ(position_of(*page, target), c.position) << label;
    // The first row's index in git's order: target 300 at place 66 gives 234, and target 67 at
    // place 66 gives 1.
    std::size_t start = c.target_index - c.position;
    for (std::size_t i = 0; i < page->commits.size(); ++i) {
      const HistoryCommit& commit = page->commits[i];
      ASSERT_EQ(commit.id, (*walk_)[start + i]) << label;
      // Most pages here start in the middle of the history, so their lanes match only if the lanes
      // left open by the rows above are taken into account.
      EXPECT_EQ(lanes_of(commit), top_lanes_->at(commit.id)) << label << " row " << i;
    }
  }
}

TEST_F(AnchoredHistory, CursorContinuesBelowAndEndsAtTheBottom) {
  auto page = anchored((*walk_)[400], 30);
  ASSERT_TRUE(page) << page.error().text();
  ASSERT_TRUE(page->next_cursor);
  auto next = query_history_page(CallContext(root_->path()), "", page->next_cursor, 30, 1, {});
  ASSERT_TRUE(next) << next.error().text();
  ASSERT_FALSE(next->commits.empty());
  // The lead for 30 rows is 10, so the first page holds 390 to 419 and the cursor has to continue
  // at 420, with no row repeated or skipped.
  std::size_t after = 400 - 10 + 30;
  for (std::size_t i = 0; i < next->commits.size(); ++i) {
    EXPECT_EQ(next->commits[i].id, (*walk_)[after + i]);
    EXPECT_EQ(lanes_of(next->commits[i]), top_lanes_->at(next->commits[i].id)) << i;
  }

  // The target is the root commit, the last row there is. The page ends with it, however many rows
  // the limit still allows, and offers no cursor.
  auto bottom = anchored(walk_->back(), 50);
  ASSERT_TRUE(bottom) << bottom.error().text();
  EXPECT_FALSE(bottom->next_cursor);
  EXPECT_EQ(bottom->commits.back().id, walk_->back());
}

TEST_F(AnchoredHistory, TargetsResolveLikeGitRevisions) {
  const std::string& tip = walk_->front();
  for (const std::string& text :
       {std::string("main"), std::string("HEAD"), tip.substr(0, 10), (*walk_)[5] + "^0"}) {
    auto page = anchored(text, 20);
    ASSERT_TRUE(page) << text << ": " << page.error().text();
    EXPECT_FALSE(page->commits.empty());
  }
  auto unknown = anchored("no-such-branch", 20);
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().kind(), AppErrorKind::GitFailed);
  // The payload has to carry git's own message, not just the kind of the error.
  EXPECT_NE(unknown.error().payload().find("Needed a single revision"), std::string::npos)
      << unknown.error().payload();
  // `--all` is an option git knows, so it has to fail as a revision and not be obeyed as an
  // option.
  auto option_like = anchored("--all", 20);
  ASSERT_FALSE(option_like);
  EXPECT_EQ(option_like.error().kind(), AppErrorKind::GitFailed);
}

TEST_F(AnchoredHistory, UnreachableTargetsAreRefusedWithTheirTexts) {
  std::string tree = git_text(root_->path(), {"rev-parse", "main^{tree}"});
  // Without a parent or a ref, the new commit exists in the repository but no walk from a ref
  // reaches it. It resolves as a revision, so the refusal comes from the walk.
  std::string loose = git_text(root_->path(), {"commit-tree", tree, "-m", "nowhere"});
  ASSERT_EQ(loose.size(), 40u);
  auto outside = anchored(loose, 20);
  ASSERT_FALSE(outside);
  EXPECT_EQ(outside.error().payload(), kTargetNotUnderFilter);

  // "msg:release" keeps the merges and the root: a plain commit is outside the filter.
  auto filtered_out = anchored((*walk_)[3], 20, "msg:release");
  ASSERT_FALSE(filtered_out);
  EXPECT_EQ(filtered_out.error().payload(), kTargetNotUnderFilter);
}

TEST_F(AnchoredHistory, FilteredPagesHoldOnlyPassingCommits) {
  std::vector<std::string> merges;
  for (const std::string& id : *walk_)
    if (git_text(root_->path(), {"show", "-s", "--format=%s", id}).find("release") !=
        std::string::npos)
      merges.push_back(id);
  // 22 merges and the root, newest first as in the walk.
  ASSERT_EQ(merges.size(), 23u);
  auto page = anchored(merges[15], 6, "msg:release");
  ASSERT_TRUE(page) << page.error().text();
  ASSERT_FALSE(page->commits.empty());
  std::size_t at = position_of(*page, merges[15]);
  ASSERT_LT(at, page->commits.size());
  // The page has to be an unbroken run of the filtered list: with the target at place 2 it starts
  // at merges[13], at place 0 with merges[15] itself.
  for (std::size_t i = 0; i < page->commits.size(); ++i)
    EXPECT_EQ(page->commits[i].id, merges[15 - at + i]);
  EXPECT_LE(at, 2u) << "the lead counts raw commits, so fewer filtered ones stand above";
}

// 64-digit ids: libgit2 cannot read such a repository, git answers every step.
TEST(AnchoredHistorySha256, PageSearchAndTotalsComeFromGit) {
  testing::IsolatedGitEnvironment environment;
  TempDir root;
  ASSERT_EQ(git_in(root.path(), {"init", "-q", "--object-format=sha256"}).exit_status, 0);
  // Each step replaces the file's only line with one that is an `x` longer, so every commit after
  // the first adds one line and deletes one.
  for (int i = 0; i < 12; ++i) {
    testing::write_file(root.path() / "file.txt",
                        std::string(static_cast<std::size_t>(i + 1), 'x') + "\n");
    ASSERT_EQ(git_in(root.path(), {"add", "file.txt"}).exit_status, 0);
    ASSERT_EQ(git_in(root.path(), {"commit", "-q", "-m", "step " + std::to_string(i)}).exit_status,
              0);
  }
  std::vector<std::string> walk = git_log_ids(root.path(), {"main"});
  ASSERT_EQ(walk.size(), 12u);
  ASSERT_EQ(walk[0].size(), 64u);

  auto page = query_anchored_history(CallContext(root.path()), "", walk[7], 6, 1, {});
  ASSERT_TRUE(page) << page.error().text();
  ASSERT_EQ(page->commits.size(), 6u);
  // The lead for 6 rows is 2, so the page is walk[5] to walk[10]. It leaves out walk[11], the
  // first commit, which deletes nothing.
  EXPECT_EQ(page->commits[2].id, walk[7]);
  for (const HistoryCommit& commit : page->commits) {
    EXPECT_EQ(commit.additions, 1u) << commit.id;
    EXPECT_EQ(commit.deletions, 1u) << commit.id;
  }

  auto by_id =
      search_commits(CallContext(root.path()), "", "sha:" + walk[4].substr(0, 12), false, 1, {});
  ASSERT_TRUE(by_id) << by_id.error().text();
  EXPECT_EQ(by_id->matches, std::vector<std::string>{walk[4]});
  auto by_text = search_commits(CallContext(root.path()), "", "step 3", false, 1, {});
  ASSERT_TRUE(by_text) << by_text.error().text();
  // Newest first, walk[8] is step 11 - 8 = 3. No other subject contains "step 3", whereas "step 1"
  // would also match steps 10 and 11.
  EXPECT_EQ(by_text->matches, std::vector<std::string>{walk[8]});
}

TEST(AnchoredHistoryLead, ThirdOfThePageButAtLeastOne) {
  // A third rounded down, raised to 1 where that gives 0, as for 2 rows. A page of one row has no
  // lead, because the target fills it.
  const std::vector<std::pair<std::uint64_t, std::uint64_t>> cases = {
      {1, 0}, {2, 1}, {3, 1}, {5, 1}, {6, 2}, {200, 66}, {500, 166}};
  for (auto [size, lead] : cases) EXPECT_EQ(anchored_history_lead(size), lead) << size;
}

}  // namespace
}  // namespace vellumark
