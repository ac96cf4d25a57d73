// The read paths of a large repository side by side with git's own floor, in one table:
// the first history page (cold caches, then warm) against "git log --date-order -n 201"
// of the same roots and git's serial numstat of the page; the page at depth 50,000 reached by
// paging; the working-tree status of a clean tree and with 10,000 changes (first and second
// poll) against "git status --porcelain=v2 -z"; a search over a million commits against
// "git rev-list --all", with the peak memory of the searching process and its git children.
// Every figure is the median of five runs, with the git processes one call started. The pages
// are measured on both roads: libgit2 where it may serve, and git alone.
// Run: build-*/bench/large_repository_bench            the realistic 100,000-commit shape,
//                                                     without and with a commit-graph
//      --repo PATH                                    also a repository of your own
//      --million                                      also search a 1,000,000-commit history
//      --status-only                                  only the status rows, for a quick look
//      --keep                                         leave the generated repositories behind
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bench_support.h"
#include "git_command/git_runner.h"
#include "history/commit_search.h"
#include "history/history_call_opening.h"
#include "history/history_cursor.h"
#include "history/history_page_query.h"
#include "history/history_totals_cache.h"
#include "history_repository_generator.h"
#include "references/reference_listing.h"
#include "repository/snapshot_cache.h"
#include "working_tree/kept_line_counts.h"
#include "working_tree/working_tree_status_query.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 5;
constexpr std::uint64_t kDeepOffset = 50'000;

struct Figure {
  double milliseconds = 0;
  std::uint64_t git_runs = 0;  // started by one call (the median run's)
};

struct Row {
  std::string label;
  Figure measured;
  std::optional<Figure> floor;
  std::string goal;
};

std::string git_program() {
  return vellumark::find_executable_on_path("git", vellumark::tool_search_path()).value_or("git");
}

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

void forget_kept_reads() {
  vellumark::clear_snapshot_cache();
  vellumark::clear_reference_listing_cache();
  vellumark::clear_history_roots_cache();
  vellumark::clear_totals_cache();
  vellumark::clear_kept_line_counts();
}

// The median of five runs of `call`; `before` runs ahead of each, untimed.
Figure median(const std::function<void()>& call, const std::function<void()>& before = {}) {
  std::vector<Figure> runs;
  for (int i = 0; i < kRuns; ++i) {
    if (before) before();
    std::uint64_t started_runs = vellumark::git_runs_started();
    auto started = Clock::now();
    call();
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    runs.push_back({ms, vellumark::git_runs_started() - started_runs});
  }
  std::sort(runs.begin(), runs.end(),
            [](const Figure& a, const Figure& b) { return a.milliseconds < b.milliseconds; });
  return runs[kRuns / 2];
}

Figure shell_floor(const std::string& command) {
  return median([&] {
    if (std::system(command.c_str()) != 0)
      std::fprintf(stderr, "floor failed: %s\n", command.c_str());
  });
}

std::vector<std::string> page_roots(const std::optional<std::string>& cursor_text) {
  std::vector<std::string> roots;
  if (!cursor_text) return roots;
  auto cursor = vellumark::read_history_cursor_text(*cursor_text);
  if (cursor)
    for (const vellumark::HistoryRoot& root : cursor->roots) roots.push_back(root.target);
  return roots;
}

std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += " " + quoted(word);
  return text;
}

vellumark::CommitHistoryPage page_or_die(const fs::path& repo,
                                         const std::optional<std::string>& cursor) {
  auto page = vellumark::query_history_page(repo, "", cursor, std::nullopt, 1, {});
  if (!page) {
    std::fprintf(stderr, "page failed: %s\n", page.error().text().c_str());
    std::exit(1);
  }
  return std::move(*page);
}

