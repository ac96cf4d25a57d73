// The commit index walks as git's date-order walk does, with and without a commit-graph, keeps
// up with what changes in the repository, and stands aside where it cannot speak for git.
#include "history/commit_index/commit_index.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "git_command/git_runner.h"
#include "history/commit_index/commit_index_store.h"
#include "history/history_log_stream.h"
#include "history_fixture.h"
#include "support/temp_dir.h"
#include "working_tree/differential_harness.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::git_date_order_walk;
using testing::git_in;
using testing::git_text;
using testing::HistoryGraph;
using testing::kBase;
using testing::roots_of;

std::vector<std::string> streamed_walk(const fs::path& repository,
                                       std::span<const HistoryRoot> roots) {
  std::vector<std::string> lines;
  auto walked = stream_history_walk(repository, roots, [&](HistoryWalkEntry&& entry) {
    lines.push_back(testing::walk_line(entry));
    return Result<void>{};
  });
  EXPECT_TRUE(walked) << walked.error().text();
  return lines;
}

class CommitIndexWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    set_commit_index_folder(folder_);
    set_history_stream_batches(0, 4'096);  // every walk is a long one
  }
  void TearDown() override {
    set_commit_index_folder(std::nullopt);
    set_history_stream_batches(20'000, 4'096);
    set_commit_index_walk_run(kCommitIndexWalkRun);
  }
  std::vector<fs::path> index_files() const {
    std::vector<fs::path> files;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder_, error)) files.push_back(entry.path());
    return files;
  }
  // A repository whose main is a chain of `commits`; the roots of a walk of main.
  std::vector<HistoryRoot> write_main_chain(int commits) {
    HistoryGraph graph;
    graph.ref("refs/heads/main", graph.chain(-1, commits, kBase, 10));
    fs::create_directories(repository_);
    graph.write(repository_);
    return roots_of(repository_, {"refs/heads/main"});
  }
  // 400 commits of times from a narrow range (ties everywhere, parents newer than children),
  // with octopus merges and several root commits; main and twelve branches b0 to b11.
  void write_tangled_history() {
    std::mt19937 random(7);
    HistoryGraph graph;
    std::vector<int> commits;
    for (int i = 0; i < 400; ++i) {
      std::vector<int> parents;
      if (!commits.empty() && i % 97 != 0) {
        int count = 1 + static_cast<int>(random() % 10 == 0) + static_cast<int>(random() % 30 == 0);
        for (int p = 0; p < count; ++p) {
          int parent =
              commits[commits.size() - 1 - random() % std::min<std::size_t>(commits.size(), 40)];
          if (std::find(parents.begin(), parents.end(), parent) == parents.end())
            parents.push_back(parent);
        }
      }
      commits.push_back(graph.add(parents, kBase + static_cast<std::int64_t>(random() % 60)));
    }
    graph.ref("refs/heads/main", commits.back());
    for (int b = 0; b < 12; ++b)
      graph.ref("refs/heads/b" + std::to_string(b), commits[random() % commits.size()]);
    fs::create_directories(repository_);
    graph.write(repository_);
  }
  // Walks of the tangled history from one branch and from several, given in different orders.
  const std::vector<std::vector<std::string>> tangled_root_sets_ = {
      {"refs/heads/main"},
      {"refs/heads/b0", "refs/heads/b1", "refs/heads/b2", "refs/heads/main"},
      {"refs/heads/main", "refs/heads/b2", "refs/heads/b1", "refs/heads/b0"},
      {"refs/heads/b3", "refs/heads/b4", "refs/heads/b5", "refs/heads/b6", "refs/heads/b7",
       "refs/heads/b8", "refs/heads/b9", "refs/heads/b10", "refs/heads/b11"},
      {"refs/heads/b11", "refs/heads/b11", "refs/heads/b5"},
  };
  // Each of the tangled root sets walked once the index file is gone, and checked against
  // git's walk; the git runs of each walk, the first of which builds the index.
  std::vector<std::uint64_t> walk_tangled_roots_anew() {
    for (const fs::path& file : index_files()) fs::remove(file);
    std::vector<std::uint64_t> runs;
    for (const auto& names : tangled_root_sets_) {
      std::vector<HistoryRoot> roots = roots_of(repository_, names);
      std::vector<std::string> expected = git_date_order_walk(repository_, roots);
      std::uint64_t before = git_runs_started();
      EXPECT_EQ(streamed_walk(repository_, roots), expected) << names.front();
      runs.push_back(git_runs_started() - before);
    }
    return runs;
  }
  void commit_on(const std::string& branch, const std::string& message) {
    ASSERT_EQ(git_in(repository_, {"checkout", "-q", branch}).exit_status, 0);
    ASSERT_EQ(git_in(repository_, {"commit", "-q", "--allow-empty", "-m", message}).exit_status, 0);
  }

  testing::IsolatedGitEnvironment environment_;
  testing::TempDir root_;
  fs::path repository_ = root_.path() / "repo";
  fs::path folder_ = root_.path() / "cache" / "commit-index";
};

