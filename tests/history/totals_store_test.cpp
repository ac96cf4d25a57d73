/*
 * Checks that line totals written to disk outlive the process that counted them, and are dropped
 * when the file is damaged or when something git counts by has changed. The fixture makes three
 * small commits and imitates a restart by throwing away what memory holds; the number of git runs
 * then shows whether a page was counted or found. The store folder, its bounds, the settle time
 * and the counting ahead are settings of the whole process, so tests put them back. Two further
 * tests cover pages counted in the background and a clone that lacks blobs.
 */
#include "history/totals_store.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "git_command/git_runner.h"
#include "history/history_open_walk.h"
#include "history/history_page_query.h"
#include "history/history_roots.h"
#include "history/history_totals.h"
#include "history/history_totals_cache.h"
#include "history/library/history_read_candidate.h"
#include "history/totals_ahead.h"
#include "history_fixture.h"
#include "references/reference_listing.h"
#include "repository/repository_stamp.h"
#include "repository/repository_test_support.h"
#include "repository/snapshot_cache.h"
#include "support/eventually.h"
#include "support/temp_dir.h"
#include "support/test_repository.h"
#include "working_tree/differential_harness.h"

namespace vellumark {
namespace stored_totals_test {

namespace fs = std::filesystem;
using testing::git_in;
using testing::git_ok_raw;
using testing::git_step;
using testing::TempDir;

// The file with its folders.
void write_file(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  testing::write_file(file, bytes);
}

using Totals = std::pair<std::uint64_t, std::uint64_t>;

void commit_all(const fs::path& repository, const std::string& message) {
  git_step(repository, {"add", "-A"});
  git_step(repository, {"commit", "-q", "--allow-empty", "-m", message});
}

// The lines are numbered from 0, so two texts of the same word share their beginning:
// lines_of("a", 4) is lines_of("a", 5) without its last line. The fixture's totals rest on this.
std::string lines_of(const std::string& word, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += word + " " + std::to_string(i) + "\n";
  return text;
}

// What git's own numstat says of the commit against its first parent.
Totals git_totals(const fs::path& repository, const std::string& id) {
  // A commit without an entry gives 0 and 0, since operator[] adds an empty pair. The pair is
  // copied out before the temporary map goes.
  return testing::git_numstat_totals(repository, {id})[id];
}

// An empty repository whose branch is main.
fs::path new_repository(const fs::path& folder) {
  fs::create_directories(folder);
  git_step(folder, {"init", "-q", "-b", "main"});
  return folder;
}

// The ids of main in git's date order, newest first.
std::vector<std::string> main_ids(const fs::path& repository) {
  std::vector<std::string> ids;
  std::istringstream lines(git_ok_raw(repository, {"rev-list", "--date-order", "main"}));
  for (std::string line; std::getline(lines, line);) ids.push_back(line);
  return ids;
}

// Only the id is filled in. Both roads are given such commits in these tests, so neither may rely
// on the parents being listed.
std::vector<HistoryCommit> commits_of(std::span<const std::string> ids) {
  std::vector<HistoryCommit> commits;
  for (const std::string& id : ids) {
    HistoryCommit commit;
    commit.id = id;
    commits.push_back(std::move(commit));
  }
  return commits;
}

// A folder that does not exist gives an empty set: with an error code the iterator starts at its
// end instead of throwing.
std::set<fs::path> files_under(const fs::path& folder) {
  std::set<fs::path> files;
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(folder, error))
    if (entry.is_regular_file()) files.insert(entry.path());
  return files;
}

// A repository of three commits and a store folder of its own for each test. Counted by hand, the
// commits are 8/0, 3/1 and 7/2 from oldest to newest.
class StoredTotalsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Files the fixture has just written count as settled.
    set_stamp_settle_time(std::chrono::nanoseconds(0));
    new_repository(repository_);
    write_file(repository_ / "src/a.txt", lines_of("a", 5));
    write_file(repository_ / "doc/b.md", lines_of("b", 3));
    commit_all(repository_, "root");
    // The first four lines stay, "a 4" gives way to "changed", and two lines follow: three added,
    // one deleted.
    write_file(repository_ / "src/a.txt", lines_of("a", 4) + "changed\n" + lines_of("c", 2));
    commit_all(repository_, "modify");
    // doc/b.md drops from three lines to one and the new file has seven, so this commit counts 7
    // and 2.
    write_file(repository_ / "doc/b.md", lines_of("b", 1));
    write_file(repository_ / "src/deep/c.txt", lines_of("d", 7));
    commit_all(repository_, "shrink and add");
    set_totals_store_folder(store_.path());
    as_a_new_process();
  }
  void TearDown() override {
    // The store is switched off here, before the members' destructors remove its folder.
    set_totals_store_folder(std::nullopt);
    set_stamp_settle_time(std::chrono::milliseconds(100));
    as_a_new_process();
  }

  // A process that starts afresh keeps nothing in memory: what it finds comes from the disk.
  void as_a_new_process() {
    // A new cache object drops the kept totals, and the open walks are closed separately because
    // they are held outside it.
    kept_ = std::make_shared<RepositoryCache>();
    close_open_walks();
  }

  // The page's totals as the road counts them, and the git runs the count started. git's road
  // runs git for what it counts, so a count that starts none found everything kept.
  std::pair<std::vector<Totals>, std::uint64_t> page_totals() {
    std::vector<HistoryCommit> commits = commits_of(main_ids(repository_));
    // Read after the ids are listed, so no git run needed for the listing falls between the two
    // readings.
    const std::uint64_t before = git_runs_started();
    EXPECT_TRUE(fill_history_totals(repository_, *kept_, commits, nullptr));
    const std::uint64_t runs = git_runs_started() - before;
    std::vector<Totals> totals;
    totals.reserve(commits.size());
    for (const HistoryCommit& commit : commits)
      totals.emplace_back(commit.additions, commit.deletions);
    return {totals, runs};
  }

  // In the same order as page_totals, so the two vectors can be compared whole.
  std::vector<Totals> git_page_totals() {
    std::vector<Totals> totals;
    for (const std::string& id : main_ids(repository_))
      totals.push_back(git_totals(repository_, id));
    return totals;
  }

  testing::IsolatedGitEnvironment environment_;
  TempDir root_;
  TempDir store_;
  // Initialised from root_, so it has to stay declared after it.
  fs::path repository_ = root_.path() / "repo";
  // What this process keeps of the repository.
  std::shared_ptr<RepositoryCache> kept_ = std::make_shared<RepositoryCache>();
};

