// Stashes and the reflog of lost commits in the real window, tried as a new user would: the
// draft row's menu stashes the changes, the sidebar's stash menu goes to, renames, applies,
// pops and deletes them, Ctrl+Z brings a popped stash back, and after a hard reset the lost
// commit is found in the Reflog section and picked back from its recovery menu.
// GoogleTest and the harness come before X11, whose macros (None, Bool) would break them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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

void write(const fs::path& file, const std::string& text) { std::ofstream(file) << text; }

std::string read(const fs::path& file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), {}};
}

// main: First, Second, Third; an older stash of a change to a.txt made by git; a change to b.txt
// and an untracked c.txt in the working tree.
struct StashFixture {
  fs::path path;
  std::string head;
  std::string older;
};

StashFixture make_stash_fixture(const fs::path& folder) {
  fs::create_directories(folder);
  git(folder, {"init", "--quiet", "--initial-branch=main"});
  git(folder, {"config", "user.name", "Fixture"});
  git(folder, {"config", "user.email", "fixture@example.invalid"});
  const std::vector<std::string> files = {"a.txt", "b.txt", "third.txt"};
  const std::vector<std::string> subjects = {"First commit", "Second commit", "Third commit"};
  for (std::size_t i = 0; i < files.size(); ++i) {
    write(folder / files[i], files[i] + "\n");
    git(folder, {"add", "--", files[i]}, static_cast<int>(i + 1));
    git(folder, {"commit", "--quiet", "-m", subjects[i]}, static_cast<int>(i + 1));
  }
  write(folder / "a.txt", "a stashed by git\n");
  git(folder, {"stash", "push", "--quiet", "-m", "older"}, 4);
  write(folder / "b.txt", "b changed\n");
  write(folder / "c.txt", "c untracked\n");
  return {folder, git(folder, {"rev-parse", "HEAD"}), git(folder, {"rev-parse", "refs/stash"})};
}

const std::string kStashRows = "ul[aria-label='Stashes'] li";

std::string stash_row(int index) {
  return kStashRows + ":nth-child(" + std::to_string(index + 1) + ") button";
}

std::string stash_page(const std::string& body) {
  return page(R"JS(
    const stashes = () => all("ul[aria-label='Stashes'] li").map((node) => ({
      title: node.querySelector(".reference-name").textContent,
      tooltip: node.title,
      marked: node.classList.contains("selected"),
    }));
    const reflog = () => all("ul[aria-label='Reflog'] li").map((node) => ({
      title: node.querySelector(".reference-name").textContent,
      detail: node.querySelector(".reference-detail").textContent,
      tooltip: node.title,
      marked: node.classList.contains("selected"),
    }));
    const menuEntries = () => all(".commit-menu > div > button[role='menuitem']")
      .map((node) => ({ label: node.textContent.trim(), disabled: node.disabled }));
  )JS" + body);
}

