/*
 * Polls the status of a repository again and again through one cache and compares each reply with
 * counts taken afresh, so a kept count that should have been dropped shows up as a difference. The
 * number of git runs each poll starts is measured too, which shows whether kept results were
 * really used. Tests change the tree, call settle so that what is counted may be kept, then poll;
 * one test leaves settle out on purpose.
 */
#include "working_tree/kept_line_counts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "git_command/git_runner.h"
#include "working_tree/cli_status.h"
#include "working_tree/differential_harness.h"
#include "working_tree/line_counts.h"
#include "working_tree/polled_status_read.h"
#include "working_tree/status_fixtures.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::committed_repository;
using testing::counted_afresh;
using testing::git_ok_printed;
using testing::settle;
using testing::shown;
using testing::write_file;

struct Poll {
  // One text for each path, staged pair first and unstaged pair second, each as added/removed.
  // "a.txt -/- 1/0" has no staged count and one unstaged line added.
  std::vector<std::string> counts;
  std::uint64_t git_runs = 0;
};

// The run count is the difference between two readings of a shared counter, so nothing else may
// start git during the call. Fresh counts for comparison are therefore taken outside it.
Poll poll(const fs::path& repo, RepositoryCache& cache) {
  std::uint64_t before = git_runs_started();
  auto entries = read_cli_status_with_counts(repo, cache, repo);
  EXPECT_TRUE(entries) << entries.error().text();
  return {entries ? shown(*entries) : std::vector<std::string>{}, git_runs_started() - before};
}

class KeptLineCounts : public testing::KeptCountsTest {
 protected:
  // As a member it lasts for one test, since gtest builds a new fixture object for each.
  testing::ShortSettleTime settle_time_;
};

struct OutsideChange {
  const char* name;
  std::function<void(const fs::path&)> change;
};

// Each change follows the ones above it, on a tree that starts with every side changed.
const std::vector<OutsideChange>& outside_changes() {
  static const std::vector<OutsideChange> changes = {
      {"nothing", [](const fs::path&) {}},
      {"an unstaged file rewritten at the same size",
       [](const fs::path& repo) { write_file(repo / "a.txt", "1\nX\n3\n4\n"); }},
      {"a staged file staged again",
       [](const fs::path& repo) {
         write_file(repo / "dir/b.txt", "b\nb2\nb3\n");
         git_ok_printed(repo, {"add", "dir/b.txt"});
       }},
      {"an untracked file grown",
       [](const fs::path& repo) { write_file(repo / "u.txt", "u\nu\nu\n"); }},
      {"a new untracked file", [](const fs::path& repo) { write_file(repo / "dir/v.txt", "v\n"); }},
      {"a folder's new attributes make its texts binary",
       [](const fs::path& repo) { write_file(repo / "dir/.gitattributes", "*.txt binary\n"); }},
      {"the repository's own attributes make a file binary",
       [](const fs::path& repo) {
         // The attributes change while a.txt itself does not, so a count kept on the strength of
         // the file's own size and time alone would be stale.
         fs::create_directories(repo / ".git/info");
         write_file(repo / ".git/info/attributes", "a.txt -diff\n");
       }},
      {"those attributes removed",
       [](const fs::path& repo) {
         // Undoes the two rows above, so files that had turned binary must get line counts again.
         // This row depends on their order.
         fs::remove(repo / ".git/info/attributes");
         fs::remove(repo / "dir/.gitattributes");
       }},
      {"a committed folder attributes file edited",
       [](const fs::path& repo) { write_file(repo / "deep/.gitattributes", "*.txt binary\n"); }},
      {"the configuration changes the line endings",
       [](const fs::path& repo) {
         // Emptied first, because while c.txt counts as binary a change of line endings could not
         // show in its counts.
         write_file(repo / "deep/.gitattributes", "");
         // With core.autocrlf on, git compares this as "c\nc2\n", which is the committed text.
         // With it off, both lines would count as changed.
         write_file(repo / "deep/c.txt", "c\r\nc2\r\n");
         git_ok_printed(repo, {"config", "core.autocrlf", "true"});
       }},
      {"an intent to add",
       [](const fs::path& repo) {
         write_file(repo / "n.txt", "n\nn\n");
         // An intent to add puts the path in the index without its content, so its lines count as
         // unstaged rather than untracked.
         git_ok_printed(repo, {"add", "-N", "n.txt"});
       }},
      {"a file put back as the index has it",
       [](const fs::path& repo) {
         // The file matches the index again, so its earlier count must not linger in the reply.
         git_ok_printed(repo, {"checkout", "--", "a.txt"});
       }},
      {"a folder of new untracked files",
       [](const fs::path& repo) {
         for (const char* name : {"x.txt", "y.txt", "z.txt"})
           write_file(repo / "new" / name, "a\nb\n");
       }},
      {"that folder made again, its files of the same names and sizes",
       [](const fs::path& repo) {
         // The old files hold "a\nb\n" and the new ones "\n\n\n\n": four bytes each, but two lines
         // against four. Names and sizes alone cannot tell them apart.
         fs::remove_all(repo / "new");
         for (const char* name : {"x.txt", "y.txt", "z.txt"})
           write_file(repo / "new" / name, "\n\n\n\n");
       }},
      {"a commit of everything", [](const fs::path& repo) {
         git_ok_printed(repo, {"add", "-A"});
         git_ok_printed(repo, {"commit", "-q", "-m", "all"});
       }}};
  return changes;
}