TEST_F(StoredTotalsTest, ANewProcessFindsTheTotalsOfAnEarlierOneOnDisk) {
  auto [counted, counting_runs] = page_totals();
  // Shows that the run counter moves when totals are counted; without this, the zero expected
  // below would prove nothing.
  EXPECT_GT(counting_runs, 0u);
  ASSERT_EQ(counted, (std::vector<Totals>{{7, 2}, {3, 1}, {8, 0}}));
  EXPECT_EQ(counted, git_page_totals());
  as_a_new_process();
  auto [kept, kept_runs] = page_totals();
  EXPECT_EQ(kept_runs, 0u) << "counted again instead of reading the disk";
  EXPECT_EQ(kept, counted);
  // A commit moves the index, which drops what memory holds; the disk still holds.
  write_file(repository_ / "unrelated.txt", "x\n");
  git_step(repository_, {"add", "unrelated.txt"});
  // This edits the repository's configuration without touching anything git counts by, so the
  // stored totals must still hold. A diff setting, by contrast, must make them be counted again.
  git_step(repository_, {"config", "user.name", "Someone Else"});
  as_a_new_process();
  EXPECT_EQ(page_totals().second, 0u);
}

// Whatever stands in the cache folder, the totals come out as git counts them.
TEST_F(StoredTotalsTest, DamagedOrForeignBatchesAreCountedAgain) {
  // Asked of git once, since the damages touch only the store and never the repository.
  const std::vector<Totals> expected = git_page_totals();
  const std::vector<std::pair<std::string, std::function<void(const fs::path&)>>> damages = {
      {"a flipped byte",
       [](const fs::path& file) {
         // Opened for reading and writing so that the file keeps its length and its other bytes;
         // opening for output alone would empty it.
         std::fstream bytes(file, std::ios::in | std::ios::out | std::ios::binary);
         bytes.seekp(40);
         bytes.put('\x7f');
       }},
      {"cut short", [](const fs::path& file) { fs::resize_file(file, fs::file_size(file) / 2); }},
      {"emptied", [](const fs::path& file) { fs::resize_file(file, 0); }},
      {"another program's bytes", [](const fs::path& file) { write_file(file, "not totals\n"); }},
      {"a folder in its place",
       [](const fs::path& file) {
         // The folder gets a child so that it is not empty: a plain remove fails on it, and a file
         // cannot be renamed over it.
         fs::remove(file);
         fs::create_directories(file / "inside");
       }},
  };
  for (const auto& [name, damage] : damages) {
    // Each damage starts from an empty store, so the files it meets were written by the count just
    // below.
    fs::remove_all(store_.path());
    as_a_new_process();
    ASSERT_EQ(page_totals().first, expected) << name;
    // The files are listed before any is damaged, because a damage may replace a file by a folder
    // while the tree is being walked. The list must not be empty: with nothing to damage, the test
    // would say nothing about damaged files.
    std::set<fs::path> batches = files_under(store_.path());
    ASSERT_FALSE(batches.empty()) << name;
    for (const fs::path& batch : batches)
      if (batch.extension() == ".totals") damage(batch);
    as_a_new_process();
    auto [totals, runs] = page_totals();
    EXPECT_GT(runs, 0u) << name << ": taken from a damaged file";
    EXPECT_EQ(totals, expected) << name;
  }
}

