// The commit graph in the real window under Xvfb on two histories of 100,000 commits, a
// merge-heavy one and one with 30 lanes side by side, and on the clone VELLUMARK_JOURNEY_REPO
// names when it is set: launch to the first page painted (the page's own performance mark) and
// frame times while a script scrolls the list, taken from requestAnimationFrame timestamps
// inside the page so the WebDriver traffic around them does not count, with the time the page's
// own work took in each frame. In the same window, a baseline: a plain list of as many rows,
// over the whole window, scrolled the same way, since an idle window under Xvfb is far from 60
// frames a second on a shared machine; the figure to watch is the ratio of the two p95s (goal
// 1.25 at most). Prints its figures; asserts nothing.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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

// A plain list over the whole window with as many rows of text as the graph has loaded, each
// 30 px high: what scrolling costs here without the view.
const std::string kBaselineList = R"JS(
  el("#bench-baseline")?.remove();
  const list = document.createElement("div");
  list.id = "bench-baseline";
  list.style.cssText = "position:fixed;inset:0;z-index:100000;overflow:auto;background:var(--bg);color:var(--text);font-size:12px";
  const rows = Math.max(1, rowCount());
  const parts = [];
  for (let i = 0; i < rows; i += 1) parts.push(`<div style="height:30px;line-height:30px;padding:0 10px;white-space:nowrap">Row ${i} of the plain list</div>`);
  list.innerHTML = parts.join("");
  document.body.appendChild(list);
  await sleep(300);
)JS";

struct Frames {
  std::vector<double> deltas;
  std::vector<double> work;
};

void take(const Json& measured, Frames& into) {
  for (const Json& delta : measured["deltas"]) into.deltas.push_back(delta.get<double>());
  for (const Json& spent : measured["work"]) into.work.push_back(spent.get<double>());
}

long over_50_ms(const std::vector<double>& values) {
  return std::count_if(values.begin(), values.end(), [](double value) { return value > 50; });
}

}  // namespace

int measure(const char* name, const fs::path& repository, const std::string& about) {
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
  Frames graph;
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
    take(*measured, graph);
    rows = (*measured)["rows"].get<int>();
    lanes = std::max(lanes, (*measured)["lanes"].get<int>());
  }

  // The baseline in the same window and the same run, as many stretches.
  Frames baseline;
  for (int stretch = 0; stretch < 3; ++stretch) {
    auto measured = session.in_page(
        kHelpers + (stretch == 0 ? kBaselineList : std::string()) +
            vellumark::bench::scroll_frames_script(R"(el("#bench-baseline"))", "",
                                                   vellumark::bench::AtTheEnd::BackToTop),
        std::chrono::seconds(40));
    if (!measured) {
      std::fprintf(stderr, "baseline scroll: %s\n", measured.error().c_str());
      return 1;
    }
    take(*measured, baseline);
  }
  const std::vector<double>& frames = graph.deltas;
  const std::vector<double>& work = graph.work;
  const double ours = vellumark::bench::percentile(frames, 0.95);
  const double theirs = vellumark::bench::percentile(baseline.deltas, 0.95);

  std::printf("graph_scroll_bench: %s (%s)\n", name, about.c_str());
  std::printf(
      "  launch to first page painted: %.0f ms (page start to paint %.0f ms, open to paint %.0f "
      "ms)\n",
      launch_to_paint, (*opened)["pageStartToPaintMs"].get<double>(),
      (*opened)["openToPaintMs"].get<double>());
  std::printf("  scroll frames: %zu, rows loaded %d, widest lanes in view %d\n", frames.size(),
              rows, lanes);
  std::printf("  frame time p50 %.1f ms, p95 %.1f ms, max %.1f ms\n",
              vellumark::bench::percentile(frames, 0.5), ours,
              vellumark::bench::percentile(frames, 1.0));
  std::printf(
      "  baseline (plain list of %d rows) frames %zu: p50 %.1f ms, p95 %.1f ms, max %.1f ms\n",
      rows, baseline.deltas.size(), vellumark::bench::percentile(baseline.deltas, 0.5), theirs,
      vellumark::bench::percentile(baseline.deltas, 1.0));
  std::printf("  p95 ratio graph / baseline: %.2f (goal <= 1.25)\n",
              theirs > 0 ? ours / theirs : 0.0);
  std::printf(
      "  page work per frame p50 %.1f ms, p95 %.1f ms, max %.1f ms; frames with work over 50 ms: "
      "%ld\n",
      vellumark::bench::percentile(work, 0.5), vellumark::bench::percentile(work, 0.95),
      vellumark::bench::percentile(work, 1.0), over_50_ms(work));
  return 0;
}

int measure_generated(const char* name, const vellumark::bench::HistoryRepositoryPlan& plan) {
  vellumark::testing::TempDir place;
  const fs::path repository = place.path() / "graph-bench";
  if (!vellumark::bench::generate_history_repository("/usr/bin/git", repository, plan)) {
    std::fprintf(stderr, "could not generate the repository\n");
    return 1;
  }
  const std::string about = std::to_string(plan.commits) + " commits, " +
                            std::to_string(plan.open_topics) + " topics open at once";
  return measure(name, repository, about);
}

int main() try {
  vellumark::bench::HistoryRepositoryPlan merge_heavy;
  merge_heavy.shape = vellumark::bench::HistoryShape::MergeHeavy;
  merge_heavy.commits = 100'000;
  vellumark::bench::HistoryRepositoryPlan wide = merge_heavy;
  // Thirty lanes side by side: main and 29 topics open at once.
  wide.open_topics = 29;
  if (const char* named = std::getenv("VELLUMARK_JOURNEY_REPO"); named && *named) {
    if (measure("journey repository", fs::absolute(named), named) != 0) return 1;
  }
  if (measure_generated("merge-heavy", merge_heavy) != 0) return 1;
  return measure_generated("30 lanes", wide);
} catch (const std::exception& error) {
  std::fprintf(stderr, "graph scroll benchmark: %s\n", error.what());
  return 1;
}
