// The read paths of a large repository side by side with git's own floor, in one table:
// the first history page (cold caches, then warm) against "git log --date-order -n 201"
// of the same roots and git's serial numstat of the page; the page at depth 50,000 reached by
// paging; the working-tree status of a clean tree and with 10,000 changes (first and second
// poll) against "git status --porcelain=v2 -z"; a search over a million commits against
// "git rev-list --all", each run a fresh vellumark-call whose live process tree is sampled from
// /proc every 3 ms: the peak RSS and PSS summed over the tree, the calling process's own peak and
// the git children seen, for a first run on an empty cache folder and for the runs after it.
// Every figure is the median of five runs (of 21 for a warm page, first or deep, each read once
// before; the deep page and a first page are asked in turn), with the git processes one call
// started. The pages
// are measured on both roads: libgit2 where it may serve, and git alone.
// A merge's file patch and its commit details beside "git show" of the same (the patch also
// beside git's first-parent diff of the file, the same work), and the status of 10,000 tracked
// files modified in place (first and second poll) and of the clean tree, each run in turn with
// its floor, read from a clone of VELLUMARK_JOURNEY_REPO where that names a repository, else
// from a generated merge and text tree.
// Run: build-*/bench/large_repository_bench            the realistic 100,000-commit shape,
//                                                     as imported, and as git gc leaves it
//                                                     (a commit-graph, packed references),
//                                                     then with commits newer than its graph
//      --repo PATH                                    also a repository of your own
//      --million                                      also search a 1,000,000-commit history
//      --million-only                                 only the search rows of that history
//      --million-repo PATH                            generate that history at PATH once and
//                                                     leave it there for the runs after
//      --status-only                                  only the status rows, for a quick look
//      --patch-and-status                             only the merge and modified-tree rows
//      --modified-status-only                         only the modified-tree rows
//      --keep                                         leave the generated repositories behind
//      --totals-only                                  only the rows of line totals: a first page
//                                                     of a new process with the cache folder of
//                                                     a run before, 250 pages newly shown while
//                                                     scrolling 0.3 s apart against a page shown
//                                                     again, a partial clone's first page; on
//                                                     VELLUMARK_JOURNEY_REPO where it names a
//                                                     clone, else on the generated shape
#include <dirent.h>
#include <fcntl.h>
#include <linux/kcmp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <expected>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench_support.h"
#include "git_command/git_runner.h"
#include "history/commit_index/commit_index_store.h"
#include "history/history_call_opening.h"
#include "history/history_cursor.h"
#include "history/history_log_stream.h"
#include "history/history_open_walk.h"
#include "history/history_page_query.h"
#include "history/inspection/commit_details.h"
#include "history/inspection/patch_work.h"
// Built against a tree without them too, for figures from before they were there.
#if __has_include("history/totals_ahead.h")
#include "history/totals_ahead.h"
#include "history/totals_store.h"
#define VELLUMARK_BENCH_TOTALS_KEPT 1
#endif
#include "history_repository_generator.h"
#include "platform/app_folders.h"
#include "references/reference_listing.h"
#include "repository/snapshot_cache.h"
#include "working_tree/kept_line_counts.h"
#include "working_tree/unstaged_counts_job.h"
#include "working_tree/working_tree_status_query.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 5;
// Warm pages take a few milliseconds, where a machine shared with other work moves single runs
// by as much: their medians are of more runs.
constexpr int kWarmPageRuns = 21;
constexpr std::uint64_t kDeepOffset = 50'000;
// A process's smaps_rollup is read at most once per this many times the last read took.
constexpr int kPssReadSpacing = 20;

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

// What the application keeps of each repository between calls.
std::shared_ptr<vellumark::RepositoryCaches> kept_caches =
    std::make_shared<vellumark::RepositoryCaches>();

void forget_kept_reads() {
  kept_caches = std::make_shared<vellumark::RepositoryCaches>();
#ifdef VELLUMARK_BENCH_TOTALS_KEPT
  vellumark::stop_totals_ahead();
#endif
  vellumark::stop_unstaged_counts_jobs();
  vellumark::close_open_walks();
}

// One run of `call`: its time and the git processes it started.
Figure timed(const std::function<void()>& call) {
  std::uint64_t started_runs = vellumark::git_runs_started();
  auto started = Clock::now();
  call();
  double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
  return {ms, vellumark::git_runs_started() - started_runs};
}

Figure middle_of(std::vector<Figure>& runs) {
  std::sort(runs.begin(), runs.end(),
            [](const Figure& a, const Figure& b) { return a.milliseconds < b.milliseconds; });
  return runs[runs.size() / 2];
}

// The median of `count` runs of `call`; `before` runs ahead of each, untimed.
Figure median(const std::function<void()>& call, const std::function<void()>& before = {},
              int count = kRuns) {
  std::vector<Figure> runs;
  for (int i = 0; i < count; ++i) {
    if (before) before();
    runs.push_back(timed(call));
  }
  return middle_of(runs);
}

// The medians of `count` runs each of two calls taken in turn, so that a machine whose speed
// drifts moves both alike; `before_first` runs ahead of each run of the first, untimed.
std::pair<Figure, Figure> paired_medians(const std::function<void()>& first,
                                         const std::function<void()>& second, int count,
                                         const std::function<void()>& before_first = {},
                                         const std::function<void()>& before_second = {}) {
  std::vector<Figure> firsts;
  std::vector<Figure> seconds;
  for (int i = 0; i < count; ++i) {
    if (before_first) before_first();
    firsts.push_back(timed(first));
    if (before_second) before_second();
    seconds.push_back(timed(second));
  }
  return {middle_of(firsts), middle_of(seconds)};
}

// One run of a floor's shell command.
std::function<void()> shell_call(const std::string& command) {
  return [command] {
    if (std::system(command.c_str()) != 0)
      std::fprintf(stderr, "floor failed: %s\n", command.c_str());
  };
}