// Read as git's one status run, and in halves as a tree with many untracked files is.
class KeptLineCountsOfEitherRead : public KeptLineCounts,
                                   public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    KeptLineCounts::SetUp();
    // A threshold of 0 splits the read even for this small tree, while 1'000 is far above its
    // number of untracked files and keeps it whole.
    set_status_split_from(GetParam() ? 0 : 1'000);
  }
  void TearDown() override {
    // The threshold is set by a free function and outlives the fixture, so it has to be put back
    // or later tests would read in halves.
    set_status_split_from(1'000);
    KeptLineCounts::TearDown();
  }
};

INSTANTIATE_TEST_SUITE_P(Reads, KeptLineCountsOfEitherRead, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "InHalves" : "AsOneRun";
                         });

TEST_P(KeptLineCountsOfEitherRead,
       EveryOutsideChangeIsSeenAndAnUnchangedTreeRunsTheStatusReadAlone) {
  fs::path repo = committed_repository(root_.path(), {{"a.txt", "1\n2\n3\n4\n"},
                                                      {"dir/b.txt", "b\n"},
                                                      {"deep/.gitattributes", "# none\n"},
                                                      {"deep/c.txt", "c\nc2\n"}});
  write_file(repo / "a.txt", "1\n2\n3\n5\n");
  write_file(repo / "dir/b.txt", "b\nb2\n");
  git_ok_printed(repo, {"add", "dir/b.txt"});
  write_file(repo / "deep/c.txt", "c\nc2\nc3\n");
  write_file(repo / "u.txt", "u\n");
  for (const OutsideChange& outside : outside_changes()) {
    SCOPED_TRACE(outside.name);
    outside.change(repo);
    // Lets the change grow older than the settle time, without which its counts would not be kept
    // and the second poll would have to count again.
    settle();
    Poll first = poll(repo, cache_);
    EXPECT_EQ(first.counts, counted_afresh(repo));
    settle();  // the first poll's git runs may have refreshed the index
    Poll second = poll(repo, cache_);
    EXPECT_EQ(second.counts, first.counts);
    // A read in halves takes two git runs for the status itself. One more than that would mean
    // something was counted or asked about again.
    EXPECT_EQ(second.git_runs, GetParam() ? 2U : 1U)
        << "a poll of an unchanged tree runs git's status alone";
  }
}

