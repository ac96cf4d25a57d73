// The repository file browser in the real window, used as a new user would: from the draft
// review into every file of the checkout, a file created, renamed and deleted from the menus
// with the keyboard typing the names, the filter, and a changed file shown in the tree from the
// draft's own menu. What happened on disk is read back from the folder itself.
// GoogleTest and the harness come before X11, whose macros (None, Bool) would break them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fake_keyboard.h"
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

// README.md, src/app.ts and src/lib/util.ts committed, *.log ignored; then src/app.ts changed,
// notes.txt new and build.log made.
fs::path make_browser_repository(const fs::path& folder) {
  fs::create_directories(folder);
  fixture_git(folder, {"init", "--quiet", "--initial-branch=main"});
  write_fixture_file(folder / "README.md", "readme\n");
  write_fixture_file(folder / ".gitignore", "*.log\n");
  write_fixture_file(folder / "src/app.ts", "export const app = 1;\n");
  write_fixture_file(folder / "src/lib/util.ts", "export const util = 1;\n");
  fixture_git(folder, {"add", "-A"});
  fixture_git(folder, {"commit", "--quiet", "-m", "First commit"});
  write_fixture_file(folder / "src/app.ts", "export const app = 2;\n");
  write_fixture_file(folder / "notes.txt", "a note\n");
  write_fixture_file(folder / "build.log", "noise\n");
  return folder;
}

std::string browser_page(const std::string& body) {
  return page_script_helpers() + R"JS(
    const browser = () => el(".file-browser");
    const rows = () => all(".file-browser .file-browser-row[data-path]").map((node) => node.dataset.path);
    const row = (path) => el(`.file-browser .file-browser-row[data-path='${CSS.escape(path)}']`);
    const filterInput = () => el(".file-browser-filter input[type='search']");
    const nameField = () => el(".file-browser-name-field input");
    const problem = () => el(".file-browser-name-problem")?.textContent ?? null;
    const paneError = () => el(".file-browser .draft-error")?.textContent ?? null;
  )JS" + body;
}

std::string browser_row(const std::string& path) {
  return ".file-browser .file-browser-row[data-path='" + path + "'] .file-browser-name";
}

// The menu of a row, and one of its entries.
void menu_entry(WindowSession& session, FakePointer& pointer, const std::string& path,
                const std::string& label) {
  click_on(session, pointer, browser_row(path), 3);
  click_text(session, pointer, ".draft-file-menu button", label);
}

// Waits for the name field to hold the focus, so the keys go there.
void name_field_focused(WindowSession& session) {
  auto focused = session.in_page(
      browser_page("await wait(() => nameField() && document.activeElement === nameField(), 5000, "
                   "'the name field'); return true;"));
  ASSERT_TRUE(focused.has_value()) << focused.error();
}

