// Recomposing a branch in the real window, tried as a new user would: the branch menu starts a
// session whose banner and rows show what can move, a real drag of D onto B draws the insertion
// line and reorders the branch, Ctrl+R takes the move back, Delete drops a commit, "Fixup
// selected" folds one into its predecessor, "Squash selected" makes the rest one commit and
// "Restore original" brings the first tip back.
// The interactive rebase plan opens from the same menu: the base picker resets the rows, arrow
// keys swap them, both errors keep it from starting, and Start gives the planned history, whose
// reworded commit the review's message editor then rewords again; a plan the branch moved away
// from is refused in the dialog.
// GoogleTest and the harness come before X11, whose macros (None, Bool) would break them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "action_journey_steps.h"
#include "fake_keyboard.h"
#include "fake_pointer.h"
#include "journey_steps.h"
#include "page_script.h"
#include "window_session.h"
#include "window_steps.h"

namespace vellumark::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// main: First commit, Main change. feature, checked out: Main change, then Commit A to Commit
// D, each adding a file of its own. side (plan fixture only) points at Commit A.
JourneyFixture make_recompose_fixture(const fs::path& folder, bool with_d) {
  // main gets its two commits before feature is created, so main is the base of everything that
  // follows and main..feature holds just the lettered commits. The tests lean on that: main is the
  // row marked "boundary" in a session and the first base offered in the plan.
  JourneyFixture fixture{folder, {}};
  init_fixture_repository(folder);
  auto& ids = fixture.ids;
  ids["root"] = commit_file(folder, "README.md", "First commit", 1);
  ids["main"] = commit_file(folder, "main.txt", "Main change", 2);
  git(folder, {"switch", "--quiet", "-c", "feature"});
  // Each commit adds a file that no other commit touches, so commits can be reordered, dropped or
  // folded without a conflict. A shared file here would stop the rewrites halfway.
  ids["A"] = commit_file(folder, "a.txt", "Commit A", 3);
  ids["B"] = commit_file(folder, "b.txt", "Commit B", 4);
  ids["C"] = commit_file(folder, "c.txt", "Commit C", 5);
  // Only the session test asks for D. In the plan tests C is the tip, and ids has no entry for D
  // to look up.
  if (with_d) ids["D"] = commit_file(folder, "d.txt", "Commit D", 6);
  return fixture;
}

// Subjects on feature that main does not have, newest first and one to a line, read from git and
// not from the window. After C is dropped from A to D it gives "Commit D\nCommit B\nCommit A".
std::string branch_log(const fs::path& folder) {
  return git(folder, {"log", "--format=%s", "main..feature"});
}

// The page's helpers, with the fixture's commits as `ids`.
std::string recompose_page(const std::string& body, const Json& ids = Json::object()) {
  // The ids go in as a JavaScript constant ahead of the helpers, so a body that names ids.D needs
  // Json(ids) passed; with the default empty object ids.D is undefined. rowState tells a missing
  // row (null) from a row without a session mark ("none"). subjects sorts by row index as a
  // number, so the answer does not hang on element order. choose sets the value through the
  // prototype's own setter and sends a bubbling change event, because setting a value from a
  // script raises no event by itself.
  return page("const ids = " + ids.dump() + ";" + R"JS(
    const entryLabel = (node) => node.querySelector(".menu-entry-label")?.textContent ?? node.textContent.trim();
    const entry = (label) => all(".commit-menu button[role='menuitem']").find((node) => entryLabel(node) === label);
    const openSubmenu = async (label) => {
      click(await wait(() => entry(label), 5000, "the entry " + label));
      await wait(() => el(".commit-submenu"), 5000, "the submenu " + label);
    };
    const banner = () => el(".recompose-banner");
    const bannerButton = (label) => byText(".recompose-banner button", label);
    const rowState = (id) => {
      const node = row(id);
      if (!node) return null;
      return ["movable", "boundary", "disabled"].find((name) => node.classList.contains("is-recompose-" + name)) ?? "none";
    };
    const subjects = () => all(".commit-graph-rows .commit-row:not(.is-draft)")
      .sort((a, b) => Number(a.dataset.rowIndex) - Number(b.dataset.rowIndex))
      .map((node) => node.querySelector(".commit-subject").textContent);
    const confirmation = async () => {
      await wait(() => dialog()?.dataset.question === "confirm", 15000, "the confirmation");
      return dialogText();
    };
    const planRow = (id) => el(`.rebase-plan-row[data-commit='${id}']`);
    const planOrder = () => all(".rebase-plan-row").map((node) => node.dataset.commit);
    const planActions = () => all(".rebase-plan-row .rebase-plan-action").map((node) => node.value);
    const planErrors = () => all(".rebase-plan-errors p").map((node) => node.textContent);
    const startButton = () => byText(".rebase-plan-footer button", "Start rebase");
    const choose = (select, value) => {
      Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "value").set.call(select, value);
      select.dispatchEvent(new Event("change", { bubbles: true }));
    };
    const actionOf = (id) => planRow(id).querySelector(".rebase-plan-action");
  )JS" + body);
}

