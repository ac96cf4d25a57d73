// The diff review in the real window, used as a new user would: a commit's, a comparison's and a
// stash's details beside the history, a changed file opened in split and unified view with the
// blame column, and on the uncommitted changes one hunk of three staged, then a line staged and
// a line discarded. What git made of it is read back with git itself.
// GoogleTest and the harness come before X11, whose macros (None, Bool) would break them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "action_journey_steps.h"
#include "fake_keyboard.h"
#include "fake_pointer.h"
#include "journey_steps.h"
#include "page_script.h"
#include "pointer_steps.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "window_session.h"

namespace vellumark::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// "line 1\n" … "line n\n", with the lines of `changed` written "line k changed".
std::string numbered_lines(int count, const std::vector<int>& changed = {}) {
  std::string text;
  for (int line = 1; line <= count; ++line) {
    bool is_changed = std::find(changed.begin(), changed.end(), line) != changed.end();
    text += "line " + std::to_string(line) + (is_changed ? " changed" : "") + "\n";
  }
  return text;
}

std::string review_page(const std::string& body) {
  return page(R"JS(
    const panel = () => el(".commit-review");
    const subject = () => el(".commit-review .details-subject")?.textContent ?? null;
    const files = () => all(".commit-review .commit-file").map((node) => node.textContent.trim());
    const overlay = () => el(".review-overlay");
    const rows = (kind) => all(`.review-overlay .patch-line.${kind} .patch-code`).map((node) => node.textContent);
    const mark = (node) => {
      all("[data-journey-target]").forEach((old) => old.removeAttribute("data-journey-target"));
      node.setAttribute("data-journey-target", "");
      return true;
    };
  )JS" + body);
}

// Marks what the script finds with data-journey-target and clicks it with the real pointer.
void click_found(WindowSession& session, FakePointer& pointer, const std::string& find) {
  auto found = session.in_page(review_page("const node = await wait(() => " + find + ", 10000, " +
                                           Json(find).dump() +
                                           "); node.scrollIntoView({ block: 'nearest' }); "
                                           "await sleep(100); return mark(node);"));
  ASSERT_TRUE(found.has_value()) << found.error();
  ScreenPoint point = on_screen(session, "[data-journey-target]");
  ASSERT_NE(point.x, 0) << "nothing on screen for " << find;
  pointer.click(point.x, point.y);
}

struct HistoryFixture {
  fs::path path;
  std::string first;
  std::string second;
  std::string third;
  std::string stash;
};

// First commit: a.txt and docs/b.md; Second: a.txt's third line changed and src/deep/c.txt;
// Third: docs/b.md changed. A stash of a change to a.txt; the working tree is clean.
HistoryFixture make_history(const fs::path& folder) {
  fs::create_directories(folder);
  git(folder, {"init", "--quiet", "--initial-branch=main"});
  write_fixture_file(folder / "a.txt", "one\ntwo\nthree little pigs\nfour\nfive\n");
  write_fixture_file(folder / "docs/b.md", "# Notes\n");
  git(folder, {"add", "--", "a.txt", "docs"}, 1);
  git(folder, {"commit", "--quiet", "-m", "First commit"}, 1);
  write_fixture_file(folder / "a.txt", "one\ntwo\nthree big pigs\nfour\nfive\n");
  write_fixture_file(folder / "src/deep/c.txt", "deep\n");
  git(folder, {"add", "--", "a.txt", "src"}, 2);
  git(folder, {"commit", "--quiet", "-m", "Second commit", "-m", "The pigs grew."}, 2);
  write_fixture_file(folder / "docs/b.md", "# Notes\n\nMore notes.\n");
  git(folder, {"add", "--", "docs"}, 3);
  git(folder, {"commit", "--quiet", "-m", "Third commit"}, 3);
  write_fixture_file(folder / "a.txt", "one\ntwo\nthree big pigs\nfour\nfive\nsix stashed\n");
  git(folder, {"stash", "push", "--quiet", "-m", "six"}, 4);
  return {folder, git(folder, {"rev-parse", "HEAD~2"}), git(folder, {"rev-parse", "HEAD~1"}),
          git(folder, {"rev-parse", "HEAD"}), git(folder, {"rev-parse", "refs/stash"})};
}

