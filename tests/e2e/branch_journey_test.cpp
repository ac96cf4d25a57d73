// Branches and tags in the real window, tried as a new user would: a branch made in the graph's
// editor, an existing name answered by the reset banner, a rename in the sidebar, an upstream
// that is not published yet, the unmerged branch's delete dialog, a branch deleted with its
// worktree from the worktree's own tab, and a tag named by its shorthand that Ctrl+Z takes back.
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
#include "support/temp_dir.h"
#include "window_session.h"

namespace vellumark::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// main: "First commit" (tagged v1.2.3), "feat: second change", "fix: third change", pushed to a
// bare origin; old at First; topic one commit off Second that main lacks; a linked worktree
// "app-wt" on wt-branch at Second, holding an ignored ".env".
struct BranchFixture {
  fs::path path;
  fs::path worktree;
  std::map<std::string, std::string> ids;
};

BranchFixture make_branch_fixture(const fs::path& place) {
  BranchFixture fixture{place / "app", place / "app-wt", {}};
  const fs::path& folder = fixture.path;
  fs::create_directories(folder);
  git(place, {"init", "--quiet", "--bare", "--initial-branch=main", "origin.git"});
  git(folder, {"init", "--quiet", "--initial-branch=main"});
  git(folder, {"config", "user.name", "Fixture"});
  git(folder, {"config", "user.email", "fixture@example.invalid"});
  auto& ids = fixture.ids;
  ids["first"] = commit_file(folder, "README.md", "First commit", 1);
  git(folder, {"tag", "v1.2.3"}, 1);
  ids["second"] = commit_file(folder, "second.txt", "feat: second change", 2);
  git(folder, {"switch", "--quiet", "-c", "topic"});
  ids["topic"] = commit_file(folder, "topic.txt", "Topic work", 3);
  git(folder, {"switch", "--quiet", "main"});
  ids["third"] = commit_file(folder, "third.txt", "fix: third change", 4);
  git(folder, {"branch", "old", ids["first"]});
  git(folder, {"remote", "add", "origin", (place / "origin.git").string()});
  git(folder, {"push", "--quiet", "origin", "main"});
  git(folder,
      {"worktree", "add", "--quiet", "-b", "wt-branch", fixture.worktree.string(), ids["second"]});
  // An ignored file in the worktree, which its removal deletes and the banner names.
  std::ofstream(folder / ".git" / "info" / "exclude", std::ios::app) << ".env\n";
  std::ofstream(fixture.worktree / ".env") << "SECRET=1\n";
  return fixture;
}

std::string branch_page(const std::string& body) {
  return page(R"JS(
    const editor = () => el(".reference-editor-field");
    const banner = () => el(".reference-banner");
    const leaf = (fullName) => el(`.reference-tree [data-reference='${fullName}']`);
    const treeNames = (label) => all(`.reference-tree[aria-label='${label}'] .reference-name`).map((node) => node.textContent);
    const dialogTitle = () => el(".action-dialog .action-dialog-title")?.textContent ?? null;
  )JS" + body);
}

std::string leaf_selector(const std::string& full_name) {
  return ".reference-tree [data-reference='" + full_name + "'] .reference-name";
}

std::string badge_selector(const std::string& row, const std::string& reference) {
  return ".commit-graph-rows [data-row-id='" + row + "'] [data-reference='" + reference + "']";
}

