// The cost of a whole-history commit search (an id prefix and a text that matches nothing, so
// every commit is read) and of the line totals of a 200-commit page, against git doing the
// same work alone: "git log --all --format=%H | grep" and "git log --numstat -n 200".
// It prints each ratio and the peak memory of the process and of its largest git child.
// Run: build-*/bench/history_search_bench                 100,000 generated commits
//      build-*/bench/history_search_bench --commits N      N generated commits
//      build-*/bench/history_search_bench --repo PATH      a repository of your own
#include <signal.h>
#include <sys/resource.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "bench_support.h"
#include "history/commit_search.h"
#include "history/history_page_query.h"
#include "history/history_totals.h"
#include "history/library/history_read_candidate.h"
#include "history_repository_generator.h"

namespace {

// What the application keeps of each repository between calls.
const std::shared_ptr<vellumark::RepositoryCaches> kept_caches =
    std::make_shared<vellumark::RepositoryCaches>();

namespace fs = std::filesystem;

// Without a repo the benchmark generates a merge-heavy history of this many commits; with one, the
// count goes unused.
struct Options {
  std::optional<fs::path> repo;
  std::uint64_t commits = 100'000;
};

// One repository under test, filled by prepare. The registered benchmarks hold pointers to it, so
// it has to stay in place until they have run.
struct Target {
  std::string label;
  fs::path repo;
  std::string id_prefix;  // ten digits of a commit in the middle of the history
  std::vector<vellumark::HistoryCommit> page;
};

std::string git_program() {
  return vellumark::find_executable_on_path("git", vellumark::tool_search_path()).value_or("git");
}

// Runs argv, which must hold at least the program, without a shell and returns its standard
// output. It gives nullopt when the child could not be run or exited above 1.
std::optional<std::string> run(const std::vector<std::string>& argv) {
  vellumark::platform::ChildCommand command(argv.front());
  command.args(std::span(argv).subspan(1));
  auto done = vellumark::platform::run_child(command);
  if (!done || done->status.code > 1) return std::nullopt;  // grep answers 1 for no match
  return std::move(done->stdout_bytes);
}

// Makes one shell word of any text: a quote inside closes the quoting, adds an escaped quote and
// opens it again, so it's becomes 'it'\''s'.
std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

Target prepare(std::string label, fs::path repo) {
  Target target{std::move(label), std::move(repo), "", {}};
  std::string git = git_program();
  std::string count =
      run({git, "-C", target.repo.string(), "rev-list", "--count", "--all"}).value_or("0");
  std::uint64_t commits = std::strtoull(count.c_str(), nullptr, 10);
  // Skipping half of the commits lands on the middle one: of 100,000, git log passes over 50,000
  // and prints the next.
  std::string middle = run({git, "-C", target.repo.string(), "log", "--all", "--format=%H",
                            "--skip=" + std::to_string(commits / 2), "-n", "1"})
                           .value_or("");
  target.id_prefix = middle.substr(0, 10);
  // The page asks for 200 commits, the same number that the git_numstat_200 floor reads.
  auto page = vellumark::query_history_page(vellumark::CallContext(target.repo, kept_caches), "",
                                            std::nullopt, 200, 1, {});
  if (page) target.page = std::move(page->commits);
  std::printf("%s: %s, %llu commits, id prefix %s, totals page of %zu\n", target.label.c_str(),
              target.repo.c_str(), static_cast<unsigned long long>(commits),
              target.id_prefix.c_str(), target.page.size());
  return target;
}

// Times a whole shell pipeline, whose status is that of its last command, so a grep without a
// match still counts as success in run. The target parameter is there only to give this the same
// form as search and totals, which lets one lambda in main register all three.
void floor_run(benchmark::State& state, const Target* target, const std::string& script) {
  for (auto _ : state)
    if (!run({"/bin/sh", "-c", script})) state.SkipWithError("the git floor failed");
  (void)target;
}

void search(benchmark::State& state, const Target* target, const std::string& text) {
  for (auto _ : state) {
    auto result = vellumark::search_commits(vellumark::CallContext(target->repo, kept_caches), "",
                                            text, true, 1, {});
    if (!result) {
      state.SkipWithError(result.error().text().c_str());
      // SkipWithError only marks the benchmark as failed; the loop has to be left by hand.
      break;
    }
    benchmark::DoNotOptimize(result);
  }
}

// Fills in the line totals of the prepared page, through the libgit2 candidate when library is
// true and with a null candidate otherwise. The candidate is opened ahead of the loop, so its
// opening is not timed.
void totals(benchmark::State& state, const Target* target, bool library) {
  std::optional<vellumark::HistoryReadCandidate> candidate;
  if (library) {
    auto opened = vellumark::open_libgit2_history_candidate(target->repo);
    if (!opened) {
      state.SkipWithError(opened.error().text().c_str());
      return;
    }
    candidate = std::move(*opened);
  }
  // The totals kept between pages, as the application keeps them.
  vellumark::RepositoryCache kept;
  for (auto _ : state) {
    // Each iteration works on its own copy, since the call may write to the page and the target's
    // page must stay as prepare left it. The copy is part of the measured time.
    std::vector<vellumark::HistoryCommit> page = target->page;
    auto filled =
        vellumark::fill_history_totals(target->repo, kept, page, candidate ? &*candidate : nullptr);
    if (!filled) {
      state.SkipWithError(filled.error().text().c_str());
      break;
    }
    benchmark::DoNotOptimize(page);
  }
}

// Each option takes the argument after it. An option that comes last, with no value, falls through
// to the error branch and ends the program with status 2.
Options read_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument == "--repo" && i + 1 < argc) {
      options.repo = fs::absolute(argv[++i]);
    } else if (argument == "--commits" && i + 1 < argc) {
      options.commits = std::strtoull(argv[++i], nullptr, 10);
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
  // This takes the library's own --benchmark flags out of argv; read_options would reject them as
  // unknown, so it has to come first.
  benchmark::Initialize(&argc, argv);
  Options options = read_options(argc, argv);
  ::signal(SIGPIPE, SIG_IGN);
  vellumark::bench::BenchWorkspace workspace;  // private HOME, no GIT_* variables

  // mkdtemp writes the chosen name over the X characters, so this must be a writable array.
  char pattern[] = "/tmp/vellumark-search-bench-XXXXXX";
  fs::path scratch = ::mkdtemp(pattern);
  // Filled completely before anything is registered, because growing the vector later could move
  // the targets that the benchmarks point to.
  std::vector<Target> targets;
  if (options.repo) {
    targets.push_back(prepare("repo", *options.repo));
  } else {
    vellumark::bench::HistoryRepositoryPlan plan;
    plan.shape = vellumark::bench::HistoryShape::MergeHeavy;
    plan.commits = options.commits;
    // The generator needs a folder that does not exist yet, hence a new name inside scratch.
    fs::path repo = scratch / "merge-heavy";
    if (!vellumark::bench::generate_history_repository(git_program(), repo, plan)) {
      std::fprintf(stderr, "generating the repository failed\n");
      return 1;
    }
    targets.push_back(prepare("merge-heavy-" + std::to_string(options.commits), repo));
  }

  const std::string nothing = "no commit says this";
  std::vector<std::pair<std::string, std::string>> ratios;
  for (const Target& target : targets) {
    std::string git = quoted(git_program()) + " -C " + quoted(target.repo.string());
    auto add = [&](const std::string& name, auto function, const auto& argument) {
      benchmark::RegisterBenchmark((target.label + "/" + name).c_str(), function, &target, argument)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    };
    add("git_id_grep", floor_run,
        git + " log --all --format=%H | grep -i " + quoted(target.id_prefix));
    add("search_id", search, target.id_prefix);
    add("git_text_grep", floor_run,
        git + " log --all --format='%H %s %an %ae %B' | grep -i -F " + quoted(nothing));
    add("search_text", search, nothing);
    add("git_numstat_200", floor_run, git + " log --numstat -n 200 >/dev/null");
    add("totals_200_git", totals, false);
    add("totals_200_libgit2", totals, true);
    // UseRealTime adds /real_time to a benchmark's reported name, and the ratios refer to that
    // full name, such as merge-heavy-100000/search_id/real_time.
    auto timed = [&](const std::string& name) { return target.label + "/" + name + "/real_time"; };
    // In each pair the measured benchmark comes first and its git floor second; both totals
    // variants share one floor.
    ratios.push_back({timed("search_id"), timed("git_id_grep")});
    ratios.push_back({timed("search_text"), timed("git_text_grep")});
    ratios.push_back({timed("totals_200_git"), timed("git_numstat_200")});
    ratios.push_back({timed("totals_200_libgit2"), timed("git_numstat_200")});
  }
  vellumark::bench::RatioReporter reporter(ratios);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  // Read after the benchmarks have run. For children, ru_maxrss is the peak of the largest one
  // waited for, not a sum, and it also covers those started while preparing the repository.
  rusage self{};
  rusage children{};
  ::getrusage(RUSAGE_SELF, &self);
  ::getrusage(RUSAGE_CHILDREN, &children);
  std::printf("peak memory: %.1f MiB in this process, %.1f MiB in its largest child\n",
              mebibytes(self.ru_maxrss), mebibytes(children.ru_maxrss));
  // With --repo this removes just the empty scratch folder; the given repository lies outside it.
  fs::remove_all(scratch);
  return 0;
}