// Chooses the entry of the menu the last right-click opened, answers its confirmation with OK
// and waits for the toast.
Json confirm_from_menu(WindowSession& session, const std::string& entry) {
  auto done = session.in_page(stash_page(R"JS(
    click(await wait(() => menuItem()JS" +
                                         Json(entry).dump() +
                                         R"JS(), 5000, "the menu"));
    await wait(() => dialog()?.dataset.question === "confirm", 10000, "the confirmation");
    const question = dialogText();
    click(okButton());
    await wait(() => toast(), 20000, "the answer");
    return { question, text: toast(), kind: toastKind() };
  )JS"),
                              30s);
  if (!done) ADD_FAILURE() << done.error();
  return done.value_or(Json());
}

TEST(StashJourney, StashApplyPopRenameDeleteUndoAndRecoverALostCommit) {
  testing::TempDir place;
  StashFixture fixture = make_stash_fixture(place.path() / "stashes");
  WindowSession session("stashes");
  FakePointer pointer(session.display());
  FakeKeyboard keyboard(session.display());
  ASSERT_TRUE(pointer.ready() && keyboard.ready()) << "the XTest extension could not be loaded";
  open_repository(session, fixture.path, fixture.head, "draft:working-tree");

  // The stash git made is listed with its tooltip.
  auto listed = session.in_page(stash_page(R"JS(
    await wait(() => stashes().length === 1, 15000, "the stash list");
    await wait(() => row("draft:working-tree"), 15000, "the draft row");
    return stashes();
  )JS"));
  ASSERT_TRUE(listed.has_value()) << listed.error();
  EXPECT_EQ((*listed)[0]["title"], "On main: older");
  EXPECT_EQ(
      (*listed)[0]["tooltip"].get<std::string>().rfind("stash@{0}: On main: older\nStashed ", 0),
      0u)
      << (*listed)[0]["tooltip"];

  // The draft row's menu stashes the changes, untracked file included.
  right_click_row(session, pointer, "draft:working-tree");
  auto created = session.in_page(stash_page(R"JS(
    click(await wait(() => menuItem("Stash changes"), 5000, "the draft row's menu"));
    await wait(() => toast(), 20000, "the answer");
    const text = toast();
    await wait(() => stashes().length === 2, 15000, "the new stash");
    return { text, kind: toastKind(), stashes: stashes().map((stash) => stash.title) };
  )JS"),
                                 30s);
  ASSERT_TRUE(created.has_value()) << created.error();
  EXPECT_EQ((*created)["text"], "Created stash@{0}.");
  EXPECT_EQ((*created)["kind"], "message");
  EXPECT_EQ((*created)["stashes"], Json::array({"On main: Vellumark stash", "On main: older"}));
  EXPECT_FALSE(fs::exists(fixture.path / "c.txt"));
  EXPECT_EQ(read(fixture.path / "b.txt"), "b.txt\n");
  screenshot(session, "stashes-created");

  // The older stash's menu: Go to stash selects its graph row.
  right_click(session, pointer, stash_row(1));
  auto menu = session.in_page(stash_page(R"JS(
    await wait(() => el(".commit-menu"), 5000, "the stash menu");
    return menuEntries();
  )JS"));
  ASSERT_TRUE(menu.has_value()) << menu.error();
  EXPECT_EQ(*menu, Json::parse(R"([
    {"label":"Go to stash","disabled":false},
    {"label":"Rename stash","disabled":false},
    {"label":"Apply stash","disabled":false},
    {"label":"Pop stash","disabled":false},
    {"label":"Delete stash","disabled":false}])"));
  screenshot(session, "stashes-menu");
  auto went = session.in_page(stash_page(R"JS(
    click(menuItem("Go to stash"));
    await wait(() => selectedRows().includes("stash:)JS" +
                                         fixture.older + R"JS("), 5000, "the stash row");
    const box = row("stash:)JS" + fixture.older +
                                         R"JS(").getBoundingClientRect();
    const list = el(".history-list").getBoundingClientRect();
    return { visible: box.top >= list.top && box.bottom <= list.bottom, marked: stashes()[1].marked };
  )JS"));
  ASSERT_TRUE(went.has_value()) << went.error();
  EXPECT_EQ((*went)["visible"], true);
  EXPECT_EQ((*went)["marked"], true);

  // Rename moves the stash to the top under its new message.
  right_click(session, pointer, stash_row(1));
  auto prompt = session.in_page(stash_page(R"JS(
    click(await wait(() => menuItem("Rename stash"), 5000, "the stash menu"));
    await wait(() => dialog()?.dataset.question === "prompt", 10000, "the rename prompt");
    return { text: dialogText(), value: el(".action-dialog-field").value };
  )JS"));
  ASSERT_TRUE(prompt.has_value()) << prompt.error();
  EXPECT_EQ((*prompt)["text"],
            "Rename stash@{1}. Renamed stashes move to the top of the stash list:");
  EXPECT_EQ((*prompt)["value"], "On main: older");
  auto cleared = session.in_page(stash_page(R"JS(
    const field = el(".action-dialog-field");
    type(field, "");
    field.focus();
    return document.activeElement === field;
  )JS"));
  ASSERT_TRUE(cleared.has_value() && *cleared == true);
  keyboard.type("older work");
  keyboard.chord({XK_Return});
  auto renamed = session.in_page(stash_page(R"JS(
    await wait(() => toast(), 20000, "the answer");
    await wait(() => stashes()[0]?.title === "older work", 10000, "the renamed stash first");
    return { text: toast(), stashes: stashes().map((stash) => stash.title) };
  )JS"),
                                 30s);
  ASSERT_TRUE(renamed.has_value()) << renamed.error();
  EXPECT_EQ((*renamed)["text"], "Renamed stash to older work.");
  EXPECT_EQ((*renamed)["stashes"], Json::array({"older work", "On main: Vellumark stash"}));
  EXPECT_EQ(git(fixture.path, {"rev-parse", "stash@{0}"}), fixture.older);

  // Apply keeps the stash; pop takes the other one out.
  right_click(session, pointer, stash_row(0));
  Json applied = confirm_from_menu(session, "Apply stash");
  EXPECT_EQ(applied["question"],
            "Apply stash@{0}?\n\nolder work\n\nThe stash will remain available after it is "
            "applied.");
  EXPECT_EQ(applied["text"], "Applied stash@{0}.");
  EXPECT_EQ(read(fixture.path / "a.txt"), "a stashed by git\n");
  right_click(session, pointer, stash_row(1));
  Json popped = confirm_from_menu(session, "Pop stash");
  EXPECT_EQ(popped["question"],
            "Pop stash@{1}?\n\nOn main: Vellumark stash\n\nThe stash will be removed if Git "
            "applies it successfully.");
  EXPECT_EQ(popped["text"], "Popped stash@{1}.");
  EXPECT_EQ(read(fixture.path / "c.txt"), "c untracked\n");
  auto one_left = session.in_page(stash_page(R"JS(
    await wait(() => stashes().length === 1, 10000, "the list without the popped stash");
    return stashes().map((stash) => stash.title);
  )JS"));
  ASSERT_TRUE(one_left.has_value()) << one_left.error();
  EXPECT_EQ(*one_left, Json::array({"older work"}));
  screenshot(session, "stashes-popped");

  // Ctrl+Z after the pop stores the stash back and takes its changes out again.
  auto list_focused = session.in_page(page("el('.history-list').focus(); return true;"));
  ASSERT_TRUE(list_focused.has_value()) << list_focused.error();
  keyboard.chord({XK_Control_L, XK_z});
  auto undone = session.in_page(stash_page(R"JS(
    await wait(() => toast()?.startsWith("Undid"), 20000, "the undo");
    await wait(() => stashes().length === 2, 10000, "the stash back");
    return { text: toast(), stashes: stashes().map((stash) => stash.title) };
  )JS"),
                                30s);
  ASSERT_TRUE(undone.has_value()) << undone.error();
  EXPECT_EQ((*undone)["text"], "Undid Pop stash@{1}.");
  EXPECT_EQ((*undone)["stashes"], Json::array({"On main: Vellumark stash", "older work"}));
  EXPECT_FALSE(fs::exists(fixture.path / "c.txt"));
  screenshot(session, "stashes-pop-undone");

  // Delete asks first and the list loses the stash.
  right_click(session, pointer, stash_row(1));
  Json deleted = confirm_from_menu(session, "Delete stash");
  EXPECT_EQ(deleted["question"],
            "Delete stash@{1}?\n\nolder work\n\nThe stashed changes will no longer be recoverable "
            "from the stash list.");
  EXPECT_EQ(deleted["text"], "Deleted stash@{1}.");
  EXPECT_EQ(git(fixture.path, {"stash", "list", "--format=%gs"}), "On main: Vellumark stash");

  // A commit made outside, then a hard reset: the reflog alone reaches it (the stash left holds
  // Third commit, so that one is not lost).
  git(fixture.path, {"reset", "--quiet", "--hard"});
  write(fixture.path / "fourth.txt", "fourth\n");
  git(fixture.path, {"add", "fourth.txt"}, 10);
  git(fixture.path, {"commit", "--quiet", "-m", "Fourth commit"}, 10);
  const std::string fourth = git(fixture.path, {"rev-parse", "HEAD"});
  git(fixture.path, {"reset", "--quiet", "--hard", "HEAD~1"});
  auto lost = session.in_page(stash_page(R"JS(
    el(".history-list").focus();
    el(".history-list").dispatchEvent(new KeyboardEvent("keydown", { key: "r", ctrlKey: true, bubbles: true }));
    await wait(() => reflog().some((entry) => entry.title === "commit: Fourth commit"), 15000, "the lost commit");
    const entries = reflog();
    return entries.length === 1 ? entries[0] : entries;
  )JS"),
                              30s);
  ASSERT_TRUE(lost.has_value()) << lost.error();
  EXPECT_EQ((*lost)["title"], "commit: Fourth commit");
  EXPECT_EQ((*lost)["detail"].get<std::string>().rfind(fourth.substr(0, 7) + " · ", 0), 0u)
      << (*lost)["detail"];
  EXPECT_NE((*lost)["tooltip"].get<std::string>().find("\n" + fourth + "\nRecorded "),
            std::string::npos)
      << (*lost)["tooltip"];
  EXPECT_NE((*lost)["tooltip"].get<std::string>().find(
                "\n\nClick to preview. Right-click for recovery actions."),
            std::string::npos);
  auto shown = session.in_page(stash_page(R"JS(
    click(el("ul[aria-label='Reflog'] li button"));
    await wait(() => reflog()[0].marked, 5000, "the lost commit shown");
    return true;
  )JS"));
  ASSERT_TRUE(shown.has_value()) << shown.error();
  screenshot(session, "stashes-reflog-lost-commit");

  right_click(session, pointer, "ul[aria-label='Reflog'] li button");
  auto recovery = session.in_page(stash_page(R"JS(
    await wait(() => el(".commit-menu"), 5000, "the recovery menu");
    return { label: el(".commit-menu").getAttribute("aria-label"), entries: menuEntries() };
  )JS"));
  ASSERT_TRUE(recovery.has_value()) << recovery.error();
  EXPECT_EQ((*recovery)["label"], "Recovery actions");
  EXPECT_EQ((*recovery)["entries"],
            Json::parse(R"([{"label":"Checkout detached HEAD","disabled":false},
              {"label":"Cherry-pick commit","disabled":false},
              {"label":"Create branch","disabled":false},
              {"label":"Create tag","disabled":false}])"));
  screenshot(session, "stashes-recovery-menu");
  Json picked = confirm_from_menu(session, "Cherry-pick commit");
  EXPECT_EQ(picked["kind"], "message") << picked["text"];
  EXPECT_EQ(git(fixture.path, {"log", "-1", "--format=%s"}), "Fourth commit");
  screenshot(session, "stashes-recovered");
}

// The stash apply runs through a git that waits a while first: the menu waits with it, the
// status says an action runs, and the failure that follows names the file in the way, with
// git's own text under Details.
TEST(StashJourney, ARunningStashCommandDisablesTheMenuAndItsFailureIsShown) {
  testing::TempDir place;
  StashFixture fixture = make_stash_fixture(place.path() / "stashes");
  // The working tree's b.txt change conflicts with nothing, but a.txt now differs too, so the
  // stash's a.txt cannot be applied over it.
  write(fixture.path / "a.txt", "a changed in the tree\n");
  const fs::path slow_git = write_slow_git(place.path(), "apply", 4);
  WindowSession session("stashes-running", Environment{{"VELLUMARK_GIT", slow_git.string()}});
  FakePointer pointer(session.display());
  FakeKeyboard keyboard(session.display());
  ASSERT_TRUE(pointer.ready() && keyboard.ready()) << "the XTest extension could not be loaded";
  open_repository(session, fixture.path, fixture.head, "draft:working-tree");
  auto listed = session.in_page(stash_page(R"JS(
    await wait(() => stashes().length === 1, 15000, "the stash list");
    return true;
  )JS"));
  ASSERT_TRUE(listed.has_value()) << listed.error();

  right_click(session, pointer, stash_row(0));
  auto started = session.in_page(stash_page(R"JS(
    click(await wait(() => menuItem("Apply stash"), 5000, "the stash menu"));
    await wait(() => dialog()?.dataset.question === "confirm", 10000, "the confirmation");
    click(okButton());
    await wait(() => !dialog());
    await sleep(300);
    return el(".titlebar-status").getAttribute("aria-label");
  )JS"));
  ASSERT_TRUE(started.has_value()) << started.error();
  EXPECT_EQ(*started, "Running Git action");
  // Counted while git still waits: on a loaded machine the failure may already have come (and
  // the working tree been read again) by the time the menu's checks and screenshot are done.
  const std::size_t reads_before = calls_of(session, "query_working_tree_status").size();
  right_click(session, pointer, stash_row(0));
  auto waiting = session.in_page(stash_page(R"JS(
    await wait(() => el(".commit-menu"), 5000, "the stash menu");
    return { entries: menuEntries(), footer: el(".sidebar-footer").textContent };
  )JS"));
  ASSERT_TRUE(waiting.has_value()) << waiting.error();
  for (const Json& entry : (*waiting)["entries"]) EXPECT_EQ(entry["disabled"], true) << entry;
  EXPECT_NE((*waiting)["footer"].get<std::string>().find("Running Git action"), std::string::npos);
  screenshot(session, "stashes-running-menu");
  keyboard.chord({XK_Escape});

  auto failed = session.in_page(stash_page(R"JS(
    await wait(() => toast(), 20000, "the failure");
    await wait(() => el(".titlebar-status").getAttribute("aria-label") !== "Running Git action", 10000);
    const details = el(".toast-details");
    return { text: toast(), kind: toastKind(), buttons: all(".toast-way-out").map((node) => node.textContent),
             folded: details ? !details.open : null, details: details?.querySelector("pre").textContent ?? null };
  )JS"),
                                30s);
  ASSERT_TRUE(failed.has_value()) << failed.error();
  // The window's sentence, its ways out, and git's own words only under Details.
  EXPECT_EQ((*failed)["kind"], "error");
  EXPECT_EQ((*failed)["text"], "Couldn't apply stash@{0}: a.txt has local changes.");
  EXPECT_EQ((*failed)["buttons"], Json::array({"Stash changes first", "Open Logs"}));
  EXPECT_EQ((*failed)["folded"], true);
  EXPECT_NE((*failed)["details"].get<std::string>().find("would be overwritten"), std::string::npos)
      << (*failed)["details"];
  auto refreshed = session.in_page(page("await sleep(1000); return true;"));
  ASSERT_TRUE(refreshed.has_value());
  EXPECT_GT(calls_of(session, "query_working_tree_status").size(), reads_before)
      << "the working tree is read again after the failure";
  EXPECT_EQ(read(fixture.path / "a.txt"), "a changed in the tree\n");
  screenshot(session, "stashes-apply-failed");
}

}  // namespace
}  // namespace vellumark::e2e