// Each thing git counts by, changed between two processes, makes the second count again and
// count as git now does.
TEST_F(StoredTotalsTest, TotalsAreCountedAgainWhenWhatTheyDependOnChanges) {
  const std::vector<std::pair<std::string, std::function<void()>>> changes = {
      {"a diff setting",
       [&] {
         // Another algorithm need not change the sums of such small commits, so it is the number
         // of git runs that shows the setting was noticed.
         git_step(repository_, {"config", "diff.algorithm", "patience"});
       }},
      {"the repository's attributes file",
       [&] { write_file(repository_ / ".git/info/attributes", "*.txt -diff\n"); }},
      {"a working-tree .gitattributes in a folder a commit touched",
       [&] { write_file(repository_ / "src/deep/.gitattributes", "*.txt binary\n"); }},
      {"the user's attributes file",
       [&] { write_file((environment_.home() / ".config") / "git/attributes", "*.md -diff\n"); }},
      {"an indexed .gitattributes missing from the working tree",
       [&] {
         // Staged and then deleted from disk: git falls back to the copy in the index when the
         // working tree has no such file, so looking at the folders alone would miss this rule.
         write_file(repository_ / "doc/.gitattributes", "*.md -diff\n");
         git_step(repository_, {"add", "doc/.gitattributes"});
         fs::remove(repository_ / "doc/.gitattributes");
       }},
  };
  for (const auto& [name, change] : changes) {
    // Every round first takes back what any earlier round may have changed, so each change is
    // tested alone against totals freshly stored.
    fs::remove_all(store_.path());
    fs::remove(repository_ / ".git/info/attributes");
    fs::remove(repository_ / "src/deep/.gitattributes");
    fs::remove((environment_.home() / ".config") / "git/attributes");
    // Run through git_in with its result ignored: --unset fails when the key is not set, which is
    // so in most rounds.
    git_in(repository_, {"config", "--unset", "diff.algorithm"});
    git_in(repository_, {"rm", "-q", "--cached", "--ignore-unmatch", "doc/.gitattributes"});
    as_a_new_process();
    ASSERT_EQ(page_totals().first, git_page_totals()) << name;
    change();
    as_a_new_process();
    auto [totals, runs] = page_totals();
    EXPECT_GT(runs, 0u) << name << ": the kept totals were taken";
    EXPECT_EQ(totals, git_page_totals()) << name;
  }
}

