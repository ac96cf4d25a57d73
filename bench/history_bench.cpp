// The cost of a history page: the first page (200 rows) and the page at depth 100,000 of the
// backend's page query, against the floor of the git walk alone,
// "git log --date-order -n 201 --format=%H%x00%P" on the same roots (with --skip for depth),
// on generated linear and merge-heavy histories with many branches, or on a real repository.
// It prints each ratio and the peak memory of the process (and of its largest git child).
// Run: build-*/bench/history_bench                  100,000 commits of each shape
//      build-*/bench/history_bench --million        1,000,000 commits of each shape
//      build-*/bench/history_bench --repo PATH      a repository of your own
//      --no-commit-graph                            generate without a commit graph
#include <signal.h>
#include <sys/resource.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "bench_support.h"
#include "history/history_cursor.h"
#include "history/history_page_query.h"
#include "history_repository_generator.h"

namespace {

// What the application keeps of each repository between calls.
const std::shared_ptr<vellumark::RepositoryCaches> kept_caches =
    std::make_shared<vellumark::RepositoryCaches>();

namespace fs = std::filesystem;
using vellumark::bench::HistoryRepositoryPlan;
using vellumark::bench::HistoryShape;

constexpr std::uint64_t kDeepPage = 100'000;
constexpr std::uint64_t kPageRows = 200;

struct Options {
  std::optional<fs::path> repo;
  bool million = false;
  bool commit_graph = true;
};

// What one repository's benchmarks share, found once before any timing.
struct Target {
  std::string label;
  fs::path repo;
  std::vector<std::string> roots;  // the commit ids the walk starts from
  std::uint64_t depth = 0;         // the offset of the deep page
  std::optional<std::string> deep_cursor;
  std::string page_error;
};

std::string git_program() {
  return vellumark::find_executable_on_path("git", vellumark::tool_search_path()).value_or("git");
}

std::optional<std::string> git_output(const fs::path& repo, const std::vector<std::string>& args) {
  vellumark::platform::ChildCommand command(git_program());
  command.arg("-C").arg(repo.string()).args(args);
  auto run = vellumark::platform::run_child(command);
  if (!run || run->status.code != 0) return std::nullopt;
  return std::move(run->stdout_bytes);
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> log_arguments(const Target& target, std::uint64_t skip) {
  std::vector<std::string> args = {
      "log", "--date-order", "-n", "201", "--format=%H%x00%P", "--no-color", "--end-of-options"};
  if (skip > 0) args.insert(args.begin() + 1, "--skip=" + std::to_string(skip));
  args.insert(args.end(), target.roots.begin(), target.roots.end());
  args.push_back("--");
  return args;
}

// The roots are the ones the page query walks (read back from its cursor), so both sides walk
// the same commits; without a cursor, the branches, tags and HEAD.
Target prepare(std::string label, fs::path repo) {
  Target target{std::move(label), std::move(repo), {}, 0, std::nullopt, ""};
  auto first = vellumark::query_history_page(vellumark::CallContext(target.repo, kept_caches), "",
                                             std::nullopt, std::nullopt, 1, {});
  std::optional<vellumark::HistoryCursor> cursor;
  if (!first) {
    target.page_error = first.error().text();
  } else if (first->next_cursor) {
    auto read = vellumark::read_history_cursor_text(*first->next_cursor);
    if (read) cursor = std::move(*read);
  }
  if (cursor) {
    for (const vellumark::HistoryRoot& root : cursor->roots) target.roots.push_back(root.target);
  } else {
    auto refs = git_output(target.repo,
                           {"for-each-ref", "--format=%(objectname)", "refs/heads", "refs/tags"});
    if (refs) target.roots = lines_of(*refs);
    target.roots.push_back("HEAD");
  }
  std::vector<std::string> count_args = {"rev-list", "--count", "--end-of-options"};
  count_args.insert(count_args.end(), target.roots.begin(), target.roots.end());
  count_args.push_back("--");
  std::uint64_t commits =
      std::strtoull(git_output(target.repo, count_args).value_or("0").c_str(), nullptr, 10);
  // The deep page must still hold rows: at most 100,000, and a page short of the end.
  target.depth =
      commits > kDeepPage + kPageRows ? kDeepPage : (commits > kPageRows ? commits - kPageRows : 0);
  if (cursor) {
    cursor->offset = target.depth;
    auto text = vellumark::write_history_cursor_text(*cursor);
    if (text) target.deep_cursor = std::move(*text);
  }
  std::printf(
      "%s: %s, %llu commits, %zu roots, deep page at %llu%s%s\n", target.label.c_str(),
      target.repo.c_str(), static_cast<unsigned long long>(commits), target.roots.size(),
      static_cast<unsigned long long>(target.depth),
      target.page_error.empty() ? "" : "; the page query failed: ", target.page_error.c_str());
  return target;
}

void git_walk(benchmark::State& state, const Target* target, std::uint64_t skip) {
  std::vector<std::string> args = log_arguments(*target, skip);
  for (auto _ : state) {
    if (!git_output(target->repo, args)) state.SkipWithError("git log failed");
  }
}

void page_query(benchmark::State& state, const Target* target, bool deep) {
  if (!target->page_error.empty()) {
    state.SkipWithError("the page query failed on this repository");
    return;
  }
  if (deep && !target->deep_cursor) {
    state.SkipWithError("the history has no page after the first");
    return;
  }
  std::optional<std::string> cursor = deep ? target->deep_cursor : std::nullopt;
  for (auto _ : state) {
    auto page = vellumark::query_history_page(vellumark::CallContext(target->repo, kept_caches), "",
                                              cursor, std::nullopt, 1, {});
    if (!page) {
      state.SkipWithError(page.error().text().c_str());
      break;
    }
    if (page->commits.size() != kPageRows && target->depth > 0)
      state.SkipWithError("the page is short");
    benchmark::DoNotOptimize(page);
  }
}

Options read_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument == "--million") {
      options.million = true;
    } else if (argument == "--no-commit-graph") {
      options.commit_graph = false;
    } else if (argument == "--repo" && i + 1 < argc) {
      options.repo = fs::absolute(argv[++i]);
    } else if (argument.starts_with("--repo=")) {
      options.repo = fs::absolute(argument.substr(7));
    } else {
      std::fprintf(stderr, "unknown argument: %s\n", argument.c_str());
      std::exit(2);
    }
  }
  return options;
}