TEST(FileBrowserJourney, AFileIsCreatedRenamedFilteredAndDeletedAndAChangeIsShownInTheTree) {
  testing::TempDir place;
  fs::path repository = make_browser_repository(place.path() / "browse");
  WindowSession session("file-browser");
  FakePointer pointer(session.display());
  FakeKeyboard keyboard(session.display());
  ASSERT_TRUE(pointer.ready() && keyboard.ready()) << "the XTest extension could not be loaded";
  wait_for_main_window(session);
  session.queue_chooser_answers({repository.string()});
  auto opened = session.in_page(browser_page(open_from_file_system_steps() + R"JS(
    await wait(() => el(".draft-review .file-browser-switch"), 20000, "the draft review's switch");
    return el(".draft-review .file-browser-switch").textContent;
  )JS"),
                                30s);
  ASSERT_TRUE(opened.has_value()) << opened.error();
  EXPECT_EQ(*opened, "All files");

  // Into the browser: the top level closed, folders first, the new and ignored files too.
  click_on(session, pointer, ".draft-review .file-browser-switch");
  auto listed = session.in_page(browser_page(R"JS(
    await wait(() => row("README.md"), 15000, "the repository's files");
    return { rows: rows(), placeholder: filterInput().placeholder,
      notes: row("notes.txt").title, ignored: row("build.log").title, app: row("src") !== null };
  )JS"));
  ASSERT_TRUE(listed.has_value()) << listed.error();
  EXPECT_EQ((*listed)["rows"],
            Json::array({"src", ".gitignore", "README.md", "build.log", "notes.txt"}));
  EXPECT_EQ((*listed)["placeholder"], "Filter files (text or /regex/)");
  EXPECT_EQ((*listed)["notes"], "New: notes.txt");
  EXPECT_EQ((*listed)["ignored"], "Ignored: build.log");
  screenshot(session, "file-browser-dark");

  // A folder opens with a click; a name that would reach into Git's folder is not sent.
  click_on(session, pointer, browser_row("src"));
  menu_entry(session, pointer, "src", "New file");
  name_field_focused(session);
  keyboard.type(".git");
  keyboard.chord({XK_Return});
  auto refused = session.in_page(browser_page(R"JS(
    await wait(() => problem(), 5000, "the name's problem");
    return { problem: problem(), rows: rows() };
  )JS"));
  ASSERT_TRUE(refused.has_value()) << refused.error();
  EXPECT_EQ((*refused)["problem"], "“.git” is kept for Git’s own data.");
  EXPECT_FALSE(fs::exists(repository / "src/.git"));
  keyboard.chord({XK_Escape});

  menu_entry(session, pointer, "src", "New file");
  name_field_focused(session);
  keyboard.type("new.txt");
  keyboard.chord({XK_Return});
  auto created = session.in_page(browser_page(R"JS(
    await wait(() => row("src/new.txt") || paneError(), 10000, "the new file");
    return { error: paneError(), rows: rows(), field: nameField() !== null };
  )JS"));
  ASSERT_TRUE(created.has_value()) << created.error();
  ASSERT_EQ((*created)["error"], nullptr);
  EXPECT_EQ((*created)["field"], false);
  EXPECT_EQ((*created)["rows"], Json::array({"src", "src/lib", "src/app.ts", "src/new.txt",
                                             ".gitignore", "README.md", "build.log", "notes.txt"}));
  EXPECT_TRUE(fs::is_regular_file(repository / "src/new.txt"));

  // Renamed in its folder: the whole name is selected, so the typing replaces it.
  menu_entry(session, pointer, "src/new.txt", "Rename");
  name_field_focused(session);
  keyboard.type("renamed.txt");
  keyboard.chord({XK_Return});
  auto renamed = session.in_page(browser_page(R"JS(
    await wait(() => row("src/renamed.txt") || paneError(), 10000, "the renamed file");
    return { error: paneError(), old: row("src/new.txt") !== null };
  )JS"));
  ASSERT_TRUE(renamed.has_value()) << renamed.error();
  ASSERT_EQ((*renamed)["error"], nullptr);
  EXPECT_EQ((*renamed)["old"], false);
  EXPECT_FALSE(fs::exists(repository / "src/new.txt"));
  EXPECT_TRUE(fs::is_regular_file(repository / "src/renamed.txt"));

  // The filter: an anchored expression, then a pattern that is no expression, as text.
  auto filtered = session.in_page(browser_page(R"JS(
    filterInput().focus();
    type(filterInput(), "^src/**util");
    await wait(() => !row("README.md"), 5000, "the filtered rows");
    const regex = { rows: rows(), mark: row("src/lib/util.ts")?.querySelector("mark")?.textContent ?? null };
    type(filterInput(), "/[/");
    await wait(() => rows().length === 0, 5000, "no match");
    const text = el(".file-browser .file-browser-state")?.textContent ?? null;
    type(filterInput(), "");
    await wait(() => row("README.md"), 5000, "every row again");
    return { regex, text };
  )JS"));
  ASSERT_TRUE(filtered.has_value()) << filtered.error();
  EXPECT_EQ((*filtered)["regex"]["rows"], Json::array({"src", "src/lib", "src/lib/util.ts"}));
  EXPECT_EQ((*filtered)["regex"]["mark"], nullptr);
  EXPECT_EQ((*filtered)["text"], "No files match the filter.");

  // Deleting asks through the window's own dialog.
  menu_entry(session, pointer, "src/renamed.txt", "Delete");
  std::string question = prompt_text(session);
  EXPECT_EQ(question, "Delete file “src/renamed.txt”?");
  answer_prompt(session, true);
  auto deleted = session.in_page(browser_page(R"JS(
    await wait(() => !row("src/renamed.txt") || paneError(), 10000, "the deleted file");
    return { error: paneError() };
  )JS"));
  ASSERT_TRUE(deleted.has_value()) << deleted.error();
  ASSERT_EQ((*deleted)["error"], nullptr);
  EXPECT_FALSE(fs::exists(repository / "src/renamed.txt"));

  // Back to the changes, then the changed file shown in the tree from the draft's menu.
  click_on(session, pointer, ".file-browser .file-browser-switch");
  auto back = session.in_page(browser_page(R"JS(
    await wait(() => el(".draft-review .draft-row.file[data-path='src/app.ts']"), 10000, "the draft");
    return true;
  )JS"));
  ASSERT_TRUE(back.has_value()) << back.error();
  click_on(session, pointer,
           ".draft-section[data-section='unstaged'] .draft-row.file[data-path='src/app.ts'] "
           ".draft-row-name",
           3);
  click_text(session, pointer, ".draft-file-menu button", "Show in repository tree");
  auto shown = session.in_page(browser_page(R"JS(
    await wait(() => row("src/app.ts")?.classList.contains("selected"), 10000, "the file in the tree");
    return { title: row("src/app.ts").title, open: row("src").getAttribute("aria-expanded"),
      tone: row("src").className };
  )JS"));
  ASSERT_TRUE(shown.has_value()) << shown.error();
  EXPECT_EQ((*shown)["title"], "Changed: src/app.ts");
  EXPECT_EQ((*shown)["open"], "true");
  EXPECT_NE((*shown)["tone"].get<std::string>().find("tone-amber"), std::string::npos);
  screenshot(session, "file-browser-shown-dark");
  auto light = session.in_page(browser_page(R"JS(
    document.documentElement.setAttribute("data-theme", "light");
    document.documentElement.style.colorScheme = "light";
    await sleep(300);
    return true;
  )JS"));
  ASSERT_TRUE(light.has_value()) << light.error();
  screenshot(session, "file-browser-shown-light");
}

}  // namespace
}  // namespace vellumark::e2e
