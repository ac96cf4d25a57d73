// The changed files of a pull request of 3,500 files through the stand-in gh (30 pages of 100,
// each file with a patch of about 2 KB, so the 2 MiB preview budget runs out after about a
// third of them), beside the same 32 stand-in calls (the record, 30 pages, the record again)
// with their output read and thrown away: what reading, checking and splitting the answers
// costs on top of starting gh. The canned pages are written to disk one at a time, and the peak
// resident memory counter only grows, so the bare starts run first: what the files run adds to
// their peak is the work's.
// Run: build/bench/pr_files_bench. On a shared machine under load 8 (8 cores): 3,500 files
// 1,893 ms beside 1,723 ms for the 32 bare starts (1.10x; two more runs gave 1.05x and 0.96x);
// 3,000 files listed, 1,165 patches shown with 2.0 MiB of patch text, held by the answer in
// 2.6 MiB (the text, kept once per file, and 3,000 file records; 8.5 MiB when every line was a
// record); peak resident memory 8.1 MiB against 5.0 MiB after the bare starts.
#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "bench_support.h"
#include "built_programs.h"
#include "hosting/pr_files/pull_request_files.h"
#include "stand_in_gh_folder.h"

namespace {

using nlohmann::json;
using vellumark::bench::RatioReporter;
using vellumark::bench::report_peak_memory;
using vellumark::bench::StandInGhFolder;

constexpr int kChangedFiles = 3'500;
constexpr int kPages = 30;
constexpr int kFilesPerPage = 100;
constexpr int kLinesPerSide = 20;
const std::string kHead(40, 'c');

std::string page_path(int page) {
  return "repos/octo/hello/pulls/7/files?per_page=100&page=" + std::to_string(page);
}

std::string patch_of(int file) {
  std::string patch = "@@ -1,20 +1,20 @@\n";
  for (int line = 0; line < kLinesPerSide; ++line) {
    const std::string text = "line " + std::to_string(line) + " of file " + std::to_string(file) +
                             std::string(20, ' ') + "\n";
    patch.append("-old ").append(text).append("+new ").append(text);
  }
  return patch;
}

// The responses one at a time: all 30 pages at once would be the largest thing the benchmark
// holds.
void write_files_responses(std::ostream& out) {
  json record = {{"number", 7},
                 {"html_url", "https://github.com/octo/hello/pull/7"},
                 {"head", {{"sha", kHead}}},
                 {"base", {{"sha", std::string(40, 'b')}}},
                 {"changed_files", kChangedFiles}};
  out << "[" << json{{"argv", {"api", "repos/octo/hello/pulls/7"}}, {"stdout", record.dump()}};
  for (int page = 1; page <= kPages; ++page) {
    json files = json::array();
    for (int i = 0; i < kFilesPerPage; ++i) {
      int file = (page - 1) * kFilesPerPage + i;
      files.push_back({{"filename", "src/module" + std::to_string(file) + ".cpp"},
                       {"status", "modified"},
                       {"additions", kLinesPerSide},
                       {"deletions", kLinesPerSide},
                       {"patch", patch_of(file)}});
    }
    out << "," << json{{"argv", {"api", page_path(page)}}, {"stdout", files.dump()}};
  }
  out << "]";
}

// The stand-in as the only gh, and a private home and data folder for the tool settings.
struct Workspace {
  StandInGhFolder gh{vellumark::bench::stand_in_gh_program(), write_files_responses};
  Workspace() {
    ::setenv("HOME", gh.root().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (gh.root() / ".config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (gh.root() / ".local/share").c_str(), 1);
  }
};

// The heap bytes the answer holds: its records, the texts past the short-string buffer, and
// every list's capacity.
std::size_t text_bytes(const std::string& text) {
  return text.capacity() > std::string().capacity() ? text.capacity() + 1 : 0;
}
std::size_t held_bytes(const vellumark::hosting::PullRequestFilesPage& page) {
  std::size_t held = page.files.capacity() * sizeof(vellumark::hosting::PullRequestFile);
  for (const auto& file : page.files) {
    held += text_bytes(file.path) + text_bytes(file.status);
    held += text_bytes(file.lines.text());
  }
  return held;
}

const StandInGhFolder& stand_in() {
  static Workspace workspace;
  return workspace.gh;
}

void BM_BareStandInStarts(benchmark::State& state) {
  std::vector<std::vector<std::string>> calls{{"api", "repos/octo/hello/pulls/7"}};
  for (int page = 1; page <= kPages; ++page) calls.push_back({"api", page_path(page)});
  calls.push_back({"api", "repos/octo/hello/pulls/7"});
  for (auto _ : state) {
    for (const auto& arguments : calls) stand_in().run_discarding_output(arguments);
  }
  report_peak_memory(state);
}

void BM_PullRequestFiles3500(benchmark::State& state) {
  (void)stand_in();
  std::size_t files = 0;
  std::size_t shown = 0;
  std::size_t kept_bytes = 0;
  std::size_t held = 0;
  for (auto _ : state) {
    auto page = vellumark::hosting::query_hosting_pr_files_work("octo/hello", 7, kHead);
    if (!page || page->complete || page->files.size() != std::size_t{kPages} * kFilesPerPage)
      std::abort();
    files = page->files.size();
    held = held_bytes(*page);
    shown = 0;
    kept_bytes = 0;
    for (const auto& file : page->files) {
      shown += file.patchAvailable ? 1 : 0;
      kept_bytes += file.lines.text().size();
    }
  }
  state.counters["files"] = static_cast<double>(files);
  state.counters["patches_shown"] = static_cast<double>(shown);
  state.counters["kept_patch_KiB"] = static_cast<double>(kept_bytes) / 1024.0;
  state.counters["held_MiB"] = static_cast<double>(held) / (1024.0 * 1024.0);
  report_peak_memory(state);
}

BENCHMARK(BM_BareStandInStarts)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PullRequestFiles3500)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  auto named = [](const std::string& name) { return name + "/min_time:2.000/real_time"; };
  RatioReporter reporter({{named("BM_PullRequestFiles3500"), named("BM_BareStandInStarts")}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
}
