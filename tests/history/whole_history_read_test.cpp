// A new commit index read from the objects side by side, rather than by git's walk, walks as
// git does: commits packed whole in two packs, stored as deltas, loose, laid out otherwise than
// git writes them, or reached by no root. Where the read cannot finish, git walks instead.
#include "history/commit_index/whole_history_read.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "git_command/git_runner.h"
#include "git_command/git_test_support.h"
#include "history/commit_index/commit_index_store.h"
#include "history/commit_index/packed_commits.h"
#include "history/history_log_stream.h"
#include "history_fixture.h"
#include "support/fault_git.h"
#include "support/temp_dir.h"
#include "support/test_repository.h"
#include "working_tree/differential_harness.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::git_date_order_walk;
using testing::git_in;
using testing::git_step;
using testing::git_text;
using testing::HistoryGraph;
using testing::kBase;
using testing::lines_of;
using testing::roots_of;

std::vector<std::string> indexed_walk(const fs::path& repository,
                                      std::span<const HistoryRoot> roots) {
  std::vector<std::string> lines;
  auto walked = walk_with_commit_index(
      repository, roots,
      [&](HistoryWalkEntry&& entry) {
        lines.push_back(testing::walk_line(entry));
        return Result<void>{};
      },
      std::nullopt);
  EXPECT_TRUE(walked && *walked) << "the index serves";
  return lines;
}

// The commits `git verify-pack` lists as stored whole, of every pack, once for each pack.
std::multiset<std::string> whole_commits_verify_pack_lists(const fs::path& repository) {
  std::multiset<std::string> ids;
  for (const auto& entry : fs::directory_iterator(repository / ".git" / "objects" / "pack")) {
    if (entry.path().extension() != ".idx") continue;
    for (const std::string& line :
         lines_of(git_in(repository, {"verify-pack", "-v", entry.path().string()}).out)) {
      std::istringstream fields(line);
      std::vector<std::string> parts{std::istream_iterator<std::string>(fields), {}};
      // "<id> commit <size> <packed size> <offset>", and a depth and base for a delta.
      if (parts.size() == 5 && parts[1] == "commit") ids.insert(parts[0]);
    }
  }
  return ids;
}

