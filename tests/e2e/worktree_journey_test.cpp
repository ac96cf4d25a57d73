// Linked worktrees in the real window, tried as a new user would: a worktree created from the
// tab strip's menu lands as a new tab, the tabs switch, its branch merges back into the branch it
// came from (refused first while that worktree is dirty), its removal is asked in a banner that
// names the ignored files git deletes with it, and a reference whose folder was deleted outside
// is pruned from the sidebar's menu; a branch checked out in another worktree is marked on its
// badge, and the uncommitted changes move there from the draft row's menu or are discarded.
// GoogleTest and the harness come before X11, whose macros (None, Bool) would break them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "action_journey_steps.h"
#include "fake_pointer.h"
#include "journey_steps.h"
#include "page_script.h"
#include "pointer_steps.h"
#include "support/temp_dir.h"
#include "window_session.h"

namespace vellumark::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// "My App" on feature/Login with one commit; build/ is ignored.
struct WorktreeFixture {
  // The folder of the main worktree. Its string form is compared with the tabs' paths, with git's
  // own listing and with the arguments of recorded calls, so all of them have to spell the path
  // the same way.
  fs::path path;
  // The full id of the fixture's commit, as rev-parse prints it. The journey that starts from a
  // commit takes its first seven characters for the folder name the dialog proposes.
  std::string head;
};

// The temporary stream is closed at the end of its statement, so .gitignore is on disk before git
// add reads it, and it is in the index before the commit is made. The README.md that commit_file
// writes holds the commit message and a newline, which the discard test relies on when it expects
// "First commit\n" back.
WorktreeFixture make_worktree_fixture(const fs::path& folder) {
  init_fixture_repository(folder);
  git(folder, {"switch", "--quiet", "-c", "feature/Login"});
  std::ofstream(folder / ".gitignore") << "build/\n";
  git(folder, {"add", "--", ".gitignore"});
  return {folder, commit_file(folder, "README.md", "First commit", 1)};
}

// Puts these helpers in front of the body and hands the whole text to page(), so a body must not
// declare one of their names again. They are functions that query the document at every call,
// which lets wait() poll them. input() gives null when the field is absent, and tests use that as
// the sign that the branch field has gone. removalText() prefers a button's aria-label over its
// text. dismissToast() closes the toast if it has a button and then waits until none is left.
std::string worktree_page(const std::string& body) {
  return page(R"JS(
    const worktreeDialog = () => el(".create-worktree-dialog");
    const field = (label) => [...document.querySelectorAll(".create-worktree-dialog .dialog-field")]
      .find((node) => node.firstElementChild.textContent === label);
    const input = (label) => field(label)?.querySelector("input, select") ?? null;
    const removal = () => el(".worktree-removal-banner");
    const removalText = () => removal() && {
      question: removal().querySelector(".reference-banner-text").textContent,
      notes: [...removal().querySelectorAll(".worktree-banner-note")].map((node) => node.textContent),
      buttons: [...removal().querySelectorAll("button")].map((node) => node.getAttribute("aria-label") || node.textContent),
    };
    const tabPaths = () => all(".tab-strip [data-tab-path]").map((tab) => tab.dataset.tabPath);
    const activeTab = () => el(".tab-strip [aria-selected='true']")?.dataset.tabPath ?? null;
    const dismissToast = async () => {
      const close = el(".toast button");
      if (close) click(close);
      await wait(() => !toast(), 12000, "no toast");
    };
  )JS" + body);
}

// The worktree list as git writes it for scripts, one path per worktree.
std::vector<std::string> listed_worktrees(const fs::path& repository) {
  std::vector<std::string> paths;
  // Git lists the main worktree first and the linked ones after it, so callers can compare the
  // result with an ordered vector.
  std::string listing = git(repository, {"worktree", "list", "--porcelain"});
  std::size_t at = 0;
  // The search goes on from the end of the path just read, so a path cannot match twice. A line
  // such as "branch refs/heads/worktree/feature_login" does not match either, because a slash and
  // not a space follows the word.
  while ((at = listing.find("worktree ", at)) != std::string::npos) {
    std::size_t end = listing.find('\n', at);
    // The 9 is the length of "worktree " with its space. For "worktree /a\nHEAD ..." at is 0 and
    // end is 11, so two characters from position 9 are taken: "/a". Without a newline, npos makes
    // substr take the rest of the text.
    paths.push_back(listing.substr(at + 9, end == std::string::npos ? end : end - at - 9));
    // Starting from listing.size() makes the next find return npos, which ends the loop after a
    // last line that has no newline.
    at = end == std::string::npos ? listing.size() : end;
  }
  return paths;
}