// Graphs with many commits of one time (git breaks ties by when a commit became ready), clocks
// that run backwards, octopus merges, several root commits and roots that are ancestors of
// other roots, given in different orders.
TEST_F(CommitIndexWalk, WalksAsGitDoesWithAndWithoutACommitGraph) {
  write_tangled_history();
  for (bool commit_graph : {false, true}) {
    if (commit_graph) {
      ASSERT_EQ(git_in(repository_, {"commit-graph", "write", "--reachable"}).exit_status, 0);
    }
    for (const auto& names : tangled_root_sets_) {
      SCOPED_TRACE(::testing::Message() << (commit_graph ? "with" : "without")
                                        << " a commit-graph, roots from " << names.front());
      std::vector<HistoryRoot> roots = roots_of(repository_, names);
      std::vector<std::string> expected = git_date_order_walk(repository_, roots);
      ASSERT_GT(expected.size(), 10U);
      EXPECT_EQ(streamed_walk(repository_, roots), expected);
      std::uint64_t runs = git_runs_started();
      EXPECT_EQ(streamed_walk(repository_, roots), expected);
      EXPECT_EQ(git_runs_started(), runs) << "the index alone answers once it holds the roots";
    }
  }
  EXPECT_EQ(index_files().size(), 1U);
}

// Where git keeps a commit-graph, a new index is read from it without a walk by git: from one
// file or from a chain of layers, octopus merges among their commits. Commits newer than the
// graph are then walked by git, and only they; a graph git does not read is not read.
TEST_F(CommitIndexWalk, ANewIndexIsReadFromTheCommitGraph) {
  write_tangled_history();
  auto octopus_on_main = [&] {
    std::string merge = git_text(repository_, {"commit-tree", "main^{tree}", "-p", "main", "-p",
                                               "b1", "-p", "b2", "-p", "b3", "-m", "octopus"});
    ASSERT_EQ(git_in(repository_, {"update-ref", "refs/heads/main", merge}).exit_status, 0);
  };
  auto write_graph = [&](std::vector<std::string> options) {
    options.insert(options.begin(), {"commit-graph", "write", "--reachable"});
    ASSERT_EQ(git_in(repository_, options).exit_status, 0);
  };
  // The git runs of the walk of each root set, which must each walk as git does.
  auto check = [&](const std::string& step, const std::vector<std::uint64_t>& runs) {
    SCOPED_TRACE(step);
    EXPECT_EQ(walk_tangled_roots_anew(), runs) << "git runs of each walk";
  };
  // Each build asks git whether it reads the graph: one run. Without the graph, git walks the
  // first roots, and then the branches their walk did not reach.
  octopus_on_main();
  write_graph({});
  check("one graph file", {1, 0, 0, 0, 0});
  ASSERT_EQ(git_in(repository_, {"config", "core.commitGraph", "false"}).exit_status, 0);
  check("a graph git is told to leave aside", {2, 1, 0, 1, 0});
  ASSERT_EQ(git_in(repository_, {"config", "--unset", "core.commitGraph"}).exit_status, 0);
  commit_on("main", "after the graph");
  octopus_on_main();
  check("commits newer than the graph", {2, 0, 0, 0, 0});

  fs::remove(repository_ / ".git" / "objects" / "info" / "commit-graph");
  write_graph({"--split=no-merge"});
  commit_on("b4", "on a layer of its own");
  write_graph({"--split=no-merge"});
  octopus_on_main();
  write_graph({"--split=no-merge"});
  std::ifstream chain(repository_ / ".git" / "objects" / "info" / "commit-graphs" /
                      "commit-graph-chain");
  std::string layers((std::istreambuf_iterator<char>(chain)), {});
  ASSERT_EQ(std::ranges::count(layers, '\n'), 3) << layers;
  check("a chain of three layers", {1, 0, 0, 0, 0});
}