Figure shell_floor(const std::string& command) { return median(shell_call(command)); }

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
  auto page = vellumark::query_history_page(vellumark::CallContext(repo, kept_caches), "", cursor,
                                            std::nullopt, 1, {});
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
  Figure warm = median([&] { page_or_die(repo, std::nullopt); }, {}, kWarmPageRuns);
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
    // Warm as the first page is: once read, its totals are counted. Against the first page
    // asked in turn with it, not the one measured before the paging: the pages take a few
    // milliseconds, and a shared machine drifts by as much in the seconds the paging takes.
    page_or_die(repo, cursor);
    auto [top, deep] = paired_medians([&] { page_or_die(repo, std::nullopt); },
                                      [&] { page_or_die(repo, cursor); }, kWarmPageRuns);
    rows.push_back({label + " page at depth " + std::to_string(offset), deep, top,
                    "<= 1.3x first warm page, in turn"});
    std::printf("%s: paging from the top to depth %llu took %.0f ms (%llu pages)\n", label.c_str(),
                static_cast<unsigned long long>(offset), paging_ms,
                static_cast<unsigned long long>(offset / 200));
  }
}

// The same pages with the repository's commit index on disk, as after a first search: the window
// keeps it in the cache folder, and a first page of a repository it holds is walked from it.
void indexed_history_rows(const std::string& label, const fs::path& repo, const fs::path& folder,
                          std::vector<Row>& rows) {
  vellumark::set_commit_index_folder(folder);
  forget_kept_reads();
  std::vector<vellumark::HistoryRoot> roots;
  // Without a commit-graph, or after a slow first page, this one builds the index (once: not a
  // median).
  const bool had_index = vellumark::commit_index_may_serve(repo);
  std::uint64_t runs_before = vellumark::git_runs_started();
  auto started = Clock::now();
  auto cursor = page_or_die(repo, std::nullopt).next_cursor;
  if (!had_index && vellumark::commit_index_may_serve(repo))
    rows.push_back({label + " first page that builds the commit index",
                    {std::chrono::duration<double, std::milli>(Clock::now() - started).count(),
                     vellumark::git_runs_started() - runs_before},
                    std::nullopt,
                    ""});
  if (cursor)
    if (auto read = vellumark::read_history_cursor_text(*cursor)) roots = read->roots;
  auto built = vellumark::walk_with_commit_index(
      repo, roots, [](vellumark::HistoryWalkEntry&&) { return vellumark::Result<void>{}; },
      std::nullopt);
  if (!built || !*built || !vellumark::commit_index_may_serve(repo)) {
    std::printf("%s: the commit index does not serve this repository's pages\n", label.c_str());
  } else {
    history_rows(label + ", commit index", repo, rows);
  }
  vellumark::set_commit_index_folder(std::nullopt);
  forget_kept_reads();
}

void touch_changes(const fs::path& repo, int untracked) {
  int changed = 0;
  for (const auto& entry : fs::recursive_directory_iterator(repo)) {
    if (entry.path().string().find("/.git") != std::string::npos) continue;
    if (!entry.is_regular_file() || entry.path().extension() == ".png") continue;
    std::ofstream(entry.path(), std::ios::app) << "changed line\n";
    ++changed;
  }
  int written = 0;
  for (int i = 0; i < untracked; ++i) {
    fs::path folder = repo / ("new-" + std::to_string(i % 50));
    fs::create_directories(folder);
    written += static_cast<bool>(std::ofstream(folder / ("n" + std::to_string(i) + ".txt"))
                                 << "new\nfile\n");
  }
  std::printf("status: %d tracked files changed, %d untracked files\n", changed, written);
}

void status_rows(const std::string& label, const fs::path& repo, std::vector<Row>& rows) {
  std::string git = quoted(git_program()) + " -C " + quoted(repo.string());
  auto poll = [&] {
    auto status =
        vellumark::query_working_tree_status_work(vellumark::CallContext(repo, kept_caches), 1);
    if (!status) std::fprintf(stderr, "status failed: %s\n", status.error().text().c_str());
  };
  // Each poll in turn with git's own, so that a machine whose speed drifts moves both alike.
  // Without optional locks, as the polls run it: git's status would otherwise write the index
  // it refreshed, and the poll after it would find the repository changed.
  std::function<void()> floor_run =
      shell_call("GIT_OPTIONAL_LOCKS=0 " + git + " status --porcelain=v2 -z >/dev/null");
  // A poll may leave line counts to a background count that goes on after its reply: git's
  // own status is timed once that is done, on cores as idle as the poll found them.
  const auto counted = [] { vellumark::wait_for_unstaged_counts_jobs(); };
  auto [first, floor] = paired_medians(poll, floor_run, kRuns, forget_kept_reads, counted);
  poll();
  counted();
  Figure second = paired_medians(poll, floor_run, kRuns, {}, counted).first;
  rows.push_back({label + " first poll", first, floor, "<= 2x status"});
  rows.push_back({label + " second poll", second, floor, "<= 1.2x status"});
  // What a first poll's reply holds, and what the poll after it fills in.
  forget_kept_reads();
  for (const char* which : {"first", "next"}) {
    auto status =
        vellumark::query_working_tree_status_work(vellumark::CallContext(repo, kept_caches), 1);
    if (!status) break;
    const auto unknown = std::ranges::count_if(status->entries, [](const auto& entry) {
      return entry.unstaged && !entry.unstaged_additions;
    });
    std::printf("%s: %s poll left %td of %zu entries' counts unknown%s\n", label.c_str(), which,
                unknown, status->entries.size(), status->counts_pending ? ", counts pending" : "");
  }
}

// The repository VELLUMARK_JOURNEY_REPO names (a clone of git's own, say), or none.
fs::path journey_repository() {
  const char* named = std::getenv("VELLUMARK_JOURNEY_REPO");
  return named != nullptr && *named != '\0' ? fs::absolute(named) : fs::path();
}

bool shell_ok(const std::string& script) { return std::system(script.c_str()) == 0; }

std::string git_printed(const fs::path& repo, const std::string& arguments) {
  std::string command = quoted(git_program()) + " -C " + quoted(repo.string()) + " " + arguments;
  std::string text;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[65536];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      text.append(buffer, got);
    ::pclose(pipe);
  }
  return text;
}

std::string source_line(int file, int line) {
  return "    value_" + std::to_string(file) + "_" + std::to_string(line) + " = compute(" +
         std::to_string(line * 7 + file) + ");\n";
}