void history_rows(const std::string& label, const fs::path& repo, std::vector<Row>& rows) {
  std::string git = quoted(git_program()) + " -C " + quoted(repo.string());
  forget_kept_reads();
  vellumark::CommitHistoryPage first = page_or_die(repo, std::nullopt);
  std::vector<std::string> roots = page_roots(first.next_cursor);
  std::vector<std::string> ids;
  ids.reserve(first.commits.size());
  for (const vellumark::HistoryCommit& commit : first.commits) ids.push_back(commit.id);

  Figure walk = shell_floor(git + " log --date-order -n 201 --format=%H%x00%P --end-of-options" +
                            joined(roots) + " -- >/dev/null");
  Figure numstat = shell_floor(git + " show --no-walk --first-parent --numstat --format=%H" +
                               joined(ids) + " >/dev/null");
  Figure cold = median([&] { page_or_die(repo, std::nullopt); }, forget_kept_reads);
  page_or_die(repo, std::nullopt);
  Figure warm = median([&] { page_or_die(repo, std::nullopt); });
  Figure walk_and_numstat{walk.milliseconds + numstat.milliseconds, 2};
  rows.push_back({label + " first page, cold", cold, walk_and_numstat, "<= 0.8x walk+numstat"});
  rows.push_back({label + " first page, warm", warm, walk, "<= 1.3x walk"});

  // Paging down to depth 50,000, then that page asked again as the interface would.
  std::optional<std::string> cursor = first.next_cursor;
  std::uint64_t offset = first.commits.size();
  std::optional<std::string> deep_cursor;
  auto paging_started = Clock::now();
  while (cursor && offset < kDeepOffset) {
    vellumark::CommitHistoryPage page = page_or_die(repo, cursor);
    offset += page.commits.size();
    deep_cursor = cursor;
    cursor = page.next_cursor;
  }
  double paging_ms =
      std::chrono::duration<double, std::milli>(Clock::now() - paging_started).count();
  if (cursor) {
    Figure deep = median([&] { page_or_die(repo, cursor); });
    rows.push_back({label + " page at depth " + std::to_string(offset), deep, warm,
                    "<= 1.3x first warm page"});
    std::printf("%s: paging from the top to depth %llu took %.0f ms (%llu pages)\n", label.c_str(),
                static_cast<unsigned long long>(offset), paging_ms,
                static_cast<unsigned long long>(offset / 200));
  }
}

void touch_changes(const fs::path& repo, int untracked) {
  int changed = 0;
  for (const auto& entry : fs::recursive_directory_iterator(repo)) {
    if (entry.path().string().find("/.git") != std::string::npos) continue;
    if (!entry.is_regular_file() || entry.path().extension() == ".png") continue;
    std::ofstream(entry.path(), std::ios::app) << "changed line\n";
    ++changed;
  }
  for (int i = 0; i < untracked; ++i)
    std::ofstream(repo / ("new-" + std::to_string(i % 50)) / ("n" + std::to_string(i) + ".txt"))
        << "new\nfile\n";
  std::printf("status: %d tracked files changed, %d untracked files\n", changed, untracked);
}

void status_rows(const std::string& label, const fs::path& repo, std::vector<Row>& rows) {
  std::string git = quoted(git_program()) + " -C " + quoted(repo.string());
  auto poll = [&] {
    auto status = vellumark::query_working_tree_status_work(repo.string(), 1);
    if (!status) std::fprintf(stderr, "status failed: %s\n", status.error().text().c_str());
  };
  Figure floor = shell_floor(git + " status --porcelain=v2 -z >/dev/null");
  Figure first = median(poll, forget_kept_reads);
  poll();
  Figure second = median(poll);
  rows.push_back({label + " first poll", first, floor, "<= 2x status"});
  rows.push_back({label + " second poll", second, floor, "<= 1.2x status"});
}

// Runs `work` in a child process of its own: its wall time, and its peak memory together with
// that of its largest git child.
struct TreePeak {
  double milliseconds = 0;
  double self_mib = 0;
  double child_mib = 0;
};
TreePeak in_child(const std::function<void()>& work) {
  auto started = Clock::now();
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) std::exit(1);
  pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_ends[0]);
    work();
    rusage self{};
    rusage children{};
    ::getrusage(RUSAGE_SELF, &self);
    ::getrusage(RUSAGE_CHILDREN, &children);
    long figures[2] = {self.ru_maxrss, children.ru_maxrss};
    if (::write(pipe_ends[1], figures, sizeof figures) != sizeof figures) ::_exit(1);
    ::_exit(0);
  }
  ::close(pipe_ends[1]);
  long figures[2] = {0, 0};
  if (::read(pipe_ends[0], figures, sizeof figures) != sizeof figures) std::exit(1);
  ::close(pipe_ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
  return {ms, static_cast<double>(figures[0]) / 1024.0, static_cast<double>(figures[1]) / 1024.0};
}

void search_rows(const std::string& label, const fs::path& repo, std::vector<Row>& rows) {
  std::string git = quoted(git_program()) + " -C " + quoted(repo.string());
  Figure floor = shell_floor(git + " rev-list --all >/dev/null");
  for (const std::string& text : {std::string("no commit says this"), std::string("sha:abcd12")}) {
    std::vector<TreePeak> runs;
    runs.reserve(kRuns);
    for (int i = 0; i < kRuns; ++i)
      runs.push_back(in_child([&] {
        forget_kept_reads();
        auto found = vellumark::search_commits(repo, "", text, true, 1, {});
        if (!found) std::fprintf(stderr, "search failed: %s\n", found.error().text().c_str());
      }));
    std::sort(runs.begin(), runs.end(),
              [](const TreePeak& a, const TreePeak& b) { return a.milliseconds < b.milliseconds; });
    const TreePeak& middle = runs[kRuns / 2];
    std::string measure = label;
    measure += " search \"" + text + "\"";
    rows.push_back({measure, Figure{middle.milliseconds, 0}, floor, "<= 1.5x rev-list --all"});
    std::printf(
        "%s search \"%s\": peak %.1f MiB in the searching process + %.1f MiB in its largest "
        "git child (goal: tree <= 200 MB)\n",
        label.c_str(), text.c_str(), middle.self_mib, middle.child_mib);
  }
}