// One window goes through the whole life of a worktree, and each step starts from the state the
// one before it left behind. The steps can't be reordered or run alone: the merge needs the
// created worktree, and the removal expects the window to be back on the main tab.
TEST(WorktreeJourney, CreatedFromTheTabStripMergedBackAndRemovedAfterTheIgnoredFileWarning) {
  // Declared before the session, so it is destroyed after it: the window has ended by the time the
  // folder object goes away. The other tests keep the same order.
  testing::TempDir place;
  WorktreeFixture fixture = make_worktree_fixture(place.path() / "My App");
  const fs::path parent = place.path() / "worktrees";
  // Only the parent is made here. The worktree's own folder has to be absent, since git creates
  // it.
  fs::create_directories(parent);
  const fs::path worktree = parent / "my_app_feature_login";
  WindowSession session("worktree-journey");
  // The pointer acts on the session's own display, so the session has to exist first.
  FakePointer pointer(session.display());
  ASSERT_TRUE(pointer.ready()) << "the XTest extension could not be loaded";
  open_repository(session, fixture.path, fixture.head);

  // The tab's menu, its worktree submenu and "Create new": the dialog proposes the names.
  right_click(session, pointer, tab_selector(fixture.path));
  // Waiting for the focus to reach the folder name both checks where typing would go and gives the
  // dialog time to settle before its fields are read.
  auto proposed = session.in_page(worktree_page(R"JS(
    click(await wait(() => byText(".tab-context-menu button[role='menuitem']", "Worktrees"), 5000, "the Worktrees entry"));
    click(await wait(() => el(".tab-context-menu .worktree-create"), 10000, "Create new"));
    await wait(() => worktreeDialog(), 5000, "the dialog");
    await wait(() => document.activeElement === input("Folder name"), 5000, "the folder name's focus");
    const check = el(".create-worktree-dialog .dialog-check");
    return {
      title: el(".create-worktree-dialog h2").textContent,
      source: el(".create-worktree-source").textContent,
      startingPoint: input("Starting point").selectedOptions[0].textContent,
      folder: input("Folder name").value,
      location: field("Location").querySelector("code").textContent,
      check: check.textContent,
      checked: check.querySelector("input").checked,
      locked: check.querySelector("input").disabled,
      branch: input("New branch name").value,
    };
  )JS"));
  // On failure the result holds an error and no value, so the test has to stop here, before the
  // value is read. The same check follows the other scripts.
  ASSERT_TRUE(proposed.has_value()) << proposed.error();
  // The names are derived in lower case with underscores: "My App" and "feature/Login" give the
  // folder my_app_feature_login, and the branch becomes worktree/feature_login. The location
  // starts as a sibling of the repository. The box is checked and locked because git does not
  // check out one branch in two worktrees at once.
  EXPECT_EQ(*proposed,
            Json({{"title", "Create worktree here"},
                  {"source", "feature/Login"},
                  {"startingPoint", "feature/Login"},
                  {"folder", "my_app_feature_login"},
                  {"location", place.path().string() + "/my_app_feature_login"},
                  {"check", "Create a new branch (the selected branch is already checked out)"},
                  {"checked", true},
                  {"locked", true},
                  {"branch", "worktree/feature_login"}}));
  screenshot(session, "worktree-create-dialog");

  // Another parent, from the folder chooser; then Create: the new worktree is the active tab.
  session.queue_chooser_answers({parent.string()});
  // Paths enter the script through Json(...).dump(), which turns them into quoted and escaped
  // JavaScript strings. The location is read before Create is clicked, because the dialog's fields
  // disappear with it. The wait for the sidebar badge comes last, since the active tab alone does
  // not show that the new worktree's data has arrived.
  auto created = session.in_page(
      worktree_page(R"JS(
    click(byText(".create-worktree-dialog button", "Change"));
    click(await wait(() => byText(".create-worktree-dialog button", "Choose"), 5000, "Choose"));
    await wait(() => input("Parent folder")?.value === )JS" +
                    Json(parent.string()).dump() + R"JS(, 10000, "the chosen parent");
    const location = field("Location").querySelector("code").textContent;
    click(byText(".create-worktree-dialog button", "Create"));
    await wait(() => !worktreeDialog(), 30000, "the dialog to close");
    await wait(() => activeTab() === )JS" +
                    Json(worktree.string()).dump() + R"JS(, 20000, "the new tab");
    await wait(() => el(".sidebar-branch-badge")?.textContent === "worktree/feature_login", 20000, "the new worktree's sidebar");
    return { location, tabs: tabPaths(), error: el(".workspace-banner.error")?.textContent ?? null };
  )JS"),
      40s);
  ASSERT_TRUE(created.has_value()) << created.error();
  // With the chosen parent the proposed folder name is kept and only the part before it changes.
  EXPECT_EQ((*created)["location"], worktree.string());
  EXPECT_EQ((*created)["tabs"], Json::array({fixture.path.string(), worktree.string()}));
  EXPECT_TRUE((*created)["error"].is_null()) << (*created)["error"];
  // Asks git itself, so a tab without a real worktree behind it would fail here.
  EXPECT_EQ(listed_worktrees(fixture.path),
            (std::vector<std::string>{fixture.path.string(), worktree.string()}));
  // symbolic-ref succeeds only when HEAD points at a branch, so this also shows that the new
  // worktree is not detached.
  EXPECT_EQ(git(worktree, {"symbolic-ref", "--short", "HEAD"}), "worktree/feature_login");
  screenshot(session, "worktree-created-tab");

  // The tabs switch back and forth with the pointer.
  pointer.click(on_screen(session, tab_selector(fixture.path)).x,
                on_screen(session, tab_selector(fixture.path)).y);
  // The tab's selection and the sidebar's badge are waited for separately, because both have to
  // follow the click.
  auto switched = session.in_page(worktree_page(R"JS(
    await wait(() => activeTab() === )JS" + Json(fixture.path.string()).dump() +
                                                R"JS(, 10000, "the main tab");
    await wait(() => el(".sidebar-branch-badge")?.textContent === "feature/Login", 10000, "the main sidebar");
    return true;
  )JS"));
  ASSERT_TRUE(switched.has_value()) << switched.error();
  // The position is looked up after the first switch has finished, so that it matches the layout
  // being clicked. The result of this click is awaited at the start of the next script.
  ScreenPoint linked_tab = on_screen(session, tab_selector(worktree));
  pointer.click(linked_tab.x, linked_tab.y);

  // Work in the worktree; main's worktree is dirty, so the merge back is refused first.
  commit_file(worktree, "login.txt", "Login form", 2);
  // Overwriting a tracked file is enough to make the feature/Login worktree dirty. The commit made
  // just before gives the linked branch something to merge.
  std::ofstream(fixture.path / "README.md") << "dirty\n";
  // The wait asks for a toast of the error kind, so a message of another kind can't pass for the
  // refusal. The question is copied before OK closes it.
  auto refused = session.in_page(worktree_page(R"JS(
    await wait(() => activeTab() === )JS" + Json(worktree.string()).dump() +
                                               R"JS(, 10000, "the worktree tab");
    const button = await wait(() => byText(".sidebar-merge-back", "Merge back into feature/Login"), 20000, "the merge back button");
    click(button);
    await wait(() => dialog()?.dataset.question === "confirm", 10000, "the question");
    const question = dialogText();
    click(dialogButton("OK"));
    await wait(() => toastKind() === "error" && toast(), 20000, "the refusal");
    return { question, refusal: toast(), active: activeTab() };
  )JS"),
                                 30s);
  ASSERT_TRUE(refused.has_value()) << refused.error();
  EXPECT_EQ((*refused)["question"],
            "Merge worktree/feature_login back into feature/Login?\n\nThis runs the merge in the "
            "worktree where feature/Login is checked out, then switches Vellumark to that "
            "worktree.");
  EXPECT_EQ((*refused)["refusal"],
            "Merge back requires a clean feature/Login worktree. Commit, stash, or discard local "
            "changes there first.");
  EXPECT_EQ((*refused)["active"], worktree.string());
  // The refusal has to come before the merge command is sent, not from a merge that was started
  // and failed.
  EXPECT_FALSE(called_any(session, "execute_merge"));
  screenshot(session, "worktree-merge-back-refused");

  // Clean again, the merge back runs in main's worktree and the window moves there.
  git(fixture.path, {"checkout", "--", "README.md"});
  // The old refusal must be gone first: the later wait accepts any toast and would otherwise
  // return at once with the error text. The message is copied before the wait for the tab, while
  // the toast is still there.
  auto merged = session.in_page(worktree_page(R"JS(
    await dismissToast();
    click(byText(".sidebar-merge-back", "Merge back into feature/Login"));
    await wait(() => dialog()?.dataset.question === "confirm", 10000, "the question");
    click(dialogButton("OK"));
    await wait(() => toast(), 30000, "the merge");
    const message = { text: toast(), kind: toastKind() };
    await wait(() => activeTab() === )JS" + Json(fixture.path.string()).dump() +
                                              R"JS(, 10000, "main's tab");
    return message;
  )JS"),
                                40s);
  ASSERT_TRUE(merged.has_value()) << merged.error();
  EXPECT_EQ(*merged, Json({{"text", "Merged worktree/feature_login into feature/Login."},
                           {"kind", "message"}}));
  // feature/Login had no commits of its own since the worktree was created, so the merge can
  // fast-forward. Equal ids show that it did and that no merge commit was added.
  EXPECT_EQ(git(fixture.path, {"rev-parse", "feature/Login"}),
            git(fixture.path, {"rev-parse", "worktree/feature_login"}));
  screenshot(session, "worktree-merged-back");

  // An ignored file in the worktree: the removal banner names it before anything is deleted.
  write_fixture_file(worktree / "build" / "cache.bin", "cache\n");
  // The cache file is ignored by the .gitignore that the worktree got from the fixture's commit.
  // The script stops at the question and leaves the banner open for the script that confirms it.
  auto asked = session.in_page(worktree_page(R"JS(
    click(await wait(() => el(".tab-group-worktrees"), 10000, "the group's worktrees button"));
    click(await wait(() => el(".worktree-popup button[aria-label='Remove my_app_feature_login worktree']"), 10000, "the remove button"));
    await wait(() => removal(), 20000, "the removal banner");
    return removalText();
  )JS"),
                               30s);
  ASSERT_TRUE(asked.has_value()) << asked.error();
  EXPECT_EQ((*asked)["question"],
            "Remove worktree my_app_feature_login? This removes the worktree folder from disk.");
  // The ignored folder counts as one path and is named as a whole: build/cache.bin is reported as
  // "build/", not by its file name.
  EXPECT_EQ((*asked)["notes"],
            Json::array({"1 ignored path will be deleted with the folder: build/."}));
  // The buttons are compared in document order. "Delete branch too…" is offered here because this
  // worktree has a branch, while the banner for a stale reference does not have it.
  EXPECT_EQ((*asked)["buttons"],
            Json::parse(
                R"(["Delete branch too…","Cancel","Remove worktree","Cancel worktree removal"])"));
  // Asking must not delete anything yet.
  EXPECT_TRUE(fs::exists(worktree / "build" / "cache.bin"));
  screenshot(session, "worktree-removal-banner");

  // The banner closing and the tab closing are two separate signals. The tabs are read only after
  // both, so the list can't still hold the removed worktree.
  auto removed = session.in_page(worktree_page(R"JS(
    click(byText(".worktree-removal-banner button", "Remove worktree"));
    await wait(() => !removal(), 30000, "the removal");
    await wait(() => tabPaths().length === 1, 10000, "the worktree's tab closed");
    return { tabs: tabPaths(), error: el(".workspace-banner.error")?.textContent ?? null };
  )JS"),
                                 40s);
  ASSERT_TRUE(removed.has_value()) << removed.error();
  EXPECT_EQ((*removed)["tabs"], Json::array({fixture.path.string()}));
  EXPECT_TRUE((*removed)["error"].is_null()) << (*removed)["error"];
  // The folder and git's record of it are checked apart, because either can remain without the
  // other: a folder deleted by hand, for instance, leaves the record behind.
  EXPECT_FALSE(fs::exists(worktree));
  EXPECT_EQ(listed_worktrees(fixture.path), (std::vector<std::string>{fixture.path.string()}));
  // Comparing the whole list also fixes the number of calls, so a second removal request would
  // fail here.
  EXPECT_EQ(Json(calls_of(session, "remove_worktree")),
            Json::array({{{"path", fixture.path.string()}, {"worktreePath", worktree.string()}}}));
  // Removing a folder that exists and pruning a reference whose folder is gone are different
  // commands, and this journey must use only the first.
  EXPECT_FALSE(called_any(session, "prune_stale_worktree"));
}

TEST(WorktreeJourney, AStaleReferenceIsPrunedFromTheSidebarMenuAfterItsFolderWentOutside) {
  testing::TempDir place;
  WorktreeFixture fixture = make_worktree_fixture(place.path() / "My App");
  const fs::path gone = place.path() / "gone";
  git(fixture.path, {"worktree", "add", "--quiet", "-b", "old-work", gone.string()});
  // Deleting the folder without telling git leaves its record in the repository, which is exactly
  // what a stale reference is. It happens before the window opens, so the reference is already
  // stale when the repository is first read.
  fs::remove_all(gone);
  WindowSession session("worktree-stale-journey");
  open_repository(session, fixture.path, fixture.head);

  // The button is awaited in its enabled state, as a click on a disabled button does nothing. The
  // row's text, state and tooltip are copied before the delete button is clicked, because the menu
  // may close with that click. Only the row's main button is disabled; its delete button still
  // works.
  auto asked = session.in_page(worktree_page(R"JS(
    click(await wait(() => el(".sidebar-switcher button[aria-label='Worktrees']:not(:disabled)"), 10000, "the Worktrees button"));
    const menu = await wait(() => el(".sidebar-worktree-menu"), 5000, "the menu");
    const staleRow = await wait(() => all(".sidebar-worktree-menu .worktree-row").find((node) => node.textContent.includes("stale")), 10000, "the stale row");
    const shown = { row: staleRow.textContent, disabled: staleRow.querySelector(".worktree-row-main").disabled, tooltip: staleRow.querySelector(".worktree-row-main").title };
    click(staleRow.querySelector("button[aria-label='Delete stale reference old-work']"));
    await wait(() => removal(), 10000, "the removal banner");
    return { ...shown, menuGone: !el(".sidebar-worktree-menu"), banner: removalText() };
  )JS"),
                               30s);
  ASSERT_TRUE(asked.has_value()) << asked.error();
  EXPECT_EQ((*asked)["disabled"], true);
  EXPECT_EQ((*asked)["tooltip"], "Folder is missing: " + gone.string());
  EXPECT_EQ((*asked)["banner"]["question"],
            "Delete the stale worktree reference for old-work? Its folder is already missing.");
  // With no folder left to delete, the confirming button speaks of the reference and there is no
  // offer to delete the branch as well.
  EXPECT_EQ((*asked)["banner"]["buttons"],
            Json::parse(R"(["Cancel","Delete stale reference","Cancel worktree removal"])"));
  screenshot(session, "worktree-stale-banner");

  // The menu is opened again after the prune so that its rows are drawn anew. Waiting for one row
  // before counting keeps an empty, still loading menu from being counted.
  auto pruned = session.in_page(worktree_page(R"JS(
    click(byText(".worktree-removal-banner button", "Delete stale reference"));
    await wait(() => !removal(), 20000, "the prune");
    click(await wait(() => el(".sidebar-switcher button[aria-label='Worktrees']:not(:disabled)"), 10000, "the Worktrees button"));
    await wait(() => el(".sidebar-worktree-menu .worktree-row"), 10000, "the rows");
    return { rows: all(".sidebar-worktree-menu .worktree-row").length, error: el(".workspace-banner.error")?.textContent ?? null };
  )JS"),
                                30s);
  ASSERT_TRUE(pruned.has_value()) << pruned.error();
  // The one row left is the main worktree.
  EXPECT_EQ((*pruned)["rows"], 1);
  EXPECT_TRUE((*pruned)["error"].is_null()) << (*pruned)["error"];
  EXPECT_EQ(listed_worktrees(fixture.path), (std::vector<std::string>{fixture.path.string()}));
  // The call names the folder that no longer exists, so the path has to come from git's record and
  // not from the disk.
  EXPECT_EQ(Json(calls_of(session, "prune_stale_worktree")),
            Json::array({{{"path", fixture.path.string()}, {"worktreePath", gone.string()}}}));
  EXPECT_FALSE(called_any(session, "remove_worktree"));
  screenshot(session, "worktree-stale-pruned");
}

TEST(WorktreeJourney, AtACommitFromItsMenuWithoutANewBranchTheWorktreeIsDetachedAfterARefusal) {
  testing::TempDir place;
  WorktreeFixture fixture = make_worktree_fixture(place.path() / "My App");
  // The parent is left as proposed, so the worktree lands beside the repository. For a commit the
  // name ends in its short id: one starting with 0123456 would give my_app_0123456.
  const fs::path worktree = place.path() / ("my_app_" + fixture.head.substr(0, 7));
  WindowSession session("worktree-commit-journey");
  FakePointer pointer(session.display());
  ASSERT_TRUE(pointer.ready()) << "the XTest extension could not be loaded";
  open_repository(session, fixture.path, fixture.head);

  right_click_row(session, pointer, fixture.head);
  // A commit is not a branch that could be checked out elsewhere, so the box is free and the click
  // can clear it. The script waits for both the cleared box and the vanished branch field, because
  // the note about the detached HEAD is read from the redrawn dialog.
  auto asked = session.in_page(worktree_page(R"JS(
    click(await wait(() => menuItem("Create worktree here"), 5000, "the entry"));
    await wait(() => worktreeDialog(), 5000, "the dialog");
    const box = el(".create-worktree-dialog .dialog-check input");
    click(box);
    await wait(() => !box.checked && !input("New branch name"), 5000, "the box cleared");
    return {
      source: el(".create-worktree-source").textContent,
      folder: input("Folder name").value,
      check: el(".create-worktree-dialog .dialog-check").textContent,
      note: el(".create-worktree-note")?.textContent ?? null,
    };
  )JS"));
  ASSERT_TRUE(asked.has_value()) << asked.error();
  EXPECT_EQ(*asked, Json({{"source", "Commit " + fixture.head.substr(0, 7)},
                          {"folder", "my_app_" + fixture.head.substr(0, 7)},
                          {"check", "Create a new branch"},
                          {"note", "The worktree will use a detached HEAD at this commit."}}));
  screenshot(session, "worktree-commit-dialog");

  // A file in the way: the refusal shows in the dialog, which stays open with what was typed.
  write_fixture_file(worktree, "in the way\n");
  // Waiting for Create to be enabled again matters for the next attempt, which clicks the same
  // button. The error alone does not show that the dialog accepts input again.
  auto refused = session.in_page(worktree_page(R"JS(
    click(byText(".create-worktree-dialog button", "Create"));
    const error = await wait(() => el(".create-worktree-dialog .dialog-error"), 20000, "the refusal");
    await wait(() => !byText(".create-worktree-dialog button", "Create").disabled, 5000, "the dialog usable again");
    return { error: error.textContent, open: Boolean(worktreeDialog()), folder: input("Folder name").value };
  )JS"),
                                 30s);
  ASSERT_TRUE(refused.has_value()) << refused.error();
  // The folder name must survive the refusal, because the retry below creates the worktree without
  // filling in anything again.
  EXPECT_EQ(
      *refused,
      Json({{"error", "Git failed: worktree destination already exists: " + worktree.string()},
            {"open", true},
            {"folder", "my_app_" + fixture.head.substr(0, 7)}}));
  screenshot(session, "worktree-create-refused");
  // The obstacle is a single file at the worktree's own path, so a plain remove clears it and
  // frees the destination.
  fs::remove(worktree);

  auto created = session.in_page(worktree_page(R"JS(
    click(byText(".create-worktree-dialog button", "Create"));
    await wait(() => activeTab() === )JS" + Json(worktree.string()).dump() +
                                               R"JS(, 30000, "the new tab");
    return tabPaths();
  )JS"),
                                 40s);
  ASSERT_TRUE(created.has_value()) << created.error();
  EXPECT_EQ(*created, Json::array({fixture.path.string(), worktree.string()}));
  // The full commit id goes in as the branch, and both remote and newBranch are null, which is how
  // a detached worktree is requested.
  const Json detached = {{"path", fixture.path.string()},
                         {"parent", place.path().string()},
                         {"directoryName", "my_app_" + fixture.head.substr(0, 7)},
                         {"branch", fixture.head},
                         {"remote", nullptr},
                         {"newBranch", nullptr}};
  // Two equal calls are expected because the refused attempt is recorded too. The refusal
  // therefore came from running the command, not from a check in the dialog, and the retry sent
  // the same values.
  EXPECT_EQ(Json(calls_of(session, "create_worktree")), Json::array({detached, detached}));
  EXPECT_EQ(git(worktree, {"rev-parse", "HEAD"}), fixture.head);
  // On a detached HEAD symbolic-ref exits with a failure, which the git helper turns into an
  // exception. The line before has shown that HEAD still resolves to the commit.
  EXPECT_THROW(git(worktree, {"symbolic-ref", "--quiet", "HEAD"}), std::runtime_error);
}

TEST(WorktreeJourney, ARemoteOnlyBranchFromTheBranchMenuGetsATrackingBranchOfItsOwn) {
  testing::TempDir place;
  WorktreeFixture fixture = make_worktree_fixture(place.path() / "My App");
  // topic lives only on a bare remote reached by path.
  git(fixture.path, {"switch", "--quiet", "-c", "topic"});
  // The commit is kept by id because the local branch is deleted below. The new worktree has to
  // arrive at this same commit from the remote branch alone.
  const std::string topic = commit_file(fixture.path, "topic.txt", "Topic work", 2);
  git(fixture.path, {"switch", "--quiet", "feature/Login"});
  const fs::path origin = place.path() / "origin.git";
  // The clone has to be made while topic still exists locally, or the bare repository would not
  // contain it.
  git(place.path(), {"clone", "--quiet", "--bare", fixture.path.string(), origin.string()});
  git(fixture.path, {"remote", "add", "origin", origin.string()});
  git(fixture.path, {"fetch", "--quiet", "origin"});
  // Needs -D, because topic has a commit that feature/Login lacks and git would refuse -d. After
  // this only refs/remotes/origin/topic, written by the fetch, still names the work.
  git(fixture.path, {"branch", "--quiet", "-D", "topic"});
  const fs::path worktree = place.path() / "my_app_topic";
  WindowSession session("worktree-remote-journey");
  FakePointer pointer(session.display());
  ASSERT_TRUE(pointer.ready()) << "the XTest extension could not be loaded";
  open_repository(session, fixture.path, fixture.head);

  auto shown = session.in_page(worktree_page(R"JS(
    click(await wait(() => byText(".repository-sidebar .segmented button", "Remote"), 10000, "the Remote mode"));
    await wait(() => el(".reference-tree [data-reference='refs/remotes/origin/topic']"), 10000, "the remote branch");
    return true;
  )JS"));
  ASSERT_TRUE(shown.has_value()) << shown.error();
  // The real pointer needs a visible target, so the script before this one has switched the
  // sidebar to its remote branches and waited for this row.
  right_click(session, pointer,
              ".reference-tree [data-reference='refs/remotes/origin/topic'] .reference-name");
  // The proposal is copied before the box is cleared, since clearing it removes the branch field.
  // Unlike in the first journey the box is checked but not locked: no worktree has topic checked
  // out. Cleared, it leads to a local branch with the remote branch's own name.
  auto asked = session.in_page(worktree_page(R"JS(
    click(await wait(() => menuItem("Create worktree here"), 5000, "the entry"));
    await wait(() => worktreeDialog(), 5000, "the dialog");
    const box = el(".create-worktree-dialog .dialog-check input");
    const proposed = { source: el(".create-worktree-source").textContent, folder: input("Folder name").value,
                       checked: box.checked, locked: box.disabled, branch: input("New branch name")?.value ?? null };
    click(box);
    await wait(() => !input("New branch name"), 5000, "the box cleared");
    click(byText(".create-worktree-dialog button", "Create"));
    await wait(() => activeTab() === )JS" + Json(worktree.string()).dump() +
                                             R"JS(, 30000, "the new tab");
    await wait(() => el(".sidebar-branch-badge")?.textContent === "topic", 20000, "the new worktree's sidebar");
    return proposed;
  )JS"),
                               40s);
  ASSERT_TRUE(asked.has_value()) << asked.error();
  EXPECT_EQ(*asked, Json({{"source", "origin/topic"},
                          {"folder", "my_app_topic"},
                          {"checked", true},
                          {"locked", false},
                          {"branch", "worktree/topic"}}));
  // The remote and the branch travel as separate values: origin/topic is split into "origin" and
  // "topic", and no new name is given.
  EXPECT_EQ(Json(calls_of(session, "create_worktree")),
            Json::array({{{"path", fixture.path.string()},
                          {"parent", place.path().string()},
                          {"directoryName", "my_app_topic"},
                          {"branch", "topic"},
                          {"remote", "origin"},
                          {"newBranch", nullptr}}}));
  EXPECT_EQ(git(worktree, {"rev-parse", "HEAD"}), topic);
  // Branches and their settings are shared by the worktrees of a repository, so the upstream can
  // be asked for from the main folder.
  EXPECT_EQ(git(fixture.path, {"rev-parse", "--abbrev-ref", "topic@{upstream}"}), "origin/topic");
  screenshot(session, "worktree-remote-created");
}

TEST(WorktreeJourney, FromTheSidebarMenuCreatedAndThenDeletedWithItsBranchThroughTheBranchBanner) {
  testing::TempDir place;
  WorktreeFixture fixture = make_worktree_fixture(place.path() / "My App");
  // Nothing in the dialog is changed in this journey, so both the proposed parent and the proposed
  // name apply.
  const fs::path worktree = place.path() / "my_app_feature_login";
  WindowSession session("worktree-branch-journey");
  open_repository(session, fixture.path, fixture.head);

  // The window returns to the main tab before the worktree is removed from its menu.
  // JSON.stringify quotes the path inside the selector, giving [data-tab-path="/tmp/x/My App"];
  // slashes and spaces would not be valid there without quotes. The wait for the second banner
  // also requires the first to be gone and returns the element itself, as && yields its last
  // operand.
  auto created = session.in_page(worktree_page(R"JS(
    click(await wait(() => el(".sidebar-switcher button[aria-label='Worktrees']:not(:disabled)"), 10000, "the Worktrees button"));
    click(await wait(() => byText(".sidebar-worktree-menu .worktree-create", "Create worktree here"), 5000, "Create worktree here"));
    await wait(() => worktreeDialog(), 5000, "the dialog");
    click(byText(".create-worktree-dialog button", "Create"));
    await wait(() => activeTab() === )JS" + Json(worktree.string()).dump() +
                                               R"JS(, 30000, "the new tab");
    click(el(`.tab-strip [data-tab-path=${JSON.stringify()JS" +
                                               Json(fixture.path.string()).dump() + R"JS()}]`));
    await wait(() => activeTab() === )JS" + Json(fixture.path.string()).dump() +
                                               R"JS(, 10000, "the main tab");
    click(await wait(() => el(".sidebar-switcher button[aria-label='Worktrees']:not(:disabled)"), 10000, "the Worktrees button"));
    click(await wait(() => el(".sidebar-worktree-menu button[aria-label='Remove my_app_feature_login worktree']"), 10000, "the remove button"));
    await wait(() => removal(), 20000, "the removal banner");
    click(byText(".worktree-removal-banner button", "Delete branch too…"));
    const branchBanner = await wait(() => !removal() && el(".reference-banner"), 20000, "the branch deletion's banner");
    const question = branchBanner.querySelector(".reference-banner-text").textContent;
    click(byText(".reference-banner button", "Delete worktree too"));
    await wait(() => toast(), 30000, "the deletion");
    await wait(() => tabPaths().length === 1, 10000, "the worktree's tab closed");
    return { question, message: toast(), tabs: tabPaths() };
  )JS"),
                                 60s);
  ASSERT_TRUE(created.has_value()) << created.error();
  EXPECT_EQ((*created)["question"],
            "Delete branch worktree/feature_login and its worktree "
            "my_app_feature_login? The folder " +
                worktree.string() + " will be deleted.");
  EXPECT_EQ((*created)["message"],
            "Deleted local branch worktree/feature_login and worktree " + worktree.string() + ".");
  EXPECT_EQ((*created)["tabs"], Json::array({fixture.path.string()}));
  EXPECT_FALSE(fs::exists(worktree));
  // With --verify rev-parse fails for a missing reference, and the helper throws. The exception is
  // therefore the proof that the branch is gone.
  EXPECT_THROW(
      git(fixture.path, {"rev-parse", "--verify", "--quiet", "refs/heads/worktree/feature_login"}),
      std::runtime_error);
  // The folder goes as part of the branch deletion, so the separate removal command must not have
  // been sent as well.
  EXPECT_FALSE(called_any(session, "remove_worktree"));
}

// The worktree marker of the badge on `row`, hovered with the real pointer: its label and the
// lines of its pop-over.
Json hovered_worktree_marker(WindowSession& session, FakePointer& pointer, const std::string& row) {
  // The selector is bound to one row, because several rows can carry a marker at the same time.
  const std::string marker = ".commit-graph-rows [data-row-id='" + row + "'] .graph-badge-worktree";
  ScreenPoint point = on_screen(session, marker);
  // An x of 0 is taken as "not found". This is an EXPECT because gtest's ASSERT macros return
  // without a value and can't be used in a function that returns Json.
  EXPECT_NE(point.x, 0) << "no worktree marker on " << row;
  // The pointer starts 30 pixels to the left and moves onto the marker, for example from x 370 to
  // 400, so that it enters the element and the hover is triggered.
  pointer.glide(point.x - 30, point.y, point.x, point.y, 4);
  auto shown = session.in_page(worktree_page("const marker = el(" + Json(marker).dump() + R"JS();
    const popover = await wait(() => el(".worktree-mark-popover"), 5000, "the marker's pop-over");
    return { label: marker.getAttribute("aria-label"),
             lines: [...popover.children].map((node) => node.textContent) };
  )JS"));
  EXPECT_TRUE(shown.has_value()) << shown.error();
  // After a failed script this gives a null Json, so the caller's comparison fails in the usual
  // way instead of reading a missing value.
  return shown.value_or(Json());
}

TEST(WorktreeJourney, ChangesMoveFromTheDraftRowToTheWorktreeItsBadgeMarksOrAreDiscarded) {
  testing::TempDir place;
  WorktreeFixture fixture = make_worktree_fixture(place.path() / "My App");
  const fs::path side = place.path() / "side";
  git(fixture.path, {"worktree", "add", "--quiet", "-b", "side", side.string()});
  // A commit of its own puts the side branch on a different row from feature/Login, so its marker
  // can be told apart from the checked-out row that must have none.
  const std::string side_tip = commit_file(side, "side.txt", "Side work", 2);
  const fs::path gone = place.path() / "gone";
  git(fixture.path, {"worktree", "add", "--quiet", "-b", "old-work", gone.string()});
  // Committed before the folder is deleted. The commit stays in the shared repository, so old-work
  // keeps a row in the graph although its worktree is gone.
  const std::string old_tip = commit_file(gone, "old.txt", "Old work", 3);
  fs::remove_all(gone);
  // Staged, unstaged and untracked changes in the main worktree.
  write_fixture_file(fixture.path / "notes.txt", "notes\n");
  git(fixture.path, {"add", "--", "notes.txt"});
  write_fixture_file(fixture.path / "README.md", "edited\n");
  write_fixture_file(fixture.path / "todo.txt", "todo\n");
  WindowSession session("worktree-move-journey");
  FakePointer pointer(session.display());
  ASSERT_TRUE(pointer.ready()) << "the XTest extension could not be loaded";
  open_repository(session, fixture.path, fixture.head, "draft:working-tree");

  // The badges of branches checked out elsewhere carry the marker, the checked-out one none.
  auto marked = session.in_page(worktree_page(R"JS(
    const marker = (id) => row(id)?.querySelector(".graph-badge-worktree") ?? null;
    await wait(() => marker()JS" + Json(side_tip).dump() +
                                              R"JS() && marker()JS" + Json(old_tip).dump() +
                                              R"JS(), 20000, "the markers");
    return Boolean(marker()JS" + Json(fixture.head).dump() +
                                              R"JS());
  )JS"),
                                30s);
  ASSERT_TRUE(marked.has_value()) << marked.error();
  EXPECT_EQ(*marked, false);
  // The second line is the text of two elements read together, so the name and the path follow
  // each other without a space. A missing folder adds "Unavailable" between them.
  EXPECT_EQ(hovered_worktree_marker(session, pointer, side_tip),
            Json({{"label", "Checked out in worktree"},
                  {"lines", Json::array({"Checked out in worktree", "side" + side.string()})}}));
  screenshot(session, "worktree-badge-marker");
  EXPECT_EQ(hovered_worktree_marker(session, pointer, old_tip),
            Json({{"label", "Checked out in worktree"},
                  {"lines",
                   Json::array({"Checked out in worktree", "goneUnavailable" + gone.string()})}}));
  screenshot(session, "worktree-badge-marker-unavailable");

  // The draft row's menu and its move submenu: the stale worktree is listed but not offered.
  right_click_row(session, pointer, "draft:working-tree");
  // The selector takes only buttons that are direct children of the menu's own groups, which keeps
  // submenu entries out of the list. The entries are read before the click that opens the submenu.
  auto offered = session.in_page(worktree_page(R"JS(
    await wait(() => el(".commit-menu"), 5000, "the draft row's menu");
    const entries = all(".commit-menu > div > button[role='menuitem']")
      .map((node) => ({ label: node.textContent.trim(), disabled: node.disabled }));
    click(menuItem("Move changes to worktree…"));
    await wait(() => el(".commit-submenu"), 5000, "the submenu");
    return { entries, destinations: all(".commit-submenu button").map((node) => ({
      name: node.querySelector(".menu-entry-label").textContent,
      detail: node.querySelector(".menu-entry-detail").textContent, disabled: node.disabled })) };
  )JS"));
  ASSERT_TRUE(offered.has_value()) << offered.error();
  EXPECT_EQ((*offered)["entries"], Json::parse(R"([
    {"label":"Create branch","disabled":false},
    {"label":"Move changes to worktree…","disabled":false},
    {"label":"Stash changes","disabled":false},
    {"label":"Discard all changes","disabled":false}])"));
  // The worktree the changes come from is not among the destinations. The stale one is shown but
  // disabled, with "Unavailable" in the place of its path.
  EXPECT_EQ((*offered)["destinations"],
            Json::array({{{"name", "gone"}, {"detail", "Unavailable"}, {"disabled", true}},
                         {{"name", "side"}, {"detail", side.string()}, {"disabled", false}}}));
  screenshot(session, "worktree-move-changes-submenu");

  // The entry is found by its name and path joined, as its text reads. The script ends with the
  // question still open, so that it can be captured and then answered by the next script.
  auto asked = session.in_page(worktree_page(R"JS(
    click(byText(".commit-submenu button", "side" + )JS" +
                                             Json(side.string()).dump() + R"JS());
    await wait(() => dialog()?.dataset.question === "confirm", 10000, "the question");
    return dialogText();
  )JS"));
  ASSERT_TRUE(asked.has_value()) << asked.error();
  EXPECT_EQ(*asked,
            "Move all uncommitted changes to worktree side?\n\nStaged, unstaged and "
            "untracked changes leave this worktree and arrive unstaged in " +
                side.string() + ".");
  screenshot(session, "worktree-move-changes-question");

  // The message is copied as soon as it appears, before the wait for the draft row, during which
  // the toast could disappear.
  auto moved = session.in_page(worktree_page(R"JS(
    click(dialogButton("Move changes"));
    await wait(() => toast(), 30000, "the move");
    const message = { text: toast(), kind: toastKind() };
    await wait(() => !row("draft:working-tree"), 20000, "the draft row gone");
    return message;
  )JS"),
                               40s);
  ASSERT_TRUE(moved.has_value()) << moved.error();
  EXPECT_EQ(*moved, Json({{"text", "Moved uncommitted changes to side."}, {"kind", "message"}}));
  EXPECT_EQ(Json(calls_of(session, "move_worktree_changes")),
            Json::array({{{"path", fixture.path.string()}, {"destination", side.string()}}}));
  EXPECT_EQ(git(fixture.path, {"status", "--porcelain", "--untracked-files=all"}), "");
  // notes.txt was staged at the source, yet the index of the destination must hold no changes: the
  // move carries the contents, not the staging.
  EXPECT_EQ(git(side, {"diff", "--cached", "--name-only"}), "");
  EXPECT_EQ(read_fixture_file(side / "README.md"), "edited\n");
  EXPECT_EQ(read_fixture_file(side / "notes.txt"), "notes\n");
  EXPECT_EQ(read_fixture_file(side / "todo.txt"), "todo\n");
  screenshot(session, "worktree-changes-moved");

  // New changes, then "Discard all changes" asks through the web view's prompt first.
  write_fixture_file(fixture.path / "README.md", "again\n");
  // An untracked file beside the tracked edit makes the discard do two things: restore README.md
  // and delete scratch.txt.
  write_fixture_file(fixture.path / "scratch.txt", "scratch\n");
  // The toast of the move is cleared first. Nothing here asks the window to reload, so the draft
  // row comes back only if the window notices the changed files by itself.
  auto dirty = session.in_page(worktree_page(R"JS(
    await dismissToast();
    await wait(() => row("draft:working-tree"), 30000, "the draft row again");
    return true;
  )JS"),
                               40s);
  ASSERT_TRUE(dirty.has_value()) << dirty.error();
  right_click_row(session, pointer, "draft:working-tree");
  // Clicked with the pointer and not from a page script, because the prompt blocks the page's
  // scripts while it is open and a script that had clicked would be held up by it.
  click_text(session, pointer, ".commit-menu button[role='menuitem']", "Discard all changes");
  EXPECT_EQ(prompt_text(session),
            "Discard all staged, unstaged, and untracked changes? Ignored "
            "files are preserved. This cannot be undone.");
  // The prompt has to be answered through the driver before the next script can run in the page.
  ASSERT_TRUE(session.driver().command("POST", "/alert/accept").has_value());
  auto discarded = session.in_page(worktree_page(R"JS(
    await wait(() => !row("draft:working-tree"), 20000, "the draft row gone");
    return el(".workspace-banner.error")?.textContent ?? null;
  )JS"),
                                   30s);
  ASSERT_TRUE(discarded.has_value()) << discarded.error();
  EXPECT_TRUE(discarded->is_null()) << *discarded;
  EXPECT_EQ(git(fixture.path, {"status", "--porcelain", "--untracked-files=all"}), "");
  // The content from the fixture's commit is back, not the "edited" version that was moved away
  // earlier.
  EXPECT_EQ(read_fixture_file(fixture.path / "README.md"), "First commit\n");
  EXPECT_FALSE(fs::exists(fixture.path / "scratch.txt"));
  // One discard, bound to the working tree the question showed.
  Json discards = Json(calls_of(session, "discard_all_working_tree_changes"));
  // Stops the test unless there is exactly one call, since the lines below read the first element.
  ASSERT_EQ(discards.size(), 1u) << discards;
  // value() with a default turns a missing key into an empty string, so the check fails with a
  // readable message instead of an exception.
  EXPECT_EQ(discards[0].value("path", ""), fixture.path.string());
  // The test can't know the value in advance, so it only requires that the call carried one.
  EXPECT_FALSE(discards[0].value("expectedWorktree", "").empty()) << discards;
  screenshot(session, "worktree-changes-discarded");
}

}  // namespace
}  // namespace vellumark::e2e