class WholeHistoryRead : public ::testing::Test {
 protected:
  void SetUp() override {
    set_commit_index_folder(folder_);
    set_objects_of_a_long_walk(0);
    set_commits_per_reader(40);  // several readers even for a few hundred commits
  }
  void TearDown() override {
    set_commit_index_folder(std::nullopt);
    set_objects_of_a_long_walk(kObjectsOfALongWalk);
    set_commits_per_reader(kCommitsPerReader);
  }
  void git(const std::vector<std::string>& arguments) { git_step(repository_, arguments); }
  // `count` commits on `branch` whose long messages differ in one line, so that a pack stores
  // all but one as deltas.
  void delta_chain(const std::string& branch, int count) {
    std::string body;
    for (int line = 0; line < 80; ++line)
      body += "A long line of the message body, the same in every commit: " + std::to_string(line) +
              "\n";
    git({"checkout", "-q", "-b", branch, "main"});
    for (int i = 0; i < count; ++i)
      git({"commit", "-q", "--allow-empty", "-m", "delta " + std::to_string(i), "-m", body});
    git({"checkout", "-q", "main"});
  }
  // 300 commits with ties, octopus merges and several roots, packed by fast-import; then a
  // chain of commits stored as deltas, everything repacked; then loose commits, a commit git
  // would not write (a committer without a time zone), one reached by no branch, and a second
  // pack holding some commits of the first again.
  void write_history() {
    std::mt19937 random(11);
    HistoryGraph graph;
    std::vector<int> commits;
    for (int i = 0; i < 300; ++i) {
      std::vector<int> parents;
      if (!commits.empty() && i % 71 != 0) {
        const int count =
            1 + static_cast<int>(random() % 8 == 0) + static_cast<int>(random() % 25 == 0);
        for (int p = 0; p < count; ++p) {
          const int parent =
              commits[commits.size() - 1 - random() % std::min<std::size_t>(commits.size(), 30)];
          if (std::ranges::find(parents, parent) == parents.end()) parents.push_back(parent);
        }
      }
      commits.push_back(graph.add(parents, kBase + static_cast<std::int64_t>(random() % 50)));
    }
    graph.ref("refs/heads/main", commits.back());
    for (int b = 0; b < 4; ++b)
      graph.ref("refs/heads/b" + std::to_string(b), commits[random() % commits.size()]);
    fs::create_directories(repository_);
    graph.write(repository_);
    delta_chain("deltas", 12);
    git({"repack", "-a", "-d", "-f", "-q"});
    git({"checkout", "-q", "b1"});
    for (int i = 0; i < 3; ++i)
      git({"commit", "-q", "--allow-empty", "-m", "loose " + std::to_string(i)});
    const fs::path odd = root_.path() / "odd-commit";
    std::ofstream(odd) << "tree " << git_text(repository_, {"rev-parse", "b2^{tree}"}) << "\n"
                       << "parent " << git_text(repository_, {"rev-parse", "b2"}) << "\n"
                       << "author A U Thor <a@example.invalid> 1700000400 +0000\n"
                       << "committer C O Mitter <c@example.invalid> 1700000450\n\nodd\n";
    git({"update-ref", "refs/heads/b2",
         git_text(repository_,
                  {"hash-object", "-t", "commit", "-w", "--literally", odd.string()})});
    git({"commit-tree", "-m", "reached by no branch", "-p", "b3", "b3^{tree}"});
    // git reads a pack by its index, whatever its name.
    const fs::path packs = repository_ / ".git" / "objects" / "pack";
    for (const auto& entry : fs::directory_iterator(packs))
      if (entry.path().extension() == ".pack") {
        fs::path index = entry.path();
        index.replace_extension(".idx");
        fs::copy_file(entry.path(), packs / ("pack-" + std::string(40, '0') + ".pack"));
        fs::copy_file(index, packs / ("pack-" + std::string(40, '0') + ".idx"));
        break;
      }
  }
  void remove_index_files() {
    std::error_code error;
    fs::remove_all(folder_, error);
  }

  testing::IsolatedGitEnvironment environment_;
  testing::TempDir root_;
  fs::path repository_ = root_.path() / "repo";
  fs::path folder_ = root_.path() / "cache" / "commit-index";
  const std::vector<std::vector<std::string>> root_sets_ = {
      {"refs/heads/main"},
      {"refs/heads/deltas", "refs/heads/b1", "refs/heads/b2", "refs/heads/main"},
      {"refs/heads/b3", "refs/heads/b0"},
      {"refs/heads/b2", "refs/heads/deltas"},
  };
};

TEST_F(WholeHistoryRead, PackedCommitsAreTheOnesThePacksHoldWhole) {
  write_history();
  std::multiset<std::string> expected = whole_commits_verify_pack_lists(repository_);
  ASSERT_TRUE(std::ranges::any_of(expected, [&](const std::string& id) {
    return expected.count(id) == 2;
  })) << "commits both packs hold";
  std::multiset<std::string> found;
  for (const CommitIndexId& id : packed_commits(repository_ / ".git" / "objects").ids)
    found.insert(commit_index_id_text(id));
  EXPECT_EQ(found, expected);
}

TEST_F(WholeHistoryRead, BuildsTheIndexGitsWalkWould) {
  write_history();
  ASSERT_GT(git_date_order_walk(repository_, roots_of(repository_, {"refs/heads/deltas"})).size() -
                whole_commits_verify_pack_lists(repository_)
                    .count(git_text(repository_, {"rev-parse", "deltas"})),
            0U);
  testing::TempDir folder;
  testing::FaultGit fault(folder.path());
  testing::ScopedEnvironment configured("VELLUMARK_GIT", fault.program().string());
  for (const auto& names : root_sets_) {
    SCOPED_TRACE(names.front());
    remove_index_files();
    fault.clear_faults();
    std::vector<HistoryRoot> roots = roots_of(repository_, names);
    EXPECT_EQ(indexed_walk(repository_, roots), git_date_order_walk(repository_, roots));
    // git types the loose objects and reads the loose commits, then a round for each step down
    // the chain of deltas; of its walk it is asked only about the commit it would not write
    // (every loose commit is read, reached or not).
    std::vector<std::string> runs = fault.runs();
    EXPECT_GE(std::ranges::count(runs, "cat-file"), 2);
    EXPECT_EQ(std::ranges::count(runs, "rev-list"), 1);
  }
}

