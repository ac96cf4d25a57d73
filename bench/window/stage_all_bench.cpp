// "Stage all" and "Unstage all" in the real window under Xvfb, on a checkout of 6,000 text files
// of which 5,000 are changed in place: each press timed in the page until both sections show
// the moved files (their counts flipped and the frame after painted), beside git doing the same
// work on an identical copy in the same round ("git add -A", "git reset -q"), and until the
// action has come back and the status read after it is shown (settled). The command alone,
// called from the page, is timed too, to tell the backend's share from the window's.
// Prints its figures; asserts nothing. Run: build/bench/stage_all_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "journey_steps.h"
#include "page_script.h"
#include "support/fast_import.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "window/main_window.h"
#include "window/scroll_frames.h"
#include "window_session.h"

namespace {

using vellumark::e2e::Json;
using vellumark::e2e::WindowSession;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kFiles = 6'000;
constexpr int kChanged = 5'000;
// Counts only the rounds whose figures are kept; the loop in main runs one more before them. An
// odd number gives the median a true middle value.
constexpr int kRounds = 5;

// Spreads the files over 60 folders, so 125 becomes "src5/unit125.c". The page script in main
// builds the same names again for the unstage command, so the two patterns must change together.
std::string file_name(int i) {
  return "src" + std::to_string(i % 60) + "/unit" + std::to_string(i) + ".c";
}

std::string file_text(int i, bool changed) {
  std::string text;
  for (int line = 0; line < 80; ++line) {
    if (changed && line == 40) text += "    rewritten();\n";
    text += "    value_" + std::to_string(i) + "_" + std::to_string(line) + " = compute(" +
            std::to_string(line * 7 + i) + ");\n";
  }
  return text;
}

// The files committed once and checked out, the index settled past its files' times; then the
// first 5,000 changed in place.
fs::path make_repository(const fs::path& root, const std::string& name) {
  fs::path repo = root / name;
  // The import stream lies beside the repository rather than in it, so it never turns up there as
  // an untracked file.
  const fs::path stream = root / (name + ".fast-import");
  {
    // The inner block closes the stream, and so flushes it, before fast-import reads the file.
    std::ofstream out(stream, std::ios::binary);
    out << "commit refs/heads/main\ncommitter Bench <bench@example.invalid> 1700000000 +0000\n"
        << "data 7\ninitial\n";
    for (int i = 0; i < kFiles; ++i) {
      std::string text = file_text(i, false);
      // The length must be the exact byte count of the text, which is why the file is opened as
      // binary. The line break after the text is the optional one the format allows and does not
      // become part of the file, just as "data 7" above covers "initial" without its line break.
      out << "M 100644 inline " << file_name(i) << "\ndata " << text.size() << "\n" << text << "\n";
    }
    out << "\n";
  }
  vellumark::e2e::fixture_git(root, {"init", "-q", "-b", "main", repo.string()});
  auto imported = vellumark::testing::fast_import(repo, stream);
  if (imported.exit_status != 0)
    throw std::runtime_error("git fast-import failed: " + imported.err);
  // Gathers the objects into a single pack; a window of 0 skips the search for deltas, which would
  // cost time in the setup.
  vellumark::e2e::fixture_git(repo, {"repack", "-adfq", "--window=0"});
  // The import writes objects and the branch only, so this is what fills the index and the working
  // tree.
  vellumark::e2e::fixture_git(repo, {"reset", "-q", "--hard", "main"});
  // Git cannot trust an index entry by its file time alone when that time is not older than the
  // index, and rereads the content instead. Waiting over a second puts the refresh below in a
  // later second even where times are kept in whole seconds.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  vellumark::e2e::fixture_git(repo, {"update-index", "-q", "--refresh"});
  for (int i = 0; i < kChanged; ++i)
    std::ofstream(repo / file_name(i), std::ios::binary | std::ios::trunc) << file_text(i, true);
  return repo;
}

// Wall time of one git command, with the start of its process included. A nonzero exit gives -1 in
// place of a time.
double git_ms(const fs::path& repo, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {"/usr/bin/git", "-C", repo.string()});
  const auto start = Clock::now();
  auto result = vellumark::testing::run_program(arguments);
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  return result.exit_status == 0 ? ms : -1;
}

// Picks an actual value, never a mean of two: for five values the index is lround(0.5 * 4) = 2,
// the third in order, and for four it is lround(1.5) = 2, the upper of the middle pair. No values
// give 0.
double median(std::vector<double> values) {
  return vellumark::bench::percentile(std::move(values), 0.5);
}

// A frame callback runs before its frame is painted, so `painted` resolves from a timeout set
// inside one. A missing section counts as -1, which matches no expected number. The look loop in
// `pressed` has no limit of its own; the time-out given to in_page bounds it. The closing sleep
// keeps work that trails one press out of the next measurement.
const std::string kHelpers = vellumark::bench::kPageHelpers + R"JS(
  const painted = () => new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));
  const count = (side) => Number(el(`.draft-section[data-section='${side}'] .draft-section-count`)?.textContent ?? -1);
  const button = (text) => all(".draft-section-header button").find((node) => node.textContent.trim() === text);
  // From the press until the sections show the files moved and that frame is painted.
  const pressed = async (text, side, n) => {
    await wait(() => button(text) && !button(text).disabled, 60000);
    await painted();
    const start = performance.now();
    button(text).click();
    await new Promise((done) => {
      const look = () => (count(side) === n ? done() : requestAnimationFrame(look));
      look();
    });
    await painted();
    const shown = performance.now() - start;
    // Settled: the action has come back and the window's own status read after it is shown.
    const other = text === "Stage all" ? "Unstage all" : "Stage all";
    await wait(() => button(other) && !button(other).disabled, 60000);
    await painted();
    const settled = performance.now() - start;
    await sleep(1500);
    return { shown, settled };
  };
)JS";

}  // namespace

