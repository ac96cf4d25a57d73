/*
 * Checks the line counts taken ahead of git's status, and when the status step may use them. One
 * test looks at the counted map itself, one hands an outdated count to apply_kept_line_counts
 * through ReadBesideStatus, and one covers the states in which nothing may be counted.
 */
#include "working_tree/changed_files_ahead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "repository/repository_stamp.h"
#include "working_tree/cli_status.h"
#include "working_tree/differential_harness.h"
#include "working_tree/kept_line_counts.h"
#include "working_tree/line_counts.h"
#include "working_tree/status_fixtures.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::committed_repository;
using testing::git_ok_printed;
using testing::write_file;

std::shared_ptr<const ChangedCountsAhead> counted_ahead(const fs::path& repo) {
  return count_changed_files_ahead(repo, repo, std::chrono::system_clock::now());
}

// Additions come before deletions, and "-" marks a missing count so that it differs from a counted
// 0.
std::string counts_text(const UnstagedCounts& counts) {
  auto text = [](const OptionalLineCount& c) { return c ? std::to_string(*c) : "-"; };
  return text(counts.first) + "/" + text(counts.second);
}

using ChangedFilesAhead = testing::KeptCountsTest;

TEST_F(ChangedFilesAhead, CountsWhatDiffersFromTheIndexByTimeOrSize) {
  fs::path repo = committed_repository(root_.path(), {{"appended.txt", "1\n2\n"},
                                                      {"edited.txt", "a\nb\nc\n"},
                                                      {"same.txt", "s\n"},
                                                      {"gone.txt", "g\n"},
                                                      {"dir/touched.txt", "t\n"}});
  // edited.txt keeps its size of 6 bytes and dir/touched.txt even its content, so only the
  // modification time can tell them from their index entries. The pause keeps that time apart from
  // the one recorded at the commit.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  write_file(repo / "appended.txt", "1\n2\n3\n4\n");
  write_file(repo / "edited.txt", "a\nB\nc\n");
  fs::remove(repo / "gone.txt");
  write_file(repo / "dir/touched.txt", "t\n");
  std::shared_ptr<const ChangedCountsAhead> ahead = counted_ahead(repo);
  std::vector<std::string> counted;
  for (const auto& [path, count] : ahead->counted) counted.push_back(path);
  // Sorted here so the check does not rest on the order in which the map is walked.
  std::ranges::sort(counted);
  EXPECT_EQ(counted, (std::vector<std::string>{"appended.txt", "dir/touched.txt", "edited.txt"}));
  EXPECT_EQ(counts_text(ahead->counted.at("appended.txt").counts), "2/0");
  EXPECT_EQ(counts_text(ahead->counted.at("edited.txt").counts), "1/1");
  // Rewritten with the same bytes, the file is still counted, and the result is zero lines rather
  // than no count.
  EXPECT_EQ(counts_text(ahead->counted.at("dir/touched.txt").counts), "0/0");
  EXPECT_EQ(ahead->counted.at("edited.txt").file.stat.size, 6U);
}

// A file staged (or changed and staged) between the count and git's status has another index
// object there: its count is not taken.
TEST_F(ChangedFilesAhead, ACountOfAnotherIndexObjectIsNotTaken) {
  fs::path repo = committed_repository(root_.path(), {{"a.txt", "1\n2\n"}});
  write_file(repo / "a.txt", "1\n2\n3\n");
  std::shared_ptr<const ChangedCountsAhead> ahead = counted_ahead(repo);
  ASSERT_TRUE(ahead->counted.contains("a.txt"));
  // The count ahead compared 3 lines with the committed 2, which is 1/0. Now the index holds 3
  // lines and the disk 5, so the right unstaged count is 2/0, and a 1 there would be the outdated
  // one.
  git_ok_printed(repo, {"add", "a.txt"});
  write_file(repo / "a.txt", "1\n2\n3\n4\n5\n");

  Result<StatusRead> read = read_cli_status_read(repo);
  ASSERT_TRUE(read) << read.error().text();
  ReadBesideStatus beside;
  beside.changed = [&] { return ahead; };
  ASSERT_TRUE(apply_kept_line_counts(repo, cache_, repo, read->entries, read->records, beside));
  ASSERT_EQ(read->entries.size(), 1U);
  EXPECT_EQ(read->entries[0].unstaged_additions, 2U);
  EXPECT_EQ(read->entries[0].unstaged_deletions, 0U);
  EXPECT_EQ(read->entries[0].staged_additions, 1U);
}

TEST_F(ChangedFilesAhead, NothingIsCountedInAConflictOrWhereGitMustRead) {
  fs::path repo = committed_repository(root_.path(), {{"a.txt", "1\n"}});
  write_file(repo / "a.txt", "1\n2\n");
  {
    // The variable is set only inside this block. The same tree gives counts right after it, which
    // shows that the variable alone held them back.
    testing::ScopedVariable git_road("GIT_SSL_CAINFO", "/dev/null");
    EXPECT_TRUE(counted_ahead(repo)->counted.empty());
  }
  EXPECT_FALSE(counted_ahead(repo)->counted.empty());
  // One conflicted path stops the counting for the whole repository, a.txt included, although that
  // file is still changed.
  testing::stage_conflict(repo, "both.txt", {1, 2, 3});
  EXPECT_TRUE(counted_ahead(repo)->counted.empty());
}

}  // namespace
}  // namespace vellumark
