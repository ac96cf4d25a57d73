// The commit graph in the real window under Xvfb on two histories of 100,000 commits, a
// merge-heavy one and one with 30 lanes side by side: launch to the first page painted (the
// page's own performance mark) and frame times while a script scrolls the list, taken from
// requestAnimationFrame timestamps inside the page so the WebDriver traffic around them does
// not count, with the time the page's own work took in each frame. Prints its figures; asserts
// nothing.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "history_repository_generator.h"
#include "support/temp_dir.h"
#include "window/scroll_frames.h"
#include "window_session.h"

namespace {

using vellumark::e2e::Json;
using vellumark::e2e::WindowSession;
namespace fs = std::filesystem;

const std::string kHelpers = vellumark::bench::kPageHelpers + R"JS(
  const rowCount = () => Number(el(".commit-graph-scroller")?.dataset.rowCount ?? 0);
)JS";

}  // namespace

int measure(const char* name, const vellumark::bench::HistoryRepositoryPlan& plan) {
  vellumark::testing::TempDir place;
  const fs::path repository = place.path() / "graph-bench";
  if (!vellumark::bench::generate_history_repository("/usr/bin/git", repository, plan)) {
    std::fprintf(stderr, "could not generate the repository\n");
    return 1;
  }

  const auto launch = std::chrono::steady_clock::now();
  WindowSession session(std::string("graph-bench-") + name);
  session.queue_chooser_answers({repository.string()});
  auto opened = session.in_page(kHelpers + R"JS(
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
  std::vector<double> work;
  int rows = 0;
  int lanes = 0;
  for (int stretch = 0; stretch < 3; ++stretch) {
    auto measured = session.in_page(
        kHelpers +
            vellumark::bench::scroll_frames_script(
                R"(el(".commit-graph-scroller"))",
                R"(rows: rowCount(), lanes: Number(el(".commit-graph")?.dataset.graphLanes ?? 0))"),
        std::chrono::seconds(25));
    if (!measured) {
      std::fprintf(stderr, "scroll: %s\n", measured.error().c_str());
      return 1;
    }
    for (const Json& delta : (*measured)["deltas"]) frames.push_back(delta.get<double>());
    for (const Json& spent : (*measured)["work"]) work.push_back(spent.get<double>());
    rows = (*measured)["rows"].get<int>();
    lanes = std::max(lanes, (*measured)["lanes"].get<int>());
  }

  std::printf("graph_scroll_bench: history of %llu commits (%s, %u topics open at once)\n",
              static_cast<unsigned long long>(plan.commits), name, plan.open_topics);
  std::printf(
      "  launch to first page painted: %.0f ms (page start to paint %.0f ms, open to paint %.0f "
      "ms)\n",
      launch_to_paint, (*opened)["pageStartToPaintMs"].get<double>(),
      (*opened)["openToPaintMs"].get<double>());
  std::printf("  scroll frames: %zu, rows loaded %d, widest lanes in view %d\n", frames.size(),
              rows, lanes);
  std::printf("  frame time p50 %.1f ms, p95 %.1f ms, max %.1f ms (goal p95 <= 16 ms)\n",
              vellumark::bench::percentile(frames, 0.5), vellumark::bench::percentile(frames, 0.95),
              vellumark::bench::percentile(frames, 1.0));
  std::printf("  page work per frame p50 %.1f ms, p95 %.1f ms, max %.1f ms\n",
              vellumark::bench::percentile(work, 0.5), vellumark::bench::percentile(work, 0.95),
              vellumark::bench::percentile(work, 1.0));
  return 0;
}

int main() try {
  vellumark::bench::HistoryRepositoryPlan merge_heavy;
  merge_heavy.shape = vellumark::bench::HistoryShape::MergeHeavy;
  merge_heavy.commits = 100'000;
  vellumark::bench::HistoryRepositoryPlan wide = merge_heavy;
  // Thirty lanes side by side: main and 29 topics open at once.
  wide.open_topics = 29;
  if (measure("merge-heavy", merge_heavy) != 0) return 1;
  return measure("30 lanes", wide);
} catch (const std::exception& error) {
  std::fprintf(stderr, "graph scroll benchmark: %s\n", error.what());
  return 1;
}