int main() try {
  // Declared before the session and so destroyed after it: the window is gone before the folder
  // holding its repository is removed.
  vellumark::testing::TempDir place;
  const fs::path repo = make_repository(place.path(), "ours");
  // Git works on its own copy, so its runs neither touch the index the window reads nor set off a
  // refresh there.
  const fs::path floor_repo = make_repository(place.path(), "floor");
  WindowSession session("stage-all-bench");
  if (!vellumark::bench::main_window_shown(session)) return 1;
  // The answer has to be queued before the script below opens the file chooser.
  session.queue_chooser_answers({repo.string()});
  auto opened = session.in_page(vellumark::e2e::page_script_helpers() +
                                    vellumark::e2e::open_from_file_system_steps() +
                                    "const n = " + std::to_string(kChanged) + R"JS(;
    await wait(() => Number(el(".draft-section[data-section='unstaged'] .draft-section-count")?.textContent) === n, 90000, "the changed files");
    return true;
  )JS",
                                std::chrono::seconds(120));
  if (!opened) {
    std::fprintf(stderr, "opening: %s\n", opened.error().c_str());
    return 1;
  }

  std::vector<double> stage_ms, unstage_ms, stage_settled_ms, unstage_settled_ms, add_ms, reset_ms,
      call_stage_ms, call_unstage_ms;
  for (int round = 0; round <= kRounds; ++round) {
    // The reset undoes the add, so each round starts again from 5,000 unstaged changes. The order
    // cannot be swapped.
    const double add = git_ms(floor_repo, {"add", "-A"});
    const double reset = git_ms(floor_repo, {"reset", "-q"});
    // Both pairs, the presses and the bare commands, stage and then unstage, which leaves the
    // repository ready for the next round. The list of paths is built before the clock is read
    // again, so its cost stays out of callUnstage.
    auto measured = session.in_page(kHelpers + "const repo = " + Json(repo.string()).dump() +
                                        "; const n = " + std::to_string(kChanged) + R"JS(;
    const stage = await pressed("Stage all", "staged", n);
    const unstage = await pressed("Unstage all", "unstaged", n);
    // The commands alone, as the window sends them.
    let begin = performance.now();
    await ipc.invoke("stage_all_working_tree_changes", { path: repo });
    const callStage = performance.now() - begin;
    const paths = [];
    for (let i = 0; i < n; i += 1) paths.push(`src${i % 60}/unit${i}.c`);
    begin = performance.now();
    await ipc.invoke("unstage_working_tree_paths", { path: repo, paths });
    const callUnstage = performance.now() - begin;
    await sleep(1500);
    return { stage: stage.shown, stageSettled: stage.settled, unstage: unstage.shown,
      unstageSettled: unstage.settled, callStage, callUnstage };
  )JS",
                                    std::chrono::seconds(300));
    if (!measured) {
      std::fprintf(stderr, "round %d: %s\n", round, measured.error().c_str());
      return 1;
    }
    if (round == 0) continue;  // warms the caches
    add_ms.push_back(add);
    reset_ms.push_back(reset);
    stage_ms.push_back((*measured)["stage"].get<double>());
    unstage_ms.push_back((*measured)["unstage"].get<double>());
    stage_settled_ms.push_back((*measured)["stageSettled"].get<double>());
    unstage_settled_ms.push_back((*measured)["unstageSettled"].get<double>());
    call_stage_ms.push_back((*measured)["callStage"].get<double>());
    call_unstage_ms.push_back((*measured)["callUnstage"].get<double>());
  }
  std::printf("stage_all_bench: %d tracked files, %d changed in place; medians of %d rounds\n",
              kFiles, kChanged, kRounds);
  const double add = median(add_ms);
  const double reset = median(reset_ms);
  // The last figure divides one median by another, rather than taking the median of the ratios per
  // round: 300 ms settled against 150 ms for git prints 2.00x.
  std::printf(
      "  Stage all: shown staged %.0f ms, settled %.0f ms (command alone %.0f ms); git add -A "
      "%.0f ms; settled / git %.2fx\n",
      median(stage_ms), median(stage_settled_ms), median(call_stage_ms), add,
      median(stage_settled_ms) / add);
  std::printf(
      "  Unstage all: shown unstaged %.0f ms, settled %.0f ms (command alone %.0f ms); git reset "
      "-q %.0f ms; settled / git %.2fx\n",
      median(unstage_ms), median(unstage_settled_ms), median(call_unstage_ms), reset,
      median(unstage_settled_ms) / reset);
  return 0;
} catch (const std::exception& error) {
  std::fprintf(stderr, "stage_all_bench: %s\n", error.what());
  return 1;
}
