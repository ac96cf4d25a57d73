// Rebasing in the real window, tried as a new user would: the branch menu's rebase submenu
// rebases the checked-out branch with staged changes that come back as they were, Ctrl+Z takes
// the rebase back once the changes are stashed, a conflict stops in the recovery pane and Abort
// brings the changes back, the selected commits move onto another branch, and a commit made
// outside the window between the question and the answer refuses the rebase.
// GoogleTest and the harness come before X11, whose macros (None, Bool) would break them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "action_journey_steps.h"
#include "fake_keyboard.h"
#include "fake_pointer.h"
#include "journey_steps.h"
#include "page_script.h"
#include "window_session.h"

namespace vellumark::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// main: First, Main change (main.txt). feature: First, Feature one (feature.txt), Feature two
// (feature2.txt). clash: First, its own feature.txt, which conflicts with Feature one. feature
// is checked out.
using Fixture = JourneyFixture;

Fixture make_rebase_fixture(const fs::path& folder) {
  Fixture fixture{folder, {}};
  init_fixture_repository(folder);
  auto& ids = fixture.ids;
  ids["first"] = commit_file(folder, "README.md", "first\n", "First commit", 1);
  git(folder, {"switch", "--quiet", "-c", "feature"});
  ids["feature1"] = commit_file(folder, "feature.txt", "feature one\n", "Feature one", 2);
  ids["feature2"] = commit_file(folder, "feature2.txt", "feature two\n", "Feature two", 3);
  git(folder, {"switch", "--quiet", "main"});
  ids["main"] = commit_file(folder, "main.txt", "main\n", "Main change", 4);
  git(folder, {"switch", "--quiet", "-c", "clash", ids["first"]});
  ids["clash"] = commit_file(folder, "feature.txt", "clash\n", "Clash change", 5);
  git(folder, {"switch", "--quiet", "feature"});
  return fixture;
}

// A staged new file and a staged change to a tracked one: what the rebase must carry across.
void stage_changes(const fs::path& folder) {
  std::ofstream(folder / "staged.txt") << "staged\n";
  std::ofstream(folder / "README.md") << "first\nlocal\n";
  git(folder, {"add", "--", "staged.txt", "README.md"});
}

std::string rebase_page(const std::string& body) {
  return page(R"JS(
    const status = () => el(".titlebar-status")?.getAttribute("aria-label") ?? null;
    const entryLabel = (node) => node.querySelector(".menu-entry-label")?.textContent ?? node.textContent.trim();
    const entry = (label) => all(".commit-menu button[role='menuitem']").find((node) => entryLabel(node) === label);
    const submenuEntries = () => all(".commit-submenu button").map((node) => ({
      label: entryLabel(node),
      detail: node.querySelector(".menu-entry-detail")?.textContent ?? null,
      disabled: node.disabled,
    }));
    const openSubmenu = async (label) => {
      click(await wait(() => entry(label), 5000, "the entry " + label));
      await wait(() => el(".commit-submenu"), 5000, "the submenu " + label);
    };
    const confirmation = async () => {
      await wait(() => dialog()?.dataset.question === "confirm", 15000, "the confirmation");
      return dialogText();
    };
    const banner = () => el(".sidebar-operation-banner");
    const bannerButton = (label) => byText(".operation-banner-buttons button", label);
    const needsResolution = () => all(".recovery-section[aria-label='Needs resolution'] li .recovery-path").map((node) => node.textContent);
  )JS" + body);
}

// The toast once one shows: its text, after "error: " when it shows an error (a refusal is said
// plainly, a failure as an error).
std::string toast_shown(WindowSession& session) {
  auto shown = session.in_page(page("await wait(() => toast(), 30000, 'the toast'); return "
                                    "(toastKind() === 'error' ? 'error: ' : '') + toast();"),
                               35s);
  EXPECT_TRUE(shown.has_value()) << shown.error();
  return shown.value_or(Json("")).get<std::string>();
}

// From the branch leaf's menu, the rebase submenu's entry `label`.
void choose_rebase(WindowSession& session, FakePointer& pointer, const std::string& branch,
                   const std::string& label) {
  right_click_branch(session, pointer, branch);
  auto chosen = session.in_page(rebase_page("await openSubmenu('Rebase'); click(entry(" +
                                            Json(label).dump() + ")); return true;"));
  ASSERT_TRUE(chosen.has_value()) << chosen.error();
}

