// The date-order walk read straight from git's commit-graph answers as git's walk from any set
// of roots, stands aside where the graph cannot speak for them, and stops where the graph's
// levels do not rise from parent to child, leaving the pages to git.
#include "history/commit_index/commit_graph_walk.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commit_graph_bytes.h"
#include "history/commit_index/commit_index_store.h"
#include "history/history_open_walk.h"
#include "history/history_page_query.h"
#include "history_fixture.h"
#include "support/temp_dir.h"
#include "working_tree/differential_harness.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::git_in;
using testing::git_text;
using testing::kBase;
using testing::lines_of;
using testing::roots_of;

std::vector<std::string> git_walk(const fs::path& repository, std::span<const HistoryRoot> roots) {
  std::vector<std::string> arguments{"rev-list", "--date-order"};
  for (const HistoryRoot& root : roots) arguments.push_back(root.target);
  return lines_of(git_in(repository, arguments).out);
}

struct GraphWalked {
  std::vector<std::string> ids;
  bool broken = false;
};

// The whole walk from the graph; nothing where it stands aside.
std::optional<GraphWalked> graph_walk(const fs::path& repository,
                                      std::span<const HistoryRoot> roots) {
  std::optional<CommitGraphWalk> walk = commit_graph_walk(repository, roots);
  if (!walk) return std::nullopt;
  GraphWalked walked;
  while (std::optional<std::uint32_t> commit = walk->next())
    walked.ids.push_back(commit_index_id_text(walk->id(*commit)));
  walked.broken = walk->broken();
  return walked;
}

// The ids of every page of the history from the top, chained through the cursors.
std::vector<std::string> paged_ids(const fs::path& repository, std::uint64_t limit) {
  std::vector<std::string> ids;
  std::optional<std::string> cursor;
  for (int pages = 0; pages < 1'000; ++pages) {
    auto page = query_history_page(CallContext(repository), "", cursor, limit, 3, {});
    EXPECT_TRUE(page) << page.error().text();
    if (!page) break;
    for (const HistoryCommit& commit : page->commits) ids.push_back(commit.id);
    cursor = page->next_cursor;
    if (!cursor) break;
  }
  return ids;
}