// Chooses a menu entry (inside a submenu when `submenu` is given) of the menu just opened.
void choose(WindowSession& session, const std::string& entry, const std::string& submenu = {}) {
  auto chosen = session.in_page(branch_page("const submenu = " + Json(submenu).dump() +
                                            ", entry = " + Json(entry).dump() + R"JS(;
    if (submenu) click(await wait(() => menuItem(submenu), 5000, "the submenu " + submenu));
    click(await wait(() => menuItem(entry), 5000, "the entry " + entry));
    return true;
  )JS"));
  ASSERT_TRUE(chosen.has_value()) << chosen.error();
}

// Waits for the open editor, clears it and types `text` with the real keyboard.
void type_in_editor(WindowSession& session, FakeKeyboard& keyboard, const std::string& text) {
  auto focused = session.in_page(branch_page(R"JS(
    const field = await wait(() => editor(), 10000, "the editor");
    await wait(() => document.activeElement === field, 5000, "the editor's focus");
    type(field, "");
    return true;
  )JS"));
  ASSERT_TRUE(focused.has_value()) << focused.error();
  keyboard.type(text);
}

Json toast_after(WindowSession& session, const std::string& what) {
  auto shown = session.in_page(branch_page("const what = " + Json(what).dump() + R"JS(;
    await wait(() => toast(), 20000, what);
    return { text: toast(), kind: toastKind() };
  )JS"),
                               30s);
  if (!shown) ADD_FAILURE() << shown.error();
  return shown.value_or(Json());
}

// The toast of the last action gone, so the next one is read fresh.
void clear_toast(WindowSession& session) {
  auto cleared =
      session.in_page(page("const close = el('.toast button'); if (close) click(close); await "
                           "wait(() => !toast(), 12000, 'no toast'); return true;"),
                      20s);
  ASSERT_TRUE(cleared.has_value()) << cleared.error();
}

// Each journey: its own fixture and window, the pointer and keyboard, the repository open at
// main's tip.
class BranchJourney : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pointer.ready() && keyboard.ready()) << "the XTest extension could not be loaded";
    open_repository(session, fixture.path, ids["third"]);
  }

  testing::TempDir place;
  BranchFixture fixture = make_branch_fixture(place.path());
  std::map<std::string, std::string>& ids = fixture.ids;
  WindowSession session{::testing::UnitTest::GetInstance()->current_test_info()->name()};
  FakePointer pointer{session.display()};
  FakeKeyboard keyboard{session.display()};
};