double mebibytes(long kilobytes) { return static_cast<double>(kilobytes) / 1024.0; }

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Options options = read_options(argc, argv);
  ::signal(SIGPIPE, SIG_IGN);  // a fast-import that dies must fail the generation, not end us
  vellumark::bench::BenchWorkspace workspace;  // private HOME, no GIT_* variables

  char pattern[] = "/tmp/vellumark-history-bench-XXXXXX";
  fs::path scratch = ::mkdtemp(pattern);
  std::vector<Target> targets;
  if (options.repo) {
    targets.push_back(prepare("repo", *options.repo));
  } else {
    std::uint64_t commits = options.million ? 1'000'000 : 100'000;
    std::string size = options.million ? "1m" : "100k";
    for (HistoryShape shape : {HistoryShape::Linear, HistoryShape::MergeHeavy}) {
      HistoryRepositoryPlan plan;
      plan.shape = shape;
      plan.commits = commits;
      plan.commit_graph = options.commit_graph;
      std::string label = std::string(vellumark::bench::history_shape_name(shape)) + "-" + size;
      fs::path repo = scratch / label;
      if (!vellumark::bench::generate_history_repository(git_program(), repo, plan)) {
        std::fprintf(stderr, "generating %s failed\n", label.c_str());
        return 1;
      }
      targets.push_back(prepare(label, repo));
    }
  }

  // The children's peak so far is the generation's (fast-import), not the benchmarks'.
  rusage generated{};
  ::getrusage(RUSAGE_CHILDREN, &generated);
  long generation_peak = generated.ru_maxrss;

  std::vector<std::pair<std::string, std::string>> ratios;
  for (const Target& target : targets) {
    std::string depth = std::to_string(target.depth);
    std::string git_first = target.label + "/git_first_page";
    std::string git_deep = target.label + "/git_page_at_" + depth;
    std::string query_first = target.label + "/query_first_page";
    std::string query_deep = target.label + "/query_page_at_" + depth;
    benchmark::RegisterBenchmark(git_first.c_str(), git_walk, &target, 0)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(git_deep.c_str(), git_walk, &target, target.depth)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(query_first.c_str(), page_query, &target, false)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(query_deep.c_str(), page_query, &target, true)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    // Google Benchmark names a run timed by the clock on the wall "<name>/real_time".
    auto run = [](const std::string& name) { return name + "/real_time"; };
    ratios.push_back({run(query_first), run(git_first)});
    ratios.push_back({run(query_deep), run(query_first)});
    ratios.push_back({run(query_deep), run(git_deep)});
    ratios.push_back({run(git_deep), run(git_first)});
  }
  vellumark::bench::RatioReporter reporter(ratios);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  rusage self{};
  rusage children{};
  ::getrusage(RUSAGE_SELF, &self);
  ::getrusage(RUSAGE_CHILDREN, &children);
  std::printf("peak memory: %.1f MiB in this process; %.1f MiB in its largest child (%s)\n",
              mebibytes(self.ru_maxrss), mebibytes(children.ru_maxrss),
              children.ru_maxrss > generation_peak ? "a git run of the benchmarks"
                                                   : "fast-import, while generating");
  fs::remove_all(scratch);
  return 0;
}