class CommitGraphWalkTest : public ::testing::Test {
 protected:
  void TearDown() override { set_walk_beyond_graph(kMostCommitsBeyondGraph, kBeyondGraphRun); }
  // 300 commits of times from a narrow range (ties everywhere, parents newer than children)
  // with merges and two root commits; main, four branches and 40 tags at commits of any depth,
  // so that most roots lie far below the top of the walk.
  void SetUp() override {
    std::mt19937 random(11);
    testing::HistoryGraph graph;
    std::vector<int> commits;
    for (int i = 0; i < 300; ++i) {
      std::vector<int> parents;
      if (i != 0 && i != 150) {
        parents.push_back(commits.back());
        if (random() % 8 == 0) {
          int other =
              commits[commits.size() - 1 - random() % std::min<std::size_t>(commits.size(), 50)];
          if (other != parents.front()) parents.push_back(other);
        }
      }
      commits.push_back(graph.add(parents, kBase + static_cast<std::int64_t>(random() % 90)));
    }
    graph.ref("refs/heads/main", commits.back());
    for (int b = 0; b < 4; ++b)
      graph.ref("refs/heads/b" + std::to_string(b), commits[200 + random() % 100]);
    for (int t = 0; t < 40; ++t)
      graph.ref("refs/tags/t" + std::to_string(t), commits[random() % commits.size()]);
    fs::create_directories(repository_);
    graph.write(repository_);
    ASSERT_EQ(git_in(repository_, {"commit-graph", "write", "--reachable"}).exit_status, 0);
  }
  std::vector<std::string> refs(const std::string& prefix) const {
    return lines_of(git_text(repository_, {"for-each-ref", "--format=%(refname)", prefix}) + "\n");
  }
  // Replaces the graph with one of what the names reach alone, written by git in a repository
  // that holds nothing else: one file, or with several names a chain of a layer for each.
  void write_graph_of(const std::vector<std::string>& names) {
    const fs::path other = root_.path() / "other";
    fs::remove_all(other);
    ASSERT_EQ(git_in(root_.path(), {"init", "-q", "--bare", other.string()}).exit_status, 0);
    for (const std::string& name : names) {
      ASSERT_EQ(git_in(repository_, {"push", "-q", "-f", other.string(), name + ":refs/heads/x"})
                    .exit_status,
                0);
      std::vector<std::string> write{"commit-graph", "write", "--reachable"};
      if (names.size() > 1) write.emplace_back("--split=no-merge");
      ASSERT_EQ(git_in(other, write).exit_status, 0);
    }
    const fs::path info = repository_ / ".git" / "objects" / "info";
    fs::remove_all(info / "commit-graph");
    fs::remove_all(info / "commit-graphs");
    fs::copy(other / "objects" / "info", info,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    if (names.size() > 1) {
      const fs::path chain = info / "commit-graphs" / "commit-graph-chain";
      ASSERT_EQ(lines_of(testing::read_bytes(chain)).size(), names.size());
    }
  }
  // Writes the graph file again with `forge` applied to its bytes.
  void forge_graph(const std::function<void(std::string& bytes, std::size_t data)>& forge) {
    const fs::path file = repository_ / ".git" / "objects" / "info" / "commit-graph";
    std::string bytes = testing::read_bytes(file);
    forge(bytes, testing::chunk_at(bytes, "CDAT"));
    testing::write_bytes(file, bytes);
  }
  // The place in the graph of the commit a name gives.
  std::size_t place_of(const std::string& name) const {
    std::vector<std::string> ids =
        lines_of(git_text(repository_, {"rev-list", "--all", "--topo-order"}) + "\n");
    std::sort(ids.begin(), ids.end());
    const std::string id = git_text(repository_, {"rev-parse", name});
    return static_cast<std::size_t>(std::lower_bound(ids.begin(), ids.end(), id) - ids.begin());
  }

  testing::IsolatedGitEnvironment environment_;
  testing::TempDir root_;
  fs::path repository_ = root_.path() / "repo";
};

// The graph holds the whole history, then only what one commit reaches: the rest is newer
// than the graph, and git's walk of it reads down to the graph's commits (by branches from
// deep in the graph, too), in runs as long as git is let print; and a graph in layers.
TEST_F(CommitGraphWalkTest, WalksAsGitDoesFromAnySetOfRoots) {
  std::vector<std::string> everything = refs("refs/heads");
  for (const std::string& tag : refs("refs/tags")) everything.push_back(tag);
  std::vector<std::string> backwards(everything.rbegin(), everything.rend());
  const std::vector<std::vector<std::string>> root_sets = {
      {"refs/heads/main"},
      everything,
      backwards,
      refs("refs/tags"),
      {"refs/tags/t3", "refs/heads/main", "refs/tags/t3", "refs/heads/b1"},
      {"refs/heads/main~140", "refs/heads/main~40"},
  };
  struct State {
    std::vector<std::string> graph_of;  // everything where empty; a layer for each
    std::uint64_t run;                  // of git's walk of the commits newer than the graph
  };
  const std::vector<State> states = {
      {{}, kBeyondGraphRun},
      {{"refs/heads/main~30"}, kBeyondGraphRun},
      {{"refs/heads/main~140"}, kBeyondGraphRun},
      {{"refs/heads/main~140"}, 7},
      {{"refs/heads/main~140", "refs/heads/main~60", "refs/heads/main~30"}, kBeyondGraphRun},
  };
  for (const State& state : states) {
    if (!state.graph_of.empty()) write_graph_of(state.graph_of);
    set_walk_beyond_graph(kMostCommitsBeyondGraph, state.run);
    for (const auto& names : root_sets) {
      SCOPED_TRACE(::testing::Message()
                   << "graph of " << (state.graph_of.empty() ? "everything" : state.graph_of.back())
                   << " in " << state.graph_of.size() << " layers, runs of " << state.run << ", "
                   << names.size() << " roots from " << names.front());
      std::vector<HistoryRoot> roots = roots_of(repository_, names);
      std::vector<std::string> expected = git_walk(repository_, roots);
      ASSERT_GT(expected.size(), 50U);
      std::optional<GraphWalked> walked = graph_walk(repository_, roots);
      ASSERT_TRUE(walked);
      EXPECT_FALSE(walked->broken);
      EXPECT_EQ(walked->ids, expected);
    }
  }
}

// What the graph does not hold, or git does not read, is walked as without it.
TEST_F(CommitGraphWalkTest, StandsAsideWhereTheGraphCannotSpeakForTheRoots) {
  const std::vector<HistoryRoot> main = roots_of(repository_, {"refs/heads/main"});
  ASSERT_TRUE(graph_walk(repository_, main));
  struct Case {
    const char* what;
    std::vector<std::vector<std::string>> git;  // runs that make the case
    std::vector<std::vector<std::string>> undo;
  };
  const std::vector<Case> cases = {
      {"git is told not to read the graph",
       {{"config", "core.commitGraph", "false"}},
       {{"config", "--unset", "core.commitGraph"}}},
      {"a replaced commit",
       {{"replace", "refs/heads/main~3", "refs/heads/main~4"}},
       {{"replace", "-d", "refs/heads/main~3"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& run : c.git) ASSERT_EQ(git_in(repository_, run).exit_status, 0);
    EXPECT_FALSE(graph_walk(repository_, main));
    for (const auto& run : c.undo) ASSERT_EQ(git_in(repository_, run).exit_status, 0);
    EXPECT_TRUE(graph_walk(repository_, main));
  }
  // Commits newer than the graph are walked by git, up to a bound.
  write_graph_of({"refs/heads/main~10"});
  set_walk_beyond_graph(5, kBeyondGraphRun);
  EXPECT_FALSE(graph_walk(repository_, main)) << "more commits beyond the graph than the bound";
  set_walk_beyond_graph(kMostCommitsBeyondGraph, kBeyondGraphRun);
  EXPECT_TRUE(graph_walk(repository_, main));
}

// git writes every level above its parents'. A graph that breaks that is found out where the
// walk meets it, and the walk stops there: the pages are git's own, whole.
TEST_F(CommitGraphWalkTest, LevelsThatDoNotRiseStopTheWalk) {
  // The level and the top bits of the time share a word: the level is its upper 30 bits.
  auto set_level = [](std::string& bytes, std::size_t data, std::size_t place,
                      std::uint32_t level) {
    const std::size_t at = data + place * testing::kGraphDataBytes + 28;
    testing::put_be32(bytes, at, (level << 2) | (testing::be32_at(bytes, at) & 3));
  };
  const std::size_t first_commit = place_of("refs/heads/main~149");
  const std::size_t middle = place_of("refs/heads/main~100");
  const std::size_t tip = place_of("refs/heads/main");
  struct Case {
    const char* what;
    std::function<void(std::string&, std::size_t)> forge;
    bool walks;  // whether a walk of main starts at all
  };
  const std::vector<Case> cases = {
      {"a first commit above its children",
       [&](std::string& b, std::size_t d) { set_level(b, d, first_commit, 1'000); }, true},
      {"a commit of level 0 on the way",
       [&](std::string& b, std::size_t d) { set_level(b, d, middle, 0); }, true},
      {"a tip below its parent", [&](std::string& b, std::size_t d) { set_level(b, d, tip, 1); },
       true},
      {"a root of level 0", [&](std::string& b, std::size_t d) { set_level(b, d, tip, 0); }, false},
  };
  const std::vector<std::string> expected =
      lines_of(git_text(repository_, {"rev-list", "--date-order", "--all"}) + "\n");
  const fs::path file = repository_ / ".git" / "objects" / "info" / "commit-graph";
  const std::string whole = testing::read_bytes(file);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::write_bytes(file, whole);
    forge_graph(c.forge);
    const std::vector<HistoryRoot> main = roots_of(repository_, {"refs/heads/main"});
    std::optional<GraphWalked> walked = graph_walk(repository_, main);
    ASSERT_EQ(walked.has_value(), c.walks);
    if (walked) {
      EXPECT_TRUE(walked->broken);
      EXPECT_LT(walked->ids.size(), git_walk(repository_, main).size());
    }
    // The walk stops short of a page; that page and the ones after it ask git.
    close_open_walks();
    EXPECT_EQ(paged_ids(repository_, 40), expected);
    close_open_walks();
  }
}

}  // namespace
}  // namespace vellumark