TEST_F(StoredTotalsTest, ManyBatchesAreMergedAndTheStoreStaysWithinItsBound) {
  // Three commits, each counted by its own process, would leave three batches, one more than the
  // two allowed here, so the store has to merge.
  set_totals_store_bounds(kStoredCommitsPerRepository, 2, kStoredTotalsBytes);
  std::vector<std::string> ids = main_ids(repository_);
  for (const std::string& id : ids) {
    as_a_new_process();
    // A page of one commit, so that each process has a single commit's totals to store.
    std::vector<HistoryCommit> one = commits_of(std::span(&id, 1));
    ASSERT_TRUE(fill_history_totals(repository_, *kept_, one, nullptr));
  }
  std::size_t batches = 0;
  for (const fs::path& file : files_under(store_.path())) batches += file.extension() == ".totals";
  EXPECT_LE(batches, 2u);
  as_a_new_process();
  // No git run for the whole page means that the totals of all three commits are still found after
  // merging.
  EXPECT_EQ(page_totals().second, 0u) << "a merge lost totals";
  // Past the bound on bytes, another repository's totals make room.
  set_totals_store_bounds(kStoredCommitsPerRepository, 0, 1);
  fs::path other = new_repository(root_.path() / "other");
  write_file(other / "o.txt", "o\n");
  commit_all(other, "other");
  std::vector<HistoryCommit> others = commits_of(main_ids(other));
  RepositoryCache kept_of_other;
  // With a bound of one byte, storing these totals cannot leave room for those of the first
  // repository.
  ASSERT_TRUE(fill_history_totals(other, kept_of_other, others, nullptr));
  // The usual bounds come back before the last page is counted, since they hold for the whole
  // process and would otherwise reach later tests.
  set_totals_store_bounds(kStoredCommitsPerRepository, kBatchesBeforeMerge, kStoredTotalsBytes);
  as_a_new_process();
  EXPECT_GT(page_totals().second, 0u) << "the older repository's totals stayed";
}