// A point of the element on the screen, at the fractions of its width and height.
ScreenPoint point_in(WindowSession& session, const std::string& selector, double across,
                     double down) {
  // The box is measured in the page's viewport. With left 100, top 200, width 40 and height 20,
  // the fractions 0.5 and 0.25 give the point 120, 205. Nothing waits here, so the element must
  // already be on the page.
  auto box = session.in_page("const r = document.querySelector(" + Json(selector).dump() +
                             ").getBoundingClientRect(); return { x: r.left + r.width * " +
                             std::to_string(across) + ", y: r.top + r.height * " +
                             std::to_string(down) + " };");
  // The pointer works in screen coordinates, so the window's position is added to the page's. This
  // counts the page as starting at the window's corner, with one page pixel to one screen pixel.
  auto main = session.x().window_with_role("main");
  // No test failure is recorded here: a caller gets a value-initialised point, and the trouble
  // shows up in its next wait or check.
  if (!box || !main) return {};
  return {main->x + static_cast<int>((*box)["x"].get<double>()),
          main->y + static_cast<int>((*box)["y"].get<double>())};
}

// The id goes into the selector as it is, inside single quotes, which suits commit hashes because
// they hold only hex digits.
std::string graph_cell(const std::string& id) {
  return ".commit-graph-rows [data-row-id='" + id + "'] .commit-cell-graph";
}

// Sets the theme attribute on the root element from a script, so neither pointer nor keyboard is
// involved and a drag in progress can be pictured in both themes. Callers go back to "dark" once
// the light picture is taken.
void set_recompose_theme(WindowSession& session, const std::string& theme) {
  auto set = session.in_page("document.documentElement.setAttribute('data-theme', '" + theme +
                             "'); return true;");
  // A failed ASSERT in a helper leaves the helper only; the calling test runs on and ends up
  // marked as failed.
  ASSERT_TRUE(set.has_value()) << set.error();
}

// Waits in the page until the history shows `expected` (subjects, newest first).
void wait_for_rows(WindowSession& session, const Json& expected) {
  // Both lists are compared as JSON text, so subjects, order and number of rows must all match;
  // the draft row is left out by subjects(). The page gives up after 30 seconds and the call after
  // 35, which leaves time for the page's own message to come back.
  auto shown = session.in_page(recompose_page("const expected = " + expected.dump() + R"JS(;
    await wait(() => JSON.stringify(subjects()) === JSON.stringify(expected), 30000, "the rows " + expected);
    return subjects();
  )JS"),
                               35s);
  ASSERT_TRUE(shown.has_value()) << shown.error();
}

