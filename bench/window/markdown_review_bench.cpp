// The rendered Markdown review in the real window under Xvfb on a Markdown file whose whole-file
// patch stays just under the 512 KiB preview limit (headings, paragraphs, lists, tables and code, a
// word changed every few sections), beside its source view: the time from choosing "Rendered" to
// the rendered document painted, and from choosing "Code" to the source rows painted, taken inside
// the page so the WebDriver traffic around them does not count. The rendered document fills in
// after its first screen; the time until all of it is drawn is printed too. Prints its figures;
// asserts nothing (goal: rendered within twice the source view).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "journey_steps.h"
#include "support/temp_dir.h"
#include "window/scroll_frames.h"
#include "window_session.h"

namespace {

using vellumark::e2e::Json;
using vellumark::e2e::WindowSession;
namespace fs = std::filesystem;

// The whole-file patch (every line with its prefix, each changed line twice) stays under the
// 512 KiB preview limit; a smaller size in KiB can be given as the argument.
constexpr std::size_t kDefaultKiB = 440;
std::size_t target_bytes = kDefaultKiB * 1024;
constexpr int kRounds = 5;

const std::string kHelpers = vellumark::bench::kPageHelpers + R"JS(
  const byText = (selector, text) => all(selector).find((node) => node.textContent.trim() === text);
  const fileRow = () => el(".draft-section[data-section='unstaged'] .draft-row.file[data-path='guide.md'] .draft-row-name");
  const painted = () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
  const toggle = (text) => byText(".diff-toolbar [aria-label='Markdown view'] button", text);
)JS";

// One section of the document; `edited` changes one word of its paragraph.
std::string section(int number, bool edited) {
  const std::string n = std::to_string(number);
  return "## Section " + n + "\n\nThe " + (edited ? "revised" : "first") +
         " paragraph of section " + n +
         " explains what the reader needs to know about this part of the guide, in a few "
         "plain sentences that wrap over more than one line.\n\n- item one of " +
         n + "\n- item two of " + n + "\n- item three of " + n +
         "\n\n| Key | Value |\n|-----|-------|\n| alpha | " + n + " |\n| beta | " + n +
         " |\n\n```js\nconst value = " + n + ";\nconsole.log(value);\n```\n\n";
}

std::string document(bool edited) {
  std::string text = "# Guide\n\n";
  for (int number = 1; text.size() < target_bytes; ++number) {
    text += section(number, edited && number % 25 == 0);
  }
  return text;
}

// The repository with the document committed and then edited; the edited file's size.
std::size_t make_repository(const fs::path& folder) {
  fs::create_directories(folder);
  vellumark::e2e::fixture_git(folder, {"init", "--quiet", "--initial-branch=main"});
  std::ofstream(folder / "guide.md", std::ios::binary) << document(false);
  vellumark::e2e::fixture_git(folder, {"add", "--", "guide.md"});
  vellumark::e2e::fixture_git(folder, {"commit", "--quiet", "-m", "Guide"});
  const std::string edited = document(true);
  std::ofstream(folder / "guide.md", std::ios::binary) << edited;
  return edited.size();
}

double median(std::vector<double> values) {
  return values.empty() ? 0 : vellumark::bench::percentile(std::move(values), 0.5);
}

}  // namespace

int main(int argc, char** argv) try {
  if (argc > 1) target_bytes = std::stoul(argv[1]) * 1024;
  vellumark::testing::TempDir place;
  const fs::path repository = place.path() / "markdown-bench";
  const std::size_t bytes = make_repository(repository);
  WindowSession session("markdown-review-bench");
  session.queue_chooser_answers({repository.string()});
  // The page answers once the window has started.
  for (int attempt = 0; attempt < 30; ++attempt) {
    auto ready = session.in_page("return document.readyState;");
    if (ready && *ready == "complete") break;
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  // A new user's Markdown opens rendered, as a whole document.
  auto prepared = session.in_page(kHelpers + R"JS(
    await wait(() => byText("[role='dialog'] button", "From file system"), 20000);
    byText("[role='dialog'] button", "From file system").click();
    await wait(() => fileRow(), 30000);
    const start = performance.now();
    fileRow().click();
    const problem = () => { const text = el(".review-state")?.textContent ?? ""; return text !== "" && !text.startsWith("Loading") ? text : null; };
    await wait(() => el(".md-review .md-block") || problem(), 60000);
    return { blocks: all(".md-review .md-block").length, state: problem(),
      ms: performance.now() - start };
  )JS",
                                  std::chrono::seconds(90));
  if (!prepared) {
    std::fprintf(stderr, "opening: %s\n", prepared.error().c_str());
    return 1;
  }
  if (!(*prepared)["state"].is_null()) {
    std::fprintf(stderr, "no review: %s\n", (*prepared)["state"].dump().c_str());
    return 1;
  }
  std::vector<double> rendered;
  std::vector<double> source;
  std::vector<double> whole;
  int blocks = 0, first_blocks = 0;
  for (int round = 0; round < kRounds; ++round) {
    auto measured = session.in_page(kHelpers + R"JS(
      let start = performance.now();
      toggle("Code").click();
      await wait(() => el(".diff-scroll .patch-line.addition"), 30000);
      await painted();
      const source = performance.now() - start;
      start = performance.now();
      toggle("Rendered").click();
      await wait(() => el(".md-review .md-block mark.md-add"), 60000);
      await painted();
      const rendered = performance.now() - start;
      const first = all(".md-review .md-block").length;
      // Drawn whole once the count of blocks stays the same over a few frames.
      let blocks = first, steady = 0;
      while (steady < 4) {
        await painted();
        const now = all(".md-review .md-block").length;
        steady = now === blocks ? steady + 1 : 0;
        blocks = now;
      }
      return { source, rendered, first, blocks, whole: performance.now() - start };
    )JS",
                                    std::chrono::seconds(120));
    if (!measured) {
      std::fprintf(stderr, "round %d: %s\n", round, measured.error().c_str());
      return 1;
    }
    source.push_back((*measured)["source"].get<double>());
    rendered.push_back((*measured)["rendered"].get<double>());
    whole.push_back((*measured)["whole"].get<double>());
    blocks = (*measured)["blocks"].get<int>();
    first_blocks = (*measured)["first"].get<int>();
  }
  const double rendered_ms = median(rendered);
  const double source_ms = median(source);
  std::printf("markdown_review_bench: a %zu-byte Markdown file, a word changed every 25 sections\n",
              bytes);
  std::printf("  source view painted: median %.0f ms over %d rounds\n", source_ms, kRounds);
  std::printf("  rendered split view painted: median %.0f ms (%d of %d blocks drawn)\n",
              rendered_ms, first_blocks, blocks);
  std::printf("  whole rendered document drawn: median %.0f ms\n", median(whole));
  std::printf("  rendered / source: %.2f (goal <= 2)\n",
              source_ms > 0 ? rendered_ms / source_ms : 0.0);
  return 0;
} catch (const std::exception& error) {
  std::fprintf(stderr, "markdown review benchmark: %s\n", error.what());
  return 1;
}