// The pages below the one shown are counted in the background, two of them, so that a page
// scrolled to finds its totals kept.
TEST(TotalsCountedAhead, ThePagesBelowAShownPageAreCountedInTheBackground) {
  testing::IsolatedGitEnvironment environment;
  TempDir root;
  fs::path repository = new_repository(root.path() / "repo");
  // Three files take turns and grow each time: commit 3 rewrites f0.txt from one line to four and
  // so counts 3 and 0. Each commit has a total other than zero, so a missing count cannot pass for
  // a right one.
  for (int i = 0; i < 20; ++i) {
    write_file(repository / ("f" + std::to_string(i % 3) + ".txt"), lines_of("l", i + 1));
    git_step(repository, {"add", "-A"});
    // The date given is the author's only. The order of the ids does not depend on it, as the
    // commits form a single line and a child always comes before its parent.
    git_step(repository, {"-c", "user.name=A", "commit", "-q", "-m", "c" + std::to_string(i),
                          "--date", std::to_string(1'700'000'000 + i) + " +0000"});
  }
  set_stamp_settle_time(std::chrono::nanoseconds(0));
  close_open_walks();
  // Switched on before the first page is asked for, because showing a page is what sets off the
  // counting of those below it.
  set_totals_ahead(true);
  // The pages and the count ahead keep the totals where the application's calls would.
  auto caches = std::make_shared<RepositoryCaches>();
  auto first = query_history_page(CallContext(repository, caches), "", std::nullopt, 5, 1, {});
  ASSERT_TRUE(first) << first.error().text();
  const std::vector<std::string> ids = main_ids(repository);
  ASSERT_EQ(ids.size(), 20u);
  // A session is opened at each call, so it sees what the background has added to the shared
  // caches since the last look.
  auto kept = [&](std::size_t at) {
    std::optional<TotalsCacheSession> cache =
        TotalsCacheSession::open(repository, *caches->of(repository));
    return cache && cache->find(ids[at]).has_value();
  };
  // Pages two and three, commits 5 to 14.
  EXPECT_TRUE(testing::eventually([&] { return kept(5) && kept(14); }));
  // Stopped before the totals are looked at one by one, so that the check on commit 15, the first
  // of page four, does not race with the counting.
  stop_totals_ahead();
  for (std::size_t at = 5; at < 15; ++at) {
    std::optional<TotalsCacheSession> cache =
        TotalsCacheSession::open(repository, *caches->of(repository));
    ASSERT_TRUE(cache);
    std::optional<CountedTotals> totals = cache->find(ids[at]);
    ASSERT_TRUE(totals) << at;
    EXPECT_EQ(Totals(totals->additions, totals->deletions), git_totals(repository, ids[at])) << at;
  }
  EXPECT_FALSE(kept(15)) << "counted further ahead than two pages";
  // The page scrolled to goes out with the totals counted ahead.
  auto second =
      query_history_page(CallContext(repository, caches), "", first->next_cursor, 5, 1, {});
  ASSERT_TRUE(second) << second.error().text();
  ASSERT_EQ(second->commits.size(), 5u);
  for (const HistoryCommit& commit : second->commits)
    EXPECT_EQ(Totals(commit.additions, commit.deletions), git_totals(repository, commit.id));
  // The second page may have set off a count of its own, which must end before the settings are
  // put back and the folder is removed.
  stop_totals_ahead();
  set_totals_ahead(false);
  set_stamp_settle_time(std::chrono::milliseconds(100));
  close_open_walks();
}

// A partial clone lacks the blobs of most commits: their totals are unknown (0 and 0, and not
// kept), the commits whose blobs it holds are counted, and nothing is fetched on either road.
TEST(PartialCloneTotals, CommitsWhoseBlobsAreMissingHaveUnknownTotalsAndNothingIsFetched) {
  testing::IsolatedGitEnvironment environment;
  TempDir root;
  fs::path origin = new_repository(root.path() / "origin");
  write_file(origin / "a.txt", lines_of("a", 4));
  write_file(origin / "b.txt", lines_of("b", 2));
  commit_all(origin, "root");
  write_file(origin / "a.txt", lines_of("a", 6));
  commit_all(origin, "grow a");
  write_file(origin / "c.txt", lines_of("c", 3));
  commit_all(origin, "add c");
  fs::path bare = root.path() / "bare.git";
  git_step(root.path(), {"clone", "-q", "--bare", origin.string(), bare.string()});
  // The serving side must allow filters, or the clone below would receive every blob.
  git_step(bare, {"config", "uploadpack.allowFilter", "true"});
  fs::path partial = root.path() / "partial";
  // The checkout fetches the blobs of the newest tree: "add c" has all of its own.
  git_step(root.path(),
           {"clone", "-q", "--filter=blob:none", "file://" + bare.string(), partial.string()});
  // Taken after the checkout and before any counting, so a blob fetched by either road would show
  // as a new file.
  const std::set<fs::path> objects = files_under(partial / ".git/objects");
  set_stamp_settle_time(std::chrono::nanoseconds(0));
  const std::vector<std::string> ids = main_ids(partial);
  ASSERT_EQ(ids.size(), 3u);

  std::optional<HistoryReadCandidate> candidate;
  if (auto opened = open_libgit2_history_candidate(partial)) candidate = std::move(*opened);
  ASSERT_TRUE(candidate) << "libgit2 cannot read the partial clone";
  for (HistoryReadCandidate* reader : {&*candidate, static_cast<HistoryReadCandidate*>(nullptr)}) {
    RepositoryCache kept;  // each road counts
    std::vector<HistoryCommit> commits = commits_of(ids);
    ASSERT_TRUE(fill_history_totals(partial, kept, commits, reader));
    const char* road = reader ? "libgit2" : "git";
    // The only changed file is c.txt, whose blob the checkout brought; a.txt and b.txt are the
    // same on both sides and need not be read.
    EXPECT_EQ(Totals(commits[0].additions, commits[0].deletions), Totals(3, 0)) << road;
    // The new a.txt is here because the newest tree has it too, but the old one of four lines is
    // not, so the commit cannot be counted.
    EXPECT_EQ(Totals(commits[1].additions, commits[1].deletions), Totals(0, 0)) << road;
    // The root commit is unknown as a whole: b.txt is here and would give two lines, but a partial
    // sum must not be shown.
    EXPECT_EQ(Totals(commits[2].additions, commits[2].deletions), Totals(0, 0)) << road;
    EXPECT_EQ(files_under(partial / ".git/objects"), objects) << road << ": something was fetched";
    std::optional<TotalsCacheSession> cache = TotalsCacheSession::open(partial, kept);
    ASSERT_TRUE(cache);
    EXPECT_TRUE(cache->find(ids[0])) << road;
    EXPECT_FALSE(cache->find(ids[1])) << road << ": unknown totals were kept";
  }
  set_stamp_settle_time(std::chrono::milliseconds(100));
}

}  // namespace stored_totals_test
}  // namespace vellumark
