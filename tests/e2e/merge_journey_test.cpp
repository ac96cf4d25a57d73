// Fast-forward, merge and the recovery of a stopped merge in the real window, tried as a new
// user would: a right-click on a branch's commit opens its menu, the merge submenu previews or
// merges, a conflict stops in the banner and the recovery pane, the file is resolved and
// staged there, and the merge is continued or aborted from the banner.
// GoogleTest and the harness come before X11, whose macros (None, Bool) would break them.
#include <gtest/gtest.h>

#include <signal.h>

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
#include "support/processes.h"
#include "support/temp_dir.h"
#include "window_session.h"

namespace vellumark::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// main: First, Second. old: First. release: First + its own second.txt. ahead: Second + Ahead
// change (README.md); beyond: ahead + a file. topic, feature: Second + a file of their own.
// clash, clash-again: Second + their own README.md, which conflicts with ahead's once main has
// fast-forwarded to it.
using Fixture = JourneyFixture;

// Builds the graph and leaves main at Second, where the tests begin. ids keeps the commits as they
// were made, so later checks can compare with the tips the branches started from even after a
// merge or rebase has moved them.
Fixture make_merge_fixture(const fs::path& folder) {
  Fixture fixture{folder, {}};
  init_fixture_repository(folder);
  auto& ids = fixture.ids;
  ids["first"] = commit_file(folder, "README.md", "first\n", "First commit", 1);
  git(folder, {"branch", "old"});
  // release adds its own second.txt, so main cannot merge into it without a conflict.
  git(folder, {"switch", "--quiet", "-c", "release"});
  ids["release"] = commit_file(folder, "second.txt", "release\n", "Release change", 2);
  git(folder, {"switch", "--quiet", "main"});
  ids["second"] = commit_file(folder, "second.txt", "second\n", "Second commit", 2);
  // These five branches start at Second and add one commit each. Three of them rewrite README.md,
  // which still reads "first" there, so any two of the three conflict; topic and feature add files
  // of their own and merge without a conflict.
  const std::vector<std::tuple<std::string, std::string, std::string, std::string>> branches = {
      {"ahead", "README.md", "ahead\n", "Ahead change"},
      {"topic", "topic.txt", "topic\n", "Topic change"},
      {"clash", "README.md", "clash\n", "Clash change"},
      {"clash-again", "README.md", "clash again\n", "Clash again"},
      {"feature", "feature.txt", "feature\n", "Feature change"},
  };
  int minute = 3;
  for (const auto& [branch, file, text, subject] : branches) {
    // The start point is given outright; without it, each branch would grow from the one made
    // before.
    git(folder, {"switch", "--quiet", "-c", branch, ids["second"]});
    ids[branch] = commit_file(folder, file, text, subject, minute++);
  }
  // Grows from ahead and not from Second: once main has moved to ahead, beyond is still one commit
  // further, so a fast-forward to it remains possible.
  git(folder, {"switch", "--quiet", "-c", "beyond", ids["ahead"]});
  ids["beyond"] = commit_file(folder, "beyond.txt", "beyond\n", "Beyond change", minute);
  git(folder, {"switch", "--quiet", "main"});
  return fixture;
}

// Puts the readers for the merge pane, the banner and the recovery pane in front of body. They are
// functions, so a call looks at the page as it is then. paneText() and bannerText() give no object
// while nothing is shown, which is why the waits use "?." on them. confirmation() waits for the
// confirm dialog and gives its text without answering it; the tests then call accept().
std::string merge_page(const std::string& body) {
  return page(R"JS(
    const pane = () => el(".merge-preview");
    const paneText = () => pane() && {
      heading: pane().querySelector(".merge-preview-heading").textContent,
      description: pane().querySelector(".merge-preview-description").textContent,
      button: pane().querySelector(".merge-preview-footer button").textContent,
      enabled: !pane().querySelector(".merge-preview-footer button").disabled,
      reason: pane().querySelector(".merge-preview-reason")?.textContent ?? null,
    };
    const banner = () => el(".sidebar-operation-banner");
    const bannerButton = (label) => byText(".operation-banner-buttons button", label);
    const bannerText = () => banner() && {
      title: banner().querySelector("strong").textContent,
      progress: banner().querySelector(".operation-banner-progress").textContent,
      buttons: all(".operation-banner-buttons button").map((node) => ({ label: node.textContent, disabled: node.disabled, title: node.title })),
    };
    const recoveryPane = () => el("#operation-recovery-pane");
    const needsResolution = () => all(".recovery-section[aria-label='Needs resolution'] li .recovery-path").map((node) => node.textContent);
    const confirmation = async () => {
      await wait(() => dialog()?.dataset.question === "confirm", 10000, "the confirmation");
      return dialogText();
    };
    const openSubmenu = async (label) => {
      click(await wait(() => menuItem(label), 5000, "the entry " + label));
    };
  )JS" + body);
}