// `files` text files of 80 distinct lines each, committed once and stored whole, as a repository
// stores the newest version of its files (fast-import would store each as a delta of the one
// before it).
fs::path generated_text_tree(const fs::path& repo, int files) {
  fs::path stream = repo.string() + ".fast-import";
  {
    std::ofstream out(stream, std::ios::binary);
    out << "commit refs/heads/main\ncommitter Bench <bench@example.invalid> 1700000000 +0000\n"
        << "data 7\ninitial\n";
    for (int i = 0; i < files; ++i) {
      std::string text;
      for (int line = 0; line < 80; ++line) text += source_line(i, line);
      out << "M 100644 inline src" << i % 200 << "/unit" << i << ".c\ndata " << text.size() << "\n"
          << text << "\n";
    }
    out << "\n";
  }
  std::string at = quoted(repo.string());
  std::string git = quoted(git_program());
  if (!shell_ok(git + " init -q -b main " + at + " && " + git + " -C " + at +
                " fast-import --quiet < " + quoted(stream.string()) + " && " + git + " -C " + at +
                " repack -adfq --window=0 && " + git + " -C " + at + " reset -q --hard main"))
    std::exit(1);
  return repo;
}

// Up to `count` tracked text files changed as an edit changes them: two lines in the middle
// rewritten and one added, so that no count is a plain insertion.
int modify_tracked_files(const fs::path& repo, int count) {
  std::string listed = git_printed(repo, "ls-files -z");
  int changed = 0;
  for (std::size_t at = 0; at < listed.size() && changed < count;) {
    std::size_t end = listed.find('\0', at);
    fs::path file = repo / listed.substr(at, end - at);
    at = end == std::string::npos ? listed.size() : end + 1;
    std::error_code error;
    if (!fs::is_regular_file(fs::symlink_status(file, error)) ||
        fs::file_size(file, error) > 1'000'000)
      continue;
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.find('\0') != std::string::npos || std::ranges::count(text, '\n') < 4) continue;
    std::vector<std::string> lines;
    for (std::size_t from = 0; from < text.size();) {
      std::size_t next = text.find('\n', from);
      next = next == std::string::npos ? text.size() : next + 1;
      lines.push_back(text.substr(from, next - from));
      from = next;
    }
    const std::size_t middle = lines.size() / 2;
    lines[middle / 2] = "changed " + lines[middle / 2];
    lines[middle] = "rewritten\n";
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(middle), "added here\n");
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (const std::string& line : lines) out << line;
    ++changed;
  }
  return changed;
}