void print(const std::vector<Row>& rows) {
  std::printf("\n%-58s %10s %6s %10s %6s %8s  %s\n", "measure", "ms", "gits", "floor ms", "gits",
              "ratio", "goal");
  for (const Row& row : rows) {
    if (row.floor) {
      std::printf("%-58s %10.1f %6llu %10.1f %6llu %7.2fx  %s\n", row.label.c_str(),
                  row.measured.milliseconds, static_cast<unsigned long long>(row.measured.git_runs),
                  row.floor->milliseconds, static_cast<unsigned long long>(row.floor->git_runs),
                  row.measured.milliseconds / row.floor->milliseconds, row.goal.c_str());
    } else {
      std::printf("%-58s %10.1f %6llu\n", row.label.c_str(), row.measured.milliseconds,
                  static_cast<unsigned long long>(row.measured.git_runs));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<fs::path> own_repo;
  bool million = false;
  bool status_only = false;
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument == "--repo" && i + 1 < argc) {
      own_repo = fs::absolute(argv[++i]);
    } else if (argument == "--million") {
      million = true;
    } else if (argument == "--status-only") {
      status_only = true;
    } else if (argument == "--keep") {
      keep = true;
    } else {
      std::fprintf(stderr, "unknown argument: %s\n", argument.c_str());
      return 2;
    }
  }
  ::signal(SIGPIPE, SIG_IGN);
  vellumark::bench::BenchWorkspace workspace;  // private HOME, no GIT_* variables
  char pattern[] = "/tmp/vellumark-large-bench-XXXXXX";
  fs::path scratch = ::mkdtemp(pattern);
  std::vector<Row> rows;

  vellumark::bench::HistoryRepositoryPlan plan;
  plan.shape = vellumark::bench::HistoryShape::Realistic;
  plan.commits = 100'000;
  plan.branches = 40;
  plan.open_topics = 24;
  plan.commit_graph = false;
  fs::path plain = scratch / "realistic-100k";
  auto generation = Clock::now();
  if (!vellumark::bench::generate_history_repository(git_program(), plain, plan)) {
    std::fprintf(stderr, "generating the realistic repository failed\n");
    return 1;
  }
  std::printf("generated %s in %.0f s\n", plain.c_str(),
              std::chrono::duration<double>(Clock::now() - generation).count());
  fs::path graph = scratch / "realistic-100k-graph";
  std::string copy = "cp -a " + quoted(plain.string()) + " " + quoted(graph.string()) + " && " +
                     quoted(git_program()) + " -C " + quoted(graph.string()) +
                     " commit-graph write --reachable";
  if (std::system(copy.c_str()) != 0) return 1;

  if (!status_only) history_rows("realistic", plain, rows);
  if (!status_only) history_rows("realistic+graph", graph, rows);
  if (!status_only) {
    // A GIT_* variable libgit2 does not honour sends every read to git: that road, measured.
    ::setenv("GIT_SSL_CAINFO", "/etc/ssl/certs/ca-certificates.crt", 1);
    history_rows("realistic+graph, git road", graph, rows);
    ::unsetenv("GIT_SSL_CAINFO");
  }
  if (own_repo && !status_only) history_rows("repo", *own_repo, rows);
  status_rows("status clean", graph, rows);
  touch_changes(graph, 7'300);
  status_rows("status ~10,000 changes", graph, rows);
  if (!status_only) search_rows("realistic-100k", plain, rows);
  if (million && !status_only) {
    vellumark::bench::HistoryRepositoryPlan big;
    big.shape = vellumark::bench::HistoryShape::MergeHeavy;
    big.commits = 1'000'000;
    fs::path repo = scratch / "merge-heavy-1m";
    if (!vellumark::bench::generate_history_repository(git_program(), repo, big)) return 1;
    history_rows("merge-heavy-1m", repo, rows);
    search_rows("merge-heavy-1m", repo, rows);
  }
  print(rows);
  std::printf(
      "\nMedians of %d runs on a machine shared with other work: read ratios, not "
      "milliseconds.\n",
      kRuns);
  if (keep)
    std::printf("kept %s\n", scratch.c_str());
  else
    fs::remove_all(scratch);
  return 0;
}