// Without a cache folder an index read side by side still stands for git's walk, kept in
// memory only, for as long as walks hold it. Where a commit-graph serves the walk, or git's walk
// is quick, git walks.
TEST_F(WholeHistoryRead, WithoutACacheFolderTheIndexIsKeptInMemoryWhileWalksHoldIt) {
  write_history();
  set_commit_index_folder(std::nullopt);
  EXPECT_TRUE(commit_index_worth_building(repository_, std::nullopt));
  for (const auto& names : root_sets_) {
    SCOPED_TRACE(names.front());
    std::vector<HistoryRoot> roots = roots_of(repository_, names);
    bool held_beside = false;
    auto walked = walk_with_commit_index(
        repository_, roots,
        [&](HistoryWalkEntry&&) {
          held_beside = held_beside || commit_index_may_serve(repository_);
          return Result<void>{};
        },
        std::nullopt);
    ASSERT_TRUE(walked && *walked);
    EXPECT_TRUE(held_beside) << "a walk beside it would share it";
    EXPECT_FALSE(commit_index_may_serve(repository_)) << "let go with the walk";
    EXPECT_EQ(indexed_walk(repository_, roots), git_date_order_walk(repository_, roots));
  }
  EXPECT_FALSE(fs::exists(folder_)) << "kept nowhere on disk";
  set_objects_of_a_long_walk(kObjectsOfALongWalk);
  EXPECT_FALSE(commit_index_worth_building(repository_, std::nullopt)) << "git's walk is quick";
  set_objects_of_a_long_walk(0);
  git({"commit-graph", "write", "--reachable"});
  EXPECT_FALSE(commit_index_worth_building(repository_, std::nullopt)) << "the graph serves";
}

// A failed or slow run leaves the index to git's walk, or reads as well; either way the walk
// is git's. So does a chain of deltas longer than rounds are worth.
TEST_F(WholeHistoryRead, WhatTheReadCannotFinishGitWalks) {
  write_history();
  testing::TempDir folder;
  testing::FaultGit fault(folder.path());
  testing::ScopedEnvironment configured("VELLUMARK_GIT", fault.program().string());
  const std::vector<HistoryRoot> roots = roots_of(repository_, root_sets_[1]);
  const std::vector<std::string> expected = git_date_order_walk(repository_, roots);
  struct Fault {
    const char* verb;
    int run;
    bool slow;
  };
  for (Fault f :
       {Fault{"cat-file", 1, false}, Fault{"cat-file", 3, false}, Fault{"cat-file", 9, false},
        Fault{"rev-list", 1, false}, Fault{"cat-file", 2, true}}) {
    SCOPED_TRACE(::testing::Message() << f.verb << " run " << f.run << (f.slow ? " slow" : ""));
    remove_index_files();
    fault.clear_faults();
    if (f.slow)
      fault.delay(f.verb, f.run, 0.3);
    else
      fault.fail(f.verb, f.run);
    EXPECT_EQ(indexed_walk(repository_, roots), expected);
  }
  fault.clear_faults();
  delta_chain("long-deltas", 40);
  git({"repack", "-a", "-d", "-f", "-q"});
  std::vector<HistoryRoot> long_roots = roots_of(repository_, {"refs/heads/long-deltas"});
  remove_index_files();
  fault.clear_faults();
  EXPECT_EQ(indexed_walk(repository_, long_roots), git_date_order_walk(repository_, long_roots));
  std::vector<std::string> runs = fault.runs();
  EXPECT_GT(std::ranges::count(runs, "cat-file"), 30) << "rounds until there were too many";
  EXPECT_GE(std::ranges::count(runs, "rev-list"), 1) << "then git's walk";
}

}  // namespace
}  // namespace vellumark
