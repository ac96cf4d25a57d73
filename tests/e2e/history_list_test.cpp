// The history list in the real window: pages loaded while scrolling, a search by hash prefix,
// a filter chip narrowing the list and moving through the rows with the keyboard.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "journey_steps.h"
#include "page_script.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "window_session.h"

namespace vellumark::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Builds a linear history with git plumbing, opens it in the real window and drives the list
// through scripts run in the page. The C++ side keeps the expected ids, newest first, and compares
// them with the row ids, counts and stored values that each script returns. The steps run in one
// session and build on each other: the search runs on the reloaded history, the keyboard and
// preset steps need the filter applied before them, and the last repository switch expects that
// filter to be kept.
constexpr int kListCommits = 450;
// Every tenth commit mentions the marker the filter looks for, the newest one included
// (ids[0], ids[10], ids[20], ...).
constexpr int kMarkerEvery = 10;

// A linear history of kListCommits commits, one minute apart, newest on "main". Returns the ids,
// newest first.
std::vector<std::string> make_long_history(const fs::path& folder) {
  // The history is made with plumbing commands, so no files, index or working tree are touched
  // while the commits are written.
  fs::create_directories(folder);
  fixture_git(folder, {"init", "--quiet", "--initial-branch=main"});
  // Reading /dev/null as a tree writes the empty tree object, which every commit then shares;
  // commit-tree needs a tree that exists in the repository.
  const std::string empty_tree =
      fixture_git(folder, {"hash-object", "-t", "tree", "-w", "/dev/null"});
  std::vector<std::string> ids;
  std::string parent;
  for (int index = 0; index < kListCommits; ++index) {
    // Seconds since the epoch, despite the name. Index 0 gets 1704164645 and index 449 gets
    // 1704164645 + 449 * 60 = 1704191585, so dates and ancestry give the same order.
    const std::string minute = std::to_string(1'704'164'645 + index * 60);
    std::string subject = "Change number " + std::to_string(index);
    // Counting from index + 1 marks 9, 19, ... 449. Index 449 is the newest commit and becomes
    // ids[0] after the reversal, index 439 becomes ids[10], and 45 commits are marked in all.
    if ((index + 1) % kMarkerEvery == 0) subject += " (marker)";
    std::vector<std::string> arguments = {"commit-tree", empty_tree, "-m", subject};
    // The parent is empty only on the first pass, which makes that commit the root; each later
    // commit names the one before it.
    if (!parent.empty()) {
      arguments.push_back("-p");
      arguments.push_back(parent);
    }
    // The leading @ makes git read the number as an epoch timestamp. The returned text serves as
    // the next -p argument and is later compared with row ids, so it has to be the bare commit id.
    parent = fixture_git(folder, arguments, "@" + minute + " +0000");
    ids.push_back(parent);
  }
  // commit-tree moves no branch, so until this update the new commits are unreachable and main
  // does not exist yet.
  fixture_git(folder, {"update-ref", "refs/heads/main", parent});
  return {ids.rbegin(), ids.rend()};
}

// Puts the shared helpers and two readers in front of a step's script. rowCount takes the total
// from the scroller's data attribute and gives 0 while there is no scroller; selectedRows sees
// only the selected rows present in the DOM, in DOM order.
std::string list_page(const std::string& body) {
  return page_script_helpers() + R"JS(
    const rowCount = () => Number(el(".commit-graph-scroller")?.dataset.rowCount ?? 0);
    const selectedRows = () => all(".commit-graph-rows [aria-selected='true']").map((row) => row.dataset.rowId);
  )JS" + body;
}