// With a GIT_* variable libgit2 does not honour, git counts every changed file: the paths go
// to it in shares, and no path is lost or counted twice at a share's edge.
TEST_F(KeptLineCounts, ManyChangedFilesCountedByGitInSharesCountAsOneRun) {
  std::vector<std::pair<std::string, std::string>> files;
  files.reserve(2'501);
  for (int i = 0; i < 2'501; ++i)
    files.emplace_back("d" + std::to_string(i % 7) + "/f" + std::to_string(i) + ".txt", "a\nb\n");
  fs::path repo = committed_repository(root_.path(), files);
  // Every third file loses a line and counts 0/1. The others gain exactly one, 1/0, even where i %
  // 4 is 0 and the added line is empty. No file is left unchanged, so all 2'501 must appear.
  for (int i = 0; i < 2'501; ++i)
    write_file(repo / files[i].first,
               i % 3 == 0 ? "a\n" : "a\nb\n" + std::string(i % 4, 'c') + "\n");
  testing::ScopedVariable git_road("GIT_SSL_CAINFO", "/dev/null");
  settle();
  Poll first = poll(repo, cache_);
  ASSERT_EQ(first.counts.size(), 2'501U);
  EXPECT_EQ(first.counts, counted_afresh(repo));
  // File 0 falls in folder d0 and is cut from "a\nb\n" to "a\n", hence one line removed.
  EXPECT_EQ(first.counts.front(), "d0/f0.txt -/- 0/1");
}

// Git's attributes are read once for each changed path: a file edited again is counted in process
// under what git said of it before, while the attributes files stay as they were.
TEST_F(KeptLineCounts, AttributesAreAskedOnceForEachPath) {
  fs::path repo = committed_repository(root_.path(), {{".gitattributes", "*.txt diff\n"},
                                                      {"a.txt", "1\n2\n3\n"},
                                                      {"dir/b.txt", "b\n"},
                                                      {"dir/c.txt", "c\n"}});
  poll(repo, cache_);  // the clean tree, so that the next polls read the status as one run
  write_file(repo / "a.txt", "1\nX\n3\n4\n");
  write_file(repo / "dir/b.txt", "b\nb2\n");
  settle();
  Poll first = poll(repo, cache_);
  EXPECT_EQ(first.counts, counted_afresh(repo));
  EXPECT_EQ(first.git_runs, 2U) << "git's status, and one check-attr for both files";

  write_file(repo / "a.txt", "1\nY\n3\n4\n5\n");
  settle();
  Poll edited = poll(repo, cache_);
  EXPECT_EQ(edited.counts, counted_afresh(repo));
  EXPECT_EQ(edited.git_runs, 1U) << "a.txt's attributes are known";

  write_file(repo / "dir/c.txt", "c\nc2\n");
  settle();
  Poll another = poll(repo, cache_);
  EXPECT_EQ(another.counts, counted_afresh(repo));
  EXPECT_EQ(another.git_runs, 2U) << "git is asked about dir/c.txt alone";

  // New attributes in a folder of a counted file: what git said before no longer holds.
  write_file(repo / "dir/.gitattributes", "*.txt binary\n");
  // Under the old attributes this edit would still count as 1/0, the same as before it, so only a
  // fresh look at the attributes gives the binary result.
  write_file(repo / "dir/b.txt", "b\nb3\n");
  settle();
  Poll binary = poll(repo, cache_);
  EXPECT_EQ(binary.counts, counted_afresh(repo));
  // Names the expected text outright, since the comparison above would also hold if both reads
  // missed the new attributes.
  EXPECT_NE(std::ranges::find(binary.counts, "dir/b.txt -/- -/-"), binary.counts.end());
}

TEST_F(KeptLineCounts, FilesChangedWithinTheSettleTimeAreCountedAgain) {
  fs::path repo = committed_repository(root_.path(), {{"a.txt", "1\n"}});
  write_file(repo / "a.txt", "1\n2\n");
  write_file(repo / "u.txt", "u\n");
  // There is no settle before this poll or the next: the files must still be too fresh for their
  // counts to be kept.
  Poll first = poll(repo, cache_);
  // Same sizes and, on a coarse clock, the same times: only the settle rule tells them apart.
  write_file(repo / "a.txt", "1\n\n");
  // Two bytes before and after, but one line becomes two, so reusing the first count would give
  // 1/0 instead of 2/0.
  write_file(repo / "u.txt", "\n\n");
  Poll second = poll(repo, cache_);
  EXPECT_EQ(second.counts, counted_afresh(repo));
  EXPECT_EQ(second.counts, (std::vector<std::string>{"a.txt -/- 1/0", "u.txt -/- 2/0"}));
  EXPECT_EQ(first.counts, (std::vector<std::string>{"a.txt -/- 1/0", "u.txt -/- 1/0"}));
}

TEST_F(KeptLineCounts, ConflictsAndSubmodulesAreCountedAsAlways) {
  fs::path repo = committed_repository(root_.path(), {{"a.txt", "1\n"}});
  // A repository inside the worktree, which git add records as a submodule entry holding its
  // current commit.
  fs::path inner = committed_repository(repo, {{"s", "s\n"}}, "sub");
  git_ok_printed(repo, {"add", "sub"});
  git_ok_printed(repo, {"commit", "-q", "-m", "sub"});
  write_file(inner / "s", "s\nt\n");
  git_ok_printed(inner, {"commit", "-qam", "inner"});
  settle();
  Poll first = poll(repo, cache_);
  EXPECT_EQ(first.counts, counted_afresh(repo));
  // Returns the inner repository to the commit recorded outside, so the submodule stops being a
  // change and its earlier count must go.
  git_ok_printed(inner, {"reset", "-q", "--hard", "HEAD~1"});
  settle();
  EXPECT_EQ(poll(repo, cache_).counts, counted_afresh(repo));

  testing::stage_conflict(repo, "both.txt", {1, 2, 3});
  settle();
  EXPECT_EQ(poll(repo, cache_).counts, counted_afresh(repo));
}

}  // namespace
}  // namespace vellumark
