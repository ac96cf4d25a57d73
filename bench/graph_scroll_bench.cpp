// The commit graph in the real window under Xvfb on a merge-heavy history of 100,000 commits:
// launch to the first page painted (the page's own performance mark) and frame times while a
// script scrolls the list, taken from requestAnimationFrame timestamps inside the page so the
// WebDriver traffic around them does not count. Prints its figures; asserts nothing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "history_repository_generator.h"
#include "support/temp_dir.h"
#include "window_session.h"

namespace {

using vellumark::e2e::Json;
using vellumark::e2e::WindowSession;
namespace fs = std::filesystem;

constexpr const char* kHelpers = R"JS(
  const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
  const wait = async (test, ms) => {
    const until = Date.now() + ms;
    while (!test()) {
      if (Date.now() > until) throw new Error("timed out waiting for " + String(test));
      await sleep(20);
    }
  };
  const el = (selector) => document.querySelector(selector);
  const all = (selector) => [...document.querySelectorAll(selector)];
  const rowCount = () => Number(el(".commit-graph-scroller")?.dataset.rowCount ?? 0);
)JS";

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(index, values.size() - 1)];
}

}  // namespace

int main() {
  vellumark::testing::TempDir place;
  const fs::path repository = place.path() / "graph-bench";
  vellumark::bench::HistoryRepositoryPlan plan;
  plan.shape = vellumark::bench::HistoryShape::MergeHeavy;
  plan.commits = 100'000;
  if (!vellumark::bench::generate_history_repository("/usr/bin/git", repository, plan)) {
    std::fprintf(stderr, "could not generate the repository\n");
    return 1;
  }

  const auto launch = std::chrono::steady_clock::now();
  WindowSession session("graph-bench");
  session.queue_chooser_answers({repository.string()});
  auto opened = session.in_page(std::string(kHelpers) + R"JS(
    await wait(() => all("button").some((b) => b.textContent.trim() === "From file system") ||
      el(".tab-strip-open"), 20000);
    const open = el(".tab-strip-open");
    if (!all("button").some((b) => b.textContent.trim() === "From file system")) open.click();
    await wait(() => all("button").some((b) => b.textContent.trim() === "From file system"), 5000);
    const pick = performance.now();
    all("button").find((b) => b.textContent.trim() === "From file system").click();
    await wait(() => performance.getEntriesByName("vellumark:history-first-paint").length > 0, 25000);
    const painted = performance.getEntriesByName("vellumark:history-first-paint")[0].startTime;
    return { pageStartToPaintMs: painted, openToPaintMs: painted - pick };
  )JS",
                                std::chrono::seconds(30));
  if (!opened) {
    std::fprintf(stderr, "first page: %s\n", opened.error().c_str());
    return 1;
  }
  const double launch_to_paint =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - launch).count();

  // Scripted scroll: 240 px per frame for up to 20 s, the list loading pages as it nears the end.
  std::vector<double> frames;
  int rows = 0;
  for (int stretch = 0; stretch < 3; ++stretch) {
    auto measured = session.in_page(std::string(kHelpers) + R"JS(
      const scroller = el(".commit-graph-scroller");
      const deltas = [];
      let previous = null;
      const until = performance.now() + 7000;
      await new Promise((done) => {
        const step = (time) => {
          if (previous !== null) deltas.push(time - previous);
          previous = time;
          scroller.scrollTop += 240;
          scroller.dispatchEvent(new Event("scroll"));
          if (time < until) requestAnimationFrame(step); else done();
        };
        requestAnimationFrame(step);
      });
      return { deltas, rows: rowCount() };
    )JS",
                                    std::chrono::seconds(25));
    if (!measured) {
      std::fprintf(stderr, "scroll: %s\n", measured.error().c_str());
      return 1;
    }
    for (const Json& delta : (*measured)["deltas"]) frames.push_back(delta.get<double>());
    rows = (*measured)["rows"].get<int>();
  }

  std::printf("graph_scroll_bench: history of %llu commits (merge-heavy)\n",
              static_cast<unsigned long long>(plan.commits));
  std::printf(
      "  launch to first page painted: %.0f ms (page start to paint %.0f ms, open to paint %.0f "
      "ms)\n",
      launch_to_paint, (*opened)["pageStartToPaintMs"].get<double>(),
      (*opened)["openToPaintMs"].get<double>());
  std::printf("  scroll frames: %zu, rows loaded %d\n", frames.size(), rows);
  std::printf("  frame time p50 %.1f ms, p95 %.1f ms, max %.1f ms (goal p95 <= 16 ms)\n",
              percentile(frames, 0.5), percentile(frames, 0.95), percentile(frames, 1.0));
  return 0;
}
