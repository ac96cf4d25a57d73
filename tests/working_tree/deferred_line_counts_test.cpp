#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "working_tree/kept_line_counts.h"
#include "working_tree/line_counts.h"
#include "working_tree/status_fixtures.h"
#include "working_tree/unstaged_counts_job.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::committed_repository;
using testing::counted_afresh;
using testing::git_ok_printed;
using testing::settle;
using testing::shown;
using testing::write_file;

struct Reply {
  std::vector<std::string> counts;
  bool pending = false;
};

// A poll as the status query makes it: one that may leave counts pending.
Reply poll_as_the_query_does(const fs::path& repo, RepositoryCache& cache) {
  Reply reply;
  auto entries = read_cli_status_with_counts(repo, cache, repo, &reply.pending);
  EXPECT_TRUE(entries) << entries.error().text();
  if (entries) reply.counts = shown(*entries);
  return reply;
}

class DeferredLineCounts : public testing::KeptCountsTest {
 protected:
  void SetUp() override {
    KeptCountsTest::SetUp();
    set_unstaged_counts_deferred(true);
  }
  void TearDown() override {
    hold_unstaged_counts_jobs(false);
    set_unstaged_counts_deferred(false);
    set_deferred_count_rules(kLeastDeferredCountFiles, kDeferredCountShareOfStatusRead);
    KeptCountsTest::TearDown();
  }

  // Three tracked files changed in the working tree, one staged and one untracked, settled.
  fs::path changed_repository() {
    fs::path repo = committed_repository(
        root_.path(),
        {{"a.txt", "1\n2\n3\n"}, {"b.txt", "b\n"}, {"dir/c.txt", "x\ny\n"}, {"staged.txt", "s\n"}});
    write_file(repo / "a.txt", "1\ntwo\n3\n4\n");
    write_file(repo / "b.txt", "b\nb\nb\n");
    write_file(repo / "dir/c.txt", "y\n");
    write_file(repo / "staged.txt", "s\nt\n");
    git_ok_printed(repo, {"add", "staged.txt"});
    write_file(repo / "new.txt", "n\n");
    settle();
    return repo;
  }

  testing::ShortSettleTime settle_time_;
};

struct UnderBudgetCase {
  const char* name;
  std::size_t least_files;
  double share_of_status_read;
  bool jobs_held;
};

// A small tree never leaves a count out, nor does a count that finishes within the budget.
TEST_F(DeferredLineCounts, EveryCountIsInTheReplyUnderTheBudget) {
  const UnderBudgetCase cases[] = {
      {"fewer files than a poll leaves pending", kLeastDeferredCountFiles, 0.0, true},
      {"a count that finishes within the budget", 1, 1'000.0, false},
  };
  for (const UnderBudgetCase& c : cases) {
    SCOPED_TRACE(c.name);
    stop_unstaged_counts_jobs();
    RepositoryCache cache;  // each case starts with nothing kept
    fs::remove_all(root_.path() / "repo");
    fs::path repo = changed_repository();
    set_deferred_count_rules(c.least_files, c.share_of_status_read);
    hold_unstaged_counts_jobs(c.jobs_held);
    Reply reply = poll_as_the_query_does(repo, cache);
    hold_unstaged_counts_jobs(false);
    EXPECT_FALSE(reply.pending);
    EXPECT_EQ(reply.counts, counted_afresh(repo));
  }
}

struct LaterPollCase {
  const char* name;
  bool edited_after_the_count;
};

// Counts left pending stay pending while the background count has not reached them (a poll
// does not count them again itself), and the poll after it has answers them: with its count,
// or afresh for a file edited since it was counted.
TEST_F(DeferredLineCounts, PendingCountsAreFilledByALaterPoll) {
  const LaterPollCase cases[] = {
      {"unchanged since the count", false},
      {"edited after the count", true},
  };
  for (const LaterPollCase& c : cases) {
    SCOPED_TRACE(c.name);
    stop_unstaged_counts_jobs();
    RepositoryCache cache;  // each case starts with nothing kept
    fs::remove_all(root_.path() / "repo");
    fs::path repo = changed_repository();
    set_deferred_count_rules(1, 0.0);
    hold_unstaged_counts_jobs(true);

    Reply first = poll_as_the_query_does(repo, cache);
    EXPECT_TRUE(first.pending);
    EXPECT_EQ(first.counts,
              (std::vector<std::string>{"a.txt -/- -/-", "b.txt -/- -/-", "dir/c.txt -/- -/-",
                                        "staged.txt 1/0 -/-", "new.txt -/- 1/0"}));
    Reply while_held = poll_as_the_query_does(repo, cache);
    EXPECT_TRUE(while_held.pending);
    EXPECT_EQ(while_held.counts, first.counts);

    hold_unstaged_counts_jobs(false);
    wait_for_unstaged_counts_jobs();
    // A file counted again is one of a few: counted before the reply.
    set_deferred_count_rules(kLeastDeferredCountFiles, kDeferredCountShareOfStatusRead);
    if (c.edited_after_the_count) write_file(repo / "a.txt", "1\n2\n3\n4\n5\n6\n");
    Reply filled = poll_as_the_query_does(repo, cache);
    EXPECT_FALSE(filled.pending);
    EXPECT_EQ(filled.counts, counted_afresh(repo));
  }
}

// Callers that cannot say a count is pending (staging, the file tree) get every count.
TEST_F(DeferredLineCounts, AReadThatCannotReportPendingCountsCountsEverything) {
  fs::path repo = changed_repository();
  set_deferred_count_rules(1, 0.0);
  hold_unstaged_counts_jobs(true);
  auto entries = read_cli_status_with_counts(repo, cache_, repo);
  hold_unstaged_counts_jobs(false);
  ASSERT_TRUE(entries) << entries.error().text();
  EXPECT_EQ(shown(*entries), counted_afresh(repo));
}

}  // namespace
}  // namespace vellumark