TEST(HistoryListJourney, PagesSearchesFiltersAndMovesThroughTheHistory) {
  // Declared before the session and so destroyed after it, which keeps this folder object alive
  // for as long as the window uses the repositories.
  testing::TempDir place;
  const fs::path repository = place.path() / "long-history";
  const std::vector<std::string> ids = make_long_history(repository);
  // A single commit gives this repository a row count of 1, which cannot be mistaken for the 45
  // filtered rows of the first one when the tabs are switched.
  const fs::path second = place.path() / "one-commit";
  fs::create_directories(second);
  fixture_git(second, {"init", "--quiet", "--initial-branch=main"});
  fixture_git(second, {"commit", "--quiet", "--allow-empty", "-m", "Only commit"});

  WindowSession session("history-list");
  // The scripts need a page to run in, so nothing is sent until the main window exists and is
  // viewable.
  ASSERT_TRUE(wait_until(
      [&] {
        auto main = session.x().window_with_role("main");
        return main && main->viewable;
      },
      15s));

  // Open the repository; the first page shows 200 rows with HEAD focused.
  session.queue_chooser_answers({repository.string()});
  // The start dialog may already be open or may need the tab strip's button first, so the script
  // waits for either and clicks the button only in the second case. The folder answer is queued
  // beforehand because the last click asks for it.
  auto first = session.in_page(list_page(R"JS(
    const start = await wait(() => byText("[role='dialog'] button", "From file system") ||
      el(".tab-strip-open"), 15000);
    if (start.classList.contains("tab-strip-open")) click(start);
    click(await wait(() => byText("[role='dialog'] button", "From file system")));
    await wait(() => rowCount() === 200, 20000, "the first page");
    await wait(() => selectedRows().length === 1);
    return { rows: rowCount(), selected: selectedRows(), empty: el(".filter-empty")?.textContent };
  )JS"),
                               30s);
  // Each step asserts that its script succeeded before reading the result, because a failed one
  // holds an error message in place of a value.
  ASSERT_TRUE(first.has_value()) << first.error();
  EXPECT_EQ((*first)["rows"], 200);
  EXPECT_EQ((*first)["selected"], Json::array({ids.front()}));
  EXPECT_EQ((*first)["empty"], "Applied filters appear here.");
  screenshot(session, "history-first-page-dark");

  // Scrolling near the end loads the next page.
  auto scrolled = session.in_page(list_page(R"JS(
    const scroller = el(".commit-graph-scroller");
    scroller.scrollTop = scroller.scrollHeight;
    scroller.dispatchEvent(new Event("scroll"));
    await wait(() => rowCount() === 400, 15000, "the second page");
    return rowCount();
  )JS"));
  ASSERT_TRUE(scrolled.has_value()) << scrolled.error();
  // Two pages of 200 leave 50 of the 450 commits unloaded, so the list is still partly read when
  // the branch moves in the next step.
  EXPECT_EQ(*scrolled, 400);

  // A commit made outside moves the history under the cursor: the list starts again from the
  // first page without showing an error, and scrolling on loads every page with the new commit.
  const std::string empty_tree =
      fixture_git(repository, {"hash-object", "-t", "tree", "-w", "/dev/null"});
  // The date is later than the newest fixture commit's 1704191585 and the parent is the old tip,
  // so this commit belongs in row 0 by date and by ancestry. It is not added to ids, whose indexes
  // keep their meaning.
  const std::string outside =
      fixture_git(repository, {"commit-tree", empty_tree, "-p", ids.front(), "-m", "Made outside"},
                  "@1704200000 +0000");
  // HEAD points to main, so moving the branch moves HEAD too, without the application taking part.
  fixture_git(repository, {"update-ref", "refs/heads/main", outside});
  // The scroller can be absent while the list reloads, so scrollOn then does nothing and the next
  // poll tries again. Every poll also looks for the error state, since one that vanished before
  // the end would otherwise go unnoticed. The final scroll to the top is needed for row 0 to be
  // rendered before its id is read.
  auto reloaded = session.in_page(list_page(R"JS(
    let sawError = false;
    const scrollOn = () => {
      const scroller = el(".commit-graph-scroller");
      if (!scroller) return;
      scroller.scrollTop = scroller.scrollHeight;
      scroller.dispatchEvent(new Event("scroll"));
    };
    await wait(() => {
      sawError ||= !!el(".history-state.error");
      scrollOn();
      return rowCount() === )JS" + std::to_string(kListCommits + 1) +
                                            R"JS(;
    }, 20000, "the reloaded history");
    el(".commit-graph-scroller").scrollTop = 0;
    el(".commit-graph-scroller").dispatchEvent(new Event("scroll"));
    await wait(() => el(".commit-graph-rows [data-row-index='0']"));
    return { sawError, rows: rowCount(),
             first: el(".commit-graph-rows [data-row-index='0']").dataset.rowId };
  )JS"),
                                  30s);
  ASSERT_TRUE(reloaded.has_value()) << reloaded.error();
  EXPECT_EQ((*reloaded)["sawError"], false);
  EXPECT_EQ((*reloaded)["rows"], kListCommits + 1);
  EXPECT_EQ((*reloaded)["first"], outside);

  // Ctrl+F opens the search; a hash prefix finds its commit, Enter selects it.
  const std::string& wanted = ids[7];
  // Json(...).dump() turns the C++ string into a quoted JavaScript literal. The count 1/1 is
  // awaited before Enter, so the key acts on a finished search with a single match.
  auto searched = session.in_page(list_page(R"JS(
    key(document.body, "f", { ctrlKey: true });
    const input = await wait(() => el("input[aria-label='Find in history']"));
    type(input, )JS" + Json(wanted.substr(0, 9)).dump() +
                                            R"JS();
    await wait(() => el(".history-search-count").textContent === "1/1");
    key(input, "Enter");
    await wait(() => selectedRows()[0] === )JS" +
                                            Json(wanted).dump() + R"JS();
    return { count: el(".history-search-count").textContent, selected: selectedRows(),
             details: el(".history-details code")?.textContent };
  )JS"));
  ASSERT_TRUE(searched.has_value()) << searched.error();
  EXPECT_EQ((*searched)["count"], "1/1");
  EXPECT_EQ((*searched)["selected"], Json::array({wanted}));
  EXPECT_EQ((*searched)["details"], wanted);
  screenshot(session, "history-search-dark");

  // A refused filter says why verbatim; a message filter becomes a chip and narrows the list.
  auto filtered = session.in_page(list_page(R"JS(
    key(el("input[aria-label='Find in history']"), "Escape");
    await wait(() => !el(".history-search"));
    const input = el("input[aria-label='Filter history']");
    type(input, "sha:abc");
    key(input, "Enter");
    const refused = (await wait(() => el(".filter-message"))).textContent;
    type(input, "msg:(marker)");
    key(input, "Enter");
    await wait(() => el(".filter-chip"));
    await wait(() => rowCount() === 45, 15000, "the filtered list");
    return { refused, chips: all(".filter-chip").map((chip) => chip.dataset.term), rows: rowCount(),
             stored: localStorage.getItem("vellumark.applied-filters") };
  )JS"));
  ASSERT_TRUE(filtered.has_value()) << filtered.error();
  EXPECT_EQ((*filtered)["refused"], "SHA filters need 4 to 40 hexadecimal characters.");
  EXPECT_EQ((*filtered)["chips"], Json::array({"msg:(marker)"}));
  // 450 / 10 = 45, the number the script waits for; the commit made outside has no marker and does
  // not count. Changing either constant means changing the literal 45 in the scripts as well.
  EXPECT_EQ((*filtered)["rows"], kListCommits / kMarkerEvery);
  // The stored value is an object from repository path to its list of terms. Comparing the whole
  // object also shows that no other repository has an entry.
  EXPECT_EQ(Json::parse((*filtered)["stored"].get<std::string>()),
            Json({{repository.string(), Json::array({"msg:(marker)"})}}));
  screenshot(session, "history-filtered-dark");

  // The keyboard moves the focus down and extends the range with Shift.
  auto moved = session.in_page(list_page(R"JS(
    const list = el(".history-list");
    list.focus();
    const firstRow = all(".commit-graph-rows [data-row-id]")[0].dataset.rowId;
    click(all(".commit-graph-rows [data-row-id]")[0]);
    await wait(() => selectedRows()[0] === firstRow);
    key(list, "ArrowDown");
    await wait(() => selectedRows().length === 1 && selectedRows()[0] !== firstRow);
    const afterDown = selectedRows();
    key(list, "j", { shiftKey: true });
    await wait(() => selectedRows().length === 2);
    return { firstRow, afterDown, range: selectedRows() };
  )JS"));
  // The click gives the keys a known starting row; the commit selected by the search, ids[7], has
  // no marker and is not among the filtered rows.
  ASSERT_TRUE(moved.has_value()) << moved.error();
  EXPECT_EQ((*moved)["firstRow"], ids[0]);
  // Neighbouring rows in the filtered list are ten commits apart in the history, so one step down
  // from ids[0] lands on ids[10] and the extended range ends at ids[20].
  EXPECT_EQ((*moved)["afterDown"], Json::array({ids[kMarkerEvery]}));
  EXPECT_EQ((*moved)["range"],
            Json::array({ids[kMarkerEvery], ids[std::size_t{2} * kMarkerEvery]}));

  // The applied terms saved as a preset become the active preset; the help lists the syntax.
  auto preset = session.in_page(list_page(R"JS(
    click(byText(".preset-toggle", "Presets ▾"));
    click(await wait(() => byText(".preset-popup button", "Save as..")));
    type(await wait(() => el("input[aria-label='Preset name']")), "Markers");
    click(byText(".preset-prompt button", "Save"));
    await wait(() => el(".preset-active"));
    click(el(".filter-help-button"));
    await wait(() => el(".filter-help"));
    return { active: el(".preset-active").textContent.replace("×", "").trim(),
             stored: localStorage.getItem("vellumark.filter-presets"),
             help: el(".filter-help h4").textContent };
  )JS"));
  ASSERT_TRUE(preset.has_value()) << preset.error();
  // The script strips the × from the label before returning it, so only the preset's name is
  // compared.
  EXPECT_EQ((*preset)["active"], "Markers");
  EXPECT_EQ((*preset)["help"], "Repository filters");
  const Json stored = Json::parse((*preset)["stored"].get<std::string>());
  // Asserted rather than expected because the next line reads element 0.
  ASSERT_EQ(stored[repository.string()].size(), 1U);
  EXPECT_EQ(stored[repository.string()][0]["filters"], Json::array({"msg:(marker)"}));
  screenshot(session, "history-preset-help-dark");
  ASSERT_TRUE(
      session.in_page("document.querySelector('.filter-help-button').click();").has_value());

  // Another repository has filters of its own; coming back shows the kept rows at once.
  session.queue_chooser_answers({second.string()});
  // The path is quoted twice: the inner dump makes it a string inside the CSS attribute selector,
  // the outer one makes the whole selector a JavaScript literal. The last wait also ends when a
  // history state element appears, so a visible reload is reported through loading instead of
  // being waited out.
  auto switched = session.in_page(list_page(
      R"JS(
    click(el(".tab-strip-open"));
    click(await wait(() => byText("[role='dialog'] button", "From file system")));
    await wait(() => rowCount() === 1, 15000, "the second repository");
    const otherChips = all(".filter-chip").length;
    click(el()JS" +
      Json(".tab-strip [data-tab-path=" + Json(repository.string()).dump() + "]").dump() + R"JS());
    await wait(() => rowCount() === 45 || el(".history-state"), 10000, "the first tab back");
    return { otherChips, loading: !!el(".history-state"), rows: rowCount(),
             chips: all(".filter-chip").map((chip) => chip.dataset.term) };
  )JS"));
  ASSERT_TRUE(switched.has_value()) << switched.error();
  EXPECT_EQ((*switched)["otherChips"], 0);
  EXPECT_EQ((*switched)["loading"], false);
  EXPECT_EQ((*switched)["rows"], kListCommits / kMarkerEvery);
  EXPECT_EQ((*switched)["chips"], Json::array({"msg:(marker)"}));

  // The pause gives the page time to repaint before the screenshot. The returned attribute shows
  // only that the theme was set; the look itself is left to the image.
  auto light = session.in_page(list_page(R"JS(
    document.documentElement.setAttribute("data-theme", "light");
    await sleep(300);
    return document.documentElement.getAttribute("data-theme");
  )JS"));
  ASSERT_TRUE(light.has_value()) << light.error();
  screenshot(session, "history-filtered-light");
}

}  // namespace
}  // namespace vellumark::e2e
