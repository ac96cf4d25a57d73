// The planned commit actions in the real window, started as a user would: a right-click on a
// commit opens its menu, the questions are answered with the pointer and the keyboard, and
// what the page called is read from the bridge log.
// GoogleTest and the harness come before X11, whose macros (None, Bool) would break them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "action_journey_steps.h"
#include "fake_keyboard.h"
#include "fake_pointer.h"
#include "journey_steps.h"
#include "page_script.h"
#include "support/temp_dir.h"
#include "window_session.h"

namespace vellumark::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// main: First, Second, Main change, a merge of topic, After merge; topic: Topic change off
// Second; picks: three commits off Second that main does not have. Each commit a minute newer
// than the one before, so the list shows picks' three in a row above main's tip.
struct CommitFixture {
  // Root folder of the repository, the same folder that was passed to make_commit_fixture.
  fs::path path;
  // Short keys such as "pick1" mapped to full commit hashes. Looking up a key that was not stored
  // yields an empty string instead of an error, so a misspelled key shows up as an odd comparison
  // further on. The first journey adds "outside" while it runs.
  std::map<std::string, std::string> ids;
};

// Builds the history with real git commands and records each hash as it goes. The last argument of
// commit_file rises from 1 to 9, with 5 given to the merge, and this sets the order of the rows.
// Changing a number moves a row, and the shift-click over the three picks needs them next to each
// other.
CommitFixture make_commit_fixture(const fs::path& folder) {
  CommitFixture fixture{folder, {}};
  init_fixture_repository(folder);
  auto& ids = fixture.ids;
  ids["first"] = commit_file(folder, "README.md", "First commit", 1);
  ids["second"] = commit_file(folder, "second.txt", "Second commit", 2);
  git(folder, {"switch", "--quiet", "-c", "topic"});
  ids["topic"] = commit_file(folder, "topic.txt", "Topic change", 3);
  git(folder, {"switch", "--quiet", "main"});
  ids["main"] = commit_file(folder, "main.txt", "Main change", 4);
  // Run with main checked out, so Main change becomes parent 1 and Topic change parent 2. The
  // mainline question lists the parents in that order.
  git(folder, {"merge", "--quiet", "--no-ff", "-m", "Merge topic", "topic"}, 5);
  // The merge is made by git directly and not by commit_file, so its hash has to be read back from
  // HEAD.
  ids["merge"] = git(folder, {"rev-parse", "HEAD"});
  ids["after"] = commit_file(folder, "after.txt", "After merge", 6);
  // Starts at Second, so the picks share no later work with main. Each pick adds a file of its
  // own, which lets the three apply on main without a conflict.
  git(folder, {"switch", "--quiet", "-c", "picks", ids["second"]});
  ids["pick1"] = commit_file(folder, "pick1.txt", "Pick one", 7);
  ids["pick2"] = commit_file(folder, "pick2.txt", "Pick two", 8);
  ids["pick3"] = commit_file(folder, "pick3.txt", "Pick three", 9);
  // Leaves main checked out with After merge as HEAD. Both journeys count on that: cherry-picks
  // land on main, and ids["after"] is the starting HEAD.
  git(folder, {"switch", "--quiet", "main"});
  return fixture;
}