// The stages share one repository and one session, and each starts from the history the last one
// left: D moves below C and is moved back, C is dropped, B is folded into A, D and A become one
// commit, and the restore returns to the first D. A stage cannot be taken out or moved without
// changing the rows and counts expected after it.
TEST(RecomposeJourney, DragUndoDeleteFixupSquashAndRestoreInOneSession) {
  testing::TempDir place;
  JourneyFixture fixture = make_recompose_fixture(place.path() / "recompose", true);
  auto& ids = fixture.ids;
  WindowSession session("recompose-session");
  FakePointer pointer(session.display());
  FakeKeyboard keyboard(session.display());
  ASSERT_TRUE(pointer.ready() && keyboard.ready()) << "the XTest extension could not be loaded";
  open_repository(session, fixture.path, ids["D"]);

  // The checked-out branch's rebase submenu rewrites its own history.
  right_click_branch(session, pointer, "feature");
  auto submenu = session.in_page(recompose_page(R"JS(
    await openSubmenu("Rebase");
    return all(".commit-submenu button").map((node) => [entryLabel(node), node.querySelector(".menu-entry-detail")?.textContent ?? null]);
  )JS"));
  ASSERT_TRUE(submenu.has_value()) << submenu.error();
  EXPECT_EQ(*submenu,
            Json::parse(R"([["Interactive rebase…","Edit the commit plan before rewriting"],
    ["Recompose…","Drag commits directly in the graph"]])"));
  // The banner and the row marks are awaited one after the other, since one may show before the
  // other. Everything is then read in the same script, so the checks below describe one moment of
  // the page.
  auto begun = session.in_page(recompose_page(R"JS(
    click(entry("Recompose…"));
    await wait(() => banner(), 15000, "the session banner");
    await wait(() => rowState(ids.D) === "movable", 5000, "the movable rows");
    return {
      text: el(".recompose-banner-text").textContent,
      title: el(".recompose-banner-text code").title,
      rows: [ids.D, ids.C, ids.B, ids.A, ids.main, ids.root].map(rowState),
      buttons: all(".recompose-banner button").map((node) => [node.textContent, node.disabled]),
      selected: selectedRows(),
    };
  )JS",
                                              Json(ids)));
  ASSERT_TRUE(begun.has_value()) << begun.error();
  EXPECT_EQ((*begun)["text"],
            "Reordering commits on feature. Drag to an insertion line; Delete "
            "removes a commit. Original " +
                ids["D"].substr(0, 8) + ".");
  EXPECT_EQ((*begun)["title"], "refs/vellumark/rebase-backups/feature");
  // Newest first: D, C, B and A can move, main's tip is the fixed base they stand on, and the root
  // commit below it is out of scope.
  EXPECT_EQ((*begun)["rows"],
            Json::array({"movable", "movable", "movable", "movable", "boundary", "disabled"}));
  // The second value of each pair is the disabled flag, so false means the button can be used.
  // With only D selected, a fixup has C to fold into, while a squash needs a second commit.
  EXPECT_EQ((*begun)["buttons"], Json::parse(R"([["Restore original",false],["Undo last",false],
    ["Fixup selected",false],["Squash selected",true],["Done",false]])"));
  EXPECT_EQ((*begun)["selected"], Json::array({ids["D"]}));
  // The backup ref must exist before the first rewrite, because it is what still names the
  // original tip after the branch has moved.
  EXPECT_EQ(git(fixture.path, {"rev-parse", "refs/vellumark/rebase-backups/feature"}), ids["D"]);

  // A row outside the scope takes no click.
  ScreenPoint root = on_screen(session, row_selector(ids["root"]));
  pointer.click(root.x, root.y);
  // That nothing happens cannot be waited for, so a fixed pause gives the click time to take
  // effect before the selection is read.
  auto still = session.in_page(page("await sleep(300); return selectedRows();"));
  ASSERT_TRUE(still.has_value()) << still.error();
  EXPECT_EQ(*still, Json::array({ids["D"]}));

  // Dragging D over the upper half of B draws the insertion line above B.
  ScreenPoint from = point_in(session, graph_cell(ids["D"]), 0.5, 0.5);
  // A quarter of the way down lies in B's upper half, which means "before" B in display order.
  // Rows run newest first, so D lands between C and B, and the branch reads C, D, B, A from the
  // top.
  ScreenPoint to = point_in(session, graph_cell(ids["B"]), 0.5, 0.25);
  // The button stays down from here until pointer.release(), as the insertion line and both
  // pictures belong to a drag that has not ended.
  pointer.press(from.x, from.y);
  pointer.glide(from.x, from.y, to.x, to.y);
  // The line's position is compared with a tolerance: with B's top at 200, a line whose top is
  // from 197 to 201 passes. The boundary row's tag is read in the same script, so both tags are
  // seen while the drag is on.
  auto line = session.in_page(recompose_page(R"JS(
    const line = await wait(() => el(".reorder-insertion-line"), 5000, "the insertion line");
    const b = row(ids.B).getBoundingClientRect();
    return { target: line.dataset.target, placement: line.dataset.placement,
             atTopOfB: Math.abs(line.getBoundingClientRect().top + 1 - b.top) <= 2,
             tags: [line.textContent, el(".commit-row.is-recompose-boundary .recompose-line-tag")?.textContent ?? null] };
  )JS",
                                             Json(ids)));
  ASSERT_TRUE(line.has_value()) << line.error();
  EXPECT_EQ((*line)["target"], ids["B"]);
  EXPECT_EQ((*line)["placement"], "before");
  EXPECT_EQ((*line)["atTopOfB"], true);
  // The two lines name themselves; their colours are not all that tells them apart.
  EXPECT_EQ((*line)["tags"], Json::parse(R"(["Drop here","Base"])"));
  screenshot(session, "recompose-drag-dark");
  set_recompose_theme(session, "light");
  screenshot(session, "recompose-drag-light");
  set_recompose_theme(session, "dark");
  // The drop happens on release, and the question that follows is the answer to it.
  pointer.release();

  auto question = session.in_page(recompose_page("return confirmation();"));
  ASSERT_TRUE(question.has_value()) << question.error();
  // Three is the number of commits from the target up to the tip: B, C and D.
  EXPECT_EQ(*question, "Reorder “Commit D” and “Commit B”?\n\nThis rewrites 3 commits on feature.");
  accept(session);
  // Waiting for the rows comes before asking git, so the log is not read while the branch is still
  // being rewritten. The two checks then cover both what the window shows and what the repository
  // holds.
  wait_for_rows(session, Json::array({"Commit C", "Commit D", "Commit B", "Commit A", "Main change",
                                      "First commit"}));
  EXPECT_EQ(branch_log(fixture.path), "Commit C\nCommit D\nCommit B\nCommit A");
  auto moved = calls_of(session, "execute_commit_reorder");
  // Exactly one call: the drag must not send the reorder again, nor send one for rows it passed on
  // the way.
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0]["source"], ids["D"]);
  EXPECT_EQ(moved[0]["target"], ids["B"]);
  EXPECT_EQ(moved[0]["placement"], "before");
  screenshot(session, "recompose-moved");

  // Ctrl+R takes the move back instead of refreshing.
  auto focused = session.in_page(page("el('.history-list').focus(); return true;"));
  ASSERT_TRUE(focused.has_value()) << focused.error();
  // Key presses go to whatever has the focus, which is why the history list is focused first.
  keyboard.chord({XK_Control_L, XK_r});
  Json undone = wait_for_toast(session, "Undid Reorder commits.", 30000);
  EXPECT_EQ(undone["text"], "Undid Reorder commits.");
  // C's place on the screen is read next, so the list has to be back in its old order before the
  // pointer is aimed.
  wait_for_rows(session, Json::array({"Commit D", "Commit C", "Commit B", "Commit A", "Main change",
                                      "First commit"}));
  // The same id, and not just the same subjects: the undo puts the branch back on the old commits.
  // The steps below count on it when they look up C and B by the ids the fixture recorded.
  EXPECT_EQ(git(fixture.path, {"rev-parse", "feature"}), ids["D"]);

  // Delete drops the focused commit.
  ScreenPoint c = on_screen(session, row_selector(ids["C"]));
  // The click makes C the commit that the Delete key acts on.
  pointer.click(c.x, c.y);
  keyboard.chord({XK_Delete});
  auto drop = session.in_page(recompose_page("return confirmation();"));
  ASSERT_TRUE(drop.has_value()) << drop.error();
  // The two commits are C itself and D, which stands on it. The tip is shortened to 7 characters
  // here, while the banner shows 8.
  EXPECT_EQ(*drop,
            "Drop “Commit C”?\n\nThis removes the commit instead of creating a revert and "
            "rewrites 2 commits on the current branch.\n\nOriginal tip: " +
                ids["D"].substr(0, 7) + "\n\nContinue?");
  accept(session);
  Json dropped = wait_for_toast(
      session, "Dropped Commit C. Original tip: " + ids["D"].substr(0, 7) + ".", 30000);
  // An error toast would have another kind; its text is printed if this fails.
  EXPECT_EQ(dropped["kind"], "message") << dropped["text"];
  // A and B lie below the dropped commit and keep their ids, so B can still be found by its
  // recorded id in the next step.
  wait_for_rows(session,
                Json::array({"Commit D", "Commit B", "Commit A", "Main change", "First commit"}));
  EXPECT_EQ(branch_log(fixture.path), "Commit D\nCommit B\nCommit A");

  // "Fixup selected" folds B into A.
  ScreenPoint b = on_screen(session, row_selector(ids["B"]));
  pointer.click(b.x, b.y);
  // The selection must be B alone before the button is pressed, or the fixup would be asked for an
  // earlier selection. The condition yields the button only once it is enabled, and false until
  // then, so the wait hands click a usable button.
  auto fixup = session.in_page(recompose_page(R"JS(
    await wait(() => selectedRows().length === 1 && selectedRows()[0] === ids.B, 5000, "B selected");
    click(await wait(() => !bannerButton("Fixup selected").disabled && bannerButton("Fixup selected"), 5000, "Fixup selected"));
    return confirmation();
  )JS",
                                              Json(ids)));
  ASSERT_TRUE(fixup.has_value()) << fixup.error();
  // B is the one listed, but three commits are rewritten: A, which takes B in, B itself, and D on
  // top of them.
  EXPECT_EQ(*fixup, "Fix up selected commits?\n\n- " + ids["B"].substr(0, 8) +
                        " Commit B\n\nEach selected commit will be folded into the commit "
                        "immediately before it and its message will be discarded.\n\nThis "
                        "rewrites 3 commits.");
  accept(session);
  wait_for_rows(session, Json::array({"Commit D", "Commit A", "Main change", "First commit"}));
  EXPECT_EQ(branch_log(fixture.path), "Commit D\nCommit A");
  // feature~1 is the folded commit, as D is the tip. It holds b.txt beside a.txt, so B's change
  // was kept though its message is gone. c.txt is missing because C was dropped, and d.txt arrives
  // only with D.
  EXPECT_EQ(git(fixture.path, {"ls-tree", "--name-only", "feature~1"}),
            "README.md\na.txt\nb.txt\nmain.txt");
  screenshot(session, "recompose-fixed-up-dark");
  set_recompose_theme(session, "light");
  screenshot(session, "recompose-fixed-up-light");
  set_recompose_theme(session, "dark");

  // "Squash selected" over D and A (Ctrl adds A to the selection) makes them one commit.
  ScreenPoint d = on_screen(session, row_selector(ids["D"]));
  pointer.click(d.x, d.y);
  auto d_selected = session.in_page(
      page("await wait(() => selectedRows().length === 1, 5000); return selectedRows();"));
  ASSERT_TRUE(d_selected.has_value()) << d_selected.error();
  const std::string new_d = (*d_selected)[0].get<std::string>();
  // Taking B in gave A a new id, so its row is found by subject. The wait above has shown that
  // just one row is called Commit A.
  auto a_row = session.in_page(recompose_page(
      "return all('.commit-graph-rows .commit-row').find((node) => "
      "node.querySelector('.commit-subject').textContent === 'Commit A').dataset.rowId;"));
  ASSERT_TRUE(a_row.has_value()) << a_row.error();
  const std::string new_a = a_row->get<std::string>();
  ScreenPoint a = on_screen(session, row_selector(new_a));
  // Control has to be down during a pointer click, so it is held and let go by hand around it.
  // Left held, it would change the meaning of every later click and key.
  keyboard.hold(XK_Control_L);
  pointer.click(a.x, a.y);
  keyboard.let_go(XK_Control_L);
  // Both rows must be selected before the button counts; until Control's click has taken effect
  // only D is.
  auto squash = session.in_page(recompose_page(R"JS(
    await wait(() => selectedRows().length === 2, 5000, "two selected commits");
    click(await wait(() => !bannerButton("Squash selected").disabled && bannerButton("Squash selected"), 5000, "Squash selected"));
    return confirmation();
  )JS"));
  ASSERT_TRUE(squash.has_value()) << squash.error();
  // The list runs newest first and names the commits by their present ids. D is the newest, so its
  // subject is the one the single commit carries afterwards.
  EXPECT_EQ(*squash, "Squash 2 selected commits into one commit?\n\n- " + new_d.substr(0, 7) +
                         " Commit D\n- " + new_a.substr(0, 7) +
                         " Commit A\n\nThe newest selected commit message becomes the new commit "
                         "message. Older selected commit subjects are appended as one-line "
                         "entries.\n\nThis rewrites the current branch history.");
  accept(session);
  Json squashed = wait_for_toast(session, "Squashed 2 commits.", 30000);
  EXPECT_EQ(squashed["kind"], "message") << squashed["text"];
  wait_for_rows(session, Json::array({"Commit D", "Main change", "First commit"}));
  EXPECT_EQ(branch_log(fixture.path), "Commit D");
  // The backup still names the first D after a move, an undo, a drop, a fixup and a squash. A
  // rewrite that moved it would leave the restore with nothing to go back to.
  EXPECT_EQ(git(fixture.path, {"rev-parse", "refs/vellumark/rebase-backups/feature"}), ids["D"]);

  // "Restore original" goes back to the first tip and ends the session.
  auto restore = session.in_page(recompose_page(R"JS(
    click(bannerButton("Restore original"));
    return confirmation();
  )JS"));
  ASSERT_TRUE(restore.has_value()) << restore.error();
  EXPECT_EQ(*restore, "Restore feature to its original tip " + ids["D"].substr(0, 8) +
                          "?\n\nThis discards every reorder, drop, squash, and fixup made during "
                          "this session.");
  accept(session);
  // The row is looked up by D's original id, so a rewritten commit with the same subject would not
  // pass. "none" then says that the row is there and its session mark is gone; a missing row would
  // give null.
  auto ended = session.in_page(recompose_page(R"JS(
    await wait(() => !banner(), 30000, "the session to end");
    await wait(() => row(ids.D), 15000, "the first tip's row");
    return rowState(ids.D);
  )JS",
                                              Json(ids)));
  ASSERT_TRUE(ended.has_value()) << ended.error();
  EXPECT_EQ(*ended, "none");
  EXPECT_EQ(git(fixture.path, {"rev-parse", "feature"}), ids["D"]);
  // The session cleans up after itself: with the backup ref deleted, git has nothing to list under
  // this prefix.
  EXPECT_EQ(git(fixture.path, {"for-each-ref", "refs/vellumark/"}), "");
  EXPECT_EQ(git(fixture.path, {"status", "--porcelain"}), "");
  screenshot(session, "recompose-restored");
}