// Ctrl+Z with the history list focused, as a user would press it there.
void press_undo(WindowSession& session, FakeKeyboard& keyboard) {
  auto focused = session.in_page(page("el('.history-list').focus(); return true;"));
  ASSERT_TRUE(focused.has_value()) << focused.error();
  keyboard.chord({XK_Control_L, XK_z});
}

TEST(RebaseJourney, TheBranchMenuRebasesWithStagedChangesKeptAndCtrlZUndoesItOnceTheyAreStashed) {
  testing::TempDir place;
  Fixture fixture = make_rebase_fixture(place.path() / "rebases");
  auto& ids = fixture.ids;
  stage_changes(fixture.path);
  const std::string status_before = git(fixture.path, {"status", "--porcelain"});
  // The rebase itself waits a moment, so the window can be seen while git runs.
  const fs::path slow_git = write_slow_git(place.path(), "rebase", 8);
  WindowSession session("rebase-branch-menu", Environment{{"VELLUMARK_GIT", slow_git.string()}});
  FakePointer pointer(session.display());
  FakeKeyboard keyboard(session.display());
  ASSERT_TRUE(pointer.ready() && keyboard.ready()) << "the XTest extension could not be loaded";
  open_repository(session, fixture.path, ids["feature2"], "draft:working-tree");

  right_click_branch(session, pointer, "main");
  auto submenu = session.in_page(rebase_page(R"JS(
    await openSubmenu("Rebase");
    return submenuEntries();
  )JS"));
  ASSERT_TRUE(submenu.has_value()) << submenu.error();
  EXPECT_EQ(*submenu, Json::parse(R"([
    {"label":"Rebase current branch","detail":"feature onto main","disabled":false},
    {"label":"Rebase selected branch","detail":"main onto feature","disabled":false}])"));
  screenshot(session, "rebase-branch-submenu");

  auto question = session.in_page(rebase_page(R"JS(
    click(entry("Rebase current branch"));
    return confirmation();
  )JS"));
  ASSERT_TRUE(question.has_value()) << question.error();
  const std::string tip7 = ids["feature2"].substr(0, 7);
  // The staged changes are stashed first and put back after the rebase: the question says so.
  EXPECT_EQ(*question,
            "feature will be rebased onto main.\n\nThis will replay 2 local "
            "commits.\n\n2 uncommitted paths will be stashed before the rebase and put back "
            "after it.\n\nCurrent tip: " +
                tip7 + "\n\nRecovery: git reset --hard " + ids["feature2"] + "\n\nContinue?");
  screenshot(session, "rebase-branch-confirmation");
  accept(session);

  // While git runs: the activity label, and every action of a menu waits.
  auto running = session.in_page(rebase_page(R"JS(
    await wait(() => status() === "Running Git action", 5000, "the rebase to run");
    return true;
  )JS"));
  ASSERT_TRUE(running.has_value()) << running.error();
  right_click_row(session, pointer, ids["first"]);
  auto waiting = session.in_page(rebase_page(R"JS(
    await wait(() => entry("Revert commit"), 5000, "the commit menu");
    const entries = all(".commit-menu > div > button[role='menuitem']").map((node) => ({ label: entryLabel(node), disabled: node.disabled }));
    return { status: status(), entries };
  )JS"));
  ASSERT_TRUE(waiting.has_value()) << waiting.error();
  EXPECT_EQ((*waiting)["status"], "Running Git action");
  for (const Json& item : (*waiting)["entries"]) {
    if (item["label"] == "Compare diff") continue;
    EXPECT_TRUE(item["disabled"].get<bool>()) << item["label"] << " is enabled while git runs";
  }
  screenshot(session, "rebase-running-menu-waits");
  keyboard.chord({XK_Escape});

  // The console shows the rebase while it runs, with its cancel button: the user started it.
  auto console = session.in_page(page(R"JS(
    click(await wait(() => el("[aria-label='Open console']"), 5000, "the console button"));
    const entry = await wait(() => all(".console-entry").find((node) =>
      / rebase /.test(node.querySelector(".console-command").textContent) && node.querySelector(".console-cancel")), 15000, "the running rebase");
    return entry.querySelector(".console-cancel").getAttribute("aria-label");
  )JS"));
  ASSERT_TRUE(console.has_value()) << console.error();
  EXPECT_EQ(console->get<std::string>().rfind("Cancel ", 0), 0u) << *console;
  screenshot(session, "rebase-running-console");

  Json rebased =
      wait_for_toast(session, "Rebased feature onto main. Original tip: " + tip7 + ".", 30000);
  EXPECT_EQ(rebased["text"], "Rebased feature onto main. Original tip: " + tip7 + ".");
  EXPECT_EQ(git(fixture.path, {"rev-parse", "feature~2"}), ids["main"]);
  EXPECT_EQ(git(fixture.path, {"log", "--format=%s", "main..feature"}), "Feature two\nFeature one");
  EXPECT_EQ(git(fixture.path, {"status", "--porcelain"}), status_before);
  EXPECT_EQ(git(fixture.path, {"rev-parse", "main"}), ids["main"]);
  auto executed = calls_of(session, "execute_rebase");
  ASSERT_EQ(executed.size(), 1u);
  EXPECT_EQ(executed[0]["target"], "main");
  EXPECT_EQ(executed[0]["expectedHead"], ids["feature2"]);
  EXPECT_EQ(executed[0]["expectedTarget"], ids["main"]);
  screenshot(session, "rebase-branch-done");

  // The console keeps the rebase that ran.
  auto ran = session.in_page(page(R"JS(
    const entry = await wait(() => all(".console-entry").find((node) =>
      / rebase /.test(node.querySelector(".console-command").textContent) && !node.querySelector(".console-cancel")), 15000, "the finished rebase");
    return entry.querySelector(".console-status").textContent;
  )JS"));
  ASSERT_TRUE(ran.has_value()) << ran.error();
  EXPECT_EQ(*ran, "done");
  screenshot(session, "rebase-branch-console");

  // The staged changes would be lost by the undo's hard reset: it is refused while they exist.
  press_undo(session, keyboard);
  EXPECT_EQ(toast_shown(session), "Cannot undo history action with tracked working-tree changes.");
  EXPECT_EQ(git(fixture.path, {"rev-parse", "feature~2"}), ids["main"]);
  screenshot(session, "rebase-undo-refused");

  // Stashed from the draft row, the changes are safe and Ctrl+Z takes the rebase back.
  right_click_row(session, pointer, "draft:working-tree");
  auto stashed = session.in_page(page(R"JS(
    click(await wait(() => menuItem("Stash changes"), 5000, "the draft row's menu"));
    await wait(() => toastKind() === "message" && toast()?.startsWith("Created"), 20000, "the stash");
    return toast();
  )JS"),
                                 25s);
  ASSERT_TRUE(stashed.has_value()) << stashed.error();
  EXPECT_EQ(git(fixture.path, {"status", "--porcelain"}), "");
  press_undo(session, keyboard);
  Json undone = wait_for_toast(session, "Undid Rebase onto main.");
  EXPECT_EQ(undone["text"], "Undid Rebase onto main.");
  EXPECT_EQ(git(fixture.path, {"rev-parse", "feature"}), ids["feature2"]);
  EXPECT_EQ(git(fixture.path, {"rev-parse", "main"}), ids["main"]);
  screenshot(session, "rebase-undone");
}

TEST(RebaseJourney, AConflictStopsInTheRecoveryPaneAndAbortBringsTheStagedChangesBack) {
  testing::TempDir place;
  Fixture fixture = make_rebase_fixture(place.path() / "rebases");
  auto& ids = fixture.ids;
  stage_changes(fixture.path);
  const std::string status_before = git(fixture.path, {"status", "--porcelain"});
  WindowSession session("rebase-conflict");
  FakePointer pointer(session.display());
  FakeKeyboard keyboard(session.display());
  ASSERT_TRUE(pointer.ready() && keyboard.ready()) << "the XTest extension could not be loaded";
  open_repository(session, fixture.path, ids["feature2"], "draft:working-tree");

  // From the commit menu of clash's commit: the checked-out branch onto clash.
  right_click_row(session, pointer, ids["clash"]);
  auto question = session.in_page(rebase_page(R"JS(
    click(await wait(() => entry("Rebase feature onto clash"), 5000, "the rebase entry"));
    return confirmation();
  )JS"));
  ASSERT_TRUE(question.has_value()) << question.error();
  const std::string tip7 = ids["feature2"].substr(0, 7);
  EXPECT_EQ(question->get<std::string>().substr(0, 36), "feature will be rebased onto clash.\n");
  accept(session);
  Json stopped = wait_for_toast(session,
                                "Rebase started for feature; resolve conflicts to continue. "
                                "Original tip: " +
                                    tip7 + ".");
  EXPECT_EQ(
      stopped["text"],
      "Rebase started for feature; resolve conflicts to continue. Original tip: " + tip7 + ".");
  auto pane = session.in_page(rebase_page(R"JS(
    await wait(() => el("#operation-recovery-pane"), 15000, "the recovery pane");
    await wait(() => needsResolution().length === 1, 15000, "the conflicted file");
    return { title: banner()?.querySelector("strong")?.textContent ?? null, paths: needsResolution() };
  )JS"));
  ASSERT_TRUE(pane.has_value()) << pane.error();
  EXPECT_EQ((*pane)["title"], "Rebase in progress");
  EXPECT_EQ((*pane)["paths"], Json::array({"feature.txt"}));
  screenshot(session, "rebase-conflict-pane");

  auto abort_question = session.in_page(rebase_page(R"JS(
    click(await wait(() => bannerButton("Abort"), 15000, "the banner's Abort"));
    return confirmation();
  )JS"));
  ASSERT_TRUE(abort_question.has_value()) << abort_question.error();
  EXPECT_EQ(*abort_question,
            "Abort the rebase and restore its pre-operation state?\n\nThis will run git rebase "
            "--abort.");
  accept(session);
  Json aborted = wait_for_toast(session, "Rebase aborted.");
  EXPECT_EQ(aborted["text"], "Rebase aborted.");
  EXPECT_EQ(git(fixture.path, {"rev-parse", "feature"}), ids["feature2"]);
  EXPECT_EQ(git(fixture.path, {"status", "--porcelain"}), status_before);
  EXPECT_FALSE(fs::exists(fixture.path / ".git" / "rebase-merge"));
  auto cleared = session.in_page(rebase_page(
      "await wait(() => !el('#operation-recovery-pane'), 15000, 'the pane to go'); return true;"));
  ASSERT_TRUE(cleared.has_value()) << cleared.error();
  screenshot(session, "rebase-conflict-aborted");
}

TEST(RebaseJourney, TheSelectedCommitsMoveOntoABranchAndAnOutsideCommitRefusesAReviewedRebase) {
  testing::TempDir place;
  Fixture fixture = make_rebase_fixture(place.path() / "rebases");
  auto& ids = fixture.ids;
  WindowSession session("rebase-selection");
  FakePointer pointer(session.display());
  FakeKeyboard keyboard(session.display());
  ASSERT_TRUE(pointer.ready() && keyboard.ready()) << "the XTest extension could not be loaded";
  open_repository(session, fixture.path, ids["feature2"]);

  // The tip is selected: it alone moves onto main, and Feature one stays behind.
  right_click_branch(session, pointer, "main");
  auto submenu = session.in_page(rebase_page(R"JS(
    await openSubmenu("Rebase");
    const entries = submenuEntries();
    click(entry("Rebase selected onto main"));
    return { entries, question: await confirmation() };
  )JS"));
  ASSERT_TRUE(submenu.has_value()) << submenu.error();
  EXPECT_EQ((*submenu)["entries"][0], Json::parse(R"({"label":"Rebase selected onto main",
    "detail":"1 commit on feature","disabled":false})"));
  const std::string tip7 = ids["feature2"].substr(0, 7);
  EXPECT_EQ((*submenu)["question"],
            "Rebase 1 selected commit on feature onto main?\n\nThis rewrites feature's history. "
            "main stays unchanged. Published commits may need a force push with lease.\n\n" +
                tip7 + " Feature two\n\nOriginal tip: " + tip7);
  screenshot(session, "rebase-selection-confirmation");
  accept(session);
  Json moved = wait_for_toast(session, "Rebased 1 selected commit onto main.");
  EXPECT_EQ(moved["text"], "Rebased 1 selected commit onto main.");
  EXPECT_EQ(git(fixture.path, {"rev-parse", "feature^"}), ids["main"]);
  EXPECT_EQ(git(fixture.path, {"log", "--format=%s", "-1", "feature"}), "Feature two");
  auto executed = calls_of(session, "execute_rebase_selection");
  ASSERT_EQ(executed.size(), 1u);
  EXPECT_EQ(executed[0]["commits"], Json::array({ids["feature2"]}));
  EXPECT_EQ(executed[0]["expectedBranch"], "feature");
  EXPECT_EQ(executed[0]["expectedHead"], ids["feature2"]);
  EXPECT_EQ(executed[0]["expectedTarget"], ids["main"]);
  screenshot(session, "rebase-selection-done");

  press_undo(session, keyboard);
  Json undone = wait_for_toast(session, "Undid Rebase selected onto main.");
  EXPECT_EQ(undone["text"], "Undid Rebase selected onto main.");
  EXPECT_EQ(git(fixture.path, {"rev-parse", "feature"}), ids["feature2"]);

  // The question is asked; a commit made outside the window moves HEAD before the answer.
  choose_rebase(session, pointer, "clash", "Rebase current branch");
  auto asked = session.in_page(rebase_page("return confirmation();"));
  ASSERT_TRUE(asked.has_value()) << asked.error();
  const std::string outside = commit_file(fixture.path, "outside.txt", "Outside commit", 9);
  accept(session);
  EXPECT_EQ(toast_shown(session), "HEAD changed; review the rebase action again.");
  EXPECT_EQ(git(fixture.path, {"rev-parse", "feature"}), outside);
  EXPECT_EQ(git(fixture.path, {"rev-parse", "feature^"}), ids["feature2"]);
  // The window read the repository again: the outside commit is in the history.
  auto reread = session.in_page(page("await wait(() => row(" + Json(outside).dump() +
                                     "), 20000, 'the outside commit'); return true;"),
                                25s);
  ASSERT_TRUE(reread.has_value()) << reread.error();
  screenshot(session, "rebase-head-changed");
}

TEST(RebaseJourney, AnotherBranchIsRebasedWithoutCheckingItOutOnceTheWorkingTreeIsClean) {
  testing::TempDir place;
  Fixture fixture = make_rebase_fixture(place.path() / "rebases");
  auto& ids = fixture.ids;
  git(fixture.path, {"switch", "--quiet", "main"});
  std::ofstream(fixture.path / "main.txt") << "main, edited\n";
  WindowSession session("rebase-other-branch");
  FakePointer pointer(session.display());
  FakeKeyboard keyboard(session.display());
  ASSERT_TRUE(pointer.ready() && keyboard.ready()) << "the XTest extension could not be loaded";
  open_repository(session, fixture.path, ids["main"], "draft:working-tree");

  // With a change in the working tree, feature cannot be rebased from here.
  choose_rebase(session, pointer, "feature", "Rebase selected branch");
  EXPECT_EQ(
      toast_shown(session),
      "error: Rebasing another branch requires a clean working tree. Switch to that branch first, "
      "or commit or stash 1 path.");
  EXPECT_FALSE(called_any(session, "execute_rebase_branch"));
  screenshot(session, "rebase-other-branch-dirty");

  // Clean again, feature moves onto main while main stays checked out.
  git(fixture.path, {"checkout", "--quiet", "--", "main.txt"});
  choose_rebase(session, pointer, "feature", "Rebase selected branch");
  auto question = session.in_page(rebase_page("return confirmation();"));
  ASSERT_TRUE(question.has_value()) << question.error();
  const std::string tip7 = ids["feature2"].substr(0, 7);
  EXPECT_EQ(question->get<std::string>().substr(0, 35), "feature will be rebased onto main.\n");
  accept(session);
  Json rebased = wait_for_toast(session, "Rebased feature onto main. Original tip: " + tip7 + ".");
  EXPECT_EQ(rebased["text"], "Rebased feature onto main. Original tip: " + tip7 + ".");
  EXPECT_EQ(git(fixture.path, {"rev-parse", "feature~2"}), ids["main"]);
  EXPECT_EQ(git(fixture.path, {"symbolic-ref", "--short", "HEAD"}), "main");
  EXPECT_EQ(git(fixture.path, {"status", "--porcelain"}), "");
  auto executed = calls_of(session, "execute_rebase_branch");
  ASSERT_EQ(executed.size(), 1u);
  EXPECT_EQ(executed[0]["branch"], "feature");
  EXPECT_EQ(executed[0]["target"], "main");
  screenshot(session, "rebase-other-branch-done");

  // Undo moves only feature back; main and the working tree stay as they are.
  press_undo(session, keyboard);
  Json undone = wait_for_toast(session, "Undid Rebase feature onto main.");
  EXPECT_EQ(undone["text"], "Undid Rebase feature onto main.");
  EXPECT_EQ(git(fixture.path, {"rev-parse", "feature"}), ids["feature2"]);
  EXPECT_EQ(git(fixture.path, {"rev-parse", "HEAD"}), ids["main"]);
  screenshot(session, "rebase-other-branch-undone");
}

}  // namespace
}  // namespace vellumark::e2e
