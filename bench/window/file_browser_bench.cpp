// The repository file browser in the real window under Xvfb on a checkout of 100,000 files:
// the press of "All files" to the tree painted, beside `git ls-files -z --cached --others
// --exclude-standard` of the same checkout in the same run (goal at most 3x), and real filter
// keystrokes, each from its key press to the filtered tree painted (goal p95 at most 50 ms).
// Times are taken inside the page, so the WebDriver traffic around them does not count; the
// listing call alone is timed in the page too, to tell the backend's share from the page's.
// Prints its figures; asserts nothing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "journey_steps.h"
#include "page_script.h"
#include "support/fast_import.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "window/main_window.h"
#include "window/scroll_frames.h"
#include "window_session.h"
// X11 last: its macros (None, Bool) would break the headers above.
#include "fake_keyboard.h"

namespace {

using vellumark::e2e::Json;
using vellumark::e2e::WindowSession;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kFiles = 100'000;
constexpr int kRounds = 7;
const char* const kTops[] = {"src", "tests", "docs", "tools", "vendor"};
const char* const kExtensions[] = {"ts", "tsx", "md", "json", "css", "cpp"};

// Five top folders of 20 areas of 50 modules, 20 files in each module: 100,000 files four
// levels deep, as a large monorepo lays them out.
std::string file_name(int i) {
  return std::string(kTops[i % 5]) + "/area" + std::to_string(i / 5 % 20) + "/module" +
         std::to_string(i / 100 % 50) + "/file" + std::to_string(i) + "." + kExtensions[i % 6];
}

// One commit of the files written by fast-import and checked out; then 100 of them changed, 100
// new ones and 1,000 ignored build outputs, so every state is in the listing.
fs::path make_repository(const fs::path& root) {
  fs::path repo = root / "monorepo";
  const fs::path stream = root / "monorepo.fast-import";
  {
    std::ofstream out(stream, std::ios::binary);
    out << "blob\nmark :1\ndata 6\nvalue\n";
    out << "blob\nmark :2\ndata 7\nbuild/\n";
    out << "commit refs/heads/main\nmark :3\n"
        << "committer Bench <bench@example.invalid> 1700000000 +0000\ndata 7\ninitial\n";
    out << "M 100644 :2 .gitignore\n";
    for (int i = 0; i < kFiles; ++i) out << "M 100644 :1 " << file_name(i) << "\n";
    out << "\n";
  }
  vellumark::e2e::fixture_git(root, {"init", "-q", "-b", "main", repo.string()});
  auto imported = vellumark::testing::fast_import(repo, stream);
  if (imported.exit_status != 0)
    throw std::runtime_error("git fast-import failed: " + imported.err);
  vellumark::e2e::fixture_git(repo, {"reset", "-q", "--hard", "main"});
  // A checkout in use has an index written after its files. Files written in the same second as
  // the index are re-read by every status that may not rewrite it, ours included, so a fresh
  // checkout is settled the way the next git command that may write the index settles it.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  vellumark::e2e::fixture_git(repo, {"update-index", "-q", "--refresh"});
  for (int i = 0; i < 100; ++i) {
    std::ofstream(repo / file_name(i * 997), std::ios::app) << "changed\n";
    std::ofstream(repo / ("src/area" + std::to_string(i % 20) + "/new" + std::to_string(i) + ".ts"))
        << "new\n";
  }
  for (int i = 0; i < 1000; ++i) {
    fs::create_directories(repo / "build" / std::to_string(i % 10));
    std::ofstream(repo / "build" / std::to_string(i % 10) / ("out" + std::to_string(i) + ".o"))
        << "o";
  }
  return repo;
}

double run_floor(const fs::path& repo) {
  const auto start = Clock::now();
  auto result =
      vellumark::testing::run_program({"/usr/bin/git", "-C", repo.string(), "ls-files", "-z",
                                       "--cached", "--others", "--exclude-standard"});
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  return result.exit_status == 0 ? ms : -1;
}

double median(std::vector<double> values) {
  return vellumark::bench::percentile(std::move(values), 0.5);
}

// Resolves once the frame after the current task has been painted.
const std::string kHelpers = vellumark::bench::kPageHelpers + R"JS(
  const painted = () => new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));
  const fileRows = () => all(".file-browser .file-browser-row[data-path]");
)JS";

}  // namespace