// A walk that builds the index is read in runs of a bounded length, each from the parents the
// runs before it named and did not print. Where clocks run backwards a later run prints some
// commits again. Whatever the length, the index walks as git does.
TEST_F(CommitIndexWalk, AWalkReadInShortRunsBuildsTheSameIndex) {
  write_tangled_history();
  for (std::uint64_t run : {3u, 16u, 64u}) {
    SCOPED_TRACE(::testing::Message() << "runs of " << run);
    set_commit_index_walk_run(run);
    const std::size_t walked =
        git_date_order_walk(repository_, roots_of(repository_, {"refs/heads/main"})).size();
    EXPECT_GT(walk_tangled_roots_anew().front(), walked / run) << "one run for each part";
  }
  set_commit_index_walk_run(kCommitIndexWalkRun);
}

// A walk started while another holds the index shares it: it reads neither the index file nor
// git. Once no walk holds it, the index goes, and the next walk reads it again.
TEST_F(CommitIndexWalk, WalksSideBySideShareOneIndex) {
  write_tangled_history();
  const std::vector<HistoryRoot> all = roots_of(repository_, tangled_root_sets_[1]);
  const std::vector<HistoryRoot> one = roots_of(repository_, {"refs/heads/b1"});
  const std::vector<std::string> expected = git_date_order_walk(repository_, one);
  std::vector<std::string> beside;
  std::uint64_t runs_beside = 0;
  auto walked = walk_with_commit_index(
      repository_, all,
      [&](HistoryWalkEntry&&) -> Result<void> {
        if (!beside.empty()) return {};
        for (const fs::path& file : index_files()) fs::remove(file);
        std::uint64_t before = git_runs_started();
        beside = streamed_walk(repository_, one);
        runs_beside = git_runs_started() - before;
        return {};
      },
      std::nullopt);
  ASSERT_TRUE(walked && *walked);
  EXPECT_EQ(beside, expected);
  EXPECT_EQ(runs_beside, 0U);
  EXPECT_TRUE(index_files().empty()) << "nothing to write: the shared index held the roots";
  std::uint64_t before = git_runs_started();
  EXPECT_EQ(streamed_walk(repository_, one), expected);
  EXPECT_GT(git_runs_started(), before) << "the index went with the last walk that held it";
  EXPECT_EQ(index_files().size(), 1U);
}

