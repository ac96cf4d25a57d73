// The history table's columns in the real window on twelve topic branches that run side by
// side and are merged one after another: every visible node lies inside the graph column (by
// the drawing's own calls and by its pixels), the columns each window width shows, a drag that
// resizes a column and survives a restart, the text sizes, the program's own right-click, and
// the bundled faces.
// GoogleTest and the harness come before X11, whose macros (None, Bool) would break them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "fake_pointer.h"
#include "graph_node_check.h"
#include "page_script.h"
#include "support/fast_import.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "window_session.h"
#include "window_steps.h"
// clang-format off
#include <X11/Xlib.h>
// clang-format on

namespace vellumark::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr int kTopics = 12;
constexpr int kTopicCommits = 3;

testing::ProgramOptions at_home(const fs::path& home) {
  testing::ProgramOptions options;
  options.environment = {{"HOME", home.string()}, {"XDG_CONFIG_HOME", (home / ".config").string()}};
  return options;
}

void check_succeeded(const std::string& what, const testing::ProgramResult& result) {
  if (result.exit_status != 0) throw std::runtime_error(what + " failed: " + result.err);
}

void checked(const std::vector<std::string>& argv, const fs::path& home) {
  check_succeeded(argv[0], testing::run_program(argv, at_home(home)));
}

// main: a base, then twelve topics that fork from it and gather their commits in turns (so all
// twelve run side by side), then one merge per topic into main. Dates one minute apart.
void make_parallel_topics(const fs::path& folder, const fs::path& home) {
  fs::create_directories(folder);
  checked({"/usr/bin/git", "-C", folder.string(), "init", "--quiet", "--initial-branch=main"},
          home);
  const fs::path stream_path = folder.parent_path() / "topics.stream";
  {
    std::ofstream out(stream_path, std::ios::binary);
    long date = 1'704'164'645;
    int mark = 0;
    auto commit = [&](const std::string& ref, int from, int merge, const std::string& subject,
                      const std::string& author) {
      ++mark;
      out << "commit " << ref << "\nmark :" << mark << "\n";
      out << "author " << author << " <"
          << "dev@example.invalid> " << date << " +0000\n";
      out << "committer " << author << " <dev@example.invalid> " << date << " +0000\n";
      out << "data " << subject.size() << "\n" << subject << "\n";
      if (from > 0) out << "from :" << from << "\n";
      if (merge > 0) out << "merge :" << merge << "\n";
      date += 60;
      return mark;
    };
    int main_tip = commit("refs/heads/main", 0, 0, "Base of every topic", "Grace Hopper");
    std::vector<int> tips(kTopics, main_tip);
    for (int round = 0; round < kTopicCommits; ++round) {
      for (int topic = 0; topic < kTopics; ++topic) {
        tips[topic] =
            commit("refs/heads/topic-" + std::to_string(topic + 1), tips[topic], 0,
                   "Topic " + std::to_string(topic + 1) + " step " + std::to_string(round + 1),
                   "Ada Lovelace");
      }
    }
    for (int topic = 0; topic < kTopics; ++topic) {
      main_tip = commit("refs/heads/main", main_tip, tips[topic],
                        "Merge topic-" + std::to_string(topic + 1), "Grace Hopper");
    }
    out << "reset refs/tags/v1.0\nfrom :" << main_tip << "\n\n";
  }
  check_succeeded("git fast-import", testing::fast_import(folder, stream_path, at_home(home)));
  checked({"/usr/bin/git", "-C", folder.string(), "reset", "--quiet", "--hard", "main"}, home);
}

std::string columns_page(const std::string& body) {
  return page_script_helpers() + R"JS(
    const rowCount = () => Number(el(".commit-graph-scroller")?.dataset.rowCount ?? 0);
    const canvas = () => el(".commit-graph-canvas");
    const cell = (column) => el(".commit-graph-rows [data-row-index='0'] .commit-cell-" + column);
    const width = (node) => node ? Math.round(node.getBoundingClientRect().width) : 0;
  )JS" + column_layout_facts_script() +
         body;
}