int main() try {
  vellumark::testing::TempDir place;
  const fs::path repo = make_repository(place.path());
  WindowSession session("file-browser-bench");
  vellumark::e2e::FakeKeyboard keyboard(session.display());
  if (!keyboard.ready()) {
    std::fprintf(stderr, "the XTest extension could not be loaded\n");
    return 1;
  }
  if (!vellumark::bench::main_window_shown(session)) return 1;
  session.queue_chooser_answers({repo.string()});
  auto opened = session.in_page(
      vellumark::e2e::page_script_helpers() + vellumark::e2e::open_from_file_system_steps() + R"JS(
    await wait(() => el(".draft-review .file-browser-switch:not(.active)"), 60000, "the switch");
    return true;
  )JS",
      std::chrono::seconds(90));
  if (!opened) {
    std::fprintf(stderr, "opening: %s\n", opened.error().c_str());
    return 1;
  }

  // Press to painted, the listing call alone, and the floor, side by side in each round; the
  // first round warms the caches and is left out.
  std::vector<double> painted_ms, call_ms, floor_ms, reply_bytes;
  int shown_rows = 0;
  for (int round = 0; round <= kRounds; ++round) {
    const double floor = run_floor(repo);
    auto measured = session.in_page(kHelpers + "const repo = " + Json(repo.string()).dump() +
                                        R"JS(;
    await wait(() => el(".draft-review .file-browser-switch:not(.active)"), 20000, "the switch");
    await painted();
    const callStart = performance.now();
    const reply = await ipc.invoke("query_repository_file_tree", { path: repo, generation: Date.now() });
    const callMs = performance.now() - callStart;
    const bytes = JSON.stringify(reply).length;
    await painted();
    const start = performance.now();
    el(".draft-review .file-browser-switch").click();
    await new Promise((done) => {
      const look = () => (fileRows().length > 0 ? done() : requestAnimationFrame(look));
      look();
    });
    await painted();
    const paintedMs = performance.now() - start;
    const rows = fileRows().length;
    el(".file-browser .file-browser-switch.active").click();
    return { callMs, bytes, paintedMs, rows };
  )JS",
                                    std::chrono::seconds(60));
    if (!measured) {
      std::fprintf(stderr, "round %d: %s\n", round, measured.error().c_str());
      return 1;
    }
    if (round == 0) continue;
    floor_ms.push_back(floor);
    painted_ms.push_back((*measured)["paintedMs"].get<double>());
    call_ms.push_back((*measured)["callMs"].get<double>());
    reply_bytes.push_back((*measured)["bytes"].get<double>());
    shown_rows = (*measured)["rows"].get<int>();
  }

  // Filter keystrokes: real key presses into the filter, each timed from its keydown in the page
  // to the first frame painted after the tree shows that filter's rows. The next key waits.
  auto ready = session.in_page(kHelpers + R"JS(
    el(".draft-review .file-browser-switch:not(.active)")?.click();
    await wait(() => fileRows().length > 0, 30000, "the tree");
    const input = el(".file-browser-filter input[type='search']");
    const box = () => el(".file-browser-rows");
    window.benchKeys = [];
    input.addEventListener("keydown", (event) => {
      if (event.key.length === 1) window.benchKeys.push({ at: performance.now(), text: null, ms: null });
    }, true);
    // The tree's container names the filter its rows were drawn for: the frame after the
    // change of that name is the first to show them.
    let pending = null;
    const observer = new MutationObserver(() => {
      if (pending !== null && box()?.dataset.filter === pending.text) {
        const key = pending;
        pending = null;
        painted().then(() => { key.ms = performance.now() - key.at; });
      }
    });
    observer.observe(box(), { attributes: true, attributeFilter: ["data-filter"] });
    input.addEventListener("input", () => {
      const key = window.benchKeys.at(-1);
      if (!key || key.text !== null) return;
      key.text = input.value;
      pending = key;
    });
    input.focus();
    return document.activeElement === input;
  )JS",
                               std::chrono::seconds(40));
  if (!ready || !ready->get<bool>()) {
    std::fprintf(stderr, "filter: %s\n", ready ? "the input took no focus" : ready.error().c_str());
    return 1;
  }
  // A path typed letter by letter, then an anchored expression, each cleared with Escape.
  const std::vector<std::string> typed = {"module12/file", "^tests/**file9.*md"};
  std::vector<double> key_ms;
  std::vector<std::string> slow;
  for (const std::string& text : typed) {
    for (char letter : text) {
      const std::size_t before = key_ms.size();
      // "^" and "*" are shifted on the display's keyboard.
      if (letter == '^' || letter == '*') {
        keyboard.chord({XK_Shift_L, static_cast<KeySym>(letter)});
      } else {
        keyboard.type(std::string(1, letter));
      }
      auto key = session.in_page(kHelpers + "const n = " + std::to_string(before + 1) + R"JS(;
        await wait(() => window.benchKeys.length >= n && window.benchKeys[n - 1].ms !== null, 10000, "the key's rows");
        return window.benchKeys[n - 1];
      )JS");
      if (!key) {
        std::fprintf(stderr, "key '%c': %s\n", letter, key.error().c_str());
        return 1;
      }
      key_ms.push_back((*key)["ms"].get<double>());
      if (key_ms.back() > 50) {
        slow.push_back((*key)["text"].get<std::string>() + " " +
                       std::to_string(static_cast<int>(key_ms.back())) + " ms");
      }
    }
    keyboard.chord({XK_Escape});
    (void)session.in_page(kHelpers + R"JS(
      await wait(() => el(".file-browser-rows")?.dataset.filter === "", 10000, "the whole tree");
      await painted();
      return true;
    )JS");
  }

  const double painted = median(painted_ms);
  const double floor = median(floor_ms);
  std::printf("file_browser_bench: %d tracked files, 100 changed, 100 new, 1,000 ignored\n",
              kFiles);
  std::printf(
      "  press to tree painted: median %.0f ms (min %.0f, max %.0f) over %d rounds, %d rows "
      "drawn\n",
      painted, *std::ranges::min_element(painted_ms), *std::ranges::max_element(painted_ms),
      kRounds, shown_rows);
  std::printf("  listing call alone in the page: median %.0f ms, reply %.1f MB\n", median(call_ms),
              median(reply_bytes) / 1e6);
  std::printf("  git ls-files -z --cached --others --exclude-standard: median %.0f ms\n", floor);
  std::printf("  press to painted: %.2fx the git listing (goal <= 3x)\n",
              floor > 0 ? painted / floor : 0);
  std::printf(
      "  filter keystrokes: %zu, key to painted p50 %.1f ms, p95 %.1f ms, max %.1f ms (goal p95 "
      "<= 50 ms)\n",
      key_ms.size(), vellumark::bench::percentile(key_ms, 0.5),
      vellumark::bench::percentile(key_ms, 0.95), vellumark::bench::percentile(key_ms, 1.0));
  for (const std::string& key : slow) std::printf("    over 50 ms: \"%s\"\n", key.c_str());
  return 0;
} catch (const std::exception& error) {
  std::fprintf(stderr, "file browser benchmark: %s\n", error.what());
  return 1;
}