// One long journey in a single window, where each step starts from the state the last one left.
// HEAD goes from After merge to Made outside, then to the three picks, and back to After merge
// through the hard reset. The bridge log also runs on from step to step, so the expected call
// counts are totals since the window started. A new step in the middle can change the counts and
// commits expected after it.
TEST(CommitActionsJourney,
     TheCommitMenuRunsResetRevertAndCherryPickAsPlannedAndUndoKeysFollowTheFocus) {
  // Declared before the session, so it is destroyed after it: the window is gone before the
  // folder's own cleanup runs.
  testing::TempDir place;
  CommitFixture fixture = make_commit_fixture(place.path() / "actions");
  auto& ids = fixture.ids;
  WindowSession session("commit-actions");
  FakePointer pointer(session.display());
  FakeKeyboard keyboard(session.display());
  ASSERT_TRUE(pointer.ready() && keyboard.ready()) << "the XTest extension could not be loaded";
  open_repository(session, fixture.path, ids["after"]);

  // A plain right-click on a commit opens its menu; the selection and comparison stay.
  right_click_row(session, pointer, ids["main"]);
  // The selectors take direct children of the menu's groups, so a button nested deeper, in a
  // submenu for example, would not be listed.
  auto menu = session.in_page(page(R"JS(
    await wait(() => el(".commit-menu"), 5000, "the commit menu");
    return {
      entries: all(".commit-menu > div > button[role='menuitem']").map((node) => node.textContent.trim()),
      disabled: all(".commit-menu > div > button[role='menuitem']").filter((node) => node.disabled).map((node) => node.textContent.trim()),
      selected: selectedRows(),
      comparing: el(".history-compare-bar") !== null,
      focusInMenu: document.activeElement?.closest(".commit-menu") !== null,
    };
  )JS"));
  // The result may be dereferenced only when it holds a value. ASSERT leaves the test here and
  // prints the page's error, where EXPECT would carry on into the dereference. The same guard
  // follows the other page scripts.
  ASSERT_TRUE(menu.has_value()) << menu.error();
  // The arrays are compared whole, so order counts too. Eleven entries here and one in the
  // disabled list below mean that the other ten are enabled.
  EXPECT_EQ(
      (*menu)["entries"],
      Json::array({"Compare diff", "Squash selected commits", "Fast-forward to this commit",
                   "Checkout detached HEAD", "Cherry-pick commit", "Revert commit", "Create branch",
                   "Create worktree here", "Create tag", "Drop commit", "Reset to commit"}));
  // One selected commit has nothing to squash with.
  EXPECT_EQ((*menu)["disabled"], Json::array({"Squash selected commits"}));
  EXPECT_EQ((*menu)["selected"], Json::array({ids["after"]}));
  EXPECT_EQ((*menu)["comparing"], false);
  EXPECT_EQ((*menu)["focusInMenu"], true);
  screenshot(session, "commit-actions-menu");
  keyboard.chord({XK_Escape});
  auto closed = session.in_page(page("await wait(() => !el('.commit-menu')); return true;"));
  ASSERT_TRUE(closed.has_value()) << closed.error();

  // Ctrl+Z in a text field is the field's own; nothing is undone.
  auto focused = session.in_page(page(R"JS(
    const input = el(".filter-input");
    input.focus();
    window.__seen = [];
    input.addEventListener("keydown", (event) => {
      if (event.key.toLowerCase() === "z") window.__seen.push({ prevented: event.defaultPrevented });
    });
    return document.activeElement === input;
  )JS"));
  ASSERT_TRUE(focused.has_value()) << focused.error();
  ASSERT_EQ(*focused, true);
  // Gives the field some text of its own to undo. None of the letters is a z, so the listener
  // records nothing until the chord.
  keyboard.type("abc");
  keyboard.chord({XK_Control_L, XK_z});
  // An undo that must not happen cannot be waited for, so the script gives it 300 ms to show
  // itself. Afterwards it empties the filter, which would otherwise still hide rows from the later
  // steps, and leaves the field.
  auto in_field = session.in_page(page(R"JS(
    await sleep(300);
    const input = el(".filter-input");
    const seen = window.__seen;
    type(input, "");
    input.blur();
    return { seen, toast: toast() };
  )JS"));
  ASSERT_TRUE(in_field.has_value()) << in_field.error();
  // One entry means one z press reached the field, and false means no earlier handler had claimed
  // it by then.
  EXPECT_EQ((*in_field)["seen"], Json::parse(R"([{"prevented":false}])"));
  EXPECT_EQ((*in_field)["toast"], nullptr);
  EXPECT_FALSE(called_any(session, "execute_undo_action"));

  // Outside the fields Ctrl+Z undoes; with nothing recorded the backend says so, plainly.
  auto list_focused = session.in_page(page("el('.history-list').focus(); return true;"));
  ASSERT_TRUE(list_focused.has_value()) << list_focused.error();
  // The same chord as before; only the focus differs, now on the history list.
  keyboard.chord({XK_Control_L, XK_z});
  auto nothing = session.in_page(page(R"JS(
    await wait(() => toast(), 10000, "the undo's answer");
    return { text: toast(), kind: toastKind() };
  )JS"));
  ASSERT_TRUE(nothing.has_value()) << nothing.error();
  EXPECT_EQ((*nothing)["text"], "There is nothing to undo.");
  EXPECT_EQ((*nothing)["kind"], "message");
  // The log covers the whole session, so a count of one also confirms that the press inside the
  // text field added none.
  EXPECT_EQ(calls_of(session, "execute_undo_action").size(), 1u);
  screenshot(session, "commit-actions-nothing-to-undo");

  // Reverting the merge asks which parent is its mainline: one card per parent, named by its
  // subject and branch, the first chosen. Cancelling executes nothing.
  right_click_row(session, pointer, ids["merge"]);
  // The dialog's data-question tells the kinds of question apart: "choose" for the parent cards
  // here, "confirm" for the yes-or-no questions further down.
  auto asked = session.in_page(page(R"JS(
    click(await wait(() => menuItem("Revert commit"), 5000, "the menu"));
    await wait(() => dialog()?.dataset.question === "choose", 10000, "the mainline question");
    return {
      title: el(".action-dialog-title").textContent,
      text: dialogText(),
      choices: all(".action-dialog-choice").map((node) => node.textContent),
      chosen: el(".action-dialog-choice input:checked")?.value ?? null,
      focused: document.activeElement?.value ?? null,
      button: okButton().textContent,
    };
  )JS"));
  ASSERT_TRUE(asked.has_value()) << asked.error();
  EXPECT_EQ((*asked)["title"], "Revert merge commit");
  EXPECT_EQ((*asked)["text"],
            "Revert merge commit " + ids["merge"].substr(0, 7) + " using which mainline parent?");
  // textContent joins the parts of a card without a space, so "Main change · main" runs straight
  // into "1. " and the hash. The cards show 12 characters of the hash, the question above them 7.
  EXPECT_EQ((*asked)["choices"],
            Json::array({"Main change · main1. " + ids["main"].substr(0, 12),
                         "Topic change · topic2. " + ids["topic"].substr(0, 12)}));
  // The value is the parent's number as text, so it is compared with "1" and not with 1. Focus
  // sits on that same input, which is why the arrow key below can move the choice.
  EXPECT_EQ((*asked)["chosen"], "1");
  EXPECT_EQ((*asked)["focused"], "1");
  EXPECT_EQ((*asked)["button"], "Revert merge");
  screenshot(session, "commit-actions-mainline-question");
  // Arrow down picks the second parent; Escape cancels the question.
  keyboard.chord({XK_Down});
  auto second =
      session.in_page(page("return el('.action-dialog-choice input:checked')?.value ?? null;"));
  ASSERT_TRUE(second.has_value()) << second.error();
  EXPECT_EQ(*second, "2");
  screenshot(session, "commit-actions-mainline-notice");
  keyboard.chord({XK_Escape});
  // Once the dialog has gone, the extra 300 ms leaves time for a late toast, which would be wrong
  // after a cancel.
  auto noticed = session.in_page(page(R"JS(
    await wait(() => !dialog());
    await sleep(300);
    return { status: el(".titlebar-status").getAttribute("aria-label"), toast: toast() };
  )JS"));
  ASSERT_TRUE(noticed.has_value()) << noticed.error();
  EXPECT_EQ((*noticed)["toast"], nullptr);
  // The plan had to run for the question to appear, so one call is right even though nothing was
  // executed. This has to be checked before the next revert, which plans again.
  EXPECT_EQ(calls_of(session, "plan_revert").size(), 1u);
  EXPECT_FALSE(called_any(session, "execute_revert"));

  // Planned, then HEAD moves outside, then confirmed: the execute refuses, says what to do, and
  // the view shows the repository as it is now.
  right_click_row(session, pointer, ids["main"]);
  // An ordinary commit has one parent, so this revert skips the mainline question and goes
  // straight to the confirmation.
  auto planned = session.in_page(page(R"JS(
    click(await wait(() => menuItem("Revert commit"), 5000, "the menu"));
    await wait(() => dialog()?.dataset.question === "confirm", 10000, "the confirmation");
    return { text: dialogText(), status: el(".titlebar-status").getAttribute("aria-label") };
  )JS"));
  ASSERT_TRUE(planned.has_value()) << planned.error();
  // rfind with position 0 can match only at the very start, so a result of 0 means "begins with"
  // and anything else gives npos. The text after the subject is left open.
  EXPECT_EQ((*planned)["text"].get<std::string>().rfind(
                "Revert the changes from " + ids["main"].substr(0, 7) + "?\n\nMain change\n\n", 0),
            0u);
  // The action already counts as running while its confirmation waits for an answer.
  EXPECT_EQ((*planned)["status"], "Running Git action");
  // Has to come between the plan and the click on OK: the plan was made with After merge as HEAD,
  // and this commit makes that out of date.
  ids["outside"] = commit_file(fixture.path, "outside.txt", "Made outside", 10);
  // The toast is copied before the wait for the new row, because it may have gone by the time the
  // history is fresh. In the split raw string, )JS" ends the literal, so row()JS" contributes just
  // "row(", and dump() then adds the hash as a quoted JavaScript string.
  auto moved = session.in_page(page(R"JS(
    click(okButton());
    await wait(() => toast(), 15000, "the refusal");
    const refusal = { text: toast(), kind: toastKind() };
    await wait(() => row()JS" + Json(ids["outside"]).dump() +
                                    R"JS(), 15000, "the fresh history");
    return refusal;
  )JS"));
  ASSERT_TRUE(moved.has_value()) << moved.error();
  EXPECT_EQ((*moved)["text"], "HEAD changed; review the revert action again.");
  EXPECT_EQ((*moved)["kind"], "message");
  auto executed = calls_of(session, "execute_revert");
  // Must hold before executed[0] is read. It also shows that the cancelled merge revert never
  // reached an execute.
  ASSERT_EQ(executed.size(), 1u);
  // The page sends the HEAD it planned with, After merge, not the current one, and the refusal
  // rests on that difference.
  EXPECT_EQ(executed[0]["expectedHead"], ids["after"]);
  EXPECT_EQ(executed[0]["commit"], ids["main"]);
  // HEAD is still the outside commit, so the refused revert added nothing on top.
  EXPECT_EQ(git(fixture.path, {"rev-parse", "HEAD"}), ids["outside"]);
  // Opening the repository at the start accounts for one call, so a second one means a fresh read.
  EXPECT_GE(calls_of(session, "open_repository").size(), 2u) << "read again after the refusal";
  screenshot(session, "commit-actions-head-changed");

  // A selection of three commits is picked as one, newest-first rows applied oldest first.
  auto chosen =
      session.in_page(
          page(R"JS(
    click(row()JS" +
               Json(ids["pick3"]).dump() +
               R"JS());
    row()JS" + Json(ids["pick1"]).dump() +
               R"JS().dispatchEvent(new MouseEvent("click", { bubbles: true, shiftKey: true }));
    await wait(() => selectedRows().length === 3);
    return selectedRows();
  )JS"));
  ASSERT_TRUE(chosen.has_value()) << chosen.error();
  // Clicking Pick three and shift-clicking Pick one takes in Pick two between them. The result is
  // in row order, newest first.
  EXPECT_EQ(*chosen, Json::array({ids["pick3"], ids["pick2"], ids["pick1"]}));
  // The clicked row is inside the selection, so the menu speaks for all three commits: its entry
  // reads "Cherry-pick 3 commits" instead of "Cherry-pick commit".
  right_click_row(session, pointer, ids["pick2"]);
  auto selection = session.in_page(page(R"JS(
    click(await wait(() => menuItem("Cherry-pick 3 commits"), 5000, "the menu"));
    await wait(() => dialog()?.dataset.question === "confirm", 10000, "the confirmation");
    return { text: dialogText(), selected: selectedRows() };
  )JS"));
  ASSERT_TRUE(selection.has_value()) << selection.error();
  // The dialog lists the commits in the order they will be applied, Pick one first, the reverse of
  // the rows.
  EXPECT_EQ((*selection)["text"],
            "Cherry-pick 3 commits onto the checked-out branch?\n\n" + ids["pick1"].substr(0, 7) +
                " Pick one\n" + ids["pick2"].substr(0, 7) + " Pick two\n" +
                ids["pick3"].substr(0, 7) +
                " Pick three\n\nThe source branches stay unchanged. Conflicts pause the sequence "
                "for resolution.");
  EXPECT_EQ((*selection)["selected"].size(), 3u) << "the right-click kept the selection";
  screenshot(session, "commit-actions-selection-confirmation");
  auto picked = session.in_page(page(R"JS(
    click(okButton());
    await wait(() => toast(), 20000, "the result");
    return { text: toast(), kind: toastKind() };
  )JS"));
  ASSERT_TRUE(picked.has_value()) << picked.error();
  EXPECT_EQ((*picked)["text"], "Cherry-picked 3 commits.");
  EXPECT_EQ((*picked)["kind"], "message");
  auto plans = calls_of(session, "plan_cherry_pick_selection");
  ASSERT_EQ(plans.size(), 1u);
  // The page passes the hashes in row order, newest first, so the turn to oldest first comes after
  // this call. The log below prints newest first, and Pick three at its top shows it was applied
  // last.
  EXPECT_EQ(plans[0]["commits"], Json::array({ids["pick3"], ids["pick2"], ids["pick1"]}));
  EXPECT_EQ(git(fixture.path, {"log", "--format=%s", "-3"}), "Pick three\nPick two\nPick one");
  // The picked commits have new parents and therefore new hashes, so none of the stored ids fits.
  // This one is also the recovery target that the hard reset must name.
  const std::string picked_head = git(fixture.path, {"rev-parse", "HEAD"});
  // The list has to show the new history before the next right-click, or the reset would start
  // from stale rows.
  auto reloaded = session.in_page(page("await wait(() => row(" + Json(picked_head).dump() +
                                       "), 15000, 'the picked commits'); return true;"));
  ASSERT_TRUE(reloaded.has_value()) << reloaded.error();

  // A hard reset from the menu, confirmed, says how to get back.
  right_click_row(session, pointer, ids["after"]);
  // Takes two clicks: "Reset to commit" leads to the modes, and "Hard" then brings the
  // confirmation.
  auto reset_question = session.in_page(page(R"JS(
    const reset = await wait(() => menuItem("Reset to commit"), 5000, "the menu");
    click(reset);
    click(await wait(() => menuItem("Hard"), 5000, "the reset modes"));
    await wait(() => dialog()?.dataset.question === "confirm", 10000, "the confirmation");
    return dialogText();
  )JS"));
  ASSERT_TRUE(reset_question.has_value()) << reset_question.error();
  const std::string question = reset_question->get<std::string>();
  // The four commits are Made outside and the three picks, all of which main gained on top of
  // After merge during this journey.
  EXPECT_EQ(question.rfind("Reset current branch to this commit (" + ids["after"].substr(0, 7) +
                               ") using --hard?\n\nAfter merge\n\n4 commits will move out of "
                               "branch history:\n",
                           0),
            0u)
      << question;
  // The recovery command carries the full hash of the branch tip before the reset, not the 7
  // characters used in the question.
  EXPECT_NE(question.find("\n\nHard reset updates the branch, index, and working tree.\n\n"
                          "Recovery: git reset --hard " +
                          picked_head),
            std::string::npos)
      << question;
  auto reset_dialog = session.in_page(page(R"JS(
    return {
      title: el(".action-dialog-title").textContent,
      button: okButton().textContent,
      red: okButton().classList.contains("destructive"),
      focused: document.activeElement?.textContent ?? null,
      listed: all(".action-dialog-list li").length,
      consequence: el(".action-dialog-consequence")?.textContent ?? null,
    };
  )JS"));
  ASSERT_TRUE(reset_dialog.has_value()) << reset_dialog.error();
  EXPECT_EQ((*reset_dialog)["title"], "Hard reset main");
  EXPECT_EQ((*reset_dialog)["button"], "Reset main");
  EXPECT_EQ((*reset_dialog)["red"], true);
  // Focus starts on Cancel and not on the red button, unlike the mainline question, where it
  // starts on the first choice.
  EXPECT_EQ((*reset_dialog)["focused"], "Cancel");
  EXPECT_GE((*reset_dialog)["listed"].get<int>(), 4) << "the moved commits as a list";
  EXPECT_EQ((*reset_dialog)["consequence"],
            "Hard reset updates the branch, index, and working tree.");
  screenshot(session, "commit-actions-hard-reset-confirmation");
  // The wait asks for text that begins with "Reset", so the message left by the cherry-pick cannot
  // satisfy it. Waiting for After merge to be selected then makes sure the view has followed the
  // reset.
  auto reset_done = session.in_page(page(R"JS(
    click(okButton());
    await wait(() => toastKind() === "message" && toast()?.startsWith("Reset"), 20000, "the result");
    await wait(() => selectedRows().includes()JS" +
                                         Json(ids["after"]).dump() +
                                         R"JS());
    return toast();
  )JS"));
  ASSERT_TRUE(reset_done.has_value()) << reset_done.error();
  EXPECT_EQ(*reset_done, "Reset current branch to this commit (" + ids["after"].substr(0, 7) +
                             "). Recovery: git reset --hard " + picked_head);
  // The message alone would not prove the reset, so git is asked as well: main is back where the
  // fixture left it.
  EXPECT_EQ(git(fixture.path, {"rev-parse", "HEAD"}), ids["after"]);
  screenshot(session, "commit-actions-hard-reset-done");
}

// Cherry-pick runs through a git that waits until it is stopped, so the execute stays running;
// cancelled from the console, it ends with a plain note.
TEST(CommitActionsJourney, AnExecuteThatRunsIsShownDisablesTheMenuAndCanBeCancelledFromTheConsole) {
  testing::TempDir place;
  CommitFixture fixture = make_commit_fixture(place.path() / "actions");
  auto& ids = fixture.ids;
  // Written before the window starts, because its path goes into the session's environment. It is
  // told to hold up cherry-pick, and the planning before the confirmation still has to get
  // through.
  const fs::path slow_git = write_slow_git(place.path(), "cherry-pick", 120);
  WindowSession session("commit-actions-running",
                        Environment{{"VELLUMARK_GIT", slow_git.string()}});
  FakePointer pointer(session.display());
  FakeKeyboard keyboard(session.display());
  ASSERT_TRUE(pointer.ready() && keyboard.ready()) << "the XTest extension could not be loaded";
  open_repository(session, fixture.path, ids["after"]);

  right_click_row(session, pointer, ids["pick1"]);
  // Half a second after the dialog closes, the status should still show the running action. An
  // execute that ended at once would fail the check below.
  auto started = session.in_page(page(R"JS(
    click(await wait(() => menuItem("Cherry-pick commit"), 5000, "the menu"));
    await wait(() => dialog()?.dataset.question === "confirm", 10000, "the confirmation");
    click(okButton());
    await wait(() => !dialog());
    await sleep(500);
    return { status: el(".titlebar-status").getAttribute("aria-label"), footer: el(".sidebar-footer")?.textContent ?? null };
  )JS"));
  ASSERT_TRUE(started.has_value()) << started.error();
  EXPECT_EQ((*started)["status"], "Running Git action");

  // The menu must still open on another commit while the action runs; its entries are what change.
  right_click_row(session, pointer, ids["pick2"]);
  auto disabled = session.in_page(page(R"JS(
    await wait(() => el(".commit-menu"), 5000, "the commit menu");
    const entries = all(".commit-menu > div > button[role='menuitem']")
      .map((node) => ({ label: node.textContent.trim(), disabled: node.disabled }));
    return entries;
  )JS"));
  ASSERT_TRUE(disabled.has_value()) << disabled.error();
  // Compare diff alone stays enabled. Squash says little here, since it is disabled for a single
  // selected commit even when nothing runs.
  EXPECT_EQ(*disabled, Json::parse(R"([
    {"label":"Compare diff","disabled":false},
    {"label":"Squash selected commits","disabled":true},
    {"label":"Fast-forward to this commit","disabled":true},
    {"label":"Checkout detached HEAD","disabled":true},
    {"label":"Cherry-pick commit","disabled":true},
    {"label":"Revert commit","disabled":true},
    {"label":"Create branch","disabled":true},
    {"label":"Create worktree here","disabled":true},
    {"label":"Create tag","disabled":true},
    {"label":"Drop commit","disabled":true},
    {"label":"Reset to commit","disabled":true}])"));
  screenshot(session, "commit-actions-running-menu");
  keyboard.chord({XK_Escape});

  // The entry must both mention cherry-pick and offer a cancel button, which rules out commands
  // that can no longer be stopped.
  auto console = session.in_page(page(R"JS(
    await wait(() => !el(".commit-menu"));
    click(await wait(() => el("[aria-label='Open console']")));
    const entry = await wait(() => all(".console-entry").find((node) =>
      node.querySelector(".console-command").textContent.includes("cherry-pick") && node.querySelector(".console-cancel")), 10000, "the running cherry-pick");
    return { command: entry.querySelector(".console-command").textContent };
  )JS"));
  ASSERT_TRUE(console.has_value()) << console.error();
  // The console shows the full hash, which ties the running command to the commit that was
  // confirmed.
  EXPECT_NE((*console)["command"].get<std::string>().find(ids["pick1"]), std::string::npos);
  screenshot(session, "commit-actions-running-console");

  // Taken before the cancel, because opening the repository has already been logged. Only a higher
  // count afterwards proves a new read.
  const std::size_t reads_before = calls_of(session, "open_repository").size();
  // The entry is looked up again because variables of the previous script do not carry over to
  // this one. Both the note and the end of the running status are awaited, so the checks below see
  // the action finished.
  auto cancelled = session.in_page(page(R"JS(
    const entry = all(".console-entry").find((node) => node.querySelector(".console-cancel"));
    click(entry.querySelector(".console-cancel"));
    await wait(() => toast(), 15000, "the cancelled action's note");
    await wait(() => el(".titlebar-status").getAttribute("aria-label") !== "Running Git action", 10000);
    return { text: toast(), kind: toastKind() };
  )JS"));
  ASSERT_TRUE(cancelled.has_value()) << cancelled.error();
  // The user's own cancel: a plain note, not an error.
  EXPECT_EQ((*cancelled)["text"], "Git operation cancelled.");
  EXPECT_EQ((*cancelled)["kind"], "message");
  EXPECT_GT(calls_of(session, "open_repository").size(), reads_before) << "read again";
  // The cherry-pick was stopped before it made a commit, so main still ends at After merge.
  EXPECT_EQ(git(fixture.path, {"rev-parse", "HEAD"}), ids["after"]);
  screenshot(session, "commit-actions-cancelled");
}

}  // namespace
}  // namespace vellumark::e2e