TEST_F(CommitIndexWalk, SeesEveryChangeOfTheRepository) {
  HistoryGraph graph;
  int main = graph.chain(-1, 30, kBase, 10);
  graph.ref("refs/heads/main", main);
  graph.ref("refs/heads/side", graph.chain(main - 10, 5, kBase + 95, 10));
  fs::create_directories(repository_);
  graph.write(repository_);
  std::vector<std::string> names{"refs/heads/main", "refs/heads/side"};
  auto check = [&](const std::string& step) {
    SCOPED_TRACE(step);
    std::vector<HistoryRoot> roots = roots_of(repository_, names);
    EXPECT_EQ(streamed_walk(repository_, roots), git_date_order_walk(repository_, roots));
  };
  check("first walk");
  commit_on("main", "one more");
  check("a commit");
  ASSERT_EQ(git_in(repository_, {"branch", "fresh", "main~20"}).exit_status, 0);
  commit_on("fresh", "on a new branch");
  names.push_back("refs/heads/fresh");
  check("a new branch with a commit");
  // The index's newest commits go: the next update must not lean on them.
  ASSERT_EQ(
      git_in(repository_, {"commit", "-q", "--amend", "--allow-empty", "-m", "again"}).exit_status,
      0);
  ASSERT_EQ(git_in(repository_, {"reflog", "expire", "--expire=now", "--all"}).exit_status, 0);
  ASSERT_EQ(git_in(repository_, {"gc", "-q", "--prune=now"}).exit_status, 0);
  check("an amended commit, the old one pruned");
  ASSERT_EQ(git_in(repository_, {"checkout", "-q", "main"}).exit_status, 0);
  ASSERT_EQ(git_in(repository_, {"merge", "-q", "--no-ff", "-m", "merge", "fresh"}).exit_status, 0);
  check("a merge");
}

