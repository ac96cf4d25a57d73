// Run details of a run with 1,000 jobs (ten pages of 100, five steps each) through the
// stand-in gh, beside the same eleven stand-in calls (the run and its ten job pages) with their
// output read and thrown away: what reading, checking and collecting the answers costs on top
// of starting gh.
// Run: build/bench/run_details_bench. Once, on a shared machine under load 11.6 (8 cores): run
// details 181 ms beside 144 ms for the eleven bare starts (1.26x).
#include <string>

#include <nlohmann/json.hpp>

#include "bench_support.h"
#include "built_programs.h"
#include "hosting/workflows/run_details.h"
#include "stand_in_gh_folder.h"

namespace {

using nlohmann::json;
using vellumark::bench::RatioReporter;
using vellumark::bench::StandInGhFolder;

constexpr int kPages = 10;
constexpr int kJobsPerPage = 100;

std::string page_path(int page) {
  return "repos/octo/hello/actions/runs/42/jobs?filter=latest&per_page=100&page=" +
         std::to_string(page);
}

json job(int id) {
  json steps = json::array();
  for (int number = 1; number <= 5; ++number) {
    steps.push_back({{"name", "Step " + std::to_string(number)},
                     {"number", number},
                     {"status", "completed"},
                     {"conclusion", "success"},
                     {"started_at", "2026-01-02T03:04:05Z"},
                     {"completed_at", "2026-01-02T03:04:09Z"}});
  }
  return {{"id", id},
          {"run_id", 42},
          {"name", "matrix job " + std::to_string(id)},
          {"status", "completed"},
          {"conclusion", "success"},
          {"started_at", "2026-01-02T03:04:05Z"},
          {"completed_at", "2026-01-02T03:09:05Z"},
          {"html_url", "https://github.com/octo/hello/actions/runs/42/job/" + std::to_string(id)},
          {"steps", steps}};
}

// The run and its ten job pages as the stand-in answers them.
std::string run_responses() {
  json responses = json::array();
  json run = {{"id", 42},
              {"run_attempt", 1},
              {"workflow_id", 7},
              {"event", "push"},
              {"status", "completed"},
              {"conclusion", "success"},
              {"head_branch", "main"},
              {"created_at", "2026-01-02T03:04:05Z"},
              {"run_started_at", "2026-01-02T03:04:05Z"},
              {"updated_at", "2026-01-02T03:09:05Z"},
              {"html_url", "https://github.com/octo/hello/actions/runs/42"}};
  responses.push_back(
      {{"argv", {"api", "repos/octo/hello/actions/runs/42"}}, {"stdout", run.dump()}});
  for (int page = 1; page <= kPages; ++page) {
    json jobs = json::array();
    for (int i = 0; i < kJobsPerPage; ++i) jobs.push_back(job((page - 1) * kJobsPerPage + i + 1));
    responses.push_back(
        {{"argv", {"api", page_path(page)}},
         {"stdout", json{{"total_count", kPages * kJobsPerPage}, {"jobs", jobs}}.dump()}});
  }
  return responses.dump();
}

// The stand-in as the only gh, and a private home and data folder for the tool settings.
struct Workspace {
  StandInGhFolder gh{vellumark::bench::stand_in_gh_program(), run_responses()};
  Workspace() {
    ::setenv("HOME", gh.root().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (gh.root() / ".config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (gh.root() / ".local/share").c_str(), 1);
  }
};

const StandInGhFolder& stand_in() {
  static Workspace workspace;
  return workspace.gh;
}

// The floor: the same eleven stand-in calls, their output read from the pipe and dropped.
void BM_BareStandInStarts(benchmark::State& state) {
  std::vector<std::vector<std::string>> calls{{"api", "repos/octo/hello/actions/runs/42"}};
  for (int page = 1; page <= kPages; ++page) calls.push_back({"api", page_path(page)});
  for (auto _ : state) {
    for (const auto& arguments : calls) stand_in().run_discarding_output(arguments);
  }
}

void BM_RunDetails1000Jobs(benchmark::State& state) {
  (void)stand_in();
  std::size_t jobs = 0;
  for (auto _ : state) {
    auto details = vellumark::hosting::query_hosting_run_details_work("octo/hello", 42, false);
    if (!details || !details->jobsComplete) std::abort();
    jobs = details->jobs.size();
  }
  state.counters["jobs"] = static_cast<double>(jobs);
}

BENCHMARK(BM_BareStandInStarts)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RunDetails1000Jobs)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  auto named = [](const std::string& name) { return name + "/min_time:2.000/real_time"; };
  RatioReporter reporter({{named("BM_RunDetails1000Jobs"), named("BM_BareStandInStarts")}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
}