// Opens the merge submenu of the row's commit and chooses `mode`.
void choose_merge(WindowSession& session, FakePointer& pointer, const std::string& commit,
                  const std::string& mode) {
  right_click_row(session, pointer, commit);
  auto chosen = session.in_page(
      merge_page("await openSubmenu('Merge into main'); click(await wait(() => menuItem(" +
                 Json(mode).dump() + "), 5000, 'the mode')); return true;"));
  ASSERT_TRUE(chosen.has_value()) << chosen.error();
}

// One window and one repository serve all steps, and each begins where the one before left main:
// Second, then ahead by fast-forward, a merge of topic that is undone back to ahead, a merge of
// clash that is continued, a merge of clash-again that is aborted, and last feature replayed on
// top. Changing a step changes the parents and previews expected after it.
TEST(MergeJourney, PreviewFastForwardMergeUndoAndAConflictContinuedAndAnotherAborted) {
  testing::TempDir place;
  Fixture fixture = make_merge_fixture(place.path() / "merges");
  auto& ids = fixture.ids;
  WindowSession session("merge-journey");
  FakePointer pointer(session.display());
  FakeKeyboard keyboard(session.display());
  ASSERT_TRUE(pointer.ready() && keyboard.ready()) << "the XTest extension could not be loaded";
  open_repository(session, fixture.path, ids["second"]);

  // The submenu on a branch's commit, and the preview of each kind of merge.
  right_click_row(session, pointer, ids["topic"]);
  // For the entries, only buttons directly inside a div of the menu are taken, so buttons nested
  // deeper are not mixed in.
  auto submenu = session.in_page(merge_page(R"JS(
    await openSubmenu("Merge into main");
    await wait(() => el(".commit-submenu"), 5000, "the merge submenu");
    return {
      entries: all(".commit-menu > div > button[role='menuitem']").map((node) => node.textContent.trim()),
      modes: all(".commit-submenu button").map((node) => node.textContent.trim()),
    };
  )JS"));
  ASSERT_TRUE(submenu.has_value()) << submenu.error();
  EXPECT_EQ(
      (*submenu)["entries"],
      Json::array({"Compare diff", "Merge into main", "Rebase main onto topic",
                   "Squash selected commits", "Fast-forward to this commit",
                   "Checkout detached HEAD", "Cherry-pick commit", "Revert commit", "Create branch",
                   "Create worktree here", "Create tag", "Drop commit", "Reset to commit"}));
  EXPECT_EQ((*submenu)["modes"],
            Json::array({"Merge (try fast-forward)", "Merge commit", "Rebase and merge",
                         "Squash merge", "Into working tree", "Preview"}));
  screenshot(session, "merge-submenu");
  keyboard.chord({XK_Escape});

  // Fast-forward from the commit menu: confirmed, then main is at ahead.
  right_click_row(session, pointer, ids["ahead"]);
  auto question = session.in_page(merge_page(R"JS(
    click(await wait(() => menuItem("Fast-forward to this commit"), 5000, "the menu"));
    return confirmation();
  )JS"));
  ASSERT_TRUE(question.has_value()) << question.error();
  const std::string ahead7 = ids["ahead"].substr(0, 7);
  // The counts come from the fixture: main is one commit behind ahead, and that commit replaces
  // the single line of README.md, hence +1 -1. Commits are shown by their first 7 characters.
  EXPECT_EQ(*question, "Fast-forward main to ahead (" + ahead7 +
                           ")?\n\nAhead change\n\n1 commit will be added to main:\n- " + ahead7 +
                           " Ahead change\n\n1 changed file, +1 -1\n- README.md");
  screenshot(session, "merge-fast-forward-confirmation");
  accept(session);
  Json forwarded = wait_for_toast(session, "Fast-forwarded main to ahead (" + ahead7 + ").");
  EXPECT_EQ(forwarded["text"], "Fast-forwarded main to ahead (" + ahead7 + ").");
  EXPECT_EQ(git(fixture.path, {"rev-parse", "main"}), ids["ahead"]);
  screenshot(session, "merge-fast-forwarded");

  // The reason is Json and not a string, so that nullptr can stand for a pane that shows no
  // reason.
  struct Previewed {
    std::string branch;
    std::string description;
    std::string button;
    bool enabled;
    Json reason;
  };
  // main is at ahead now. old points at First, which main contains; beyond is one commit past
  // main; topic left at Second and adds another file; clash left at Second as well and rewrites
  // the README.md that ahead changed. Only the first leaves nothing to do, so only its button is
  // disabled.
  const std::vector<Previewed> previews = {
      {"old", "Current branch already contains old.", "Merge branch", false, "Already up to date."},
      {"beyond", "Current branch can fast-forward to beyond. No merge commit is needed.",
       "Fast-forward", true, nullptr},
      {"topic", "Merging topic would create a merge commit.", "Merge branch", true, nullptr},
      {"clash", "Merging clash is expected to stop for conflict resolution.", "Start merge", true,
       nullptr},
  };
  for (const Previewed& expected : previews) {
    // ids has no entry for old, whose tip is First, so that row is looked up under "first".
    choose_merge(session, pointer, ids[expected.branch == "old" ? "first" : expected.branch],
                 "Preview");
    // The heading names the branch, so the pane of the previous round does not satisfy the wait.
    // The title bar's status must have moved on as well: a button may be disabled while an action
    // runs, and reading it too early would spoil the check of enabled.
    auto shown = session.in_page(merge_page(
        "await wait(() => paneText()?.heading === " + Json(expected.branch + " into main").dump() +
        " && el('.titlebar-status').getAttribute('aria-label') "
        "!== 'Running Git action', 10000, 'the preview');"
        " return paneText();"));
    ASSERT_TRUE(shown.has_value()) << shown.error();
    EXPECT_EQ((*shown)["description"], expected.description);
    EXPECT_EQ((*shown)["button"], expected.button);
    EXPECT_EQ((*shown)["enabled"], expected.enabled);
    EXPECT_EQ((*shown)["reason"], expected.reason);
    screenshot(session, "merge-preview-" + expected.branch);
  }
  // The branch menu merges the checked-out branch into another one; a conflict there cannot be
  // resolved without checking that branch out.
  const std::string release_leaf = ".reference-row-button[data-reference='refs/heads/release']";
  auto shown_leaf = session.in_page(page("el(" + Json(release_leaf).dump() +
                                         ").scrollIntoView({ block: 'center' }); return true;"));
  ASSERT_TRUE(shown_leaf.has_value()) << shown_leaf.error();
  right_click(session, pointer, release_leaf);
  auto into_release = session.in_page(merge_page(R"JS(
    await openSubmenu("Merge checked out branch into selected");
    const modes = all(".commit-submenu button").map((node) => node.textContent.trim());
    click(await wait(() => menuItem("Preview"), 5000, "Preview"));
    await wait(() => paneText()?.heading === "main into release" && el(".titlebar-status").getAttribute("aria-label") !== "Running Git action", 10000, "the preview");
    return { modes, pane: paneText() };
  )JS"));
  ASSERT_TRUE(into_release.has_value()) << into_release.error();
  // Two modes of the "Merge into main" list are absent here: "Rebase and merge" and "Into working
  // tree". The destination is not the checked-out branch.
  EXPECT_EQ((*into_release)["modes"],
            Json::array({"Merge (try fast-forward)", "Merge commit", "Squash merge", "Preview"}));
  // Both sides added second.txt after First, with "second" on main and "release" on release, so
  // Git cannot choose. The clash preview also expected a conflict and still had an enabled button;
  // here it is disabled, because release is not checked out.
  EXPECT_EQ((*into_release)["pane"]["description"], "Merging main into release would conflict.");
  EXPECT_EQ((*into_release)["pane"]["button"], "Start merge");
  EXPECT_EQ((*into_release)["pane"]["enabled"], false);
  EXPECT_EQ((*into_release)["pane"]["reason"],
            "Check out the destination branch to resolve conflicts.");
  auto planned_into = calls_of(session, "plan_merge_into_branch");
  ASSERT_EQ(planned_into.size(), 1u);
  EXPECT_EQ(planned_into[0]["destination"], "release");
  EXPECT_EQ(planned_into[0]["source"], "main");
  screenshot(session, "merge-preview-into-release");
  // Covers the five previews above and the fast-forward before them too, which is done without
  // execute_merge.
  EXPECT_FALSE(called_any(session, "execute_merge")) << "a preview merges nothing";
  EXPECT_FALSE(called_any(session, "execute_merge_into_branch"));

  // A merge commit from the submenu, then Ctrl+Z takes it back.
  choose_merge(session, pointer, ids["topic"], "Merge commit");
  Json merged = wait_for_toast(session, "Merged topic.");
  EXPECT_EQ(merged["text"], "Merged topic.");
  // rev-list --parents prints the commit and then its parents in order. The first must be ahead,
  // where main was, and the second topic. A squash or a rebase would leave one parent, so the line
  // also proves the kind of merge.
  EXPECT_EQ(git(fixture.path, {"rev-list", "--parents", "-1", "main"}),
            git(fixture.path, {"rev-parse", "main"}) + " " + ids["ahead"] + " " + ids["topic"]);
  auto executed = calls_of(session, "execute_merge");
  ASSERT_EQ(executed.size(), 1u);
  EXPECT_EQ(executed[0]["mode"], "noFastForward");
  EXPECT_EQ(executed[0]["sourceName"], "topic");
  EXPECT_EQ(executed[0]["expectedHead"], ids["ahead"]);
  EXPECT_EQ(executed[0]["expectedTarget"], ids["topic"]);
  screenshot(session, "merge-commit-made");
  // Gives the history list the focus, so the key chord goes there and not to whatever held it
  // after the merge.
  auto list_focused = session.in_page(page("el('.history-list').focus(); return true;"));
  ASSERT_TRUE(list_focused.has_value()) << list_focused.error();
  keyboard.chord({XK_Control_L, XK_z});
  // An error toast ends the wait as well, so a failed undo shows its message in the comparison
  // below instead of running out the 20 seconds.
  auto undone = session.in_page(page(R"JS(
    await wait(() => toast()?.startsWith("Undid") || toastKind() === "error", 20000, "the undo");
    return { text: toast(), kind: toastKind() };
  )JS"),
                                25s);
  ASSERT_TRUE(undone.has_value()) << undone.error();
  EXPECT_EQ((*undone)["text"], "Undid Merge topic.");
  EXPECT_EQ(git(fixture.path, {"rev-parse", "main"}), ids["ahead"]);
  screenshot(session, "merge-undone");

  // A conflicting merge stops: the banner and the recovery pane show what is left.
  choose_merge(session, pointer, ids["clash"], "Merge (try fast-forward)");
  // The mode tries a fast-forward, but main has ahead's commit, which clash lacks, so a true merge
  // is needed. README.md then holds "ahead" against "clash", both changed from "first".
  Json stopped = wait_for_toast(session, "Merge started for clash; resolve conflicts to continue.");
  EXPECT_EQ(stopped["text"], "Merge started for clash; resolve conflicts to continue.");
  auto stopped_view = session.in_page(merge_page(R"JS(
    await wait(() => bannerText()?.progress === "1 unresolved file", 15000, "the banner's plan");
    await wait(() => needsResolution().length === 1, 10000, "the recovery pane");
    return { banner: bannerText(), paths: needsResolution(), footer: all("#operation-recovery-pane .recovery-status span").map((node) => node.textContent) };
  )JS"));
  ASSERT_TRUE(stopped_view.has_value()) << stopped_view.error();
  EXPECT_EQ((*stopped_view)["banner"]["title"], "Merge in progress");
  // The title explains the button's state: a disabled Continue says what is missing, while Abort
  // shows the command it runs. Once the file is staged, Continue gets its command as well.
  EXPECT_EQ((*stopped_view)["banner"]["buttons"], Json::parse(R"([
    {"label":"Review","disabled":false,"title":""},
    {"label":"Continue","disabled":true,"title":"Resolve and stage every conflicted file first"},
    {"label":"Abort","disabled":false,"title":"git merge --abort"}])"));
  EXPECT_EQ((*stopped_view)["paths"], Json::array({"README.md"}));
  EXPECT_EQ((*stopped_view)["footer"],
            Json::array({"Commit 1 / 1", "1 unresolved file", "Merge in progress"}));
  screenshot(session, "merge-conflict-banner");

  // The file is resolved and staged from the pane; Continue then finishes the merge.
  std::ofstream(fixture.path / "README.md") << "ahead and clash\n";
  // The stream above is a temporary and is closed at the end of its statement, so the new text is
  // on disk before Stage is clicked. The last operand of the wait's condition is the button
  // itself, which is what ready then holds once it is no longer disabled.
  auto staged = session.in_page(merge_page(R"JS(
    click(byText(".recovery-section[aria-label='Needs resolution'] button", "Stage"));
    const ready = await wait(() => bannerButton("Continue") && !bannerButton("Continue").disabled && bannerButton("Continue"), 15000, "Continue to be allowed");
    return { title: ready.title, progress: bannerText().progress };
  )JS"));
  ASSERT_TRUE(staged.has_value()) << staged.error();
  EXPECT_EQ((*staged)["title"], "git merge --continue");
  EXPECT_EQ((*staged)["progress"], "Ready for recovery action");
  screenshot(session, "merge-conflict-staged");
  auto continue_question = session.in_page(merge_page(R"JS(
    click(bannerButton("Continue"));
    return confirmation();
  )JS"));
  ASSERT_TRUE(continue_question.has_value()) << continue_question.error();
  EXPECT_EQ(*continue_question,
            "Continue the merge with the currently staged resolution?\n\nThis will run git merge "
            "--continue.");
  accept(session);
  Json continued = wait_for_toast(session, "Merge continued.");
  EXPECT_EQ(continued["text"], "Merge continued.");
  EXPECT_EQ(git(fixture.path, {"rev-list", "--parents", "-1", "main"}),
            git(fixture.path, {"rev-parse", "main"}) + " " + ids["ahead"] + " " + ids["clash"]);
  auto recoveries = calls_of(session, "execute_operation_recovery");
  ASSERT_EQ(recoveries.size(), 1u);
  EXPECT_EQ(recoveries[0]["skipHooks"], false);
  auto cleared = session.in_page(merge_page(
      "await wait(() => !banner() && !recoveryPane(), 15000, 'the banner to go'); return true;"));
  ASSERT_TRUE(cleared.has_value()) << cleared.error();
  screenshot(session, "merge-continued");

  // Another conflicting merge, aborted from the banner: main is where it was.
  const std::string before_abort = git(fixture.path, {"rev-parse", "main"});
  // README.md now reads "ahead and clash" on main and "clash again" on the branch, with "first" at
  // their common ancestor Second, so this merge conflicts as well.
  choose_merge(session, pointer, ids["clash-again"], "Merge (try fast-forward)");
  wait_for_toast(session, "Merge started for clash-again; resolve conflicts to continue.");
  auto abort_question = session.in_page(merge_page(R"JS(
    const abort = await wait(() => bannerButton("Abort"), 15000, "the banner's Abort");
    click(abort);
    return confirmation();
  )JS"));
  ASSERT_TRUE(abort_question.has_value()) << abort_question.error();
  EXPECT_EQ(
      *abort_question,
      "Abort the merge and restore its pre-operation state?\n\nThis will run git merge --abort.");
  accept(session);
  Json aborted = wait_for_toast(session, "Merge aborted.");
  EXPECT_EQ(aborted["text"], "Merge aborted.");
  // A stopped merge makes no commit, so main would be in place even without the abort. The empty
  // status below is what shows that the index and README.md were put back.
  EXPECT_EQ(git(fixture.path, {"rev-parse", "main"}), before_abort);
  EXPECT_EQ(git(fixture.path, {"status", "--porcelain"}), "");
  screenshot(session, "merge-aborted");

  // Rebase and merge: feature is replayed onto main and main moves to it.
  choose_merge(session, pointer, ids["feature"], "Rebase and merge");
  Json rebased = wait_for_toast(session, "Merged feature.");
  EXPECT_EQ(rebased["text"], "Merged feature.");
  // feature itself is rewritten: its commit gets a new id on top of main, and main then moves up
  // to it. So the two names are compared with each other and not with ids["feature"], which still
  // holds the old commit. main's parent is the tip from before, so no merge commit lies between.
  EXPECT_EQ(git(fixture.path, {"rev-parse", "main"}), git(fixture.path, {"rev-parse", "feature"}));
  EXPECT_EQ(git(fixture.path, {"rev-parse", "main^"}), before_abort);
  EXPECT_EQ(git(fixture.path, {"log", "--format=%s", "-1", "main"}), "Feature change");
  screenshot(session, "merge-rebased-and-merged");
}

// The merge runs through a git that waits before "merge", so the pane's button stays running.
TEST(MergeJourney, APreviewedMergeThatRunsShowsMergingAndCanBeCancelledFromTheConsole) {
  testing::TempDir place;
  Fixture fixture = make_merge_fixture(place.path() / "merges");
  auto& ids = fixture.ids;
  // 120 seconds is far longer than the waits of 5 and 15 seconds below, so the merge is still held
  // when it is cancelled. The window is pointed at this program through VELLUMARK_GIT.
  const fs::path slow_git = write_slow_git(place.path(), "merge", 120);
  WindowSession session("merge-running", Environment{{"VELLUMARK_GIT", slow_git.string()}});
  FakePointer pointer(session.display());
  FakeKeyboard keyboard(session.display());
  ASSERT_TRUE(pointer.ready() && keyboard.ready()) << "the XTest extension could not be loaded";
  open_repository(session, fixture.path, ids["second"]);

  choose_merge(session, pointer, ids["topic"], "Preview");
  // main is at Second and topic one commit past it, so the pane offers "Fast-forward" and not
  // "Merge branch" as in the first test, where main had already moved to ahead.
  auto running = session.in_page(merge_page(R"JS(
    await wait(() => paneText()?.button === "Fast-forward", 10000, "the preview");
    click(pane().querySelector(".merge-preview-footer button"));
    await wait(() => paneText()?.button === "Merging...", 5000, "the running button");
    return { pane: paneText(), status: el(".titlebar-status").getAttribute("aria-label"), close: pane().querySelector("[aria-label='Close preview']").disabled };
  )JS"));
  ASSERT_TRUE(running.has_value()) << running.error();
  EXPECT_EQ((*running)["pane"]["enabled"], false);
  EXPECT_EQ((*running)["status"], "Running Git action");
  EXPECT_EQ((*running)["close"], true);
  screenshot(session, "merge-running-pane");

  // The pattern has a space on both sides of merge, so "git merge topic" fits and "git merge-base"
  // does not. The cancel button must be there too, which picks the entry that is still running.
  auto console = session.in_page(page(R"JS(
    click(await wait(() => el("[aria-label='Open console']")));
    const entry = await wait(() => all(".console-entry").find((node) =>
      / merge /.test(node.querySelector(".console-command").textContent) && node.querySelector(".console-cancel")), 15000, "the running merge");
    return entry.querySelector(".console-command").textContent;
  )JS"));
  ASSERT_TRUE(console.has_value()) << console.error();
  screenshot(session, "merge-running-console");
  // The toast may come before the action is over, so the status is awaited too, and main is read
  // only after that.
  auto cancelled = session.in_page(page(R"JS(
    const entry = all(".console-entry").find((node) => node.querySelector(".console-cancel"));
    click(entry.querySelector(".console-cancel"));
    await wait(() => toast(), 15000, "the cancelled merge's note");
    await wait(() => el(".titlebar-status").getAttribute("aria-label") !== "Running Git action", 10000);
    return { text: toast(), kind: toastKind() };
  )JS"));
  ASSERT_TRUE(cancelled.has_value()) << cancelled.error();
  EXPECT_EQ((*cancelled)["text"], "Git operation cancelled.");
  EXPECT_EQ((*cancelled)["kind"], "message");
  EXPECT_EQ(git(fixture.path, {"rev-parse", "main"}), ids["second"]);
  screenshot(session, "merge-running-cancelled");
}

// A merge commit held by a commit-msg hook that sleeps: cancelled from the console, git
// stops with the merge in progress and the banner shows it; continued without hooks, it ends.
TEST(MergeJourney, CancellingAMergeHeldByASleepingHookLeavesTheMergeToContinueWithoutHooks) {
  testing::TempDir place;
  Fixture fixture = make_merge_fixture(place.path() / "merges");
  auto& ids = fixture.ids;
  // Written after the fixture is built, since commit-msg would hold up the fixture's own commits
  // as well. Git runs this hook when the merge result is ready but the commit is not yet made,
  // which is the point where the test cancels.
  const fs::path hook = fixture.path / ".git" / "hooks" / "commit-msg";
  fs::create_directories(hook.parent_path());
  std::ofstream(hook) << "#!/bin/sh\nsleep 120\n";
  // Git skips a hook that is not executable.
  fs::permissions(hook, fs::perms::owner_all);
  WindowSession session("merge-sleeping-hook");
  FakePointer pointer(session.display());
  FakeKeyboard keyboard(session.display());
  ASSERT_TRUE(pointer.ready() && keyboard.ready()) << "the XTest extension could not be loaded";
  open_repository(session, fixture.path, ids["second"]);

  // A merge commit is asked for outright. main could be fast-forwarded to topic, and that would
  // make no commit and so run no commit-msg hook.
  choose_merge(session, pointer, ids["topic"], "Merge commit");
  // The status is awaited first, so the console is opened once the merge has started. After the
  // cancel, the banner can show "Inspecting repository state" for a while, and only what follows
  // is read.
  auto cancelled = session.in_page(merge_page(R"JS(
    await wait(() => el(".titlebar-status").getAttribute("aria-label") === "Running Git action", 5000, "the merge to run");
    click(await wait(() => el("[aria-label='Open console']")));
    const entry = await wait(() => all(".console-entry").find((node) =>
      / merge /.test(node.querySelector(".console-command").textContent) && node.querySelector(".console-cancel")), 15000, "the running merge");
    click(entry.querySelector(".console-cancel"));
    await wait(() => toast(), 15000, "the cancelled merge's note");
    await wait(() => bannerText(), 15000, "the banner");
    await wait(() => bannerText().progress !== "Inspecting repository state", 15000, "the banner's plan");
    return { toast: toast(), kind: toastKind(), banner: bannerText() };
  )JS"),
                                   40s);
  ASSERT_TRUE(cancelled.has_value()) << cancelled.error();
  EXPECT_EQ((*cancelled)["toast"], "Git operation cancelled.");
  EXPECT_EQ((*cancelled)["kind"], "message");
  EXPECT_EQ((*cancelled)["banner"]["title"], "Merge in progress");
  // No file is in conflict, since topic only adds topic.txt, so the merge is ready to continue
  // without any staging.
  EXPECT_EQ((*cancelled)["banner"]["progress"], "Ready for recovery action");
  // Git keeps MERGE_HEAD while a merge is unfinished. With main still at Second, it shows that
  // cancelling stopped the commit and kept the merge.
  EXPECT_TRUE(fs::exists(fixture.path / ".git" / "MERGE_HEAD"));
  EXPECT_EQ(git(fixture.path, {"rev-parse", "main"}), ids["second"]);
  screenshot(session, "merge-sleeping-hook-cancelled");

  // Continued with Git hooks skipped, the sleeping hook does not run and the merge is made.
  auto question = session.in_page(merge_page(R"JS(
    const box = await wait(() => el(".recovery-hooks input"), 5000, "Skip Git hooks");
    click(box);
    await wait(() => box.checked);
    click(await wait(() => byText(".recovery-buttons button", "Continue"), 5000, "the pane's Continue"));
    return confirmation();
  )JS"));
  ASSERT_TRUE(question.has_value()) << question.error();
  EXPECT_EQ(*question,
            "Continue the merge with the currently staged resolution?\n\nThis will run git merge "
            "--continue. Git hooks will be disabled for this continuation only.");
  screenshot(session, "merge-continue-without-hooks");
  accept(session);
  Json continued = wait_for_toast(session, "Merge continued.");
  EXPECT_EQ(continued["text"], "Merge continued.");
  auto recoveries = calls_of(session, "execute_operation_recovery");
  ASSERT_EQ(recoveries.size(), 1u);
  EXPECT_EQ(recoveries[0]["action"], "continue");
  // The ticked box must reach the command: with the hook running, the merge would be held for
  // another 120 seconds.
  EXPECT_EQ(recoveries[0]["skipHooks"], true);
  EXPECT_EQ(git(fixture.path, {"rev-list", "--parents", "-1", "main"}),
            git(fixture.path, {"rev-parse", "main"}) + " " + ids["second"] + " " + ids["topic"]);
}

// A rebase-and-merge stopped on a conflict, then the window killed outright: the next start
// finds the rebase in the banner, and Abort gives both branches back their tips.
TEST(MergeJourney, AWindowKilledMidRebaseShowsTheRebaseAfterARestartAndAbortRestoresBothTips) {
  testing::TempDir place;
  // Both windows use this home, so the second start finds the state the first one left. It is
  // declared outside the block and before the second session, so it outlives them both.
  testing::TempDir home;
  Fixture fixture = make_merge_fixture(place.path() / "merges");
  auto& ids = fixture.ids;
  // main takes ahead's README.md, so replaying clash's README.md onto it conflicts.
  git(fixture.path, {"merge", "--quiet", "--ff-only", ids["ahead"]});
  {
    WindowSession session("merge-killed-rebase", home.path());
    FakePointer pointer(session.display());
    FakeKeyboard keyboard(session.display());
    ASSERT_TRUE(pointer.ready() && keyboard.ready()) << "the XTest extension could not be loaded";
    open_repository(session, fixture.path, ids["ahead"]);
    // clash's README.md is replayed onto ahead's, so the rebase stops at its only commit.
    choose_merge(session, pointer, ids["clash"], "Rebase and merge");
    Json started =
        wait_for_toast(session, "Rebase started for clash; resolve conflicts to continue.");
    EXPECT_EQ(started["text"], "Rebase started for clash; resolve conflicts to continue.");
    screenshot(session, "merge-killed-rebase-stopped");

    // The process name as the kernel keeps it: the first 15 bytes.
    std::vector<pid_t> program;
    // The processes are picked by the HOME they were started with, which is this test's own
    // folder, so a window of another run is not hit. Children inherit the variable, hence the
    // further check of the name.
    for (const auto& process :
         testing::processes_with_environment("HOME=" + session.home().string())) {
      if (process.name == "vellumark-autom") program.push_back(process.pid);
    }
    ASSERT_EQ(program.size(), 1u);
    ::kill(program[0], SIGKILL);
    // SIGKILL cannot be caught, so the program gets no chance to tidy up or abort the rebase. Its
    // end is awaited, so that two windows do not share the home.
    ASSERT_TRUE(testing::processes_end(program, 20s)) << "the window did not end";
  }
  // Git keeps the state of a stopped rebase in this folder, which outlasts the window and lets a
  // later start see that the rebase is unfinished.
  ASSERT_TRUE(fs::exists(fixture.path / ".git" / "rebase-merge"));

  // The repository is not opened by a step here: its tab must come back from what is kept under
  // home.
  WindowSession again("merge-killed-rebase-restart", home.path());
  wait_for_main_window(again);
  auto shown = again.in_page(merge_page(R"JS(
    await wait(() => bannerText(), 30000, "the restored tab's banner");
    await wait(() => bannerText().progress !== "Inspecting repository state", 15000, "the banner's plan");
    return bannerText().title;
  )JS"),
                             40s);
  ASSERT_TRUE(shown.has_value()) << shown.error();
  EXPECT_EQ(*shown, "Rebase in progress");
  screenshot(again, "merge-killed-rebase-restarted");
  auto question = again.in_page(merge_page(R"JS(
    click(await wait(() => bannerButton("Abort"), 15000, "the banner's Abort"));
    return confirmation();
  )JS"));
  ASSERT_TRUE(question.has_value()) << question.error();
  accept(again);
  Json aborted = wait_for_toast(again, "Rebase aborted.");
  EXPECT_EQ(aborted["text"], "Rebase aborted.");
  // Both tips equal the fixture's ids, so clash has its old commit and not a replayed one. The
  // missing rebase-merge folder shows that Git considers the rebase over.
  EXPECT_EQ(git(fixture.path, {"rev-parse", "main"}), ids["ahead"]);
  EXPECT_EQ(git(fixture.path, {"rev-parse", "clash"}), ids["clash"]);
  EXPECT_FALSE(fs::exists(fixture.path / ".git" / "rebase-merge"));
  screenshot(again, "merge-killed-rebase-aborted");
}

}  // namespace
}  // namespace vellumark::e2e