TEST(HistoryColumns, TwelveParallelTopicsAtEveryWindowSizeAndALayoutThatSurvivesARestart) {
  testing::TempDir place;
  const fs::path repository = place.path() / "parallel-topics";
  make_parallel_topics(repository, place.path());
  const int rows = 1 + kTopics * kTopicCommits + kTopics;

  testing::TempDir home;
  {
    WindowSession session("history-columns", home.path());
    wait_for_main_window(session);
    session.queue_chooser_answers({repository.string()});
    auto opened = session.in_page(columns_page(R"JS(
      const start = await wait(() => byText("[role='dialog'] button", "From file system") ||
        el(".tab-strip-open"), 15000);
      if (start.classList.contains("tab-strip-open")) click(start);
      click(await wait(() => byText("[role='dialog'] button", "From file system")));
      await wait(() => rowCount() > 0 && canvas()?.dataset.drawnEnd, 20000, "the rows");
      await document.fonts.ready;
      const faces = [...document.fonts].filter((face) => face.status === "loaded").map((face) => face.family);
      return {
        rows: rowCount(),
        faces: [...new Set(faces)].sort(),
        sans: document.fonts.check('12px "Inter Variable"'),
        mono: document.fonts.check('12px "JetBrains Mono Variable"'),
        subjectFont: getComputedStyle(el(".commit-subject")).fontFamily,
      };
    )JS"),
                                  40s);
    ASSERT_TRUE(opened.has_value()) << opened.error();
    EXPECT_EQ((*opened)["rows"], rows);
    // Both bundled faces are loaded from the program's own assets, under the page's policy.
    EXPECT_EQ((*opened)["faces"], Json::array({"Inter Variable", "JetBrains Mono Variable"}));
    EXPECT_TRUE((*opened)["sans"].get<bool>());
    EXPECT_TRUE((*opened)["mono"].get<bool>());
    EXPECT_EQ((*opened)["subjectFont"].get<std::string>().rfind("\"Inter Variable\"", 0), 0u);

    // 1440 × 900: the graph column at its default width; of the thirteen lanes (main and the
    // twelve topics) the first six fit, the others are marked and reached by the sideways scroll.
    auto wide = session.in_page(columns_page(graph_node_check_script()));
    ASSERT_TRUE(wide.has_value()) << wide.error();
    EXPECT_EQ((*wide)["lanes"], kTopics + 1);
    EXPECT_GT((*wide)["checked"].get<int>(), 10);
    EXPECT_GT((*wide)["hidden"].get<int>(), 0);
    EXPECT_EQ((*wide)["reached"], (*wide)["rows"]);
    EXPECT_EQ((*wide)["problems"], Json::array()) << wide->dump();
    auto columns = session.in_page(columns_page(R"JS(
      return {
        compact: el(".commit-graph").classList.contains("is-compact"),
        canvas: width(canvas()),
        badges: width(cell("branches")),
        details: width(cell("details")),
        facts: el(".commit-graph-rows [data-row-index='0'] .commit-facts")?.textContent ?? null,
        shortId: el(".commit-graph-rows [data-row-index='0']").dataset.rowId.slice(0, 7),
        scrollBar: !!el("[aria-label='Scroll graph branches horizontally']"),
        layout: layoutFacts(),
      };
    )JS"));
    ASSERT_TRUE(columns.has_value()) << columns.error();
    // The list is 891 px wide beside the sidebar and details: the compact layout, whose rows
    // carry their short id (author, date and changes in its pop-over), under a "SHA" heading.
    EXPECT_TRUE((*columns)["compact"].get<bool>());
    EXPECT_EQ((*columns)["canvas"], 140);
    EXPECT_EQ((*columns)["badges"], 180);
    EXPECT_EQ((*columns)["details"], (*columns)["layout"]["list"].get<int>() - 320);
    EXPECT_EQ((*columns)["facts"], (*columns)["shortId"]);
    EXPECT_TRUE((*columns)["scrollBar"].get<bool>());
    EXPECT_EQ((*columns)["layout"]["misplaced"], Json::array()) << columns->dump();
    EXPECT_EQ((*columns)["layout"]["cut"], Json::array()) << columns->dump();
    screenshot(session, "history-columns-1440-dark");

    // A single commit filtered by its id has its node, inside the drawing.
    auto single = session.in_page(columns_page(R"JS(
      const input = el("input[aria-label='Filter history']");
      const id = el(".commit-graph-rows [data-row-index='20']").dataset.rowId;
      type(input, "sha:" + id.slice(0, 10));
      key(input, "Enter");
      await wait(() => rowCount() === 1 && canvas().dataset.drawnEnd === "1", 20000, "the one row");
      await sleep(700);
    )JS" + graph_node_check_script()));
    ASSERT_TRUE(single.has_value()) << single.error();
    EXPECT_EQ((*single)["checked"], 1) << single->dump();
    EXPECT_EQ((*single)["problems"], Json::array()) << single->dump();
    screenshot(session, "history-columns-single-commit-dark");
    auto unfiltered = session.in_page(columns_page(R"JS(
      click(el("button[aria-label='Clear filters']"));
      await wait(() => rowCount() > 1, 20000, "the whole history again");
      return rowCount();
    )JS"));
    ASSERT_TRUE(unfiltered.has_value()) << unfiltered.error();
    EXPECT_EQ(*unfiltered, rows);

    // With the sidebar collapsed the list is wide enough for author, date, SHA and size; no
    // date is cut.
    auto full = session.in_page(columns_page(R"JS(
      click(el("[aria-label='Collapse navigation sidebar']"));
      await wait(() => !el(".commit-graph").classList.contains("is-compact"), 5000, "the full layout");
      await sleep(200);
      const dates = all(".commit-graph-rows .commit-cell-date");
      return {
        cut: dates.filter((node) => node.scrollWidth > node.clientWidth).length,
        dates: dates.length,
        author: width(cell("author")),
        sha: cell("sha").textContent,
        headings: all(".commit-graph-header [role='columnheader']").map((node) =>
          [...node.childNodes].filter((part) => !part.classList?.contains("commit-lane-markers"))
            .map((part) => part.textContent).join("")),
        layout: layoutFacts(),
      };
    )JS"));
    ASSERT_TRUE(full.has_value()) << full.error();
    EXPECT_GT((*full)["dates"].get<int>(), 0);
    EXPECT_EQ((*full)["cut"], 0);
    EXPECT_EQ((*full)["author"], 200);
    EXPECT_EQ((*full)["sha"].get<std::string>().size(), 7u);
    EXPECT_EQ((*full)["headings"],
              Json::array({"BranchGraph", "Commit messageTags", "Author", "Date", "SHA", "+/-"}));
    EXPECT_EQ((*full)["layout"]["merged"], 320);
    EXPECT_EQ((*full)["layout"]["misplaced"], Json::array()) << full->dump();
    EXPECT_EQ((*full)["layout"]["cut"], Json::array()) << full->dump();
    screenshot(session, "history-columns-1440-full-dark");

    // The graph column's separator narrows it by its arrow keys (12 px each), whatever the lanes.
    auto narrowed = session.in_page(columns_page(R"JS(
      const separator = el(".commit-column-separator[data-column='graph']");
      for (let i = 0; i < 5; i += 1) key(separator, "ArrowLeft");
      await sleep(200);
      const stored = Object.keys(localStorage).find((name) => name.startsWith("vellumark.commit-table-layout.v3:"));
      const layout = stored ? JSON.parse(localStorage.getItem(stored)) : {};
      return { merged: width(el(".commit-graph-header [data-column='graph']")), stored: layout.branches + layout.graph,
               details: width(cell("details")) };
    )JS"));
    ASSERT_TRUE(narrowed.has_value()) << narrowed.error();
    EXPECT_EQ((*narrowed)["merged"], 260);
    EXPECT_EQ((*narrowed)["stored"], 260);
    EXPECT_EQ((*narrowed)["details"].get<int>(), (*full)["layout"]["details"].get<int>() + 60);

    // A real drag of the author column's right edge widens it by 40 px; it is stored at once.
    FakePointer pointer(session.display());
    ASSERT_TRUE(pointer.ready());
    auto edge = session.in_page(R"JS(
      const r = document.querySelector(".commit-column-separator[data-column='author']").getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    )JS");
    ASSERT_TRUE(edge.has_value()) << edge.error();
    auto main = session.x().window_with_role("main");
    ASSERT_TRUE(main.has_value());
    const int x = main->x + static_cast<int>((*edge)["x"].get<double>());
    const int y = main->y + static_cast<int>((*edge)["y"].get<double>());
    pointer.drag(x, y, x + 40, y);
    auto dragged = session.in_page(columns_page(R"JS(
      await sleep(200);
      const stored = Object.keys(localStorage).find((name) => name.startsWith("vellumark.commit-table-layout.v3:"));
      return { author: width(cell("author")), stored: stored ? JSON.parse(localStorage.getItem(stored)).author : null };
    )JS"));
    ASSERT_TRUE(dragged.has_value()) << dragged.error();
    EXPECT_EQ((*dragged)["author"], 240);
    EXPECT_EQ((*dragged)["stored"], 240);

    // A plain right-click on a commit (real pointer input) opens no menu of the web view and
    // changes neither the selection nor the comparison.
    auto before = session.in_page(columns_page(R"JS(
      window.__menus = [];
      window.addEventListener("contextmenu", (event) => window.__menus.push(event.defaultPrevented));
      click(el(".commit-graph-rows [data-row-index='1'] .commit-subject"));
      await sleep(150);
      const r = el(".commit-graph-rows [data-row-index='4'] .commit-subject").getBoundingClientRect();
      return { x: r.left + 10, y: r.top + r.height / 2,
               selected: all(".commit-graph-rows [aria-selected='true']").map((row) => row.dataset.rowId) };
    )JS"));
    ASSERT_TRUE(before.has_value()) << before.error();
    auto count_viewable = [&] {
      int viewable = 0;
      for (const auto& window : session.x().top_levels()) viewable += window.viewable ? 1 : 0;
      return viewable;
    };
    const int windows_before = count_viewable();
    pointer.click(main->x + static_cast<int>((*before)["x"].get<double>()),
                  main->y + static_cast<int>((*before)["y"].get<double>()), 3);
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(count_viewable(), windows_before) << "a menu window opened";
    auto after = session.in_page(columns_page(R"JS(
      const input = el("input[aria-label='Filter history']");
      const inField = new MouseEvent("contextmenu", { bubbles: true, cancelable: true });
      input.dispatchEvent(inField);
      return { menus: window.__menus, inField: inField.defaultPrevented,
               selected: all(".commit-graph-rows [aria-selected='true']").map((row) => row.dataset.rowId),
               comparing: !!el(".history-compare-bar") };
    )JS"));
    ASSERT_TRUE(after.has_value()) << after.error();
    // The real right-click was taken by the program; the one in the text field was left alone.
    EXPECT_EQ((*after)["menus"], Json::array({true, false}));
    EXPECT_FALSE((*after)["inField"].get<bool>());
    EXPECT_EQ((*after)["selected"], (*before)["selected"]);
    EXPECT_FALSE((*after)["comparing"].get<bool>());

    // Text size "xl" grows the rows' text, the details and the filter bar together.
    auto sizes = session.in_page(columns_page(R"JS(
      const px = (selector) => parseFloat(getComputedStyle(el(selector)).fontSize);
      const read = () => ({ row: px(".commit-subject"), details: px(".history-details dd"),
                            filter: px("input[aria-label='Filter history']"), header: px(".commit-graph-header"),
                            badge: px(".graph-badge") });
      const small = read();
      click(el("button[aria-label='Settings']"));
      click(await wait(() => el("button[title='Extra large text size']")));
      await wait(() => document.documentElement.classList.contains("ui-size-xl"));
      key(document.activeElement ?? document.body, "Escape");
      click(el("button[aria-label='Close settings']") ?? document.body);
      await sleep(300);
      // Buttons and the details' summary keep one line.
      const lineHeight = (node) => parseFloat(getComputedStyle(node).lineHeight) || parseFloat(getComputedStyle(node).fontSize) * 1.3;
      const textLines = (node) => {
        const walker = document.createTreeWalker(node, NodeFilter.SHOW_TEXT);
        const tops = new Set();
        for (let text = walker.nextNode(); text; text = walker.nextNode()) {
          const range = document.createRange();
          range.selectNodeContents(text);
          for (const r of range.getClientRects()) if (r.width > 0) tops.add(Math.round(r.top + r.height / 2));
        }
        return tops.size;
      };
      const wrapped = all(".history-details button, .commit-graph button, .commit-files-head > span, .commit-heading > span")
        .filter((node) => node.getClientRects().length > 0 && node.textContent.trim() !== "" && textLines(node) > 1)
        .map((node) => node.textContent.trim());
      return { small, large: read(), rowHeight: el(".commit-graph-rows [data-row-index='0']").getBoundingClientRect().height,
               layout: layoutFacts(), wrapped: wrapped.slice(0, 6) };
    )JS"));
    ASSERT_TRUE(sizes.has_value()) << sizes.error();
    for (const char* part : {"row", "details", "filter", "header", "badge"}) {
      EXPECT_EQ((*sizes)["large"][part].get<double>(), (*sizes)["small"][part].get<double>() + 3)
          << part;
    }
    EXPECT_EQ((*sizes)["rowHeight"], 30);
    // Nothing wraps or is cut that was whole at the smaller size: ids, sizes, headings, buttons.
    EXPECT_EQ((*sizes)["layout"]["misplaced"], Json::array()) << sizes->dump();
    EXPECT_EQ((*sizes)["layout"]["cut"], Json::array()) << sizes->dump();
    EXPECT_EQ((*sizes)["wrapped"], Json::array()) << sizes->dump();
    screenshot(session, "history-columns-1440-xl-dark");
    auto back = session.in_page(columns_page(R"JS(
      click(el("button[aria-label='Settings']"));
      click(await wait(() => el("button[title='Compact text size']")));
      click(el("button[aria-label='Close settings']") ?? document.body);
      click(el("[aria-label='Expand navigation sidebar']"));
      await sleep(300);
      return document.documentElement.classList.contains("ui-size-s");
    )JS"));
    ASSERT_TRUE(back.has_value()) << back.error();

    // 1280 and 1600 wide: the graph column keeps its stored width (narrowed above to 260 px),
    // the message takes the rest; 1600 is wide enough for author, date, SHA and size.
    for (const int window_width : {1280, 1600}) {
      resize_window(session, window_width, 900);
      auto at = session.in_page(columns_page(R"JS(
        await sleep(600);
        return { compact: el(".commit-graph").classList.contains("is-compact"), layout: layoutFacts() };
      )JS"));
      ASSERT_TRUE(at.has_value()) << at.error();
      EXPECT_EQ((*at)["compact"].get<bool>(), window_width < 1600) << window_width;
      EXPECT_EQ((*at)["layout"]["merged"], 260) << window_width;
      EXPECT_EQ((*at)["layout"]["misplaced"], Json::array()) << at->dump();
      EXPECT_EQ((*at)["layout"]["cut"], Json::array()) << at->dump();
      screenshot(session, "history-columns-" + std::to_string(window_width) + "-dark");
    }
    resize_window(session, 1440, 900);

    // The smallest window: the drawing keeps the lanes it has room for and scrolls sideways to
    // the rest; scrolled to its end, the rightmost lane's nodes lie inside it.
    resize_window(session, 1080, 680);
    auto small = session.in_page(columns_page(R"JS(
      await sleep(600);
      const bar = el("[aria-label='Scroll graph branches horizontally']");
      const result = { compact: el(".commit-graph").classList.contains("is-compact"),
                       bar: !!bar, details: width(cell("details")), canvas: width(canvas()) };
      if (bar) {
        bar.scrollLeft = bar.scrollWidth;
        bar.dispatchEvent(new Event("scroll"));
        await sleep(200);
        result.scrolled = Number(canvas().dataset.graphScrollLeft);
      }
      return result;
    )JS"));
    ASSERT_TRUE(small.has_value()) << small.error();
    EXPECT_TRUE((*small)["compact"].get<bool>());
    EXPECT_GE((*small)["details"].get<int>(), 200);
    if ((*small)["bar"].get<bool>()) {
      EXPECT_EQ((*small)["scrolled"].get<int>(), 32 + 20 * kTopics - (*small)["canvas"].get<int>());
    }
    screenshot(session, "history-columns-1080-dark");
    auto light = session.in_page(columns_page(R"JS(
      document.documentElement.setAttribute("data-theme", "light");
      await sleep(300);
      return true;
    )JS"));
    ASSERT_TRUE(light.has_value()) << light.error();
    screenshot(session, "history-columns-1080-light");

    // A change in the working tree: the narrow row of uncommitted changes keeps its title
    // whole, and its summary gives way (cut with an ellipsis, whole in its tooltip).
    std::ofstream(repository / "notes.txt") << "draft\n";
    auto draft = session.in_page(columns_page(R"JS(
      const subject = await wait(() => el(".commit-row.is-draft .commit-subject"), 30000, "the draft row");
      await sleep(300);
      const detail = el(".commit-row.is-draft .commit-detail");
      return { subject: subject.textContent, cut: subject.scrollWidth > subject.clientWidth,
               detailTitle: detail?.title ?? null, detailText: detail?.textContent ?? null };
    )JS"),
                                 40s);
    ASSERT_TRUE(draft.has_value()) << draft.error();
    EXPECT_EQ((*draft)["subject"], "Uncommitted changes");
    EXPECT_FALSE((*draft)["cut"].get<bool>()) << draft->dump();
    EXPECT_EQ((*draft)["detailTitle"], (*draft)["detailText"]);
    screenshot(session, "history-columns-1080-draft-light");
  }

  // After a restart the repository's tab comes back with the author column as it was dragged.
  WindowSession again("history-columns-restart", home.path());
  wait_for_main_window(again);
  auto restored = again.in_page(columns_page(R"JS(
    await wait(() => el(".commit-graph-header"), 20000, "the restored tab");
    el("[aria-label='Collapse navigation sidebar']")?.click();
    await wait(() => cell("author") && !el(".commit-graph").classList.contains("is-compact"), 5000);
    await sleep(300);
    const heading = (column) => width(el(".commit-graph-header [data-column='" + column + "']"));
    const fixed = heading("author") + heading("date") + heading("sha") + heading("size");
    // The stored 260 px, unless the list leaves the message less than 200 px beside it.
    return { author: width(cell("author")), merged: heading("graph"),
             expected: Math.min(260, Math.max(140, el(".commit-graph-scroller").clientWidth - 200 - fixed)) };
  )JS"),
                                30s);
  ASSERT_TRUE(restored.has_value()) << restored.error();
  EXPECT_EQ((*restored)["author"], 240);
  EXPECT_EQ((*restored)["merged"], (*restored)["expected"]) << restored->dump();
}

}  // namespace
}  // namespace vellumark::e2e