TEST(DiffReviewJourney, ACommitAComparisonAndAStashShowTheirDetailsAndFilesWithBlame) {
  testing::TempDir place;
  HistoryFixture fixture = make_history(place.path() / "history");
  WindowSession session("diff-review-details");
  FakePointer pointer(session.display());
  FakeKeyboard keyboard(session.display());
  ASSERT_TRUE(pointer.ready() && keyboard.ready()) << "the XTest extension could not be loaded";
  open_repository(session, fixture.path, fixture.third);

  // The head commit's details stand beside the history.
  auto head = session.in_page(review_page(R"JS(
    await wait(() => subject() === "Third commit", 15000, "the head commit's details");
    return { files: files(), id: el(".commit-review dd code").textContent };
  )JS"));
  ASSERT_TRUE(head.has_value()) << head.error();
  EXPECT_EQ((*head)["files"], Json::array({"docs", "Mb.md+2 −0"}));
  EXPECT_EQ((*head)["id"], fixture.third);

  // A click on the second commit: its message, and its files as a tree with the folder chain
  // merged; then as a list.
  click_on(session, pointer, row_selector(fixture.second));
  auto second = session.in_page(review_page(R"JS(
    await wait(() => subject() === "Second commit", 15000, "the second commit's details");
    const tree = files();
    return { tree, body: el(".commit-review .details-body")?.textContent ?? null };
  )JS"));
  ASSERT_TRUE(second.has_value()) << second.error();
  EXPECT_EQ((*second)["tree"], Json::array({"src/deep", "Ac.txt+1 −0", "Ma.txt+1 −1"}))
      << (*second)["tree"];
  EXPECT_EQ((*second)["body"], "The pigs grew.");
  screenshot(session, "diff-review-commit-details");
  click_found(session, pointer, "byText('.commit-review .draft-view-switch button', 'List')");
  auto listed = session.in_page(review_page(R"JS(
    await wait(() => files()[0] === "Ma.txt+1 −1", 5000, "the list view");
    return files();
  )JS"));
  ASSERT_TRUE(listed.has_value()) << listed.error();
  EXPECT_EQ(*listed, Json::array({"Ma.txt+1 −1", "Asrc/deep/c.txt+1 −0"}));

  // a.txt opens in the overlay: unified, then split with the changed word marked on each side.
  click_found(session, pointer, "el(\".commit-file[data-path='a.txt']\")");
  auto unified = session.in_page(review_page(R"JS(
    await wait(() => rows("addition").length === 1, 10000, "the commit's patch");
    return { side: el(".review-overlay-side").textContent, added: rows("addition"), removed: rows("deletion") };
  )JS"));
  ASSERT_TRUE(unified.has_value()) << unified.error();
  EXPECT_EQ((*unified)["side"], fixture.second.substr(0, 7));
  EXPECT_EQ((*unified)["added"], Json::array({"+three big pigs"}));
  EXPECT_EQ((*unified)["removed"], Json::array({"-three little pigs"}));
  click_found(session, pointer, "byText('.diff-toolbar button', 'Split')");
  auto split = session.in_page(review_page(R"JS(
    await wait(() => el(".diff-scroll.split"), 5000, "the split view");
    return {
      left: all(".patch-line.pair .deletion-side mark.word-change").map((node) => node.textContent),
      right: all(".patch-line.pair .addition-side mark.word-change").map((node) => node.textContent),
    };
  )JS"));
  ASSERT_TRUE(split.has_value()) << split.error();
  EXPECT_EQ((*split)["left"], Json::array({"little"}));
  EXPECT_EQ((*split)["right"], Json::array({"big"}));
  screenshot(session, "diff-review-commit-split");

  // The blame column: every shown line of the new side with its commit's author.
  click_found(session, pointer, "byText('.diff-toolbar button', 'Blame')");
  auto blamed = session.in_page(review_page(R"JS(
    await wait(() => all("button.diff-blame").length === 5, 10000, "the blame of the five new lines");
    return all("button.diff-blame").map((node) => node.title.split(" · ")[2]);
  )JS"));
  ASSERT_TRUE(blamed.has_value()) << blamed.error();
  EXPECT_EQ(*blamed, Json::array({"First commit", "First commit", "Second commit", "First commit",
                                  "First commit"}));
  screenshot(session, "diff-review-blame");
  click_found(session, pointer, "byText('.diff-toolbar button', 'Blame')");
  click_found(session, pointer, "byText('.diff-toolbar button', 'Unified')");
  click_on(session, pointer, ".review-overlay [aria-label='Close file diff']");

  // A comparison of the first and the third commit: the files of both changes.
  click_on(session, pointer, row_selector(fixture.first));
  right_click_row(session, pointer, fixture.third);
  auto compared = session.in_page(review_page(R"JS(
    click(await wait(() => menuItem("Compare diff"), 5000, "the commit menu"));
    await wait(() => el(".commit-review[data-kind='compare']") && files().length === 3, 15000, "the comparison");
    return { files: files(), subject: subject() };
  )JS"));
  ASSERT_TRUE(compared.has_value()) << compared.error();
  EXPECT_EQ((*compared)["files"],
            Json::array({"Ma.txt+1 −1", "Mdocs/b.md+2 −0", "Asrc/deep/c.txt+1 −0"}));
  EXPECT_EQ((*compared)["subject"],
            "Comparing " + fixture.first.substr(0, 7) + " to " + fixture.third.substr(0, 7));
  screenshot(session, "diff-review-comparison");
  click_on(session, pointer, ".history-compare-bar [aria-label='Close comparison']");

  // The stash row: the stash's details and its patch.
  click_on(session, pointer, ".commit-graph-rows [data-row-id='stash:" + fixture.stash + "']");
  auto stash = session.in_page(review_page(R"JS(
    await wait(() => el(".commit-review[data-kind='stash']") && files().includes("Ma.txt+1 −0"), 15000, "the stash's details");
    return { subject: subject(), reference: el(".details-reference")?.textContent ?? null };
  )JS"));
  ASSERT_TRUE(stash.has_value()) << stash.error();
  EXPECT_EQ((*stash)["subject"], "On main: six");
  EXPECT_EQ((*stash)["reference"], " stash@{0}");
  click_found(session, pointer, "el(\".commit-file[data-path='a.txt']\")");
  auto stashed = session.in_page(review_page(R"JS(
    await wait(() => rows("addition").length === 1, 10000, "the stash's patch");
    return { side: el(".review-overlay-side").textContent, added: rows("addition") };
  )JS"));
  ASSERT_TRUE(stashed.has_value()) << stashed.error();
  EXPECT_EQ((*stashed)["side"], "stash@{0}");
  EXPECT_EQ((*stashed)["added"], Json::array({"+six stashed"}));
  screenshot(session, "diff-review-stash");
}

// One file of 100 lines with lines 5, 40 and 75 changed in the working tree: three hunks.
fs::path make_three_hunks(const fs::path& folder) {
  fs::create_directories(folder);
  git(folder, {"init", "--quiet", "--initial-branch=main"});
  write_fixture_file(folder / "f.txt", numbered_lines(100));
  git(folder, {"add", "--", "f.txt"}, 1);
  git(folder, {"commit", "--quiet", "-m", "Numbers"}, 1);
  write_fixture_file(folder / "f.txt", numbered_lines(100, {5, 40, 75}));
  return folder;
}

TEST(DiffReviewJourney, TheSecondOfThreeHunksIsStagedAloneThenALineIsStagedAndOneDiscarded) {
  testing::TempDir place;
  fs::path repository = make_three_hunks(place.path() / "hunks");
  WindowSession session("diff-review-hunks");
  FakePointer pointer(session.display());
  ASSERT_TRUE(pointer.ready()) << "the XTest extension could not be loaded";
  ASSERT_NO_FATAL_FAILURE(open_unstaged_file(session, pointer, repository, "f.txt"));

  auto shown = session.in_page(review_page(R"JS(
    await wait(() => all(".review-overlay .patch-line.hunk").length === 3, 10000, "three hunks");
    return { count: el(".diff-hunk-count").textContent, added: rows("addition") };
  )JS"));
  ASSERT_TRUE(shown.has_value()) << shown.error();
  EXPECT_EQ((*shown)["count"], "0/3");
  EXPECT_EQ((*shown)["added"],
            Json::array({"+line 5 changed", "+line 40 changed", "+line 75 changed"}));
  screenshot(session, "diff-review-three-hunks");

  click_found(session, pointer,
              "all('.review-overlay .patch-line.hunk')[1].querySelector('.diff-hunk-action')");
  auto staged = session.in_page(review_page(R"JS(
    await wait(() => all(".review-overlay .patch-line.hunk").length === 2 && rows("addition").length === 2, 10000, "two hunks left");
    return rows("addition");
  )JS"));
  ASSERT_TRUE(staged.has_value()) << staged.error();
  EXPECT_EQ(*staged, Json::array({"+line 5 changed", "+line 75 changed"}));
  std::string cached = git(repository, {"diff", "--cached", "--unified=0", "--no-color"});
  EXPECT_EQ(cached.substr(cached.find("@@")), "@@ -40 +40 @@ line 39\n-line 40\n+line 40 changed");
  screenshot(session, "diff-review-hunk-staged");

  // The added half of line 75 goes to the index: the index holds both the old and the new line.
  click_found(session, pointer,
              "all('.review-overlay .patch-line.addition').find((node) => "
              "node.textContent.includes('line 75 changed')).querySelector(\"[aria-label='Stage "
              "line']\")");
  auto line_staged = session.in_page(review_page(R"JS(
    await wait(() => !rows("addition").includes("+line 75 changed"), 10000, "the staged line");
    return rows("deletion");
  )JS"));
  ASSERT_TRUE(line_staged.has_value()) << line_staged.error();
  EXPECT_EQ(git(repository, {"show", ":0:f.txt"}), [] {
    std::string text = numbered_lines(100, {40});
    std::string old_line = "line 75\n";
    text.insert(text.find(old_line) + old_line.size(), "line 75 changed\n");
    text.pop_back();
    return text;
  }());

  // Discarding the removed half of line 5 writes the old line back in the working tree; the
  // window's own dialog asks first.
  click_found(session, pointer,
              "all('.review-overlay .patch-line.deletion').find((node) => "
              "node.textContent.includes('line 5')).querySelector(\"[aria-label='Discard "
              "line']\")");
  std::string question = prompt_text(session);
  ASSERT_FALSE(question.empty()) << "no prompt showed";
  EXPECT_EQ(question, "Discard the selected line in \"f.txt\"? This cannot be undone.");
  screenshot(session, "diff-review-line-discard-question");
  answer_prompt(session, true);
  auto discarded = session.in_page(review_page(R"JS(
    await wait(() => !rows("addition").includes("+line 5 changed"), 10000, "the discarded line");
    return rows("addition");
  )JS"));
  ASSERT_TRUE(discarded.has_value()) << discarded.error();
  EXPECT_EQ(read_fixture_file(repository / "f.txt"), numbered_lines(100, {40, 75}));
  screenshot(session, "diff-review-line-discarded");
  auto main = session.x().window_with_role("main");
  ASSERT_TRUE(main.has_value());
  EXPECT_EQ(session.x().pop_ups_over(*main), 0);
}

// Where the caret stands once the line editor has the focus and holds `text`; -1 when it never
// does.
int editor_caret_once_it_holds(WindowSession& session, const std::string& text) {
  auto caret = session.in_page(review_page("const text = " + Json(text).dump() + R"JS(;
    await wait(() => document.activeElement?.classList.contains("diff-line-editor") &&
      document.activeElement.value === text, 10000, "the editor holding " + text);
    return document.activeElement.selectionStart;
  )JS"));
  EXPECT_TRUE(caret.has_value()) << caret.error();
  return caret.value_or(Json(-1)).get<int>();
}

// The selector of the shown row of the unstaged patch whose new line is `line`.
std::string new_line_row(int line) {
  return ".review-overlay .patch-line[data-new-line='" + std::to_string(line) + "']";
}

TEST(DiffReviewJourney, LinesAreEditedSplitJoinedAndDraggedInPlaceWithTheBytesOnDisk) {
  testing::TempDir place;
  fs::path repository = place.path() / "edits";
  fs::create_directories(repository);
  git(repository, {"init", "--quiet", "--initial-branch=main"});
  write_fixture_file(repository / "f.txt", "alpha\nbeta\ngamma\ndelta\n");
  git(repository, {"add", "--", "f.txt"}, 1);
  git(repository, {"commit", "--quiet", "-m", "Greek"}, 1);
  write_fixture_file(repository / "f.txt", "alpha\nbeta two\ngamma\ndelta\nepsilon\n");
  WindowSession session("diff-review-edits");
  FakePointer pointer(session.display());
  FakeKeyboard keyboard(session.display());
  ASSERT_TRUE(pointer.ready() && keyboard.ready()) << "the XTest extension could not be loaded";
  ASSERT_NO_FATAL_FAILURE(open_unstaged_file(session, pointer, repository, "f.txt"));
  auto shown = session.in_page(review_page(R"JS(
    await wait(() => rows("addition").length === 2, 10000, "the patch");
    return el(".patch-line[data-new-line='3'] .patch-code").title;
  )JS"));
  ASSERT_TRUE(shown.has_value()) << shown.error();
  EXPECT_EQ(*shown, "Double-click to edit line");

  const auto open_editor = [&](int line) {
    ScreenPoint point = on_screen(session, new_line_row(line) + " .patch-code");
    ASSERT_NE(point.x, 0);
    pointer.click(point.x, point.y);
    pointer.click(point.x, point.y);
    auto editing = session.in_page(review_page(R"JS(
      await wait(() => document.activeElement?.classList.contains("diff-line-editor"), 5000, "the line editor");
      return document.activeElement.value;
    )JS"));
    ASSERT_TRUE(editing.has_value()) << editing.error();
  };
  const auto wait_for_file = [&](const std::string& text) {
    ASSERT_TRUE(wait_until([&] { return read_fixture_file(repository / "f.txt") == text; }, 10s))
        << read_fixture_file(repository / "f.txt");
  };

  // A double-click edits "gamma" in place; Enter saves it.
  open_editor(3);
  keyboard.chord({XK_Control_L, XK_a});
  keyboard.type("omega");
  keyboard.chord({XK_Return});
  wait_for_file("alpha\nbeta two\nomega\ndelta\nepsilon\n");
  screenshot(session, "diff-review-line-edited");

  // Shift+Enter after "beta" splits the line and goes on editing the new one at its start;
  // Backspace there joins the two again.
  open_editor(2);
  keyboard.chord({XK_Home});
  for (int step = 0; step < 4; ++step) keyboard.chord({XK_Right});
  keyboard.chord({XK_Shift_L, XK_Return});
  wait_for_file("alpha\nbeta\n two\nomega\ndelta\nepsilon\n");
  EXPECT_EQ(editor_caret_once_it_holds(session, " two"), 0);
  screenshot(session, "diff-review-line-split");
  keyboard.chord({XK_BackSpace});
  wait_for_file("alpha\nbeta two\nomega\ndelta\nepsilon\n");
  EXPECT_EQ(editor_caret_once_it_holds(session, "beta two"), 4);
  keyboard.chord({XK_Escape});

  // The handle of "epsilon" dragged onto the upper half of "alpha" moves it before that line.
  auto placed = session.in_page(review_page(R"JS(
    await wait(() => el(".patch-line[data-new-line='5'] .diff-drag-handle") && !el(".diff-line-editor"), 10000, "the handle");
    const handle = el(".patch-line[data-new-line='5'] .diff-drag-handle").getBoundingClientRect();
    const target = el(".patch-line[data-new-line='1']").getBoundingClientRect();
    return { fromX: handle.left + handle.width / 2, fromY: handle.top + handle.height / 2,
             toX: target.left + target.width / 2, toY: target.top + 4 };
  )JS"));
  ASSERT_TRUE(placed.has_value()) << placed.error();
  auto main = session.x().window_with_role("main");
  ASSERT_TRUE(main.has_value());
  pointer.drag(main->x + static_cast<int>((*placed)["fromX"].get<double>()),
               main->y + static_cast<int>((*placed)["fromY"].get<double>()),
               main->x + static_cast<int>((*placed)["toX"].get<double>()),
               main->y + static_cast<int>((*placed)["toY"].get<double>()));
  wait_for_file("epsilon\nalpha\nbeta two\nomega\ndelta\n");
  screenshot(session, "diff-review-line-moved");
  // The pointer rests where the line was dropped; no tooltip pops up there over the moved lines.
  EXPECT_EQ(session.x().pop_ups_over(*main), 0);
  EXPECT_EQ(git(repository, {"diff", "--cached", "--name-only"}), "");
}

// Lines a to j on main; main and topic both change b and h, so merging topic stops on two
// conflicts in f.txt.
fs::path make_conflict(const fs::path& folder) {
  fs::create_directories(folder);
  git(folder, {"init", "--quiet", "--initial-branch=main"});
  write_fixture_file(folder / "f.txt", "a\nb\nc\nd\ne\nf\ng\nh\ni\nj\n");
  git(folder, {"add", "--", "f.txt"}, 1);
  git(folder, {"commit", "--quiet", "-m", "Letters"}, 1);
  git(folder, {"checkout", "--quiet", "-b", "topic"}, 2);
  write_fixture_file(folder / "f.txt", "a\nb topic\nc\nd\ne\nf\ng\nh topic\ni\nj\n");
  git(folder, {"commit", "--quiet", "-am", "Topic letters"}, 2);
  git(folder, {"checkout", "--quiet", "main"}, 3);
  write_fixture_file(folder / "f.txt", "a\nb main\nc\nd\ne\nf\ng\nh main\ni\nj\n");
  git(folder, {"commit", "--quiet", "-am", "Main letters"}, 3);
  testing::ProgramOptions options;
  options.environment = {{"GIT_CONFIG_GLOBAL", "/dev/null"}, {"GIT_CONFIG_NOSYSTEM", "1"}};
  testing::ProgramResult merged =
      testing::run_program({"/usr/bin/git", "-C", folder.string(), "-c", "user.name=Fixture", "-c",
                            "user.email=fixture@example.invalid", "merge", "--no-edit", "topic"},
                           options);
  EXPECT_NE(merged.exit_status, 0) << "the merge was meant to stop on its conflicts";
  return folder;
}

// Opens the repository stopped in its merge and f.txt from the recovery pane's conflicted list
// in the conflict view.
void open_conflict_view(WindowSession& session, FakePointer& pointer, const fs::path& repository) {
  wait_for_main_window(session);
  session.queue_chooser_answers({repository.string()});
  auto opened = session.in_page(review_page(open_from_file_system_steps() + R"JS(
    await wait(() => byText(".recovery-pane .recovery-open", "f.txt"), 20000, "the conflicted file");
    return true;
  )JS"),
                                30s);
  ASSERT_TRUE(opened.has_value()) << opened.error();
  click_found(session, pointer, "byText('.recovery-pane .recovery-open', 'f.txt')");
  auto shown = session.in_page(review_page(R"JS(
    await wait(() => all(".conflict-view .conflict-block").length === 2, 10000, "two conflict blocks");
    return {
      heading: el(".conflict-heading strong").textContent,
      labels: all(".conflict-heading button").map((node) => node.textContent),
      result: all(".conflict-result-input").map((node) => node.value),
    };
  )JS"));
  ASSERT_TRUE(shown.has_value()) << shown.error();
  EXPECT_EQ((*shown)["heading"], "1 / 2 conflicts");
  EXPECT_EQ((*shown)["labels"], Json::array({"main", "topic"}));
  EXPECT_EQ((*shown)["result"], Json::array({"b main", "h main"}));
}

TEST(DiffReviewJourney, PickingAllIncomingAndStagingWritesTheIncomingFileAndStagesIt) {
  testing::TempDir place;
  fs::path repository = make_conflict(place.path() / "conflict");
  WindowSession session("diff-review-conflict");
  FakePointer pointer(session.display());
  ASSERT_TRUE(pointer.ready()) << "the XTest extension could not be loaded";
  open_conflict_view(session, pointer, repository);
  screenshot(session, "diff-review-conflict-view");

  click_found(session, pointer, "all('.conflict-heading button')[1]");
  auto picked = session.in_page(review_page(R"JS(
    await wait(() => all(".conflict-result-input").map((node) => node.value).join() === "b topic,h topic", 5000, "the incoming side picked");
    return true;
  )JS"));
  ASSERT_TRUE(picked.has_value()) << picked.error();
  // Nothing is written while the resolution is only planned.
  EXPECT_NE(read_fixture_file(repository / "f.txt").find("<<<<<<<"), std::string::npos);
  screenshot(session, "diff-review-conflict-picked");

  click_found(session, pointer,
              "byText(\".recovery-section[aria-label='Needs resolution'] button\", 'Stage')");
  ASSERT_TRUE(wait_until([&] { return git(repository, {"ls-files", "--unmerged"}).empty(); }, 15s));
  EXPECT_EQ(read_fixture_file(repository / "f.txt"), "a\nb topic\nc\nd\ne\nf\ng\nh topic\ni\nj\n");
  EXPECT_EQ(git(repository, {"show", ":0:f.txt"}), "a\nb topic\nc\nd\ne\nf\ng\nh topic\ni\nj");
  auto staged = session.in_page(review_page(R"JS(
    await wait(() => el(".review-overlay-side")?.textContent === "Staged" && rows("addition").length > 0, 10000, "the staged side");
    return rows("addition");
  )JS"));
  ASSERT_TRUE(staged.has_value()) << staged.error();
  EXPECT_EQ(*staged, Json::array({"+b topic", "+h topic"}));
  screenshot(session, "diff-review-conflict-accepted");
}

TEST(DiffReviewJourney, AnOutsideEditBeforeStagingIsRefusedWithAMessageAndWritesNothing) {
  testing::TempDir place;
  fs::path repository = make_conflict(place.path() / "outside");
  WindowSession session("diff-review-conflict-outside");
  FakePointer pointer(session.display());
  ASSERT_TRUE(pointer.ready()) << "the XTest extension could not be loaded";
  open_conflict_view(session, pointer, repository);
  click_found(session, pointer, "all('.conflict-heading button')[1]");

  // An editor changes the file after it was reviewed.
  std::string edited = "edited elsewhere\n" + read_fixture_file(repository / "f.txt");
  write_fixture_file(repository / "f.txt", edited);
  click_found(session, pointer,
              "byText(\".recovery-section[aria-label='Needs resolution'] button\", 'Stage')");
  auto refused = session.in_page(review_page(R"JS(
    await wait(() => el(".conflict-error"), 10000, "the refusal");
    return { message: el(".conflict-error").textContent, result: all(".conflict-result-input").map((node) => node.value) };
  )JS"));
  ASSERT_TRUE(refused.has_value()) << refused.error();
  EXPECT_EQ((*refused)["message"],
            "\"f.txt\" changed outside the app. The remaining conflicts have been refreshed; "
            "review them before accepting the resolution.");
  // The plan is dropped: the refreshed conflicts start from the current side again.
  EXPECT_EQ((*refused)["result"], Json::array({"b main", "h main"}));
  EXPECT_EQ(read_fixture_file(repository / "f.txt"), edited);
  EXPECT_NE(git(repository, {"ls-files", "--unmerged"}), "");
  screenshot(session, "diff-review-conflict-outside-edit");
}

// A commit that touches three files: "needle" twice in b.txt's new lines, once in a.txt's changed
// line 25 and once in its line 2, which hunk mode hides; z.txt holds none. a.txt is longer than
// the window.
fs::path make_needles(const fs::path& folder) {
  fs::create_directories(folder);
  git(folder, {"init", "--quiet", "--initial-branch=main"});
  std::string a = numbered_lines(60);
  a.replace(a.find("line 2\n"), 7, "line 2 needle\n");
  write_fixture_file(folder / "a.txt", a);
  write_fixture_file(folder / "b.txt", "alpha\n");
  write_fixture_file(folder / "z.txt", "nothing\n");
  git(folder, {"add", "--", "a.txt", "b.txt", "z.txt"}, 1);
  git(folder, {"commit", "--quiet", "-m", "Haystack"}, 1);
  a.replace(a.find("line 25\n"), 8, "line 25 needle\n");
  write_fixture_file(folder / "a.txt", a);
  write_fixture_file(folder / "b.txt", "alpha\nneedle one\nneedle two\n");
  write_fixture_file(folder / "z.txt", "still nothing\n");
  git(folder, {"add", "--", "a.txt", "b.txt", "z.txt"}, 2);
  git(folder, {"commit", "--quiet", "-m", "Needles"}, 2);
  return folder;
}

// The find bar's count, the open file, the scope's pressed button and the marked match's line.
const char* const kFindState = R"JS(
    const state = () => ({
      count: el(".diff-find-count")?.textContent ?? null,
      path: el(".review-overlay-path")?.textContent ?? null,
      full: byText(".diff-toolbar button", "Full")?.getAttribute("aria-pressed") === "true",
      active: el(".find-match.active")?.closest(".patch-line")?.querySelector(".patch-code")?.textContent ?? null,
    });
  )JS";

TEST(DiffReviewJourney, AFindOverAllFilesOfACommitStepsThroughEveryMatchingFileInFull) {
  testing::TempDir place;
  fs::path repository = make_needles(place.path() / "needles");
  WindowSession session("diff-review-commit-find");
  FakePointer pointer(session.display());
  FakeKeyboard keyboard(session.display());
  ASSERT_TRUE(pointer.ready() && keyboard.ready()) << "the XTest extension could not be loaded";
  open_repository(session, repository, git(repository, {"rev-parse", "HEAD"}));
  click_found(session, pointer, "el(\".commit-file[data-path='a.txt']\")");
  auto opened = session.in_page(review_page(R"JS(
    await wait(() => rows("addition").length === 1, 10000, "a.txt's patch");
    return true;
  )JS"));
  ASSERT_TRUE(opened.has_value()) << opened.error();

  // Ctrl+F finds the one match hunk mode shows of a.txt.
  keyboard.chord({XK_Control_L, XK_f});
  auto focused = session.in_page(review_page(R"JS(
    await wait(() => document.activeElement?.getAttribute("aria-label") === "Find in current file", 5000, "the find field");
    return true;
  )JS"));
  ASSERT_TRUE(focused.has_value()) << focused.error();
  keyboard.type("needle");
  auto in_file = session.in_page(review_page(std::string(kFindState) + R"JS(
    await wait(() => state().count === "1/1", 5000, "the match in the file");
    return state();
  )JS"));
  ASSERT_TRUE(in_file.has_value()) << in_file.error();
  EXPECT_EQ((*in_file)["active"], "+line 25 needle");
  EXPECT_EQ((*in_file)["full"], false);

  // All files in commit: four matches in two files, the first at a.txt's line 2, shown in full.
  click_found(session, pointer,
              "byText('.diff-find label', 'All files in commit').querySelector('input')");
  auto run = session.in_page(review_page(std::string(kFindState) + R"JS(
    await wait(() => state().count === "1/4" && state().active === " line 2 needle", 15000, "the run's first match");
    return state();
  )JS"));
  ASSERT_TRUE(run.has_value()) << run.error();
  EXPECT_EQ((*run)["path"], "a.txt");
  EXPECT_EQ((*run)["full"], true);
  screenshot(session, "diff-review-commit-find-first");

  // A click low on the minimap scrolls the file there, and its frame follows.
  auto strip = session.in_page(review_page(R"JS(
    const box = el(".diff-minimap").getBoundingClientRect();
    return { x: box.left + box.width / 2, y: box.top + box.height * 0.9 };
  )JS"));
  ASSERT_TRUE(strip.has_value()) << strip.error();
  auto main = session.x().window_with_role("main");
  ASSERT_TRUE(main.has_value());
  pointer.click(main->x + static_cast<int>((*strip)["x"].get<double>()),
                main->y + static_cast<int>((*strip)["y"].get<double>()));
  auto scrolled = session.in_page(review_page(R"JS(
    const scroller = el(".review-overlay .diff-scroll");
    await wait(() => scroller.scrollTop > 0 && parseFloat(el(".diff-minimap-viewport").style.top) > 20, 5000, "the minimap's scroll");
    return { bottom: scroller.scrollTop + scroller.clientHeight >= scroller.scrollHeight - 1, first: el(".review-overlay .patch-line[data-new-line='1']") !== null };
  )JS"));
  ASSERT_TRUE(scrolled.has_value()) << scrolled.error();
  EXPECT_EQ((*scrolled)["bottom"], true);
  EXPECT_EQ((*scrolled)["first"], false) << "the first line is still drawn";
  screenshot(session, "diff-review-minimap-scrolled");

  // Enter in the field: a.txt's second match, then b.txt opens at its first.
  click_on(session, pointer, ".diff-find input[aria-label='Find in current file']");
  keyboard.chord({XK_Return});
  keyboard.chord({XK_Return});
  auto next_file = session.in_page(review_page(std::string(kFindState) + R"JS(
    await wait(() => state().count === "3/4" && state().path === "b.txt" && state().active === "+needle one", 10000, "b.txt's first match");
    return state();
  )JS"));
  ASSERT_TRUE(next_file.has_value()) << next_file.error();
  EXPECT_EQ((*next_file)["full"], true);
  screenshot(session, "diff-review-commit-find-next-file");

  // Past the last match the run starts again in a.txt; Shift+Enter goes back to b.txt.
  keyboard.chord({XK_Return});
  keyboard.chord({XK_Return});
  auto wrapped = session.in_page(review_page(std::string(kFindState) + R"JS(
    await wait(() => state().count === "1/4" && state().path === "a.txt", 10000, "the run wrapped");
    return state();
  )JS"));
  ASSERT_TRUE(wrapped.has_value()) << wrapped.error();
  keyboard.chord({XK_Shift_L, XK_Return});
  auto back = session.in_page(review_page(std::string(kFindState) + R"JS(
    await wait(() => state().count === "4/4" && state().path === "b.txt", 10000, "back to b.txt's last match");
    return state().active;
  )JS"));
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ(*back, "+needle two");

  // Escape closes the find and puts the hunk mode back.
  keyboard.chord({XK_Escape});
  auto closed = session.in_page(review_page(std::string(kFindState) + R"JS(
    await wait(() => !el(".diff-find") && !state().full, 5000, "the find closed in hunk mode");
    return state().path;
  )JS"));
  ASSERT_TRUE(closed.has_value()) << closed.error();
  EXPECT_EQ(*closed, "b.txt");
  screenshot(session, "diff-review-commit-find-closed");
}

// f.txt of five lines; the second commit edits line 3, the third line 5; no stash.
HistoryFixture make_blame_history(const fs::path& folder) {
  fs::create_directories(folder);
  git(folder, {"init", "--quiet", "--initial-branch=main"});
  write_fixture_file(folder / "f.txt", "one\ntwo\nthree\nfour\nfive\n");
  git(folder, {"add", "--", "f.txt"}, 1);
  git(folder, {"commit", "--quiet", "-m", "First commit"}, 1);
  write_fixture_file(folder / "f.txt", "one\ntwo\nthree edited\nfour\nfive\n");
  git(folder, {"commit", "--quiet", "-am", "Second commit"}, 2);
  write_fixture_file(folder / "f.txt", "one\ntwo\nthree edited\nfour\nfive edited\n");
  git(folder, {"commit", "--quiet", "-am", "Third commit"}, 3);
  return {folder, git(folder, {"rev-parse", "HEAD~2"}), git(folder, {"rev-parse", "HEAD~1"}),
          git(folder, {"rev-parse", "HEAD"}), ""};
}

// What the review shows: the details' subject, the overlay's file and side, its file bar, hunk
// headers and minimap, the flashed line and the banner.
const char* const kReviewState = R"JS(
    const review = () => ({
      subject: subject(),
      path: el(".review-overlay-path")?.textContent ?? null,
      side: el(".review-overlay-side")?.textContent ?? null,
      badge: el(".diff-file-badge")?.textContent ?? null,
      mode: el(".diff-file-mode")?.textContent ?? null,
      headers: all(".review-overlay .diff-hunk-text").map((node) => node.textContent),
      raw: all(".review-overlay .patch-line").filter((node) => /^(diff --git|index |--- |\+\+\+ |new file mode)/.test(node.textContent)).length,
      markers: all(".diff-minimap-marker").map((node) => node.className.split(" ")[1]),
      flashed: el(".patch-line.comment-target .patch-code")?.textContent ?? null,
      banner: el(".blame-investigation-bar span")?.textContent ?? null,
    });
    const blameOf = (line) => el(`.review-overlay .patch-line[data-new-line='${line}'] button.diff-blame`);
  )JS";

// Clicks the blame of new line `line` in the open diff and waits for `subject`'s details with its
// file open at `flashed`; what the review then shows.
Json follow_blame(WindowSession& session, FakePointer& pointer, int line,
                  const std::string& subject, const std::string& flashed) {
  click_found(session, pointer,
              "el(\".review-overlay .patch-line[data-new-line='" + std::to_string(line) +
                  "'] button.diff-blame\")");
  auto followed = session.in_page(review_page(std::string(kReviewState) +
                                              "const subjectWanted = " + Json(subject).dump() +
                                              ", flashedWanted = " + Json(flashed).dump() + R"JS(;
    await wait(() => review().subject === subjectWanted && review().flashed === flashedWanted, 15000, "the blamed commit's file at its line");
    return review();
  )JS"));
  EXPECT_TRUE(followed.has_value()) << followed.error();
  return followed.value_or(Json());
}

TEST(DiffReviewJourney, ABlamedLineIsFollowedIntoItsCommitsAndBackToWhereItStarted) {
  testing::TempDir place;
  HistoryFixture fixture = make_blame_history(place.path() / "blame");
  WindowSession session("diff-review-blame-investigation");
  FakePointer pointer(session.display());
  ASSERT_TRUE(pointer.ready()) << "the XTest extension could not be loaded";
  open_repository(session, fixture.path, fixture.third);
  click_found(session, pointer, "el(\".commit-file[data-path='f.txt']\")");

  // The third commit's patch: a file bar instead of git's header, the hunk header counting the
  // lines shown, and the minimap's marks of the changed line.
  auto third = session.in_page(review_page(std::string(kReviewState) + R"JS(
    await wait(() => rows("addition").length === 1, 10000, "the third commit's patch");
    await wait(() => review().markers.length === 2, 5000, "the minimap");
    return review();
  )JS"));
  ASSERT_TRUE(third.has_value()) << third.error();
  EXPECT_EQ((*third)["subject"], "Third commit");
  EXPECT_EQ((*third)["badge"], "Modified");
  EXPECT_EQ((*third)["mode"], "regular file");
  EXPECT_EQ((*third)["raw"], 0);
  EXPECT_EQ((*third)["headers"], Json::array({"@@ -2,4 +2,4 @@"}));
  EXPECT_EQ((*third)["markers"], Json::array({"deletion", "modification"}));
  EXPECT_EQ((*third)["banner"], nullptr);

  // The blame of line 3 names the second commit; a click follows it there, at that line.
  click_found(session, pointer, "byText('.diff-toolbar button', 'Blame')");
  auto blamed = session.in_page(review_page(std::string(kReviewState) + R"JS(
    await wait(() => blameOf(3), 10000, "the blame of line 3");
    return blameOf(3).title.split(" · ")[2];
  )JS"));
  ASSERT_TRUE(blamed.has_value()) << blamed.error();
  EXPECT_EQ(*blamed, "Second commit");
  screenshot(session, "diff-review-blame-before-investigation");
  Json second = follow_blame(session, pointer, 3, "Second commit", "+three edited");
  ASSERT_FALSE(second.is_null());
  EXPECT_EQ(second["path"], "f.txt");
  EXPECT_EQ(second["side"], fixture.second.substr(0, 7));
  EXPECT_EQ(second["banner"], "Investigating history from blame in f.txt:3.");
  screenshot(session, "diff-review-blame-investigation");

  // Line 1 goes back to the first commit, which added the file; the banner keeps the start.
  auto first_blame = session.in_page(review_page(std::string(kReviewState) + R"JS(
    await wait(() => blameOf(1), 10000, "the blame of line 1");
    return blameOf(1).title.split(" · ")[2];
  )JS"));
  ASSERT_TRUE(first_blame.has_value()) << first_blame.error();
  EXPECT_EQ(*first_blame, "First commit");
  Json first = follow_blame(session, pointer, 1, "First commit", "+one");
  ASSERT_FALSE(first.is_null());
  EXPECT_EQ(first["badge"], "Added");
  EXPECT_EQ(first["raw"], 0);
  EXPECT_EQ(first["headers"], Json::array({"@@ -0,0 +1,5 @@"}));
  EXPECT_EQ(first["banner"], "Investigating history from blame in f.txt:3.");
  screenshot(session, "diff-review-blame-first-commit");

  // Back to start: the third commit and its f.txt again, and the banner gone.
  click_found(session, pointer, "byText('.blame-investigation-bar button', 'Back to start')");
  auto restored = session.in_page(review_page(std::string(kReviewState) + R"JS(
    await wait(() => review().subject === "Third commit" && review().path === "f.txt" && rows("addition").length === 1, 15000, "the start again");
    return { ...review(), added: rows("addition") };
  )JS"));
  ASSERT_TRUE(restored.has_value()) << restored.error();
  EXPECT_EQ((*restored)["side"], fixture.third.substr(0, 7));
  EXPECT_EQ((*restored)["banner"], nullptr);
  EXPECT_EQ((*restored)["flashed"], nullptr) << "a line flashed that nobody asked for";
  EXPECT_EQ((*restored)["added"], Json::array({"+five edited"}));
  screenshot(session, "diff-review-blame-back-to-start");
}

TEST(DiffReviewJourney, TheBlameOfAnUncommittedChangeLeadsToItsCommitAndBackToTheDraft) {
  testing::TempDir place;
  HistoryFixture fixture = make_blame_history(place.path() / "draft-blame");
  write_fixture_file(fixture.path / "f.txt", "one changed\ntwo\nthree edited\nfour\nfive edited\n");
  WindowSession session("diff-review-draft-blame");
  FakePointer pointer(session.display());
  ASSERT_TRUE(pointer.ready()) << "the XTest extension could not be loaded";
  ASSERT_NO_FATAL_FAILURE(open_unstaged_file(session, pointer, fixture.path, "f.txt"));

  // Uncommitted lines are blamed at HEAD by their old numbers: line 3 is the second commit's.
  click_found(session, pointer, "byText('.diff-toolbar button', 'Blame')");
  auto blamed = session.in_page(review_page(std::string(kReviewState) + R"JS(
    await wait(() => blameOf(3) && el(".review-overlay .patch-line.addition .diff-blame")?.textContent === "Uncommitted", 10000, "the draft's blame");
    return { line3: blameOf(3).title.split(" · ")[2], side: review().side };
  )JS"));
  ASSERT_TRUE(blamed.has_value()) << blamed.error();
  EXPECT_EQ((*blamed)["line3"], "Second commit");
  EXPECT_EQ((*blamed)["side"], "Unstaged");
  Json second = follow_blame(session, pointer, 3, "Second commit", "+three edited");
  ASSERT_FALSE(second.is_null());
  EXPECT_EQ(second["side"], fixture.second.substr(0, 7));
  EXPECT_EQ(second["banner"], "Investigating history from blame in f.txt:3.");
  screenshot(session, "diff-review-draft-blame-investigation");

  // Back to start: the draft row again, with the unstaged side of f.txt open.
  click_found(session, pointer, "byText('.blame-investigation-bar button', 'Back to start')");
  auto restored = session.in_page(review_page(std::string(kReviewState) + R"JS(
    await wait(() => review().side === "Unstaged" && review().path === "f.txt" && rows("addition").length === 1, 15000, "the draft again");
    return { ...review(), added: rows("addition"), draft: el(".draft-section") !== null };
  )JS"));
  ASSERT_TRUE(restored.has_value()) << restored.error();
  EXPECT_EQ((*restored)["added"], Json::array({"+one changed"}));
  EXPECT_EQ((*restored)["draft"], true);
  EXPECT_EQ((*restored)["banner"], nullptr);
  screenshot(session, "diff-review-draft-blame-back");
}

}  // namespace
}  // namespace vellumark::e2e