// The status of a clean tree, then of 10,000 tracked files changed in place, in a clone of
// VELLUMARK_JOURNEY_REPO (its objects linked, not copied) or a generated tree of 12,000 files.
void modified_status_rows(const fs::path& scratch, std::vector<Row>& rows) {
  fs::path repo = scratch / "status-tree";
  fs::path journey = journey_repository();
  if (!journey.empty()) {
    if (!shell_ok(quoted(git_program()) + " clone -q --local " + quoted(journey.string()) + " " +
                  quoted(repo.string())))
      std::exit(1);
  } else {
    generated_text_tree(repo, 12'000);
  }
  // Past the racy-git window, so that git's own status need not compare contents.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  shell_ok(quoted(git_program()) + " -C " + quoted(repo.string()) + " status -z >/dev/null");
  status_rows("status clean (real tree)", repo, rows);
  int changed = modify_tracked_files(repo, 10'000);
  std::printf("status: %d tracked files modified in place in %s\n", changed, repo.c_str());
  status_rows("status " + std::to_string(changed) + " modified", repo, rows);
}

struct MergeFile {
  std::string merge;
  std::string path;
  std::uint64_t changed_lines = 0;
};

// A merge and the file its first-parent diff changes most (text only, at most 5,000 lines),
// among the newest merges of a repository of one's own.
std::optional<MergeFile> largest_merge_file(const fs::path& repo) {
  std::string log = git_printed(
      repo, "log --merges -n 400 --diff-merges=first-parent --no-renames --numstat --format=@%H");
  MergeFile best;
  std::string merge;
  for (std::size_t at = 0; at < log.size();) {
    std::size_t end = log.find('\n', at);
    std::string line = log.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? log.size() : end + 1;
    if (line.starts_with("@")) {
      merge = line.substr(1);
      continue;
    }
    std::size_t first = line.find('\t');
    std::size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
    if (second == std::string::npos || line[0] == '-') continue;
    std::uint64_t lines = std::strtoull(line.c_str(), nullptr, 10) +
                          std::strtoull(line.c_str() + first + 1, nullptr, 10);
    if (lines > best.changed_lines && lines <= 5'000)
      best = {merge, line.substr(second + 1), lines};
  }
  if (best.merge.empty()) return std::nullopt;
  return best;
}

// A file of 2,400 lines written by 120 commits, 20 lines each; a topic rewrites every other
// line of its first 1,900 and is merged back beside a change on main.
MergeFile generated_merge(const fs::path& repo) {
  std::string at = quoted(repo.string());
  std::string git = quoted(git_program()) + " -C " + at;
  std::string identity = " -c user.name=Bench -c user.email=bench@example.invalid";
  if (!shell_ok(quoted(git_program()) + " init -q -b main " + at)) std::exit(1);
  std::vector<std::string> lines(2'400);
  for (std::size_t i = 0; i < lines.size(); ++i) lines[i] = source_line(0, static_cast<int>(i));
  auto write = [&] {
    std::ofstream out(repo / "engine.c", std::ios::binary | std::ios::trunc);
    for (const std::string& line : lines) out << line;
  };
  for (int round = 0; round < 120; ++round) {
    for (int k = 0; k < 20; ++k) {
      int line = round * 20 + k;
      lines[static_cast<std::size_t>(line)] = source_line(round + 1, line);
    }
    write();
    std::string commit_round = git;
    commit_round.append(" add engine.c && ").append(git).append(identity);
    commit_round.append(" commit -q -m 'round ").append(std::to_string(round)).append("'");
    if (!shell_ok(commit_round)) std::exit(1);
  }
  if (!shell_ok(git + " switch -q -c topic")) std::exit(1);
  for (std::size_t i = 0; i < 1'900; i += 2)
    lines[i] = "    rewritten(" + std::to_string(i) + ");\n";
  write();
  if (!shell_ok(git + " add engine.c && " + git + identity + " commit -q -m topic && " + git +
                " switch -q main && echo main > " + quoted((repo / "notes.txt").string()) + " && " +
                git + " add notes.txt && " + git + identity + " commit -q -m notes && " + git +
                identity + " merge -q --no-ff -m 'Merge topic' topic"))
    std::exit(1);
  return {git_printed(repo, "rev-parse HEAD").substr(0, 40), "engine.c", 1'900};
}

// A merge's file patch as the diff review asks it, beside "git show" of the merge and file, and
// the merge's details beside one "git show" of its first-parent counts.
void merge_rows(const fs::path& scratch, std::vector<Row>& rows) {
  fs::path journey = journey_repository();
  fs::path repo = journey.empty() ? scratch / "merge-shape" : journey;
  std::optional<MergeFile> found =
      journey.empty() ? generated_merge(repo) : largest_merge_file(repo);
  // Past the window in which a repository just written is inspected again on every call, as a
  // clone that has sat a while is: the window's details and patch find the snapshot kept.
  if (journey.empty()) std::this_thread::sleep_for(std::chrono::seconds(2));
  if (!found) {
    std::printf("merge rows: no merge with a text file change in %s\n", repo.c_str());
    return;
  }
  std::printf("merge rows: %s, %s (%llu lines changed against its first parent)\n",
              found->merge.c_str(), found->path.c_str(),
              static_cast<unsigned long long>(found->changed_lines));
  std::string git = quoted(git_program()) + " -C " + quoted(repo.string());
  vellumark::CommitFilePatchRequest request;
  request.commit = found->merge;
  request.file_path = found->path;
  // Each in turn with its floor, so that a machine whose speed drifts moves both alike.
  auto [patch, patch_floor] = paired_medians(
      [&] {
        auto result = vellumark::query_commit_file_patch_work(
            vellumark::CallContext(repo, kept_caches), request);
        if (!result) std::fprintf(stderr, "patch failed: %s\n", result.error().text().c_str());
      },
      shell_call(git + " show " + found->merge + " -- " + (quoted)(found->path) + " >/dev/null"),
      kRuns);
  rows.push_back({"merge's file patch (" + std::to_string(found->changed_lines) + " lines)", patch,
                  patch_floor, "<= 1.5x git show"});
  // git's combined diff of a merge leaves out a file that matches one parent; its first-parent
  // diff is the same work as the patch's.
  auto [beside_patch, first_parent_floor] = paired_medians(
      [&] {
        (void)vellumark::query_commit_file_patch_work(vellumark::CallContext(repo, kept_caches),
                                                      request);
      },
      shell_call(git + " show --diff-merges=first-parent " + found->merge + " -- " +
                 (quoted)(found->path) + " >/dev/null"),
      kRuns);
  rows.push_back(
      {"merge's file patch, beside its first-parent diff", beside_patch, first_parent_floor, ""});
  // How much of that floor's gap a diff of the file costs git itself: its own diff of the merge
  // against the first parent, a process like the floor's, beside the floor again.
  auto [git_diff, show_floor] = paired_medians(
      shell_call(git + " diff " + found->merge + "^1 " + found->merge + " -- " +
                 (quoted)(found->path) + " >/dev/null"),
      shell_call(git + " show " + found->merge + " -- " + (quoted)(found->path) + " >/dev/null"),
      kRuns);
  rows.push_back({"git's own diff of that file, beside git show", git_diff, show_floor, ""});
  auto [details, details_floor] = paired_medians(
      [&] {
        auto result = vellumark::load_commit_details(vellumark::CallContext(repo, kept_caches),
                                                     found->merge, std::nullopt, 1);
        if (!result) std::fprintf(stderr, "details failed: %s\n", result.error().text().c_str());
      },
      shell_call(git + " show --diff-merges=first-parent --numstat " + found->merge +
                 " >/dev/null"),
      kRuns);
  rows.push_back({"commit details of that merge", details, details_floor, "<= 1.5x git show"});
}

// One fresh process and everything it starts, watched from /proc while it runs: every few
// milliseconds the live tree under it (the children of each of its tasks, recursively) is
// walked and the RSS and PSS of its processes summed. Unlike getrusage's high-water marks, which
// a forked or vfork-started child inherits from the process it came from, these sums hold only
// what the tree itself has resident.
struct TreePeak {
  double milliseconds = 0;
  std::uint64_t tree_rss = 0;   // bytes, the largest sum seen over the live tree
  std::uint64_t tree_pss = 0;   // bytes, likewise, each shared page split among its sharers
  bool pss_read = false;        // false where smaps_rollup could not be read at all
  std::uint64_t root_rss = 0;   // bytes, the started process alone
  std::uint64_t gits = 0;       // distinct git processes seen in the tree, the root included
  std::uint64_t processes = 0;  // distinct processes seen below the root
  bool succeeded = false;
};

std::string proc_file(const std::string& path) {
  std::string text;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[4096];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return text;
}

struct TreeMember {
  pid_t pid;
  pid_t parent;  // 0 for the root
};

// The process and its descendants as they are now; one that ends mid-walk just drops out.
std::vector<TreeMember> live_tree(pid_t root) {
  std::vector<TreeMember> members{{root, 0}};
  for (std::size_t i = 0; i < members.size(); ++i) {
    pid_t parent = members[i].pid;
    std::string tasks_path = "/proc/" + std::to_string(parent) + "/task";
    DIR* tasks = ::opendir(tasks_path.c_str());
    if (tasks == nullptr) continue;
    while (dirent* task = ::readdir(tasks)) {
      if (task->d_name[0] == '.') continue;
      std::string children = proc_file(tasks_path + "/" + task->d_name + "/children");
      const char* at = children.c_str();
      char* next = nullptr;
      for (long pid = std::strtol(at, &next, 10); next != at; pid = std::strtol(at, &next, 10)) {
        at = next;
        if (std::ranges::find(members, pid, &TreeMember::pid) == members.end())
          members.push_back({static_cast<pid_t>(pid), parent});
      }
    }
    ::closedir(tasks);
  }
  return members;
}

// Whether `child` still runs in its parent's memory: started by vfork or posix_spawn and not
// yet past exec, when its RSS and PSS are its parent's over again.
bool shares_parent_memory(pid_t child, pid_t parent) {
  return ::syscall(SYS_kcmp, parent, child, KCMP_VM, 0, 0) == 0;
}

std::optional<std::uint64_t> resident_bytes(pid_t pid) {
  std::string statm = proc_file("/proc/" + std::to_string(pid) + "/statm");
  unsigned long long size = 0;
  unsigned long long resident = 0;
  if (std::sscanf(statm.c_str(), "%llu %llu", &size, &resident) != 2) return std::nullopt;
  return resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

std::optional<std::uint64_t> proportional_bytes(pid_t pid) {
  std::string rollup = proc_file("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::size_t line = rollup.find("\nPss:");
  if (line == std::string::npos) return std::nullopt;
  unsigned long long kib = 0;
  if (std::sscanf(rollup.c_str() + line, "\nPss: %llu kB", &kib) != 1) return std::nullopt;
  return kib * 1024;
}

// What the last smaps_rollup read of one process found, and when it may be read again.
struct PssReading {
  std::uint64_t pss = 0;
  std::uint64_t rss = 0;  // its RSS at that read
  Clock::time_point next_read;
};

// Samples the tree under `root` every 3 ms until `ended`, folding each sample into `peak`.
// RSS comes from statm, which costs little. smaps_rollup walks the page tables under the
// process's mmap lock, a few milliseconds for a git holding a 200 MB pack, and read every sample
// it slowed a rev-list by a quarter to three quarters: each process's PSS is read again only once
// twenty times the last read's cost has passed, and in between it is that read's PSS moved by the
// change in RSS since (pages gained or lost counted as its own), never more than the RSS itself.
void watch_tree(pid_t root, const std::atomic<bool>& ended, TreePeak& peak) {
  std::set<pid_t> seen;
  std::set<pid_t> gits;
  std::map<pid_t, PssReading> readings;
  while (!ended.load()) {
    std::uint64_t rss = 0;
    std::uint64_t pss = 0;
    for (auto [pid, parent] : live_tree(root)) {
      if (pid != root) seen.insert(pid);
      if (pid != root && shares_parent_memory(pid, parent)) continue;
      std::optional<std::uint64_t> resident = resident_bytes(pid);
      if (!resident) continue;
      rss += *resident;
      if (pid == root) peak.root_rss = std::max(peak.root_rss, *resident);
      auto reading = readings.find(pid);
      auto now = Clock::now();
      if (reading == readings.end() || now >= reading->second.next_read) {
        std::optional<std::uint64_t> proportional = proportional_bytes(pid);
        auto cost = Clock::now() - now;
        if (proportional) {
          readings[pid] = {*proportional, *resident, Clock::now() + kPssReadSpacing * cost};
          peak.pss_read = true;
        }
        reading = readings.find(pid);
      }
      if (reading != readings.end()) {
        const PssReading& last = reading->second;
        std::uint64_t moved = *resident >= last.rss             ? last.pss + (*resident - last.rss)
                              : last.pss > last.rss - *resident ? last.pss - (last.rss - *resident)
                                                                : 0;
        pss += std::min(moved, *resident);
      }
      // A child is seen as the program it forked from until it execs git: asked every time.
      if (!gits.contains(pid) &&
          proc_file("/proc/" + std::to_string(pid) + "/comm").starts_with("git\n"))
        gits.insert(pid);
    }
    peak.tree_rss = std::max(peak.tree_rss, rss);
    peak.tree_pss = std::max(peak.tree_pss, pss);
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
  }
  peak.gits = gits.size();
  peak.processes = seen.size();
}

// Starts `argv` with this process's environment and measures its tree until it exits. Its
// standard output is kept in `output` when given, else sent to /dev/null.
TreePeak measure_tree(const std::vector<std::string>& argv, std::string* output) {
  std::vector<char*> words;
  words.reserve(argv.size() + 1);
  for (const std::string& word : argv) words.push_back(const_cast<char*>(word.c_str()));
  words.push_back(nullptr);
  int pipe_ends[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  if (output != nullptr) {
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0) std::exit(1);
    ::posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  } else {
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  TreePeak peak;
  auto started = Clock::now();
  pid_t child = 0;
  int spawned = ::posix_spawn(&child, words[0], &actions, nullptr, words.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  if (output != nullptr) ::close(pipe_ends[1]);
  if (spawned != 0) {
    std::fprintf(stderr, "cannot start %s: %s\n", words[0], std::strerror(spawned));
    std::exit(1);
  }
  std::atomic<bool> ended = false;
  std::thread sampler(watch_tree, child, std::cref(ended), std::ref(peak));
  if (output != nullptr) {
    char buffer[65536];
    for (ssize_t got; (got = ::read(pipe_ends[0], buffer, sizeof buffer)) != 0;) {
      if (got > 0) output->append(buffer, static_cast<std::size_t>(got));
      if (got < 0 && errno != EINTR) break;
    }
    ::close(pipe_ends[0]);
  }
  // Waited for without reaping, so that its pid is not handed to another process while the
  // sampler may still read it.
  siginfo_t exit_info{};
  while (::waitid(P_PID, static_cast<id_t>(child), &exit_info, WEXITED | WNOWAIT) != 0 &&
         errno == EINTR) {
  }
  peak.milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
  ended = true;
  sampler.join();
  int status = 0;
  ::waitpid(child, &status, 0);
  peak.succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!peak.succeeded) {
    std::fprintf(stderr, "%s exited with %s %d\n", words[0],
                 WIFEXITED(status) ? "status" : "signal",
                 WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
  }
  return peak;
}

// vellumark-call, built beside this benchmark: <build>/tools/vellumark-call.
fs::path call_program() {
  std::error_code error;
  fs::path exe = fs::read_symlink("/proc/self/exe", error);
  fs::path tool = (exe.parent_path() / ".." / "tools" / "vellumark-call").lexically_normal();
  if (error || ::access(tool.c_str(), X_OK) != 0) {
    std::fprintf(stderr,
                 "large_repository_bench: no vellumark-call at %s; build it with "
                 "\"cmake --build <build folder> --target vellumark-call\"\n",
                 tool.c_str());
    std::exit(1);
  }
  return tool;
}

// One search as the window asks it, in a fresh vellumark-call: its tree's peaks, the reply
// checked to be JSON and a rejection's message printed.
TreePeak one_search(const fs::path& tool, const fs::path& repo, const std::string& text) {
  nlohmann::json arguments = {{"path", repo.string()}, {"query", ""},
                              {"searchQuery", text},   {"includeBody", true},
                              {"generation", 1},       {"pinnedBranches", nlohmann::json::array()}};
  std::string reply;
  TreePeak peak = measure_tree({tool.string(), "query_commit_search", arguments.dump()}, &reply);
  if (!peak.succeeded) {
    std::fprintf(stderr, "search \"%s\" failed: %s\n", text.c_str(), reply.c_str());
  } else if (!nlohmann::json::accept(reply)) {
    std::fprintf(stderr, "search \"%s\" replied with something other than JSON: %.200s\n",
                 text.c_str(), reply.c_str());
    peak.succeeded = false;
  }
  return peak;
}

double mib(std::uint64_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

std::string tree_figures(const TreePeak& peak) {
  char text[256];
  std::string pss = " (PSS unreadable)";
  if (peak.pss_read) {
    std::snprintf(text, sizeof text, " (%.1f MiB PSS)", mib(peak.tree_pss));
    pss = text;
  }
  std::snprintf(text, sizeof text,
                "peak of the process tree %.1f MiB RSS%s, calling process %.1f MiB, %llu git "
                "children (%llu processes below it)",
                mib(peak.tree_rss), pss.c_str(), mib(peak.root_rss),
                static_cast<unsigned long long>(peak.gits),
                static_cast<unsigned long long>(peak.processes));
  return text;
}

void search_rows(const std::string& label, const fs::path& repo, const fs::path& tool,
                 std::vector<Row>& rows) {
  std::vector<TreePeak> floors;
  floors.reserve(kRuns);
  for (int i = 0; i < kRuns; ++i)
    floors.push_back(
        measure_tree({git_program(), "-C", repo.string(), "rev-list", "--all"}, nullptr));
  std::sort(floors.begin(), floors.end(),
            [](const TreePeak& a, const TreePeak& b) { return a.milliseconds < b.milliseconds; });
  const TreePeak& floor = floors[kRuns / 2];
  for (const std::string& text : {std::string("no commit says this"), std::string("sha:abcd12")}) {
    // The first run finds the cache folder empty and may fill it; the later ones use it.
    std::expected<fs::path, std::string> cache = vellumark::platform::default_app_cache_dir();
    if (!cache) {
      std::fprintf(stderr, "no cache folder: %s\n", cache.error().c_str());
      std::exit(1);
    }
    fs::remove_all(*cache);
    TreePeak first = one_search(tool, repo, text);
    std::vector<TreePeak> runs;
    runs.reserve(kRuns);
    for (int i = 0; i < kRuns; ++i) runs.push_back(one_search(tool, repo, text));
    std::sort(runs.begin(), runs.end(),
              [](const TreePeak& a, const TreePeak& b) { return a.milliseconds < b.milliseconds; });
    const TreePeak& middle = runs[kRuns / 2];
    std::string measure = label;
    measure += " search \"" + text + "\"";
    rows.push_back({measure, Figure{middle.milliseconds, middle.gits},
                    Figure{floor.milliseconds, floor.gits}, "<= 1.5x rev-list --all"});
    std::printf(
        "%s: first run %.0f ms; %s; git rev-list --all alone %.1f MiB (goal: tree <= 200 "
        "MB)\n",
        measure.c_str(), first.milliseconds, tree_figures(first).c_str(), mib(floor.tree_rss));
    std::printf("%s: median of the next %d runs %.0f ms; %s\n", measure.c_str(), kRuns,
                middle.milliseconds, tree_figures(middle).c_str());
  }
}

// The files of a repository's object store (packs, loose objects): a partial clone whose
// first page fetched nothing holds the same ones afterwards.
std::set<std::string> object_files(const fs::path& repo) {
  std::set<std::string> files;
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(repo / ".git" / "objects", error))
    if (entry.is_regular_file()) files.insert(entry.path().string());
  return files;
}

std::string walk_floor_command(const fs::path& repo, const std::vector<std::string>& roots,
                               std::uint64_t depth) {
  return quoted(git_program()) + " -C " + quoted(repo.string()) + " log --date-order -n " +
         std::to_string(depth + 201) + " --format=%H%x00%P --end-of-options" + joined(roots) +
         " -- >/dev/null";
}

std::string numstat_floor_command(const fs::path& repo,
                                  const std::vector<vellumark::HistoryCommit>& commits) {
  std::vector<std::string> ids;
  ids.reserve(commits.size());
  for (const vellumark::HistoryCommit& commit : commits) ids.push_back(commit.id);
  return quoted(git_program()) + " -C " + quoted(repo.string()) +
         " show --no-walk --first-parent --numstat --format=%H" + joined(ids) + " >/dev/null";
}

// One fresh vellumark-call asking the first page, its data and cache folders those of the
// runs before it.
TreePeak first_page_call(const fs::path& tool, const fs::path& repo, const fs::path& data) {
  nlohmann::json arguments = {{"path", repo.string()},
                              {"query", ""},
                              {"generation", 1},
                              {"pinnedBranches", nlohmann::json::array()}};
  std::string reply;
  TreePeak peak = measure_tree(
      {tool.string(), "--data-dir", data.string(), "query_commit_history", arguments.dump()},
      &reply);
  if (!peak.succeeded) std::fprintf(stderr, "first page failed: %.300s\n", reply.c_str());
  return peak;
}

// The rows of line totals kept and counted ahead: the first page of a new process whose cache
// folder an earlier run filled, pages newly shown while scrolling from the top as a reader
// does (0.3 s apart, never asked before in the process, the cache folder empty at the start)
// against a page shown again, and the first page of a partial clone, which must fetch nothing.
void totals_rows(const std::string& label, const fs::path& repo, const fs::path& tool,
                 const fs::path& scratch, std::vector<Row>& rows) {
  constexpr int kScrolledPages = 250;
  constexpr auto kBetweenPages = std::chrono::milliseconds(300);
  const fs::path data = scratch / (label + "-data");
  const fs::path cache_home = scratch / (label + "-cache");
  fs::create_directories(data);
  ::setenv("XDG_CACHE_HOME", cache_home.c_str(), 1);
  forget_kept_reads();
  vellumark::CommitHistoryPage first = page_or_die(repo, std::nullopt);
  std::vector<std::string> roots = page_roots(first.next_cursor);
  Figure walk = shell_floor(walk_floor_command(repo, roots, 0));

  // A new process after an earlier one: the first run fills the cache folder.
  first_page_call(tool, repo, data);
  std::vector<Figure> calls;
  for (int i = 0; i < kRuns; ++i) {
    TreePeak peak = first_page_call(tool, repo, data);
    calls.push_back({peak.milliseconds, peak.gits});
  }
  rows.push_back({label + " first page, new process, cache from a run before", middle_of(calls),
                  walk,
                  "<= 1.3x walk + 50 ms (" +
                      std::to_string(static_cast<int>(walk.milliseconds * 1.3 + 50)) + " ms)"});

  // Scrolling from the top with an empty cache folder, as a reader does.
#ifdef VELLUMARK_BENCH_TOTALS_KEPT
  vellumark::set_totals_store_folder(scratch / (label + "-scroll-cache"));
  vellumark::set_totals_ahead(true);
#endif
  forget_kept_reads();
  std::optional<std::string> cursor = page_or_die(repo, std::nullopt).next_cursor;
  std::vector<Figure> shown;
  std::map<int, std::pair<std::optional<std::string>, vellumark::CommitHistoryPage>> kept_pages;
  std::uint64_t depth = first.commits.size();
  for (int page = 2; page <= kScrolledPages + 1 && cursor; ++page) {
    std::this_thread::sleep_for(kBetweenPages);
    vellumark::CommitHistoryPage read;
    shown.push_back(timed([&] { read = page_or_die(repo, cursor); }));
    if (page == 50 || page == kScrolledPages + 1) kept_pages[page] = {cursor, read};
    depth += read.commits.size();
    cursor = read.next_cursor;
  }
#ifdef VELLUMARK_BENCH_TOTALS_KEPT
  vellumark::stop_totals_ahead();
#endif
  if (!shown.empty() && !kept_pages.empty()) {
    auto& [again_cursor, again_page] = kept_pages.begin()->second;
    Figure again = median([&] { page_or_die(repo, again_cursor); }, {}, kWarmPageRuns);
    std::vector<Figure> sorted = shown;
    Figure middle = middle_of(sorted);
    rows.push_back({label + " newly shown page, median of " + std::to_string(shown.size()) +
                        " scrolled 0.3 s apart",
                    middle, again, "<= 1.3x a page shown again"});
    rows.push_back({label + " newly shown page, slowest of them", sorted.back(), again,
                    "(a page shown again)"});
    for (auto& [page, kept] : kept_pages) {
      Figure floor =
          shell_floor(walk_floor_command(repo, roots, static_cast<std::uint64_t>(page - 1) * 200));
      Figure numstat = shell_floor(numstat_floor_command(repo, kept.second.commits));
      rows.push_back({label + " newly shown page " + std::to_string(page),
                      shown[static_cast<std::size_t>(page - 2)],
                      Figure{floor.milliseconds + numstat.milliseconds, 2},
                      "never above walk to its depth + its numstat"});
    }
  }
#ifdef VELLUMARK_BENCH_TOTALS_KEPT
  vellumark::set_totals_ahead(false);
  vellumark::set_totals_store_folder(std::nullopt);
#endif

  // A partial clone: the first page's totals of commits whose blobs stayed with the remote are
  // unknown, and nothing is fetched for them.
  const fs::path bare = scratch / (label + "-bare.git");
  const fs::path partial = scratch / (label + "-partial");
  std::string git = quoted(git_program());
  std::string clone =
      git + " clone -q --bare " + quoted(repo.string()) + " " + quoted(bare.string()) + " && " +
      git + " -C " + quoted(bare.string()) + " config uploadpack.allowFilter true && " + git +
      " clone -q --filter=blob:none file://" + bare.string() + " " + quoted(partial.string());
  if (std::system(clone.c_str()) != 0) {
    std::printf("%s: the partial clone could not be made\n", label.c_str());
    return;
  }
  forget_kept_reads();
  std::set<std::string> before = object_files(partial);
  // The first read is the row: one that fetched would find the blobs there the next time.
  vellumark::CommitHistoryPage partial_first;
  Figure partial_page = timed([&] { partial_first = page_or_die(partial, std::nullopt); });
  Figure partial_again = median([&] { page_or_die(partial, std::nullopt); }, forget_kept_reads);
  std::set<std::string> after = object_files(partial);
  std::vector<std::string> partial_roots = page_roots(partial_first.next_cursor);
  Figure partial_walk = shell_floor(walk_floor_command(partial, partial_roots, 0));
  std::size_t counted = 0;
  for (const vellumark::HistoryCommit& commit : partial_first.commits)
    counted += commit.additions + commit.deletions > 0 ? 1 : 0;
  rows.push_back({label + " partial clone first page, first read", partial_page, partial_walk,
                  "<= 1.3x walk, no fetch"});
  rows.push_back({label + " partial clone first page, cold, after it", partial_again, partial_walk,
                  "<= 1.3x walk, no fetch"});
  std::printf(
      "%s: partial clone first page: %zu of %zu commits with totals; object files %s "
      "(%zu before, %zu after)\n",
      label.c_str(), counted, partial_first.commits.size(),
      before == after ? "unchanged: nothing fetched" : "CHANGED: something was fetched",
      before.size(), after.size());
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

// The rows of a 1,000,000-commit merge-heavy history, generated in the scratch folder, or at
// `kept` when given and left there (generated once, when nothing is there yet).
void million_rows(const fs::path& scratch, const std::optional<fs::path>& kept,
                  const fs::path& tool, bool search_only, std::vector<Row>& rows) {
  vellumark::bench::HistoryRepositoryPlan big;
  big.shape = vellumark::bench::HistoryShape::MergeHeavy;
  big.commits = 1'000'000;
  fs::path repo = kept.value_or(scratch / "merge-heavy-1m");
  if (!fs::exists(repo)) {
    auto generation = Clock::now();
    if (!vellumark::bench::generate_history_repository(git_program(), repo, big)) {
      std::fprintf(stderr, "generating the 1,000,000-commit repository failed\n");
      std::exit(1);
    }
    std::printf("generated %s in %.0f s\n", repo.c_str(),
                std::chrono::duration<double>(Clock::now() - generation).count());
  }
  if (!search_only) {
    history_rows("merge-heavy-1m", repo, rows);
    indexed_history_rows("merge-heavy-1m", repo, scratch / "commit-index", rows);
  }
  search_rows("merge-heavy-1m", repo, tool, rows);
}

}  // namespace

int main(int argc, char** argv) try {
  std::optional<fs::path> own_repo;
  bool million = false;
  bool million_only = false;
  std::optional<fs::path> million_repo;
  bool status_only = false;
  bool keep = false;
  bool patch_and_status = false;
  bool modified_status_only = false;
  bool totals_only = false;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument == "--repo" && i + 1 < argc) {
      own_repo = fs::absolute(argv[++i]);
    } else if (argument == "--million") {
      million = true;
    } else if (argument == "--million-only") {
      million = million_only = true;
    } else if (argument == "--million-repo" && i + 1 < argc) {
      million_repo = fs::absolute(argv[++i]);
    } else if (argument == "--status-only") {
      status_only = true;
    } else if (argument == "--keep") {
      keep = true;
    } else if (argument == "--patch-and-status") {
      patch_and_status = true;
    } else if (argument == "--modified-status-only") {
      patch_and_status = modified_status_only = true;
    } else if (argument == "--totals-only") {
      totals_only = true;
    } else {
      std::fprintf(stderr, "unknown argument: %s\n", argument.c_str());
      return 2;
    }
  }
  ::signal(SIGPIPE, SIG_IGN);
  // As the application runs its polls.
  vellumark::set_unstaged_counts_deferred(true);
  fs::path tool = status_only || patch_and_status ? fs::path() : call_program();
  // A clone of a real history (git's own, say) for the rows of line totals.
  std::optional<fs::path> journey_repo;
  if (const char* named = std::getenv("VELLUMARK_JOURNEY_REPO"); named && *named)
    journey_repo = fs::absolute(named);
  vellumark::bench::BenchWorkspace workspace;  // private HOME, no GIT_* variables
  char pattern[] = "/tmp/vellumark-large-bench-XXXXXX";
  fs::path scratch = ::mkdtemp(pattern);
  std::vector<Row> rows;
  if (million_only) {
    million_rows(scratch, million_repo, tool, true, rows);
    print(rows);
    fs::remove_all(scratch);
    return 0;
  }
  if (patch_and_status) {
    if (!modified_status_only) merge_rows(scratch, rows);
    modified_status_rows(scratch, rows);
    print(rows);
    if (keep)
      std::printf("kept %s\n", scratch.c_str());
    else
      fs::remove_all(scratch);
    return 0;
  }

  if (totals_only && journey_repo) {
    totals_rows("journey repo", *journey_repo, tool, scratch, rows);
    print(rows);
    fs::remove_all(scratch);
    return 0;
  }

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
                     " commit-graph write --reachable && " + quoted(git_program()) + " -C " +
                     quoted(graph.string()) + " pack-refs --all";
  if (std::system(copy.c_str()) != 0) return 1;

  if (totals_only) {
    totals_rows("realistic+graph", graph, tool, scratch, rows);
    print(rows);
    std::printf("\nMedians of %d runs on a machine shared with other work: read ratios.\n", kRuns);
    if (!keep) fs::remove_all(scratch);
    return 0;
  }
  if (!status_only) history_rows("realistic", plain, rows);
  if (!status_only) history_rows("realistic+graph", graph, rows);
  if (!status_only) {
    indexed_history_rows("realistic", plain, scratch / "commit-index", rows);
    indexed_history_rows("realistic+graph", graph, scratch / "commit-index", rows);
  }
  if (!status_only) {
    // A GIT_* variable libgit2 does not honour sends every read to git: that road, measured.
    ::setenv("GIT_SSL_CAINFO", "/etc/ssl/certs/ca-certificates.crt", 1);
    history_rows("realistic+graph, git road", graph, rows);
    ::unsetenv("GIT_SSL_CAINFO");
  }
  if (!status_only) {
    // As a repository stands most days: commits made since git last wrote its graph.
    fs::path behind = scratch / "realistic-100k-graph-behind";
    std::string commits = "cp -a " + quoted(graph.string()) + " " + quoted(behind.string()) +
                          " && for i in $(seq 1 50); do " + quoted(git_program()) + " -C " +
                          quoted(behind.string()) +
                          " -c user.name=Bench -c user.email=bench@example.invalid commit"
                          " --quiet --allow-empty -m \"after the graph $i\" || exit 1; done";
    if (std::system(commits.c_str()) != 0) return 1;
    history_rows("realistic+graph, 50 commits newer than it", behind, rows);
  }
  if (own_repo && !status_only) history_rows("repo", *own_repo, rows);
  merge_rows(scratch, rows);
  modified_status_rows(scratch, rows);
  if (!status_only)
    totals_rows(journey_repo ? "journey repo" : "realistic+graph", journey_repo.value_or(graph),
                tool, scratch, rows);
  status_rows("status clean", graph, rows);
  touch_changes(graph, 7'300);
  status_rows("status ~10,000 changes", graph, rows);
  if (!status_only) search_rows("realistic-100k", plain, tool, rows);
  if (million && !status_only) million_rows(scratch, million_repo, tool, false, rows);
  print(rows);
  std::printf(
      "\nMedians of %d runs (%d for warm pages) on a machine shared with other work: read "
      "ratios, not milliseconds.\n",
      kRuns, kWarmPageRuns);
  if (keep)
    std::printf("kept %s\n", scratch.c_str());
  else
    fs::remove_all(scratch);
  return 0;
} catch (const std::exception& error) {
  std::fprintf(stderr, "large_repository_bench: %s\n", error.what());
  return 1;
}
