// The diff view in the real window under Xvfb on a 50,000-line patch of short lines, under the
// 512 KiB preview limit, shown in full mode: the time from opening the file to its first rows
// painted, then frame times while a script scrolls the diff, unified and split, taken from
// requestAnimationFrame timestamps inside the page so the WebDriver traffic around them does
// not count, with the time the page's own work took in each frame. Prints its figures; asserts
// nothing.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/temp_dir.h"
#include "window/scroll_frames.h"
#include "window_session.h"

namespace {

using vellumark::e2e::Json;
using vellumark::e2e::WindowSession;
namespace fs = std::filesystem;

// Every second line of the committed file changed in the working tree: a third of the patch
// context, a third removed lines and a third added ones, each pair with a word changed.
constexpr int kFileLines = 33'334;

const std::string kHelpers = vellumark::bench::kPageHelpers + R"JS(
  const byText = (selector, text) => all(selector).find((node) => node.textContent.trim() === text);
  const diffRows = () => Number(el(".diff-scroll")?.dataset.rows ?? 0);
  const fileRow = () => el(".draft-section[data-section='unstaged'] .draft-row.file[data-path='numbers.txt'] .draft-row-name");
)JS";

bool git(const fs::path& folder, const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {"/usr/bin/git", "-C", folder.string()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  vellumark::testing::ProgramOptions options;
  options.environment = {{"GIT_CONFIG_GLOBAL", "/dev/null"},
                         {"GIT_CONFIG_NOSYSTEM", "1"},
                         {"GIT_AUTHOR_NAME", "Bench"},
                         {"GIT_AUTHOR_EMAIL", "bench@example.invalid"},
                         {"GIT_COMMITTER_NAME", "Bench"},
                         {"GIT_COMMITTER_EMAIL", "bench@example.invalid"},
                         {"GIT_AUTHOR_DATE", "2024-01-02T03:04:05Z"},
                         {"GIT_COMMITTER_DATE", "2024-01-02T03:04:05Z"}};
  return vellumark::testing::run_program(argv, options).exit_status == 0;
}

bool make_repository(const fs::path& folder) {
  fs::create_directories(folder);
  if (!git(folder, {"init", "--quiet", "--initial-branch=main"})) return false;
  {
    std::ofstream out(folder / "numbers.txt", std::ios::binary);
    for (int line = 1; line <= kFileLines; ++line) out << 'k' << line << '\n';
  }
  if (!git(folder, {"add", "--", "numbers.txt"}) ||
      !git(folder, {"commit", "--quiet", "-m", "Numbers"})) {
    return false;
  }
  std::ofstream out(folder / "numbers.txt", std::ios::binary);
  for (int line = 1; line <= kFileLines; ++line) {
    out << 'k' << line << (line % 2 == 0 ? " z" : "") << '\n';
  }
  return true;
}

struct Scroll {
  std::vector<double> frames;
  std::vector<double> work;
};

// Scripted scroll: 240 px per frame for 7 s, twice, down the diff.
bool scroll(WindowSession& session, Scroll& into) {
  for (int stretch = 0; stretch < 2; ++stretch) {
    auto measured =
        session.in_page(kHelpers + vellumark::bench::scroll_frames_script(R"(el(".diff-scroll"))"),
                        std::chrono::seconds(25));
    if (!measured) {
      std::fprintf(stderr, "scroll: %s\n", measured.error().c_str());
      return false;
    }
    for (const Json& delta : (*measured)["deltas"]) into.frames.push_back(delta.get<double>());
    for (const Json& spent : (*measured)["work"]) into.work.push_back(spent.get<double>());
  }
  return true;
}

void report(const char* mode, const Scroll& scrolled) {
  std::printf(
      "  %s: scroll frames %zu, frame time p50 %.1f ms, p95 %.1f ms, max %.1f ms (goal p95 "
      "<= 16 ms)\n",
      mode, scrolled.frames.size(), vellumark::bench::percentile(scrolled.frames, 0.5),
      vellumark::bench::percentile(scrolled.frames, 0.95),
      vellumark::bench::percentile(scrolled.frames, 1.0));
  std::printf("  %s: page work per frame p50 %.1f ms, p95 %.1f ms, max %.1f ms\n", mode,
              vellumark::bench::percentile(scrolled.work, 0.5),
              vellumark::bench::percentile(scrolled.work, 0.95),
              vellumark::bench::percentile(scrolled.work, 1.0));
}

}  // namespace

int main() try {
  vellumark::testing::TempDir place;
  const fs::path repository = place.path() / "diff-bench";
  if (!make_repository(repository)) {
    std::fprintf(stderr, "could not make the repository\n");
    return 1;
  }
  WindowSession session("diff-scroll-bench");
  session.queue_chooser_answers({repository.string()});
  // Open the repository, the file, and switch the diff to full mode; then close it again, so
  // the measured opening reads the full patch.
  auto prepared = session.in_page(kHelpers + R"JS(
    await wait(() => byText("[role='dialog'] button", "From file system"), 20000);
    byText("[role='dialog'] button", "From file system").click();
    await wait(() => fileRow(), 30000);
    fileRow().click();
    await wait(() => diffRows() > 0, 30000);
    byText(".diff-toolbar button", "Full").click();
    await wait(() => diffRows() > 50000, 30000);
    const patch = { rows: diffRows() };
    el(".review-overlay [aria-label='Close file diff']").click();
    await wait(() => !el(".review-overlay"), 5000);
    return patch;
  )JS",
                                  std::chrono::seconds(90));
  if (!prepared) {
    std::fprintf(stderr, "opening: %s\n", prepared.error().c_str());
    return 1;
  }
  auto opened = session.in_page(kHelpers + R"JS(
    const start = performance.now();
    fileRow().click();
    await wait(() => diffRows() > 50000 && el(".diff-scroll .patch-line.addition"), 30000);
    await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
    return { firstPaintMs: performance.now() - start, rows: diffRows() };
  )JS",
                                std::chrono::seconds(40));
  if (!opened) {
    std::fprintf(stderr, "first paint: %s\n", opened.error().c_str());
    return 1;
  }
  Scroll unified;
  if (!scroll(session, unified)) return 1;
  auto split = session.in_page(kHelpers + R"JS(
    el(".diff-scroll").scrollTop = 0;
    const start = performance.now();
    byText(".diff-toolbar button", "Split").click();
    await wait(() => el(".diff-scroll.split .patch-line.pair"), 10000);
    await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
    return { switchMs: performance.now() - start, rows: diffRows() };
  )JS",
                               std::chrono::seconds(20));
  if (!split) {
    std::fprintf(stderr, "split: %s\n", split.error().c_str());
    return 1;
  }
  Scroll paired;
  if (!scroll(session, paired)) return 1;

  std::printf("diff_scroll_bench: a %d-line file with every second line changed, full mode\n",
              kFileLines);
  std::printf("  open to first rows painted: %.0f ms (%d unified rows)\n",
              (*opened)["firstPaintMs"].get<double>(), (*opened)["rows"].get<int>());
  std::printf("  unified to split: %.0f ms (%d split rows)\n", (*split)["switchMs"].get<double>(),
              (*split)["rows"].get<int>());
  report("unified", unified);
  report("split", paired);
  return 0;
} catch (const std::exception& error) {
  std::fprintf(stderr, "diff scroll benchmark: %s\n", error.what());
  return 1;
}