// The dialog's rows are edited step by step, and only Start sends the plan, which the single
// recorded call at the end confirms. Later steps build on the row order and focus of earlier ones.
// The last part works on the history the rebase made, so its commits are found by subject.
TEST(RecomposeJourney, ThePlanDialogRebasesTheBranchAsPlanned) {
  testing::TempDir place;
  JourneyFixture fixture = make_recompose_fixture(place.path() / "plan", false);
  auto& ids = fixture.ids;
  // A second branch inside feature's range gives the base picker a second choice: from Commit A
  // only B and C are left to replay. It also keeps the old Commit A reachable after the rebase.
  git(fixture.path, {"branch", "side", ids["A"]});
  WindowSession session("recompose-plan");
  FakePointer pointer(session.display());
  FakeKeyboard keyboard(session.display());
  ASSERT_TRUE(pointer.ready() && keyboard.ready()) << "the XTest extension could not be loaded";
  open_repository(session, fixture.path, ids["C"]);

  right_click_branch(session, pointer, "feature");
  auto opened = session.in_page(recompose_page(R"JS(
    await openSubmenu("Rebase");
    click(entry("Interactive rebase…"));
    await wait(() => planRow(ids.A), 15000, "the plan");
    return {
      title: el(".rebase-plan-header h2").textContent,
      range: el(".rebase-plan-range").textContent,
      bases: all(".rebase-plan-base option").map((node) => node.textContent),
      order: planOrder(),
      actions: planActions(),
      start: startButton().disabled,
      history: el(".history-body") !== null,
    };
  )JS",
                                               Json(ids)));
  ASSERT_TRUE(opened.has_value()) << opened.error();
  const std::string m8 = ids["main"].substr(0, 8), a8 = ids["A"].substr(0, 8);
  EXPECT_EQ((*opened)["title"], "Interactive rebase feature");
  EXPECT_EQ((*opened)["range"], "3 commits from " + m8 + " to " + ids["C"].substr(0, 8));
  EXPECT_EQ((*opened)["bases"],
            Json::array({"main (" + m8 + ") — 3 commits", "side (" + a8 + ") — 2 commits"}));
  // The plan lists the oldest commit first, the reverse of the history rows and of branch_log.
  EXPECT_EQ((*opened)["order"], Json::array({ids["A"], ids["B"], ids["C"]}));
  EXPECT_EQ((*opened)["actions"], Json::array({"pick", "pick", "pick"}));
  EXPECT_EQ((*opened)["start"], false);
  EXPECT_EQ((*opened)["history"], false) << "the dialog stands in for the history";
  screenshot(session, "rebase-plan-dark");
  set_recompose_theme(session, "light");
  screenshot(session, "rebase-plan-light");
  set_recompose_theme(session, "dark");

  // Another base plans again from there, every row a pick; back to main the same.
  auto rebased = session.in_page(recompose_page(R"JS(
    choose(actionOf(ids.B), "reword");
    await wait(() => planRow(ids.B).querySelector(".rebase-plan-message"), 5000, "the message field");
    const message = planRow(ids.B).querySelector(".rebase-plan-message").value;
    choose(el(".rebase-plan-base select"), ids.A);
    await wait(() => planOrder().length === 2, 15000, "the plan from side");
    const fromSide = { range: el(".rebase-plan-range").textContent, order: planOrder(), actions: planActions() };
    choose(el(".rebase-plan-base select"), ids.main);
    await wait(() => planOrder().length === 3, 15000, "the plan from main");
    return { message, fromSide, actions: planActions() };
  )JS",
                                                Json(ids)));
  ASSERT_TRUE(rebased.has_value()) << rebased.error();
  // The message field starts out with the commit's present subject. The base options are chosen by
  // full commit id, not by branch name.
  EXPECT_EQ((*rebased)["message"], "Commit B");
  EXPECT_EQ((*rebased)["fromSide"]["range"],
            "2 commits from " + a8 + " to " + ids["C"].substr(0, 8));
  EXPECT_EQ((*rebased)["fromSide"]["order"], Json::array({ids["B"], ids["C"]}));
  EXPECT_EQ((*rebased)["fromSide"]["actions"], Json::array({"pick", "pick"}));
  // B was set to reword before the base changed and is a pick again, so going back to the first
  // base does not bring old edits back.
  EXPECT_EQ((*rebased)["actions"], Json::array({"pick", "pick", "pick"}));

  // Arrow keys on a focused handle swap rows: A goes below B.
  auto focused = session.in_page(recompose_page(
      "planRow(ids.A).querySelector('.rebase-plan-handle').focus(); return true;", Json(ids)));
  ASSERT_TRUE(focused.has_value()) << focused.error();
  keyboard.chord({XK_Down});
  auto swapped = session.in_page(recompose_page(R"JS(
    await wait(() => planOrder()[1] === ids.A, 5000, "the swap");
    return { order: planOrder(), focus: document.activeElement.closest(".rebase-plan-row")?.dataset.commit ?? null };
  )JS",
                                                Json(ids)));
  ASSERT_TRUE(swapped.has_value()) << swapped.error();
  EXPECT_EQ((*swapped)["order"], Json::array({ids["B"], ids["A"], ids["C"]}));
  // The focus travels with the moved row, so pressing the arrow again would move A further and not
  // the row that took its place.
  EXPECT_EQ((*swapped)["focus"], ids["A"]);

  // A fixup moved to the top and a blank reword: both errors, and no start.
  auto errors = session.in_page(recompose_page(R"JS(
    choose(actionOf(ids.A), "fixup");
    planRow(ids.A).querySelector(".rebase-plan-handle").focus();
    return true;
  )JS",
                                               Json(ids)));
  ASSERT_TRUE(errors.has_value()) << errors.error();
  // A goes from second place to first, where a fixup has no earlier commit to fold into.
  keyboard.chord({XK_Up});
  // Two spaces stand for a message that is not empty but has nothing in it; it must be refused
  // like an empty one. Waiting for two errors also shows that one does not hide the other.
  auto both = session.in_page(recompose_page(R"JS(
    await wait(() => planOrder()[0] === ids.A, 5000, "A on top");
    choose(actionOf(ids.C), "reword");
    type(await wait(() => planRow(ids.C).querySelector(".rebase-plan-message"), 5000, "the message"), "  ");
    await wait(() => planErrors().length === 2, 5000, "both errors");
    return { errors: planErrors(), start: startButton().disabled };
  )JS",
                                             Json(ids)));
  ASSERT_TRUE(both.has_value()) << both.error();
  EXPECT_EQ((*both)["errors"], Json::array({"The first commit cannot be squashed or fixed up.",
                                            "Reworded commits need a commit message."}));
  // Here true means the Start button is disabled.
  EXPECT_EQ((*both)["start"], true);
  screenshot(session, "rebase-plan-errors");

  // Put right: B reworded first, A folded into it, C kept; then Start.
  keyboard.chord({XK_Down});
  // The Down key has just put A back below B, which needs the focus to be still on A's handle. The
  // plan is read before the click because its rows go away with the dialog. The page may wait 30
  // seconds for the rebase alone, so the whole call is allowed 40.
  auto started = session.in_page(recompose_page(R"JS(
    await wait(() => planOrder()[1] === ids.A, 5000, "A below B");
    choose(actionOf(ids.C), "pick");
    choose(actionOf(ids.B), "reword");
    type(await wait(() => planRow(ids.B).querySelector(".rebase-plan-message"), 5000, "the message"), "B reworded");
    await wait(() => planErrors().length === 0 && !startButton().disabled, 5000, "no errors");
    const sent = { order: planOrder(), actions: planActions() };
    click(startButton());
    await wait(() => !el(".rebase-plan"), 30000, "the dialog to close");
    return sent;
  )JS",
                                                Json(ids)),
                                 40s);
  ASSERT_TRUE(started.has_value()) << started.error();
  EXPECT_EQ((*started)["order"], Json::array({ids["B"], ids["A"], ids["C"]}));
  EXPECT_EQ((*started)["actions"], Json::array({"reword", "fixup", "pick"}));
  // Three commits became two: A went into the reworded B, and C was replayed on top.
  EXPECT_EQ(branch_log(fixture.path), "Commit C\nB reworded");
  // The folded commit holds the files of both A and B, while c.txt comes only with the tip.
  EXPECT_EQ(git(fixture.path, {"ls-tree", "--name-only", "feature~1"}),
            "README.md\na.txt\nb.txt\nmain.txt");
  EXPECT_EQ(git(fixture.path, {"for-each-ref", "refs/vellumark/"}), "");
  auto executed = calls_of(session, "execute_interactive_rebase_todo");
  ASSERT_EQ(executed.size(), 1u);
  EXPECT_EQ(executed[0]["base"], ids["main"]);
  EXPECT_EQ(executed[0]["expectedHead"], ids["C"]);
  // The items keep the dialog's order, oldest first, and only the reword carries a message. C was
  // a reword with a blank message for a while, and nothing of that may be left in what is sent.
  EXPECT_EQ(
      executed[0]["items"],
      Json::parse(R"([{"commit":")" + ids["B"] +
                  R"(","action":"reword","message":"B reworded"},{"commit":")" + ids["A"] +
                  R"(","action":"fixup"},{"commit":")" + ids["C"] + R"(","action":"pick"}])"));
  // side still holds the old Commit A.
  wait_for_rows(session,
                Json::array({"Commit C", "B reworded", "Commit A", "Main change", "First commit"}));
  screenshot(session, "rebase-plan-done");

  // The reworded commit's title in the review opens the message editor; Ctrl+Enter saves, and
  // the message names the branch's new tip.
  auto reworded_id = session.in_page(recompose_page(
      "return all('.commit-graph-rows .commit-row').find((node) => "
      "node.querySelector('.commit-subject').textContent === 'B reworded').dataset.rowId;"));
  ASSERT_TRUE(reworded_id.has_value()) << reworded_id.error();
  ScreenPoint reworded = on_screen(session, row_selector(reworded_id->get<std::string>()));
  pointer.click(reworded.x, reworded.y);
  // The title is awaited by its text, as the review may still show another commit right after the
  // click. The editable title is then clicked where it really stands on the screen.
  auto title = session.in_page(recompose_page(R"JS(
    const heading = await wait(() => byText(".details-subject.is-editable", "B reworded"), 15000, "the commit's title");
    return true;
  )JS"));
  ASSERT_TRUE(title.has_value()) << title.error();
  ScreenPoint heading = on_screen(session, ".details-subject.is-editable");
  pointer.click(heading.x, heading.y);
  // The title field must have the focus before Ctrl+Enter is pressed, since the keys go to the
  // focused element. Its value is taken before the new text is typed, so the check sees what the
  // editor offered.
  auto editor = session.in_page(recompose_page(R"JS(
    const input = await wait(() => el(".reword-editor .reword-title"), 15000, "the message editor");
    await wait(() => document.activeElement === input, 5000, "the title focused");
    const shown = input.value;
    type(input, "B edited");
    return shown;
  )JS"));
  ASSERT_TRUE(editor.has_value()) << editor.error();
  EXPECT_EQ(*editor, "B reworded");
  screenshot(session, "reword-editor");
  keyboard.chord({XK_Control_L, XK_Return});
  // An error toast ends the wait too, so a failed edit shows its own text in the comparison below
  // and not a timeout.
  auto saved = session.in_page(
      page("await wait(() => /^Edited commit message as [0-9a-f]{7}\\.$/.test(toast() ?? '') || "
           "toastKind() === 'error', 30000, 'the edit'); return toast();"),
      35s);
  ASSERT_TRUE(saved.has_value()) << saved.error();
  // The id is that of feature's tip, Commit C, which was replayed on the edited commit and so has
  // a new id as well.
  EXPECT_EQ(*saved, "Edited commit message as " +
                        git(fixture.path, {"rev-parse", "--short=7", "feature"}) + ".");
  EXPECT_EQ(branch_log(fixture.path), "Commit C\nB edited");
}

// A plan the branch moved away from is refused: the dialog says why in a plain sentence, with
// no "Git failed: " ahead of it, and keeps the rows; the branch stays where it was moved to.
TEST(RecomposeJourney, ThePlanDialogSaysAStalePlanPlainly) {
  testing::TempDir place;
  JourneyFixture fixture = make_recompose_fixture(place.path() / "stale", false);
  auto& ids = fixture.ids;
  WindowSession session("recompose-plan-stale");
  FakePointer pointer(session.display());
  // This test only clicks, so it needs no keyboard.
  ASSERT_TRUE(pointer.ready()) << "the XTest extension could not be loaded";
  open_repository(session, fixture.path, ids["C"]);

  right_click_branch(session, pointer, "feature");
  // Start has to be enabled before the outside commit is made, so that the plan is complete and
  // was built on C as the tip.
  auto opened = session.in_page(recompose_page(R"JS(
    await openSubmenu("Rebase");
    click(entry("Interactive rebase…"));
    await wait(() => planRow(ids.A) && !startButton().disabled, 15000, "the plan");
    return planOrder();
  )JS",
                                               Json(ids)));
  ASSERT_TRUE(opened.has_value()) << opened.error();
  EXPECT_EQ(*opened, Json::array({ids["A"], ids["B"], ids["C"]}));

  // feature is checked out, so the commit moves its tip from C to the new commit while the open
  // dialog still holds the plan for C.
  const std::string outside = commit_file(fixture.path, "outside.txt", "Outside commit", 7);
  // The error may show before the dialog can be used again, so both are awaited before anything is
  // read.
  auto refused = session.in_page(recompose_page(R"JS(
    click(startButton());
    await wait(() => planErrors().length > 0, 20000, "the refusal");
    await wait(() => !startButton().disabled, 5000, "the dialog usable again");
    return { errors: planErrors(), order: planOrder(), open: el(".rebase-plan") !== null };
  )JS",
                                                Json(ids)),
                                 30s);
  ASSERT_TRUE(refused.has_value()) << refused.error();
  // The rows are still A, B and C: the outside commit is not slipped into a plan the user has
  // already looked over, and the dialog stays open.
  EXPECT_EQ(*refused,
            Json({{"errors", Json::array({"Repository history changed; review the interactive "
                                          "rebase plan again."})},
                  {"order", Json::array({ids["A"], ids["B"], ids["C"]})},
                  {"open", true}}));
  // The tip is the outside commit itself with the three old commits below it, so the refusal came
  // before anything was rewritten.
  EXPECT_EQ(git(fixture.path, {"rev-parse", "feature"}), outside);
  EXPECT_EQ(branch_log(fixture.path), "Outside commit\nCommit C\nCommit B\nCommit A");
  screenshot(session, "rebase-plan-refused");
}

}  // namespace
}  // namespace vellumark::e2e
