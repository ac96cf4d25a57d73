#pragma once

// Histories whose branches and upstreams part in the shapes that make ahead and behind hard to
// count within the divergence: criss-cross merges, clocks that went backwards, thousands of
// commits on both sides, octopus merges; written with or without git's commit-graph, or with a
// graph that misses the newest commits.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "history/history_fixture.h"
#include "repository/repository_test_support.h"

namespace vellumark::testing {

enum class GraphFile {
  none,
  // Every commit in one commit-graph file.
  whole,
  // A chain of two graph layers, each written before more commits came, the last ones outside
  // every layer.
  layered_then_newer,
  // One graph file cut short, as a crash while git wrote it would leave it.
  truncated,
};

inline void PrintTo(GraphFile file, std::ostream* out) {
  static constexpr const char* kNames[] = {"none", "whole", "layered_then_newer", "truncated"};
  *out << kNames[static_cast<int>(file)];
}

// A local branch tracking origin's branch of the same name.
struct TrackedPair {
  std::string name;
  int local = 0;
  int upstream = 0;
};

// Commits added to the history after a commit-graph layer was written; stage 0 comes after the
// first layer, stage 1 after the second.
using NewerCommits = std::function<void(HistoryGraph&, int stage)>;

inline void write_tracked_history(const std::filesystem::path& repo, HistoryGraph& graph,
                                  const std::vector<TrackedPair>& pairs, GraphFile file,
                                  const NewerCommits& newer = {}) {
  auto run = [&](const std::vector<std::string>& arguments) {
    ProgramResult result = git_in(repo, arguments);
    ASSERT_EQ(result.exit_status, 0) << result.err;
  };
  for (const TrackedPair& pair : pairs) {
    graph.ref("refs/heads/" + pair.name, pair.local);
    graph.ref("refs/remotes/origin/" + pair.name, pair.upstream);
  }
  std::filesystem::create_directories(repo);
  graph.write(repo);
  if (file == GraphFile::whole || file == GraphFile::truncated)
    run({"commit-graph", "write", "--reachable"});
  if (file == GraphFile::truncated) {
    const std::filesystem::path written = repo / ".git" / "objects" / "info" / "commit-graph";
    std::filesystem::resize_file(written, std::filesystem::file_size(written) / 2);
  }
  if (file == GraphFile::layered_then_newer) {
    // Written again with more commits each time: the earlier ones import to the same ids.
    run({"commit-graph", "write", "--reachable", "--split"});
    if (newer) newer(graph, 0);
    graph.write(repo);
    run({"commit-graph", "write", "--reachable", "--split=no-merge"});
    if (newer) newer(graph, 1);
    graph.write(repo);
  }
  run({"remote", "add", "origin", "/nonexistent/origin.git"});
  for (const TrackedPair& pair : pairs) {
    run({"config", "branch." + pair.name + ".remote", "origin"});
    run({"config", "branch." + pair.name + ".merge", "refs/heads/" + pair.name});
  }
}

constexpr std::int64_t kStart = 1'700'000'000;

// Two lines that merge each other every round, so each pair has several best common ancestors.
inline void criss_cross_history(const std::filesystem::path& repo, GraphFile file) {
  HistoryGraph graph;
  int base = graph.chain(-1, 3, kStart, 60);
  int left = base;
  int right = base;
  int earlier_left = base;
  std::int64_t time = kStart + 600;
  for (int round = 0; round < 5; ++round) {
    int left_own = graph.add({left}, time += 60);
    int right_own = graph.add({right}, time += 60);
    earlier_left = left;
    left = graph.add({left_own, right_own}, time += 60);
    right = graph.add({right_own, left_own}, time += 60);
  }
  int left_tip = graph.chain(left, 2, time += 60, 60);
  int right_tip = graph.chain(right, 3, time += 600, 60);
  auto newer = [&](HistoryGraph& more, int stage) {
    if (stage == 0) {
      left_tip = more.add({left_tip, right}, time += 60);
      more.ref("refs/heads/main", left_tip);
      return;
    }
    int both = more.add({left_tip, right_tip}, time += 600);
    more.ref("refs/heads/newer", more.chain(both, 2, time += 60, 60));
    more.ref("refs/remotes/origin/newer", more.add({right_tip, left}, time += 60));
  };
  write_tracked_history(repo, graph,
                        {{"main", left_tip, right_tip},
                         {"right", right, left},
                         {"base", base, left_tip},
                         {"ahead", left_tip, earlier_left},
                         {"sides", earlier_left, right}},
                        file, newer);
  if (file == GraphFile::layered_then_newer) {
    ProgramResult tracked = git_in(repo, {"config", "branch.newer.remote", "origin"});
    ASSERT_EQ(tracked.exit_status, 0) << tracked.err;
    tracked = git_in(repo, {"config", "branch.newer.merge", "refs/heads/newer"});
    ASSERT_EQ(tracked.exit_status, 0) << tracked.err;
  }
}

// Six lines merging into each other (now and then three at once) over 600 commits, a stretch of
// commits on each line dated an hour before their parents, and every line's tip tracking
// another line's older commit.
inline void clock_skew_history(const std::filesystem::path& repo, GraphFile file) {
  HistoryGraph graph;
  std::uint64_t seed = 20'240'611;
  auto next = [&seed](std::uint64_t bound) {
    seed = seed * 6'364'136'223'846'793'005ULL + 1'442'695'040'888'963'407ULL;
    return (seed >> 33) % bound;
  };
  constexpr int kLines = 6;
  std::vector<int> tips(kLines, graph.add({}, kStart));
  std::vector<std::vector<int>> history(kLines);
  std::int64_t time = kStart;
  for (int i = 1; i < 600; ++i) {
    const std::size_t line = next(kLines);
    std::vector<int> parents = {tips[line]};
    const std::uint64_t roll = next(100);
    if (roll < 20) parents.push_back(tips[(line + 1 + next(kLines - 1)) % kLines]);
    if (roll < 4) parents.push_back(tips[(line + 1 + next(kLines - 1)) % kLines]);
    if (parents.size() == 3 && parents[1] == parents[2]) parents.pop_back();
    // Commits 200 to 259 come from a machine whose clock was ten minutes behind, every fiftieth
    // from one five minutes ahead.
    time += 60;
    std::int64_t skew = i >= 200 && i < 260 ? -600 : 0;
    if (i % 50 == 25) skew = 300;
    tips[line] = graph.add(parents, time + skew);
    history[line].push_back(tips[line]);
  }
  std::vector<TrackedPair> pairs;
  for (std::size_t line = 0; line < kLines; ++line) {
    const std::vector<int>& other = history[(line + 1) % kLines];
    pairs.push_back({"line" + std::to_string(line), tips[line], other[other.size() / 3]});
    pairs.push_back({"old" + std::to_string(line), history[line][history[line].size() / 2],
                     tips[(line + 2) % kLines]});
    // Both sides own commits: two lines caught halfway.
    const std::vector<int>& next_line = history[(line + 3) % kLines];
    pairs.push_back({"mid" + std::to_string(line), history[line][history[line].size() * 2 / 3],
                     next_line[next_line.size() / 2]});
  }
  auto newer = [&](HistoryGraph& more, int stage) {
    if (stage == 0) {
      more.ref("refs/remotes/origin/line1", more.chain(tips[2], 30, time + 60, 60));
      return;
    }
    int merged = more.add({tips[0], tips[3], tips[5]}, time - 7'200);
    more.ref("refs/heads/line0", more.chain(merged, 4, time + 60, -60));
  };
  write_tracked_history(repo, graph, pairs, file, newer);
}

// An upstream 3,000 commits past the fork with a side line merged in every 50, and a branch
// 2,000 commits past it that merges the upstream's early commits now and then.
inline void thousands_apart_history(const std::filesystem::path& repo, GraphFile file) {
  HistoryGraph graph;
  int base = graph.chain(-1, 20, kStart, 60);
  int upstream = base;
  int side = base;
  std::vector<int> upstream_line;
  std::int64_t time = kStart + 3'600;
  for (int i = 0; i < 3'000; ++i) {
    if (i % 50 == 49) {
      side = graph.chain(side, 3, time += 60, 60);
      upstream = graph.add({upstream, side}, time += 60);
    } else {
      upstream = graph.add({upstream}, time += 60);
    }
    upstream_line.push_back(upstream);
  }
  int local = base;
  for (int i = 0; i < 2'000; ++i) {
    if (i % 400 == 399)
      local = graph.add({local, upstream_line[static_cast<std::size_t>(i / 4)]}, time += 60);
    else
      local = graph.add({local}, time += 60);
  }
  write_tracked_history(repo, graph,
                        {{"main", local, upstream},
                         {"behind", upstream_line[100], upstream},
                         {"merged", upstream, local},
                         {"side", side, upstream_line[1'000]}},
                        file);
}

// 304 commits: 300 in a line, then N dated 2027 on top, M dated 1970 as N's child, the branch
// a child of M and its upstream a child of N. The branch is behind by one, while a walk by
// commit time meets N's whole history before M hands it the branch's side. Two more branches
// track from M and from the line.
inline void skewed_dates_history(const std::filesystem::path& repo, GraphFile file) {
  HistoryGraph graph;
  int line = graph.chain(-1, 300, kStart - 1'000'000, 60);
  int n = graph.add({line}, 1'800'000'000);
  int m = graph.add({n}, 100'000);
  int branch = graph.add({m}, kStart);
  int upstream = graph.add({n}, kStart + 60);
  write_tracked_history(
      repo, graph, {{"main", branch, upstream}, {"older", m, upstream}, {"under", line, m}}, file);
}

}  // namespace vellumark::testing
