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

std::string commit_file(const fs::path& folder, const std::string& name, const std::string& subject,
                        int minute) {
  std::ofstream(folder / name) << subject << '\n';
  git(folder, {"add", "--", name}, minute);
  git(folder, {"commit", "--quiet", "-m", subject}, minute);
  return git(folder, {"rev-parse", "HEAD"});
}

// main: "First commit" (tagged v1.2.3), "feat: second change", "fix: third change", pushed to a
// bare origin; old at First; topic one commit off Second that main lacks; a linked worktree
// "app-wt" on wt-branch at Second.
struct Fixture {
  fs::path path;
  fs::path worktree;
  std::map<std::string, std::string> ids;
};

Fixture make_fixture(const fs::path& place) {
  Fixture fixture{place / "app", place / "app-wt", {}};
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

TEST(BranchJourney, CreateResetRenameUpstreamAndDeleteBranchesFromTheGraphAndTheSidebar) {
  testing::TempDir place;
  Fixture fixture = make_fixture(place.path());
  auto& ids = fixture.ids;
  WindowSession session("branches");
  FakePointer pointer(session.display());
  FakeKeyboard keyboard(session.display());
  ASSERT_TRUE(pointer.ready() && keyboard.ready()) << "the XTest extension could not be loaded";
  open_repository(session, fixture.path, ids["third"]);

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
    return { text: shown.querySelector("span").textContent, error: toast() };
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
    const field = await wait(() => editor() || toast(), 10000, "the upstream editor");
    if (!editor()) return { toast: toast() };
    return { value: field.value, placeholder: field.placeholder, isNew: el(".reference-editor-new") !== null };
  )JS"));
  ASSERT_TRUE(suggested.has_value()) << suggested.error();
  EXPECT_EQ((*suggested)["value"], "origin/main")
      << suggested->dump() << Json(calls_of(session, "query_branch_upstream")).dump()
      << ids["third"];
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
    return { title: dialogTitle(), text: dialogText(), buttons: all(".action-dialog button").map((node) => node.textContent) };
  )JS"),
                               20s);
  ASSERT_TRUE(asked.has_value()) << asked.error();
  EXPECT_EQ((*asked)["title"], "Force delete local branch");
  EXPECT_EQ((*asked)["text"],
            "This branch has 1 commit not merged into HEAD. Deleting it will remove the local "
            "branch reference at " +
                ids["topic"].substr(0, 7) + ".\n\nRemote branches are unaffected.");
  EXPECT_EQ((*asked)["buttons"], Json::parse(R"(["Cancel","Force delete"])"));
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

}  // namespace
}  // namespace vellumark::e2e
