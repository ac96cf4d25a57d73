// Pages that continue a walk left open answer exactly as pages read from the top, on both
// roads, with and without history terms, and after a walk ended idle or was closed.
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "git_command/git_runner.h"
#include "history/commit_index/commit_index_store.h"
#include "history/history_log_stream.h"
#include "history/history_open_walk.h"
#include "history/history_page_query.h"
#include "history/history_records.h"
#include "history_fixture.h"
#include "records/record_fields.h"
#include "repository/repository_stamp.h"
#include "support/temp_dir.h"
#include "working_tree/differential_harness.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::HistoryGraph;
using testing::kBase;
using testing::ScopedVariable;

// Three branches that fork and merge, with dates that interleave, so that the date order
// differs from any single first-parent line.
fs::path interleaved_history(const fs::path& folder) {
  HistoryGraph graph;
  int main = graph.chain(-1, 40, kBase, 10);
  int topic = graph.chain(main, 1, kBase + 405);
  for (std::int64_t i = 0; i < 120; ++i) {
    main = graph.add({main}, kBase + 410 + i * 10);
    topic = graph.add({topic}, kBase + 415 + i * 10, i % 3 == 0 ? "msg match\n" : "");
    if (i % 25 == 24) main = graph.add({main, topic}, kBase + 418 + i * 10, "merge\n");
  }
  int side = graph.chain(main, 30, kBase + 2'000, 7);
  graph.ref("refs/heads/main", main);
  graph.ref("refs/heads/topic", topic);
  graph.ref("refs/heads/side", side);
  fs::create_directories(folder);
  graph.write(folder);
  return folder;
}

// Every page of the walk as JSON text, chained through the cursors; `between` runs before
// each page after the first.
std::vector<std::string> pages_as_text(const fs::path& repository,
                                       const std::shared_ptr<RepositoryCaches>& caches,
                                       const std::string& query, std::uint64_t limit,
                                       const std::function<void()>& between) {
  std::vector<std::string> pages;
  std::optional<std::string> cursor;
  do {
    if (!pages.empty() && between) between();
    auto page = query_history_page(CallContext(repository, caches), query, cursor, limit, 3, {});
    EXPECT_TRUE(page) << page.error().text();
    if (!page) break;
    pages.push_back(records::encode(*page).value_or("unwritable"));
    cursor = page->next_cursor;
  } while (cursor && pages.size() < 1'000);
  return pages;
}

class OpenWalkTest : public ::testing::TestWithParam<const char*> {
 protected:
  void TearDown() override {
    set_walk_beyond_graph(kMostCommitsBeyondGraph, kBeyondGraphRun);
    set_open_walk_idle_time(std::chrono::seconds(60));
    close_open_walks();
  }
  testing::IsolatedGitEnvironment environment_;
  ScopedVariable backend_{"VELLUMARK_READ_BACKEND", std::string(GetParam())};
  testing::TempDir root_;
  fs::path repository_ = interleaved_history(root_.path() / "repo");
  // What the pages keep of each repository between them, as the application's would.
  std::shared_ptr<RepositoryCaches> caches_ = std::make_shared<RepositoryCaches>();
};

// Without a commit-graph git walks; with one, the graph does, and its pages are git's (a page
// from a walk of its own skips to its offset).
TEST_P(OpenWalkTest, ContinuedPagesEqualPagesReadFromTheTop) {
  std::map<std::pair<std::string, std::uint64_t>, std::vector<std::string>> gits;
  for (bool commit_graph : {false, true}) {
    if (commit_graph) testing::git_text(repository_, {"commit-graph", "write", "--reachable"});
    for (const std::string query : {"", "msg:match"}) {
      for (std::uint64_t limit : {3u, 17u}) {
        SCOPED_TRACE(::testing::Message()
                     << (commit_graph ? "with" : "without") << " a commit-graph, query \"" << query
                     << "\", limit " << limit);
        std::vector<std::string> from_the_top =
            pages_as_text(repository_, caches_, query, limit, close_open_walks);
        std::vector<std::string> continued = pages_as_text(repository_, caches_, query, limit, {});
        EXPECT_GT(from_the_top.size(), 1u);
        EXPECT_EQ(continued, from_the_top);
        const std::pair<std::string, std::uint64_t> key{query, limit};
        if (!commit_graph)
          gits[key] = from_the_top;
        else
          EXPECT_EQ(from_the_top, gits[key]);
      }
    }
  }
}

TEST_P(OpenWalkTest, AWalkThatEndedIdleIsStartedAgain) {
  std::vector<std::string> from_the_top =
      pages_as_text(repository_, caches_, "", 20, close_open_walks);
  set_open_walk_idle_time(std::chrono::milliseconds(20));
  std::vector<std::string> with_pauses = pages_as_text(repository_, caches_, "", 20, [] {
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
  });
  EXPECT_EQ(with_pauses, from_the_top);
}

// A first page asked again between deeper pages of the same roots (another view of the
// repository) leaves the deeper pages to continue their walk: they start no more git than
// without it.
TEST_P(OpenWalkTest, AFirstPageAskedBetweenPagesLeavesTheirWalkOpen) {
  // The fixture was just written: its reads are kept only once its files count as settled.
  set_stamp_settle_time(std::chrono::nanoseconds(0));
  auto later_pages = [&](bool refreshing, std::uint64_t& runs) {
    close_open_walks();
    runs = 0;
    std::vector<std::string> pages;
    auto page = query_history_page(CallContext(repository_, caches_), "", std::nullopt, 20, 3, {});
    EXPECT_TRUE(page);
    while (page && page->next_cursor) {
      if (refreshing) {
        note_first_page_read(*caches_->of(repository_), std::chrono::milliseconds(0));
        EXPECT_TRUE(
            query_history_page(CallContext(repository_, caches_), "", std::nullopt, 20, 3, {}));
      }
      const std::uint64_t before = git_runs_started();
      page =
          query_history_page(CallContext(repository_, caches_), "", page->next_cursor, 20, 3, {});
      runs += git_runs_started() - before;
      EXPECT_TRUE(page);
      if (page) pages.push_back(records::encode(*page).value_or("unwritable"));
    }
    return pages;
  };
  note_first_page_read(*caches_->of(repository_), std::chrono::milliseconds(0));
  std::uint64_t alone = 0;
  std::uint64_t refreshed = 0;
  // Once first, so that both are counted with the pages' records and totals kept.
  const std::vector<std::string> expected = later_pages(false, alone);
  ASSERT_GT(expected.size(), 5u);
  EXPECT_EQ(later_pages(false, alone), expected);
  EXPECT_EQ(later_pages(true, refreshed), expected);
  EXPECT_EQ(refreshed, alone);
  set_stamp_settle_time(std::chrono::milliseconds(100));
}

// A repository whose commit index is there: its pages are walked from the index, first page
// included, and answer as git's walks do.
TEST_P(OpenWalkTest, PagesWalkedFromTheCommitIndexEqualGitsPages) {
  const std::vector<std::pair<std::string, std::uint64_t>> cases = {
      {"", 3}, {"", 17}, {"msg:match", 5}};
  std::vector<std::vector<std::string>> expected;
  expected.reserve(cases.size());
  for (const auto& [query, limit] : cases)
    expected.push_back(pages_as_text(repository_, caches_, query, limit, {}));
  close_open_walks();
  struct IndexFolder {
    explicit IndexFolder(const fs::path& folder) { set_commit_index_folder(folder); }
    ~IndexFolder() { set_commit_index_folder(std::nullopt); }
  } folder(root_.path() / "commit-index");
  std::vector<HistoryRoot> roots;
  for (const std::string name : {"refs/heads/main", "refs/heads/topic", "refs/heads/side"})
    roots.push_back({name, testing::git_text(repository_, {"rev-parse", name})});
  ASSERT_TRUE(walk_with_commit_index(
      repository_, roots, [](HistoryWalkEntry&&) { return Result<void>{}; }, std::nullopt));
  ASSERT_TRUE(commit_index_may_serve(repository_));
  std::uint64_t runs = git_runs_started();
  auto first = query_history_page(CallContext(repository_, caches_), "", std::nullopt, 3, 3, {});
  ASSERT_TRUE(first);
  // The order comes from the index; only the records are read, by id (through git on its road).
  EXPECT_EQ(git_runs_started() - runs, std::string(GetParam()) == "libgit2" ? 0u : 1u);
  close_open_walks();
  std::size_t at = 0;
  for (const auto& [query, limit] : cases) {
    SCOPED_TRACE(::testing::Message() << "query \"" << query << "\", limit " << limit);
    EXPECT_EQ(pages_as_text(repository_, caches_, query, limit, {}), expected[at]);
    close_open_walks();
    EXPECT_EQ(pages_as_text(repository_, caches_, query, limit, close_open_walks), expected[at++]);
  }
}

// Without a commit-graph git walks the whole history for a first page: that page builds the
// commit index instead, and answers as git does. With a graph that holds every root, pages are
// walked from the graph and no index is built. With a graph far older than a root, git's first
// page stays until git has been slower at one than the index of the graph's commits would be.
TEST_P(OpenWalkTest, AFirstPageBuildsTheIndexOnlyWhereGitWouldWalkTheWholeHistory) {
  enum class Graph { none, holding_every_root, older_than_a_root };
  for (Graph kind : {Graph::none, Graph::holding_every_root, Graph::older_than_a_root}) {
    const std::string name = kind == Graph::none                 ? "without-graph"
                             : kind == Graph::holding_every_root ? "with-graph"
                                                                 : "with-older-graph";
    SCOPED_TRACE(name);
    fs::path repository = interleaved_history(root_.path() / ("repo-" + name));
    if (kind != Graph::none)
      testing::git_text(repository, {"commit-graph", "write", "--reachable"});
    if (kind == Graph::older_than_a_root)
      testing::git_text(repository, {"commit", "-q", "--allow-empty", "-m", "after the graph"});
    // A graph far older than a root is left to git.
    set_walk_beyond_graph(kind == Graph::older_than_a_root ? 0 : kMostCommitsBeyondGraph,
                          kBeyondGraphRun);
    std::vector<std::string> expected =
        pages_as_text(repository, caches_, "", 17, close_open_walks);
    close_open_walks();
    struct IndexFolder {
      explicit IndexFolder(const fs::path& folder) { set_commit_index_folder(folder); }
      ~IndexFolder() { set_commit_index_folder(std::nullopt); }
    } folder(root_.path() / ("index-" + name));
    EXPECT_FALSE(commit_index_may_serve(repository));
    // git's first pages are timed as they run, and a loaded machine can make one slow: each
    // first page here is told git's last one was quick.
    note_first_page_read(*caches_->of(repository), std::chrono::milliseconds(0));
    EXPECT_EQ(pages_as_text(repository, caches_, "", 17, {}), expected);
    EXPECT_EQ(commit_index_may_serve(repository), kind == Graph::none);
    close_open_walks();
    note_first_page_read(*caches_->of(repository), std::chrono::milliseconds(0));
    EXPECT_EQ(pages_as_text(repository, caches_, "", 17, close_open_walks), expected);
    if (kind == Graph::holding_every_root) {
      // The order comes from the graph; git is asked whether it reads the graph, and on its
      // road for the records.
      std::uint64_t runs = git_runs_started();
      ASSERT_TRUE(
          query_history_page(CallContext(repository, caches_), "", std::nullopt, 17, 3, {}));
      EXPECT_EQ(git_runs_started() - runs, std::string(GetParam()) == "libgit2" ? 1u : 2u);
      close_open_walks();
    }
    if (kind != Graph::older_than_a_root) continue;
    // The graph's few hundred commits would load and walk in well under 10 ms beside the page's
    // records: a first page of git's that took less leaves the next one to git, and one that
    // took longer has it build the index.
    note_first_page_read(*caches_->of(repository), std::chrono::milliseconds(3));
    EXPECT_EQ(pages_as_text(repository, caches_, "", 17, {}), expected);
    EXPECT_FALSE(commit_index_may_serve(repository));
    close_open_walks();
    note_first_page_read(*caches_->of(repository), std::chrono::milliseconds(40));
    EXPECT_EQ(pages_as_text(repository, caches_, "", 17, {}), expected);
    EXPECT_TRUE(commit_index_may_serve(repository));
  }
}

INSTANTIATE_TEST_SUITE_P(ReadBackends, OpenWalkTest, ::testing::Values("cli", "libgit2"));

}  // namespace
}  // namespace vellumark