TEST_F(CommitIndexWalk, ADamagedIndexFileIsReadAgainFromGit) {
  std::vector<HistoryRoot> roots = write_main_chain(25);
  const std::vector<std::string> expected = git_date_order_walk(repository_, roots);
  ASSERT_EQ(streamed_walk(repository_, roots), expected);
  ASSERT_EQ(index_files().size(), 1U);
  const fs::path file = index_files().front();
  std::string bytes;
  {
    std::ifstream in(file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  struct Damage {
    const char* what;
    std::string bytes;
  };
  std::string flipped = bytes;
  flipped[bytes.size() / 2] ^= 0x10;
  for (const Damage& damage :
       {Damage{"a flipped bit", flipped}, Damage{"cut short", bytes.substr(0, bytes.size() - 7)},
        Damage{"empty", ""}, Damage{"garbage", std::string(4'000, '\xff')}}) {
    SCOPED_TRACE(damage.what);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << damage.bytes;
    EXPECT_EQ(streamed_walk(repository_, roots), expected);
    std::ifstream in(file, std::ios::binary);
    EXPECT_TRUE(CommitIndex::read(in).has_value()) << "written again whole";
  }
}

TEST_F(CommitIndexWalk, StandsAsideWhereGitWalksOtherParents) {
  write_main_chain(12);
  const std::string cut = git_text(repository_, {"rev-parse", "main~5"});
  struct Case {
    const char* what;
    fs::path file;
    std::string content;
  };
  const fs::path git = repository_ / ".git";
  for (const Case& c : {Case{"a graft", git / "info" / "grafts", cut + "\n"},
                        Case{"a shallow clone's boundary", git / "shallow", cut + "\n"}}) {
    SCOPED_TRACE(c.what);
    fs::create_directories(c.file.parent_path());
    std::ofstream(c.file) << c.content;
    std::vector<HistoryRoot> roots = roots_of(repository_, {"refs/heads/main"});
    std::vector<std::string> expected = git_date_order_walk(repository_, roots);
    ASSERT_EQ(expected.size(), 6U);
    EXPECT_EQ(streamed_walk(repository_, roots), expected);
    EXPECT_TRUE(index_files().empty());
    fs::remove(c.file);
  }
  ASSERT_EQ(git_in(repository_, {"replace", "--graft", "main~2", cut}).exit_status, 0);
  std::vector<HistoryRoot> roots = roots_of(repository_, {"refs/heads/main"});
  EXPECT_EQ(streamed_walk(repository_, roots), git_date_order_walk(repository_, roots));
  EXPECT_TRUE(index_files().empty());
}

TEST_F(CommitIndexWalk, AConsumerErrorEndsTheWalk) {
  std::vector<HistoryRoot> roots = write_main_chain(12);
  int seen = 0;
  auto walked = stream_history_walk(repository_, roots, [&](HistoryWalkEntry&&) -> Result<void> {
    if (++seen == 3) return std::unexpected(AppError::git_failed("enough"));
    return {};
  });
  ASSERT_FALSE(walked);
  EXPECT_EQ(walked.error().text(), AppError::git_failed("enough").text());
  EXPECT_EQ(seen, 3);
  EXPECT_EQ(index_files().size(), 1U);
}

TEST(CommitIndexAdd, KeepsItsClosureAndEachCommitOnce) {
  auto id = [](char digit) { return *parse_commit_index_id(std::string(40, digit)); };
  CommitIndex index;
  IndexedCommits orphan;
  orphan.add(id('b'), 2, std::vector{id('a')});
  EXPECT_FALSE(index.add(orphan)) << "a parent the index does not hold";
  EXPECT_EQ(index.size(), 0U);

  IndexedCommits first;
  first.add(id('c'), 3, std::vector{id('b')});  // children before parents, as git prints them
  first.add(id('b'), 2, std::vector{id('a')});
  first.add(id('a'), 1, {});
  first.add(id('b'), 2, std::vector{id('a')});
  ASSERT_TRUE(index.add(first));
  EXPECT_EQ(index.size(), 3U);
  IndexedCommits again;
  again.add(id('d'), 4, std::vector{id('c'), id('a')});
  again.add(id('a'), 1, {});
  ASSERT_TRUE(index.add(again));
  EXPECT_EQ(index.size(), 4U);
  std::vector<std::string> walked;
  index.walk_date_order(std::vector{*index.find(id('d'))}, [&](std::uint32_t commit) {
    walked.push_back(commit_index_id_text(index.id(commit)).substr(0, 1));
    return true;
  });
  EXPECT_EQ(walked, (std::vector<std::string>{"d", "c", "b", "a"}));
  std::istringstream file(index.serialize());
  auto read = CommitIndex::read(file);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->size(), 4U);
  EXPECT_EQ(read->find(id('b')), index.find(id('b')));
}

// Ids that share their first bytes, up to all but the last, are told apart and found: ids are
// ordered by their leading bytes first, and the rest decides only where those are equal.
TEST(CommitIndexAdd, IdsSharingLongPrefixesAreEachFound) {
  std::vector<std::string> texts;
  for (std::size_t shared : {0u, 2u, 4u, 15u, 16u, 17u, 30u, 39u})
    for (char last : {'0', '7', 'f'})
      texts.push_back(std::string(shared, 'a') + std::string(40 - shared, last));
  std::ranges::sort(texts);
  texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
  IndexedCommits commits;
  // Children first, each the parent of the one before it in a shuffled order.
  std::vector<std::string> order = texts;
  std::mt19937 shuffle(7);
  std::ranges::shuffle(order, shuffle);
  for (std::size_t i = 0; i < order.size(); ++i) {
    std::vector<CommitIndexId> parents;
    if (i + 1 < order.size()) parents.push_back(*parse_commit_index_id(order[i + 1]));
    commits.add(*parse_commit_index_id(order[i]), static_cast<std::int64_t>(order.size() - i),
                parents);
  }
  CommitIndex index;
  ASSERT_TRUE(index.add(commits));
  ASSERT_EQ(index.size(), texts.size());
  for (const std::string& text : texts) {
    auto found = index.find(*parse_commit_index_id(text));
    ASSERT_TRUE(found) << text;
    EXPECT_EQ(commit_index_id_text(index.id(*found)), text);
  }
  EXPECT_FALSE(index.find(*parse_commit_index_id(std::string(39, 'a') + "1")));
  std::istringstream file(index.serialize());
  auto read = CommitIndex::read(file);
  ASSERT_TRUE(read) << "the file's id order is the order it checks";
  for (const std::string& text : texts)
    EXPECT_EQ(read->find(*parse_commit_index_id(text)), index.find(*parse_commit_index_id(text)));
}

}  // namespace
}  // namespace vellumark