TEST_F(BranchJourney, CreateResetRenameUpstreamAndDeleteBranchesFromTheGraphAndTheSidebar) {
  // The sidebar lists the branches as a tree, the tags in their version series.
  auto trees = session.in_page(branch_page(R"JS(
    await wait(() => treeNames("Branches").includes("wt-branch"), 15000, "the branch tree");
    return { branches: treeNames("Branches"), tags: treeNames("Tags") };
  )JS"));
  ASSERT_TRUE(trees.has_value()) << trees.error();
  EXPECT_EQ((*trees)["branches"], Json::parse(R"(["main","old","topic","wt-branch"])"));
  EXPECT_EQ((*trees)["tags"], Json::parse(R"(["v1.x","v1.2.x","v1.2.3"])"));
  screenshot(session, "branches-trees");

  // Create branch from the commit menu: the editor opens on the row; Enter creates it there.
  right_click_row(session, pointer, ids["second"]);
  choose(session, "Create branch");
  type_in_editor(session, keyboard, "feature/new");
  screenshot(session, "branches-create-editor");
  keyboard.chord({XK_Return});
  Json created = toast_after(session, "the new branch");
  EXPECT_EQ(created["text"], "Created branch feature/new at " + ids["second"].substr(0, 7) + ".");
  EXPECT_EQ(created["kind"], "message");
  EXPECT_EQ(git(fixture.path, {"rev-parse", "refs/heads/feature/new"}), ids["second"]);
  auto grouped = session.in_page(branch_page(R"JS(
    await wait(() => leaf("refs/heads/feature/new"), 10000, "the new leaf");
    return treeNames("Branches");
  )JS"));
  ASSERT_TRUE(grouped.has_value()) << grouped.error();
  EXPECT_EQ(*grouped, Json::parse(R"(["main","old","topic","wt-branch","feature","new"])"));
  screenshot(session, "branches-created");
  clear_toast(session);

  // An existing name offers the reset banner instead of an error; Reset branch moves it.
  right_click_row(session, pointer, ids["second"]);
  choose(session, "Create branch");
  type_in_editor(session, keyboard, "old");
  keyboard.chord({XK_Return});
  auto offered = session.in_page(branch_page(R"JS(
    const shown = await wait(() => banner(), 20000, "the reset banner");
    return { text: shown.querySelector(".reference-banner-text").textContent, error: toast() };
  )JS"),
                                 30s);
  ASSERT_TRUE(offered.has_value()) << offered.error();
  EXPECT_EQ((*offered)["text"],
            "Local branch old already exists. Reset it to " + ids["second"].substr(0, 7) + "?");
  EXPECT_EQ((*offered)["error"], nullptr);
  screenshot(session, "branches-reset-banner");
  auto reset = session.in_page(branch_page(R"JS(
    click(byText(".reference-banner button", "Reset branch"));
    await wait(() => toast(), 20000, "the reset");
    return { text: toast(), banner: banner() !== null };
  )JS"),
                               30s);
  ASSERT_TRUE(reset.has_value()) << reset.error();
  EXPECT_EQ((*reset)["text"], "Reset old to " + ids["second"].substr(0, 7) + ".");
  EXPECT_EQ((*reset)["banner"], false);
  EXPECT_EQ(git(fixture.path, {"rev-parse", "refs/heads/old"}), ids["second"]);
  clear_toast(session);

  // Rename in the sidebar: the leaf becomes the editor.
  right_click(session, pointer, leaf_selector("refs/heads/feature/new"));
  choose(session, "Rename local branch");
  type_in_editor(session, keyboard, "feature/renamed");
  keyboard.chord({XK_Return});
  Json renamed = toast_after(session, "the rename");
  EXPECT_EQ(renamed["text"], "Renamed local branch feature/new to feature/renamed.");
  EXPECT_EQ(git(fixture.path, {"rev-parse", "refs/heads/feature/renamed"}), ids["second"]);
  clear_toast(session);

  // The upstream editor on main's badge: a branch origin has not got shows "[new]" and is set.
  right_click(session, pointer, badge_selector(ids["third"], "branch:main"));
  choose(session, "Change upstream ref");
  auto suggested = session.in_page(branch_page(R"JS(
    const field = await wait(() => editor(), 10000, "the upstream editor");
    return { value: field.value, placeholder: field.placeholder, isNew: el(".reference-editor-new") !== null };
  )JS"));
  ASSERT_TRUE(suggested.has_value()) << suggested.error();
  EXPECT_EQ((*suggested)["value"], "origin/main");
  EXPECT_EQ((*suggested)["placeholder"], "Upstream remote/branch");
  EXPECT_EQ((*suggested)["isNew"], false);
  type_in_editor(session, keyboard, "origin/main-next");
  auto marked = session.in_page(branch_page(R"JS(
    const mark = await wait(() => el(".reference-editor-new"), 5000, "the [new] mark");
    return { text: mark.textContent, title: mark.title };
  )JS"));
  ASSERT_TRUE(marked.has_value()) << marked.error();
  EXPECT_EQ((*marked)["text"], "[new]");
  EXPECT_EQ((*marked)["title"], "Not present in fetched remote branches");
  screenshot(session, "branches-upstream-new");
  keyboard.chord({XK_Return});
  Json upstream = toast_after(session, "the upstream");
  EXPECT_EQ(upstream["text"], "Set main upstream to origin/main-next.");
  EXPECT_EQ(git(fixture.path, {"config", "branch.main.remote"}), "origin");
  EXPECT_EQ(git(fixture.path, {"config", "branch.main.merge"}), "refs/heads/main-next");
  clear_toast(session);

  // Deleting the unmerged topic asks in its own dialog and force-deletes.
  right_click(session, pointer, leaf_selector("refs/heads/topic"));
  choose(session, "Local branch", "Delete branch");
  auto asked = session.in_page(branch_page(R"JS(
    await wait(() => dialog()?.dataset.question === "confirm", 10000, "the delete dialog");
    return {
      title: dialogTitle(),
      subject: el(".action-dialog-subject")?.textContent ?? null,
      text: dialogText(),
      buttons: all(".action-dialog button").map((node) => node.textContent),
      red: el(".action-dialog button[data-answer='ok']").classList.contains("destructive"),
      focused: document.activeElement?.textContent ?? null,
    };
  )JS"),
                               20s);
  ASSERT_TRUE(asked.has_value()) << asked.error();
  EXPECT_EQ((*asked)["title"], "Force delete local branch");
  EXPECT_EQ((*asked)["text"],
            "This branch has 1 commit not merged into HEAD. Deleting it will remove the local "
            "branch reference at " +
                ids["topic"].substr(0, 7) + ".\n\nRemote branches are unaffected.");
  EXPECT_EQ((*asked)["buttons"], Json::parse(R"(["Cancel","Force delete"])"));
  // The branch is named under the heading; the force delete is drawn as the button that destroys,
  // and Cancel has the focus.
  EXPECT_EQ((*asked)["subject"], "topic");
  EXPECT_EQ((*asked)["red"], true);
  EXPECT_EQ((*asked)["focused"], "Cancel");
  screenshot(session, "branches-delete-dialog");
  auto deleted = session.in_page(branch_page(R"JS(
    click(dialogButton("Force delete"));
    await wait(() => toast(), 20000, "the deletion");
    await wait(() => !leaf("refs/heads/topic"), 10000, "the leaf gone");
    return toast();
  )JS"),
                                 30s);
  ASSERT_TRUE(deleted.has_value()) << deleted.error();
  EXPECT_EQ(*deleted, "Deleted local branch topic.");
  EXPECT_THROW(git(fixture.path, {"rev-parse", "--verify", "--quiet", "refs/heads/topic"}),
               std::runtime_error);
  screenshot(session, "branches-deleted");
}

TEST_F(BranchJourney, FromItsWorktreesTabABranchGoesWithItsWorktreeAfterTheBanner) {
  // From the worktree's own tab, its branch goes with it after the banner; the tab closes.
  session.queue_chooser_answers({fixture.worktree.string()});
  auto second_tab = session.in_page(
      branch_page(open_from_file_system_steps() +
                  "const worktree = " + Json(fixture.worktree.string()).dump() + R"JS(;
    await wait(() => el(".tab-strip [aria-selected='true']")?.dataset.tabPath === worktree, 20000, "the worktree's tab");
    await wait(() => leaf("refs/heads/wt-branch") && el(".sidebar-branch-badge")?.textContent === "wt-branch", 20000, "the worktree's sidebar");
    return all(".tab-strip [data-tab-path]").length;
  )JS"),
      30s);
  ASSERT_TRUE(second_tab.has_value()) << second_tab.error();
  EXPECT_EQ(*second_tab, 2);
  right_click(session, pointer, leaf_selector("refs/heads/wt-branch"));
  choose(session, "Local branch", "Delete branch");
  auto asked = session.in_page(branch_page(R"JS(
    const shown = await wait(() => banner(), 20000, "the worktree banner");
    return { text: shown.querySelector(".reference-banner-text").textContent,
             note: shown.querySelector(".reference-banner-note")?.textContent ?? null,
             buttons: all(".reference-banner button").map((node) => node.textContent) };
  )JS"),
                               30s);
  ASSERT_TRUE(asked.has_value()) << asked.error();
  EXPECT_EQ((*asked)["text"],
            "Delete branch wt-branch and its worktree app-wt? The folder " +
                fixture.worktree.string() +
                " will be deleted. Ignored files in it will be deleted too: .env.");
  EXPECT_EQ((*asked)["note"], "Dirty or locked worktrees will not be removed.");
  EXPECT_EQ((*asked)["buttons"], Json::parse(R"(["Cancel","Delete worktree too"])"));
  screenshot(session, "branches-worktree-banner");
  auto removed = session.in_page(branch_page(R"JS(
    click(byText(".reference-banner button", "Delete worktree too"));
    await wait(() => toast(), 30000, "the deletion");
    const text = toast();
    await wait(() => all(".tab-strip [data-tab-path]").length === 1, 10000, "the worktree's tab closed");
    return { text, tabs: all(".tab-strip [data-tab-path]").map((tab) => tab.dataset.tabPath),
             active: el(".tab-strip [aria-selected='true']")?.dataset.tabPath ?? null };
  )JS"),
                                 40s);
  ASSERT_TRUE(removed.has_value()) << removed.error();
  EXPECT_EQ((*removed)["text"],
            "Deleted local branch wt-branch and worktree " + fixture.worktree.string() + ".");
  EXPECT_EQ((*removed)["tabs"], Json::array({fixture.path.string()}));
  EXPECT_EQ((*removed)["active"], fixture.path.string());
  EXPECT_FALSE(fs::exists(fixture.worktree));
  EXPECT_THROW(git(fixture.path, {"rev-parse", "--verify", "--quiet", "refs/heads/wt-branch"}),
               std::runtime_error);
  screenshot(session, "branches-worktree-deleted");
}

TEST_F(BranchJourney, ATagShorthandResolvesOnEnterTheNextEnterCreatesItAndCtrlZTakesItBack) {
  // v~next after v1.2.3 and a "feat:" commit: the first Enter shows v1.3.0, the next creates it.
  right_click_row(session, pointer, ids["third"]);
  choose(session, "Create tag");
  type_in_editor(session, keyboard, "v");
  keyboard.chord({XK_Shift_L, XK_asciitilde});  // the tilde is a shifted key
  keyboard.type("next");
  keyboard.chord({XK_Return});
  auto resolved = session.in_page(branch_page(R"JS(
    const field = await wait(() => editor()?.value === "v1.3.0" && editor(), 20000, "the resolved name");
    return { value: field.value, note: el(".reference-editor-note")?.textContent ?? null };
  )JS"),
                                  30s);
  ASSERT_TRUE(resolved.has_value()) << resolved.error();
  EXPECT_EQ((*resolved)["note"], "Resolved v~next to v1.3.0. Press Enter to create it.");
  EXPECT_THROW(git(fixture.path, {"rev-parse", "--verify", "--quiet", "refs/tags/v1.3.0"}),
               std::runtime_error);
  screenshot(session, "branches-tag-resolved");
  keyboard.chord({XK_Return});
  Json tagged = toast_after(session, "the new tag");
  EXPECT_EQ(tagged["text"], "Created tag v1.3.0.");
  EXPECT_EQ(git(fixture.path, {"rev-parse", "refs/tags/v1.3.0"}), ids["third"]);
  auto series = session.in_page(branch_page(R"JS(
    await wait(() => treeNames("Tags").includes("v1.3.0"), 10000, "the new tag's leaf");
    return treeNames("Tags");
  )JS"));
  ASSERT_TRUE(series.has_value()) << series.error();
  EXPECT_EQ(*series, Json::parse(R"(["v1.x","v1.3.x","v1.3.0","v1.2.x","v1.2.3"])"));
  screenshot(session, "branches-tag-created");
  clear_toast(session);

  // Ctrl+Z takes the created tag back.
  auto list_focused = session.in_page(page("el('.history-list').focus(); return true;"));
  ASSERT_TRUE(list_focused.has_value()) << list_focused.error();
  keyboard.chord({XK_Control_L, XK_z});
  auto undone = session.in_page(branch_page(R"JS(
    await wait(() => toast()?.startsWith("Undid"), 20000, "the undo");
    await wait(() => !treeNames("Tags").includes("v1.3.0"), 10000, "the tag's leaf gone");
    return toast();
  )JS"),
                                30s);
  ASSERT_TRUE(undone.has_value()) << undone.error();
  EXPECT_EQ(*undone, "Undid Create tag v1.3.0.");
  EXPECT_THROW(git(fixture.path, {"rev-parse", "--verify", "--quiet", "refs/tags/v1.3.0"}),
               std::runtime_error);
  clear_toast(session);
}

// A branch git already has under a name with a right-to-left override would read backwards in
// the window ("fix" + U+202E + "txt.exe" shows as "fixexe.txt"): the tree and the history's
// badge write the character out, while the branch itself keeps working.
TEST_F(BranchJourney, ANameWithAHiddenCharacterIsShownWithTheCharacterWrittenOut) {
  const std::string hidden = "fix\u202Etxt.exe";
  // Alone on a commit of its own, so that its badge is the row's first.
  const std::string commit = git(fixture.path, {"commit-tree", "-p", ids["third"], "-m",
                                                "Hidden name", ids["third"] + "^{tree}"});
  git(fixture.path, {"branch", hidden, commit});
  // A branch made in the window reloads the references, the hidden one among them.
  right_click_row(session, pointer, ids["first"]);
  choose(session, "Create branch");
  type_in_editor(session, keyboard, "plain");
  keyboard.chord({XK_Return});
  toast_after(session, "the new branch");
  auto shown = session.in_page(branch_page(
      "const badge = " +
      Json(badge_selector(commit, "branch:" + hidden) + " .graph-badge-name").dump() + R"JS(;
    // The hidden branch can show from an earlier reload than the one that brings "plain".
    await wait(() => ["fix<U+202E>txt.exe", "plain"].every((name) => treeNames("Branches").includes(name)),
               15000, "the escaped leaf and the new branch");
    const node = await wait(() => el(badge), 10000, "the escaped badge");
    return { branches: treeNames("Branches"), badge: node.textContent, title: node.parentElement.title };
  )JS"));
  ASSERT_TRUE(shown.has_value()) << shown.error();
  EXPECT_EQ((*shown)["branches"],
            Json::parse(R"(["fix<U+202E>txt.exe","main","old","plain","topic","wt-branch"])"));
  EXPECT_EQ((*shown)["badge"], "fix<U+202E>txt.exe");
  EXPECT_EQ((*shown)["title"], "fix<U+202E>txt.exe");
  screenshot(session, "branches-hidden-character");
}

}  // namespace
}  // namespace vellumark::e2e
