// The draft review in the real window, used as a new user would: the uncommitted-changes row
// shows the composer over the unstaged and staged files; files and folders are staged with the
// pointer, a patch opens beside the history, and commits are typed and sent with the keyboard.
// What git made of it is read back with git itself.
// GoogleTest and the harness come before X11, whose macros (None, Bool) would break them.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "action_journey_steps.h"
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

// Two commits; then src/a.txt and src/b.txt changed, notes.txt new, config.txt tracked and
// unchanged but for a line, build.log new and meant to be ignored.
fs::path make_draft_repository(const fs::path& folder) {
  // The folder has to exist before git runs in it; missing parents are made on the way, so callers
  // may pass a path that is not there yet.
  fs::create_directories(folder);
  // Naming the branch keeps the fixture independent of the machine's own init.defaultBranch
  // setting.
  fixture_git(folder, {"init", "--quiet", "--initial-branch=main"});
  // The identity the window's own commits are made with: the program's HOME is empty.
  fixture_git(folder, {"config", "user.name", "Fixture"});
  fixture_git(folder, {"config", "user.email", "fixture@example.invalid"});
  // README.md is committed and then left alone, so it must not turn up in the unstaged or the
  // staged list.
  write_fixture_file(folder / "README.md", "readme\n");
  fixture_git(folder, {"add", "--", "README.md"});
  fixture_git(folder, {"commit", "--quiet", "-m", "First commit"});
  write_fixture_file(folder / "src/a.txt", "alpha\n");
  write_fixture_file(folder / "src/b.txt", "beta\n");
  write_fixture_file(folder / "config.txt", "setting=1\n");
  fixture_git(folder, {"add", "--", "src", "config.txt"});
  // Two -m options give git two paragraphs: "Head subject", a blank line, then "Head body line".
  // The amend test expects the first in the subject field and the second in the description.
  fixture_git(folder, {"commit", "--quiet", "-m", "Head subject", "-m", "Head body line"});
  // The first line stays as committed, so the diff is a pure addition, "+alpha two". src/b.txt has
  // its line replaced instead. The discard tests expect both to come back as "alpha" and "beta".
  write_fixture_file(folder / "src/a.txt", "alpha\nalpha two\n");
  write_fixture_file(folder / "src/b.txt", "beta changed\n");
  write_fixture_file(folder / "config.txt", "setting=2\n");
  write_fixture_file(folder / "notes.txt", "a note\n");
  // No ignore rule exists yet, so build.log is listed as an untracked file until a test adds the
  // rule from the file menu.
  write_fixture_file(folder / "build.log", "noise\n");
  return folder;
}

// Builds one script out of three parts: the shared page helpers, the lookups for this screen, and
// the caller's body, whose return value in_page hands back as JSON. The lookups are functions
// rather than stored elements, so a wait that calls them again reads the page as it is then, even
// after rows were redrawn.
std::string draft_page(const std::string& body) {
  // Setting a select's value from script fires no event, so choose() sends the change event
  // itself. The event paste() sends is synthetic too: the browser inserts no text for it, and the
  // fields change only if the page's own paste handler reads the clipboard data. Focus goes to the
  // target first, as it would for a real paste.
  return page_script_helpers() + R"JS(
    const pane = () => el(".draft-review");
    const section = (side) => el(`.draft-section[data-section='${side}']`);
    const paths = (side) => all(`.draft-section[data-section='${side}'] .draft-row.file`).map((node) => node.dataset.path);
    const fileRow = (side, path) => section(side)?.querySelector(`.draft-row.file[data-path='${CSS.escape(path)}']`) ?? null;
    const folderRow = (side, path) => section(side)?.querySelector(`.draft-row.folder[data-path='${CSS.escape(path)}']`) ?? null;
    const subject = () => el(".composer-subject");
    const description = () => el(".composer-description");
    const action = () => el(".composer-action");
    const submit = () => el(".composer-submit");
    const composerError = () => el(".composer-error")?.textContent ?? null;
    const draftError = () => el(".draft-error")?.textContent ?? null;
    const menuItem = (label) => byText(".draft-file-menu button", label);
    const choose = (value) => {
      const select = action();
      select.value = value;
      select.dispatchEvent(new Event("change", { bubbles: true }));
    };
    const message = () => ({ subject: subject().value, description: description().value, action: action().value });
    const paste = (target, text) => {
      const data = new DataTransfer();
      data.setData("text/plain", text);
      target.focus();
      target.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
    };
  )JS" + body;
}

// Opens the repository from the start dialog; the changed working tree brings the draft
// review forward.
void open_draft_repository(WindowSession& session, const fs::path& path) {
  // The repository's files must be in place before this is called: the script below waits for at
  // least one unstaged file and times out on a tree without one.
  wait_for_main_window(session);
  // The answer is queued before the script runs, so it is already there when the steps bring up
  // the folder chooser.
  session.queue_chooser_answers({path.string()});
  // The pane can be there before its rows are, hence two waits, of 20 s and 10 s; the 30 s given
  // to in_page matches their sum. The staged list is not waited for, so a test that needs it waits
  // for it itself.
  auto opened = session.in_page(draft_page(open_from_file_system_steps() + R"JS(
    await wait(() => pane(), 20000, "the draft review");
    await wait(() => paths("unstaged").length > 0, 10000, "the unstaged files");
    return { unstaged: paths("unstaged"), staged: paths("staged") };
  )JS"),
                                30s);
  // A fatal assertion leaves the function it stands in and needs that function to return void. A
  // failure here is recorded, but the calling test runs on to its next step.
  ASSERT_TRUE(opened.has_value()) << opened.error();
}

// Builds a selector for one part of one file's row; the space before the part makes it a
// descendant of the row. The side is "unstaged" or "staged", which matters because the same path
// can be on both. The path goes in unescaped between single quotes, so it must hold no quote or
// backslash.
std::string file_row(const std::string& side, const std::string& path, const std::string& part) {
  return ".draft-section[data-section='" + side + "'] .draft-row.file[data-path='" + path + "'] " +
         part;
}

// The focus in the subject, by a click of the pointer, so the keys go there.
void focus_subject(WindowSession& session, FakePointer& pointer) {
  // The click and the page's answer to it are not in step with the test. Keys sent through the
  // display go to whatever has the focus at that moment, so the script waits until the subject
  // really has it.
  click_on(session, pointer, ".composer-subject");
  auto focused = session.in_page(
      draft_page("await wait(() => document.activeElement === subject()); return true;"));
  // As in open_draft_repository, a failure ends this helper alone and not the test that called it.
  ASSERT_TRUE(focused.has_value()) << focused.error();
}

// Goes from commit to amend and back with a message already typed. The draft has to be kept aside
// while HEAD's message fills the same two fields, and HEAD itself must not move.
TEST(DraftReviewJourney, AmendLoadsTheHeadMessageAndCommitGivesBackTheDraftTypedBefore) {
  // Declared first and so destroyed last: the pointer, the keyboard and the session are gone
  // before the repository's folder is removed. The two input devices come after the session
  // because they need its display.
  testing::TempDir place;
  fs::path repository = make_draft_repository(place.path() / "draft");
  // Staged with git before the window opens, so the composer has one file to commit from the
  // start.
  fixture_git(repository, {"add", "--", "src/a.txt"});
  WindowSession session("draft-review-amend");
  FakePointer pointer(session.display());
  FakeKeyboard keyboard(session.display());
  // Without the extension no click or key would reach the window, and the later waits would run
  // out without telling why.
  ASSERT_TRUE(pointer.ready() && keyboard.ready()) << "the XTest extension could not be loaded";
  open_draft_repository(session, repository);

  // open_draft_repository returned once the unstaged files were listed, so the staged side gets a
  // wait of its own before anything is read.
  auto shown = session.in_page(draft_page(R"JS(
    await wait(() => paths("staged").length === 1, 10000, "the staged file");
    return {
      unstaged: paths("unstaged"),
      staged: paths("staged"),
      count: el(".draft-toolbar-count").textContent,
      submit: submit().textContent,
      disabled: submit().disabled,
      placeholders: [subject().placeholder, description().placeholder],
    };
  )JS"));
  ASSERT_TRUE(shown.has_value()) << shown.error();
  // The folder's files come first, then the top-level ones by name. src/a.txt is missing here
  // because its whole change is staged.
  EXPECT_EQ((*shown)["unstaged"],
            Json::array({"src/b.txt", "build.log", "config.txt", "notes.txt"}));
  EXPECT_EQ((*shown)["staged"], Json::array({"src/a.txt"}));
  // Both sides are counted together: four unstaged files and one staged.
  EXPECT_EQ((*shown)["count"], "5 changed files");
  EXPECT_EQ((*shown)["submit"], "Commit 1 file");
  // A file is staged, but the subject is still empty, and that alone keeps the button off: typing
  // a message is enough to enable it below.
  EXPECT_EQ((*shown)["disabled"], true);
  EXPECT_EQ((*shown)["placeholders"], Json::array({"Commit subject", "Optional description"}));

  // Real keys rather than values set from script, so the page sees the input events it would get
  // from a user.
  focus_subject(session, pointer);
  keyboard.type("draft subject");
  click_on(session, pointer, ".composer-description");
  keyboard.type("draft body");
  // The button coming alive shows that the page has taken the typed subject into its own state,
  // not merely that the field displays it.
  auto typed = session.in_page(draft_page(R"JS(
    await wait(() => !submit().disabled, 5000, "the submit button");
    return message();
  )JS"));
  ASSERT_TRUE(typed.has_value()) << typed.error();
  EXPECT_EQ((*typed)["subject"], "draft subject");
  EXPECT_EQ((*typed)["description"], "draft body");
  screenshot(session, "draft-review-typed");

  // HEAD's message may arrive some time after the choice is made, so the script waits for the
  // subject to change before it reads the other fields.
  auto amending = session.in_page(draft_page(R"JS(
    choose("amend");
    await wait(() => subject().value === "Head subject", 10000, "HEAD's message");
    return { ...message(), submit: submit().textContent, disabled: submit().disabled };
  )JS"));
  ASSERT_TRUE(amending.has_value()) << amending.error();
  EXPECT_EQ((*amending)["description"], "Head body line");
  EXPECT_EQ((*amending)["action"], "amend");
  // The staged file still counts: amending would put it into the rewritten commit, so the label
  // goes from "Commit 1 file" to "Amend with 1 file".
  EXPECT_EQ((*amending)["submit"], "Amend with 1 file");
  EXPECT_EQ((*amending)["disabled"], false);
  screenshot(session, "draft-review-amend");

  // Nothing is typed between the two switches, so "draft subject" and "draft body" can come only
  // from what the page kept when amend was chosen.
  auto back = session.in_page(draft_page(R"JS(
    choose("commit");
    await wait(() => subject().value === "draft subject", 5000, "the draft");
    return { ...message(), submit: submit().textContent };
  )JS"));
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ((*back)["description"], "draft body");
  EXPECT_EQ((*back)["action"], "commit");
  EXPECT_EQ((*back)["submit"], "Commit 1 file");
  // Nothing was committed on the way.
  EXPECT_EQ(fixture_git(repository, {"log", "-1", "--format=%s"}), "Head subject");
}

// Two attempts in one window. The first is stopped by the hook and must lose nothing; the second
// sends another message for the same staged file with the hooks skipped. The hook stays in place
// throughout, so the second commit can succeed only by going past it.
TEST(DraftReviewJourney, AFailingHookKeepsTheMessageAndATwoLineSubjectCommitsPastTheHooks) {
  testing::TempDir place;
  fs::path repository = make_draft_repository(place.path() / "commit");
  fixture_git(repository, {"add", "--", "src/a.txt"});
  // Git gives up a commit when pre-commit ends with a non-zero status. The line goes to standard
  // error, and the test later looks for it in the composer.
  write_fixture_file(repository / ".git/hooks/pre-commit",
                     "#!/bin/sh\necho 'hook says no' >&2\nexit 1\n");
  // Git passes over a hook that is not executable. Without this the first commit would go through,
  // and the wait for an error would time out.
  fs::permissions(repository / ".git/hooks/pre-commit", fs::perms::owner_all);
  WindowSession session("draft-review-commit");
  FakePointer pointer(session.display());
  FakeKeyboard keyboard(session.display());
  ASSERT_TRUE(pointer.ready() && keyboard.ready()) << "the XTest extension could not be loaded";
  open_draft_repository(session, repository);

  // The hook refuses: its words show in the composer, the message stays, nothing is made.
  focus_subject(session, pointer);
  keyboard.type("refused by the hook");
  // Ctrl+Return sends the message straight from the subject field; the submit button is not
  // clicked in this test.
  keyboard.chord({XK_Control_L, XK_Return});
  // The error alone does not mean that the attempt is over. The second wait holds until the button
  // is enabled again, so the steps that follow do not run into a busy composer.
  auto refused = session.in_page(draft_page(R"JS(
    await wait(() => composerError(), 20000, "the hook's refusal");
    await wait(() => !submit().disabled, 5000, "the composer to be free again");
    return { error: composerError(), ...message(), staged: paths("staged") };
  )JS"),
                                 30s);
  ASSERT_TRUE(refused.has_value()) << refused.error();
  const std::string error = (*refused)["error"].get<std::string>();
  EXPECT_TRUE(error.starts_with("Git failed: ")) << error;
  // The prefix is compared exactly, but the hook's words are searched for, since other output may
  // stand around them.
  EXPECT_NE(error.find("hook says no"), std::string::npos) << error;
  EXPECT_EQ((*refused)["subject"], "refused by the hook");
  // A refused commit leaves the index alone, so the file is still staged for the next attempt.
  EXPECT_EQ((*refused)["staged"], Json::array({"src/a.txt"}));
  EXPECT_EQ(fixture_git(repository, {"log", "-1", "--format=%s"}), "Head subject");
  screenshot(session, "draft-review-hook-refused");

  // A message pasted into the subject splits at its line break; with the hooks skipped it
  // commits as subject and body.
  auto pasted = session.in_page(draft_page(R"JS(
    type(subject(), "");
    paste(subject(), "Two-line subject\nits second line");
    await wait(() => description().value !== "", 5000, "the pasted message");
    return message();
  )JS"));
  // The script empties the subject first so that the refused text does not mix with the pasted
  // one. The description was empty until then, which is why waiting for it to fill is enough to
  // know that the paste was handled.
  ASSERT_TRUE(pasted.has_value()) << pasted.error();
  EXPECT_EQ((*pasted)["subject"], "Two-line subject");
  EXPECT_EQ((*pasted)["description"], "its second line");
  // Clicking the checkbox takes the focus out of the composer's text, so the subject is focused
  // again before Ctrl+Return.
  click_on(session, pointer, ".composer-skip-hooks input");
  focus_subject(session, pointer);
  keyboard.chord({XK_Control_L, XK_Return});
  // Success shows in two places at different times: the composer and the staged list empty, and
  // then the history gains a row. Both are awaited, because the screenshot and the checks below
  // describe the settled window.
  auto committed = session.in_page(draft_page(R"JS(
    await wait(() => subject().value === "" && paths("staged").length === 0, 20000, "the commit");
    await wait(() => byText(".commit-graph-rows .commit-subject", "Two-line subject"), 20000,
      "the new commit in the history");
    return { error: composerError(), ...message(), skipHooks: el(".composer-skip-hooks input").checked };
  )JS"),
                                   30s);
  ASSERT_TRUE(committed.has_value()) << committed.error();
  // A JSON null, here the missing error element, compares equal to nullptr.
  EXPECT_EQ((*committed)["error"], nullptr);
  EXPECT_EQ((*committed)["description"], "");
  // The choice to skip the hooks holds for one commit: the box is clear again afterwards, so the
  // next commit would run them.
  EXPECT_EQ((*committed)["skipHooks"], false);
  // %B prints the whole message, where a blank line parts subject and body. The expected text has
  // no newline at its end, so these comparisons count on fixture_git dropping the one git prints.
  EXPECT_EQ(fixture_git(repository, {"log", "-1", "--format=%B"}),
            "Two-line subject\n\nits second line");
  // Lists what the new commit changed against its parent. The four unstaged files must not have
  // been swept into it.
  EXPECT_EQ(fixture_git(repository, {"diff-tree", "--no-commit-id", "--name-only", "-r", "HEAD"}),
            "src/a.txt");
  screenshot(session, "draft-review-committed");
}

// Another git holding the index: the composer says so and names the lock file, in place of
// git's own words; once the lock is gone the same message commits.
TEST(DraftReviewJourney, AHeldIndexLockIsNamedAndTheMessageWaitsForIt) {
  testing::TempDir place;
  fs::path repository = make_draft_repository(place.path() / "locked");
  fixture_git(repository, {"add", "--", "src/a.txt"});
  // Git creates this file while it rewrites the index and refuses to start when it is already
  // there. Its mere existence counts, so an empty file is enough.
  const fs::path lock = repository / ".git/index.lock";
  // Written after the git add above, which needs the lock for itself, and before the window opens.
  // The lists must therefore load while the lock is held, since reading them is part of
  // open_draft_repository.
  write_fixture_file(lock, "");
  WindowSession session("draft-review-locked");
  FakePointer pointer(session.display());
  FakeKeyboard keyboard(session.display());
  ASSERT_TRUE(pointer.ready() && keyboard.ready()) << "the XTest extension could not be loaded";
  open_draft_repository(session, repository);

  focus_subject(session, pointer);
  keyboard.type("while locked");
  keyboard.chord({XK_Control_L, XK_Return});
  // As with the refusing hook, the button has to be enabled again before the message is read and
  // the second attempt made.
  auto held = session.in_page(draft_page(R"JS(
    await wait(() => composerError(), 20000, "the held lock");
    await wait(() => !submit().disabled, 5000, "the composer to be free again");
    return { error: composerError(), ...message() };
  )JS"),
                              30s);
  ASSERT_TRUE(held.has_value()) << held.error();
  // The text is compared whole and gives the lock's full path twice: once as what is held, once as
  // what to delete if no git is running.
  EXPECT_EQ((*held)["error"],
            "Another Git process seems to be running in this repository: " + lock.string() +
                " is held. Wait for it to finish, then try again. If no Git process is running, "
                "delete " +
                lock.string() + " and try again.");
  EXPECT_EQ((*held)["subject"], "while locked");
  EXPECT_EQ(fixture_git(repository, {"log", "-1", "--format=%s"}), "Head subject");
  screenshot(session, "draft-review-lock-held");

  fs::remove(lock);
  // The message is not typed again. The field still holds "while locked", so the focus and the
  // keys are enough, and the subject checked at the end shows that the kept text was used.
  focus_subject(session, pointer);
  keyboard.chord({XK_Control_L, XK_Return});
  auto committed = session.in_page(draft_page(R"JS(
    await wait(() => subject().value === "" && paths("staged").length === 0, 20000, "the commit");
    return { error: composerError() };
  )JS"),
                                   30s);
  ASSERT_TRUE(committed.has_value()) << committed.error();
  // The earlier error must be gone as well, not just followed by a successful commit.
  EXPECT_EQ((*committed)["error"], nullptr);
  EXPECT_EQ(fixture_git(repository, {"log", "-1", "--format=%s"}), "while locked");
}

// Stage, commit, Ctrl+Z: the staging step before the commit is not undone (that would stage the
// commit's reversal); the index and HEAD stay, and the toast says why.
TEST(DraftReviewJourney, CtrlZAfterACommitUndoesNothingAndSaysWhy) {
  testing::TempDir place;
  fs::path repository = make_draft_repository(place.path() / "undo");
  WindowSession session("draft-review-undo-commit");
  FakePointer pointer(session.display());
  FakeKeyboard keyboard(session.display());
  ASSERT_TRUE(pointer.ready() && keyboard.ready()) << "the XTest extension could not be loaded";
  open_draft_repository(session, repository);

  // Staged through the window and not with fixture_git as in the tests above, so that the window
  // itself has made a staging step that Ctrl+Z could reach for.
  click_on(session, pointer, file_row("unstaged", "src/a.txt", ".draft-row-action"));
  // The row buttons are disabled while an action runs. Waiting until none is disabled keeps the
  // commit from starting before the staging has ended.
  auto staged = session.in_page(draft_page(R"JS(
    await wait(() => paths("staged").includes("src/a.txt") && !el(".draft-review .draft-row-action:disabled"), 10000, "the staged file");
    return paths("staged");
  )JS"));
  ASSERT_TRUE(staged.has_value()) << staged.error();
  EXPECT_EQ(*staged, Json::array({"src/a.txt"}));
  focus_subject(session, pointer);
  keyboard.type("work on a");
  keyboard.chord({XK_Control_L, XK_Return});
  // The row in the history tells that the window has taken in the new commit; Ctrl+Z pressed
  // earlier could meet a commit still in progress.
  auto committed = session.in_page(draft_page(R"JS(
    await wait(() => paths("staged").length === 0, 20000, "the commit");
    await wait(() => byText(".commit-graph-rows .commit-subject", "work on a"), 20000, "the new commit in the history");
    return composerError();
  )JS"),
                                   30s);
  ASSERT_TRUE(committed.has_value()) << committed.error();
  ASSERT_EQ(*committed, nullptr);
  // Taken after the commit and compared after the undo. ls-files -s prints mode, object id and
  // path for every index entry, so a changed entry would show even if the list of names stayed the
  // same.
  const std::string head = fixture_git(repository, {"rev-parse", "HEAD"});
  const std::string index = fixture_git(repository, {"ls-files", "-s"});
  EXPECT_EQ(fixture_git(repository, {"log", "-1", "--format=%s"}), "work on a");

  // In a text field Ctrl+Z would be the field's own undo of typing. With the focus on the history
  // list the keys reach the window's undo instead.
  auto list_focused = session.in_page(draft_page("el('.history-list').focus(); return true;"));
  ASSERT_TRUE(list_focused.has_value()) << list_focused.error();
  keyboard.chord({XK_Control_L, XK_z});
  // After the toast appears the script waits another 500 ms, so that a change to the lists that
  // follows the message would be seen and not missed.
  auto refused = session.in_page(draft_page(R"JS(
    const toast = () => el(".toast span")?.textContent ?? null;
    await wait(() => toast(), 10000, "the undo's answer");
    await sleep(500);
    return { text: toast(), error: el(".toast")?.classList.contains("toast-error") ?? false,
      staged: paths("staged"), unstaged: paths("unstaged") };
  )JS"));
  ASSERT_TRUE(refused.has_value()) << refused.error();
  // A refusal, said as what happened rather than as a failure of git.
  EXPECT_EQ((*refused)["text"], "Cannot undo Commit: it made a commit.");
  // The toast must not carry the class that marks errors.
  EXPECT_EQ((*refused)["error"], false);
  EXPECT_EQ((*refused)["staged"], Json::array());
  EXPECT_EQ(fixture_git(repository, {"rev-parse", "HEAD"}), head);
  EXPECT_EQ(fixture_git(repository, {"ls-files", "-s"}), index);
  // An undone staging would put the old content of src/a.txt into the index and show it here as a
  // staged change against the new HEAD.
  EXPECT_EQ(fixture_git(repository, {"diff", "--cached", "--name-only"}), "");
  screenshot(session, "draft-review-undo-after-commit");
}

// One repository carried through a chain of steps: stage and unstage a folder, untrack a file,
// ignore two, stage two, discard the rest. Every step starts from the lists the one before left,
// so a step added or moved changes the expected lists after it.
TEST(DraftReviewJourney, FoldersStageAndUnstageAndFilesAreIgnoredUntrackedAndDiscarded) {
  testing::TempDir place;
  fs::path repository = make_draft_repository(place.path() / "files");
  WindowSession session("draft-review-files");
  FakePointer pointer(session.display());
  FakeKeyboard keyboard(session.display());
  ASSERT_TRUE(pointer.ready() && keyboard.ready()) << "the XTest extension could not be loaded";
  open_draft_repository(session, repository);

  // In the tree a file at the top level starts where the top-level folder does, the folder's
  // files sit one step in, and no row repeats the path its folder row already gives.
  auto tree = session.in_page(draft_page(R"JS(
    await wait(() => fileRow("unstaged", "src/a.txt"), 10000, "the unstaged tree");
    const start = (node) => node.firstElementChild.getBoundingClientRect().left;
    const folder = start(folderRow("unstaged", "src"));
    return { root: start(fileRow("unstaged", "build.log")) - folder,
             inFolder: start(fileRow("unstaged", "src/a.txt")) - folder > 8,
             paths: all(".draft-section .draft-row-path").length };
  )JS"));
  ASSERT_TRUE(tree.has_value()) << tree.error();
  // Measured from the left edge of each row's first child. The difference must be exactly 0 at the
  // top level and more than 8 px inside the folder.
  EXPECT_EQ((*tree)["root"], 0);
  EXPECT_EQ((*tree)["inFolder"], true);
  EXPECT_EQ((*tree)["paths"], 0);

  // The folder's stage button takes both of its files; git's index agrees.
  click_on(session, pointer,
           ".draft-section[data-section='unstaged'] .draft-row.folder[data-path='src'] "
           ".draft-row-action");
  // The wait also ends on an error, so a failed action shows its own message in the assertion
  // below instead of a bare timeout. The later waits on draftError() do the same.
  auto staged = session.in_page(draft_page(R"JS(
    await wait(() => paths("staged").length === 2 || draftError(), 10000, "the staged folder");
    return { staged: paths("staged"), unstaged: paths("unstaged"), error: draftError() };
  )JS"));
  ASSERT_TRUE(staged.has_value()) << staged.error();
  ASSERT_EQ((*staged)["error"], nullptr);
  EXPECT_EQ((*staged)["staged"], Json::array({"src/a.txt", "src/b.txt"}));
  // With both of its files staged, nothing of src is left on this side.
  EXPECT_EQ((*staged)["unstaged"], Json::array({"build.log", "config.txt", "notes.txt"}));
  EXPECT_EQ(fixture_git(repository, {"diff", "--cached", "--name-only"}), "src/a.txt\nsrc/b.txt");
  screenshot(session, "draft-review-folder-staged");

  click_on(session, pointer,
           ".draft-section[data-section='staged'] .draft-row.folder[data-path='src'] "
           ".draft-row-action");
  // The same button on the staged side works the other way. Once the last file has left, the
  // section shows a text in place of rows.
  auto unstaged = session.in_page(draft_page(R"JS(
    await wait(() => paths("staged").length === 0, 10000, "the unstaged folder");
    return { unstaged: paths("unstaged"), empty: section("staged").querySelector(".draft-section-empty")?.textContent ?? null };
  )JS"));
  ASSERT_TRUE(unstaged.has_value()) << unstaged.error();
  EXPECT_EQ((*unstaged)["unstaged"],
            Json::array({"src/a.txt", "src/b.txt", "build.log", "config.txt", "notes.txt"}));
  EXPECT_EQ((*unstaged)["empty"], "No staged files.");
  EXPECT_EQ(fixture_git(repository, {"diff", "--cached", "--name-only"}), "");

  // Untracking config.txt asks through the window's own dialog, then stages its removal and
  // keeps the file, which shows as untracked.
  click_on(session, pointer, file_row("unstaged", "config.txt", ".draft-row-name"), 3);
  // The 3 in the click above is the right mouse button in X, which opens the file's menu. The
  // label must match to its last character, an ellipsis and not three dots.
  click_text(session, pointer, ".draft-file-menu button", "Untrack file…");
  // An empty text means that no prompt came up. This is asserted before answering, so that the
  // answer is not given to a dialog that is not there.
  std::string question = prompt_text(session);
  ASSERT_FALSE(question.empty()) << "no prompt showed";
  EXPECT_EQ(question,
            "Untrack the file \"config.txt\"? This stages their removal from the repository but "
            "keeps local files. Add an ignore rule separately to prevent tracking them again.");
  answer_prompt(session, true);
  // config.txt is now on both sides at once: its removal is staged, while the file still on disk
  // no longer belongs to the index and is listed as untracked, with the letter "?".
  auto untracked = session.in_page(draft_page(R"JS(
    await wait(() => paths("staged").includes("config.txt") || draftError(), 10000, "the staged removal");
    return { staged: paths("staged"), unstaged: paths("unstaged"), error: draftError(),
      letter: fileRow("unstaged", "config.txt")?.querySelector(".draft-row-letter").textContent ?? null };
  )JS"));
  ASSERT_TRUE(untracked.has_value()) << untracked.error();
  ASSERT_EQ((*untracked)["error"], nullptr);
  EXPECT_EQ((*untracked)["staged"], Json::array({"config.txt"}));
  EXPECT_EQ((*untracked)["unstaged"],
            Json::array({"src/a.txt", "src/b.txt", "build.log", "config.txt", "notes.txt"}));
  EXPECT_EQ((*untracked)["letter"], "?");
  // No output means that the index no longer has the file. The copy on disk keeps even its
  // uncommitted edit, "setting=2".
  EXPECT_EQ(fixture_git(repository, {"ls-files", "--", "config.txt"}), "");
  EXPECT_EQ(read_fixture_file(repository / "config.txt"), "setting=2\n");
  screenshot(session, "draft-review-untracked");

  // The ignore rule the question speaks of, from the file's menu; then build.log's. Each
  // leaves the list.
  for (const std::string name : {"config.txt", "build.log"}) {
    // This works for config.txt because it has just been untracked: git's ignore rules have no
    // effect on files in the index. Run before the untracking, the step would leave the file in
    // the list.
    click_on(session, pointer, file_row("unstaged", name, ".draft-row-name"), 3);
    click_text(session, pointer, ".draft-file-menu button", "Add to .gitignore");
    // Dumping the name as JSON gives a quoted string that is also a valid JavaScript literal. The
    // second wait lets the action end before the next turn of the loop opens another menu.
    auto gone = session.in_page(draft_page("const name = " + Json(name).dump() + R"JS(;
      await wait(() => !paths("unstaged").includes(name) || draftError(), 10000, name + " to go");
      await wait(() => !el(".draft-review .draft-row-action:disabled"), 5000, "the action to end");
      return draftError();
    )JS"));
    ASSERT_TRUE(gone.has_value()) << gone.error();
    ASSERT_EQ(*gone, nullptr);
    // check-ignore prints the path back when a rule covers it and nothing when none does.
    EXPECT_EQ(fixture_git(repository, {"check-ignore", "--", name}), name);
  }
  auto ignored = session.in_page(draft_page("return paths('unstaged');"));
  ASSERT_TRUE(ignored.has_value()) << ignored.error();
  // The rules were written to a .gitignore that did not exist before, so that file is itself a
  // new, untracked entry, sorted ahead of notes.txt.
  EXPECT_EQ(*ignored, Json::array({"src/a.txt", "src/b.txt", ".gitignore", "notes.txt"}));

  // The new ignore file and the note are staged file by file.
  for (const std::string name : {".gitignore", "notes.txt"}) {
    // A disabled button takes no click, so every turn waits until the staging has ended and the
    // buttons work again.
    click_on(session, pointer, file_row("unstaged", name, ".draft-row-action"));
    auto staged_file = session.in_page(draft_page("const name = " + Json(name).dump() + R"JS(;
      await wait(() => paths("staged").includes(name) && !el(".draft-review .draft-row-action:disabled"), 10000, name + " staged");
      return true;
    )JS"));
    ASSERT_TRUE(staged_file.has_value()) << staged_file.error();
  }

  // The unstaged side's trash asks in the window's dialog, naming the files and that it is
  // final, then discards each of them.
  click_on(session, pointer, "[aria-label='Discard all unstaged changes']");
  // Read before answering: the dialog's parts, the text it carries as a whole in data-text, and
  // which button has the focus.
  auto asked = session.in_page(draft_page(R"JS(
    await wait(() => el(".action-dialog"), 5000, "the discard question");
    return {
      title: el(".action-dialog-title").textContent,
      text: el(".action-dialog-text").dataset.text,
      listed: all(".action-dialog-list li").map((node) => node.textContent),
      consequence: el(".action-dialog-consequence")?.textContent ?? null,
      button: el(".action-dialog button[data-answer='ok']").textContent,
      red: el(".action-dialog button[data-answer='ok']").classList.contains("destructive"),
      focused: document.activeElement?.textContent ?? null,
    };
  )JS"));
  ASSERT_TRUE(asked.has_value()) << asked.error();
  EXPECT_EQ((*asked)["title"], "Discard all unstaged changes");
  // Two files are left on this side: .gitignore and notes.txt are staged, config.txt and build.log
  // are ignored. The whole text must agree with the separately shown list and consequence checked
  // below.
  EXPECT_EQ((*asked)["text"], "Discard 2?\n\n- src/a.txt\n- src/b.txt\n\nThis cannot be undone.");
  EXPECT_EQ((*asked)["listed"], Json::array({"src/a.txt", "src/b.txt"}));
  EXPECT_EQ((*asked)["consequence"], "This cannot be undone.");
  EXPECT_EQ((*asked)["button"], "Discard");
  EXPECT_EQ((*asked)["red"], true);
  // With the focus on Cancel, pressing Enter at once would not discard anything.
  EXPECT_EQ((*asked)["focused"], "Cancel");
  screenshot(session, "draft-review-discard-question");
  click_text(session, pointer, ".action-dialog button", "Discard");
  // Ends when the side is empty or an error shows; the error is checked first, then the lists,
  // then the files on disk.
  auto discarded = session.in_page(draft_page(R"JS(
    await wait(() => paths("unstaged").length === 0 || draftError(), 10000, "the discarded side");
    return { staged: paths("staged"), empty: section("unstaged").querySelector(".draft-section-empty")?.textContent ?? null, error: draftError() };
  )JS"));
  ASSERT_TRUE(discarded.has_value()) << discarded.error();
  ASSERT_EQ((*discarded)["error"], nullptr);
  EXPECT_EQ((*discarded)["empty"], "No unstaged files.");
  EXPECT_EQ((*discarded)["staged"], Json::array({".gitignore", "config.txt", "notes.txt"}));
  // Discarding brings back what the index holds, which for these two files is still the committed
  // text.
  EXPECT_EQ(read_fixture_file(repository / "src/a.txt"), "alpha\n");
  EXPECT_EQ(read_fixture_file(repository / "src/b.txt"), "beta\n");
  // Ignored files are not in the unstaged list, so the discard must leave both of them on disk.
  EXPECT_EQ(read_fixture_file(repository / "config.txt"), "setting=2\n");
  EXPECT_TRUE(fs::exists(repository / "build.log"));
  // In this format the first letter is the index against HEAD and the second the working tree
  // against the index. The blank second column says that nothing unstaged is left, and the ignored
  // files are not printed.
  EXPECT_EQ(fixture_git(repository, {"status", "--porcelain", "--untracked-files=all"}),
            "A  .gitignore\nD  config.txt\nA  notes.txt");
  screenshot(session, "draft-review-discarded");
}

// The unstaged side's discard runs over what its question showed: a file saved again while the
// question waits is refused and kept, and a file that came after it is not part of it.
TEST(DraftReviewJourney, TheUnstagedSideDiscardsOnlyWhatItsQuestionShowed) {
  testing::TempDir place;
  fs::path repository = make_draft_repository(place.path() / "asked");
  WindowSession session("draft-review-discard-asked");
  FakePointer pointer(session.display());
  FakeKeyboard keyboard(session.display());
  ASSERT_TRUE(pointer.ready() && keyboard.ready()) << "the XTest extension could not be loaded";
  open_draft_repository(session, repository);

  // Nothing is staged in this test, so the question covers all five changed files.
  click_on(session, pointer, "[aria-label='Discard all unstaged changes']");
  auto asked = session.in_page(draft_page(R"JS(
    await wait(() => el(".action-dialog"), 5000, "the discard question");
    return { text: el(".action-dialog-text").dataset.text.split("\n")[0], unstaged: paths("unstaged") };
  )JS"));
  ASSERT_TRUE(asked.has_value()) << asked.error();
  // The first line alone is compared here, for its count; the previous test checks the full text
  // of such a question.
  EXPECT_EQ((*asked)["text"], "Discard 5?");
  EXPECT_EQ((*asked)["unstaged"],
            Json::array({"src/a.txt", "src/b.txt", "build.log", "config.txt", "notes.txt"}));
  // What each file holds is read as the question shows, one file after another: once the read
  // after src/b.txt's has started, src/b.txt's is done.
  ASSERT_TRUE(wait_until(
      [&] {
        // Stops one short of the last call, because the latest read may still be running. With
        // reads for src/a.txt and src/b.txt this gives false; once build.log's read follows,
        // src/b.txt is no longer last and it gives true.
        std::vector<Json> reads = calls_of(session, "plan_working_tree_discard");
        for (std::size_t i = 0; i + 1 < reads.size(); ++i) {
          if (reads[i]["filePath"] == "src/b.txt") return true;
        }
        return false;
      },
      10s));
  // Saved while the question waits: an edit of a listed file, and a new file.
  write_fixture_file(repository / "src/b.txt", "beta saved after the question\n");
  // Written after the question was shown, so it is in neither the question nor the run, even if
  // the list picks it up in the meantime.
  write_fixture_file(repository / "later.txt", "later\n");
  click_text(session, pointer, ".action-dialog button", "Discard");
  // The error can show while the run is still winding down. The files on disk are read after the
  // buttons are back, when nothing is being changed any more.
  auto refused = session.in_page(draft_page(R"JS(
    await wait(() => draftError(), 15000, "the refusal");
    await wait(() => !el(".draft-review .draft-row-action:disabled"), 10000, "the run to end");
    return { error: draftError(), unstaged: paths("unstaged") };
  )JS"));
  ASSERT_TRUE(refused.has_value()) << refused.error();
  EXPECT_EQ((*refused)["error"], "Selected file changed; review the discard again.");
  // src/a.txt comes before the edited file and has been put back. src/b.txt keeps the newer text,
  // and notes.txt, further down the list, is still there: the refusal stops the run and does not
  // just skip one file.
  EXPECT_EQ(read_fixture_file(repository / "src/a.txt"), "alpha\n");
  EXPECT_EQ(read_fixture_file(repository / "src/b.txt"), "beta saved after the question\n");
  EXPECT_EQ(read_fixture_file(repository / "later.txt"), "later\n");
  EXPECT_EQ(read_fixture_file(repository / "notes.txt"), "a note\n");
  screenshot(session, "draft-review-discard-refused");
}

// Needs one file with different changes on each side, so that a patch of the wrong side cannot
// pass for the right one.
TEST(DraftReviewJourney, AClickOnAFileOpensItsPatchOfThatSideOverTheHistoryReadOnly) {
  testing::TempDir place;
  fs::path repository = make_draft_repository(place.path() / "patch");
  fixture_git(repository, {"add", "--", "src/a.txt"});
  // Three versions now exist: HEAD has one line, the index two, the file three. The staged patch
  // must add "alpha two" and the unstaged one "alpha three", with neither showing the other's
  // line.
  write_fixture_file(repository / "src/a.txt", "alpha\nalpha two\nalpha three\n");
  WindowSession session("draft-review-patch");
  FakePointer pointer(session.display());
  ASSERT_TRUE(pointer.ready()) << "the XTest extension could not be loaded";
  open_draft_repository(session, repository);

  // The shared end of both scripts below. It returns, so it goes last, after the wait for the side
  // in question.
  const std::string read_patch = R"JS(
    return {
      path: el(".review-overlay-path").textContent,
      side: el(".review-overlay-side").textContent,
      added: all(".review-overlay .patch-line.addition .patch-code").map((node) => node.textContent),
      editable: all(".review-overlay [contenteditable='true'], .review-overlay input, .review-overlay textarea").length,
    };
  )JS";
  // The same file on both sides: the staged row shows what the index holds against HEAD...
  click_on(session, pointer, file_row("staged", "src/a.txt", ".draft-row-name"));
  auto staged = session.in_page(draft_page(R"JS(
    await wait(() => el(".review-overlay-side")?.textContent === "Staged" &&
      el(".review-overlay .patch-line.addition"), 10000, "the staged patch");
  )JS" + read_patch));
  ASSERT_TRUE(staged.has_value()) << staged.error();
  EXPECT_EQ((*staged)["path"], "src/a.txt");
  EXPECT_EQ((*staged)["added"], Json::array({"+alpha two"}));
  // No input, text area or editable element anywhere in the overlay: the patch can be read but not
  // changed.
  EXPECT_EQ((*staged)["editable"], 0);
  screenshot(session, "draft-review-patch-staged");

  // ...the unstaged row what the file holds against the index.
  click_on(session, pointer, file_row("unstaged", "src/a.txt", ".draft-row-name"));
  // The overlay may still show the staged patch when this starts. Waiting for the side's label to
  // change keeps the old lines from being read as the new ones.
  auto unstaged = session.in_page(draft_page(R"JS(
    await wait(() => el(".review-overlay-side")?.textContent === "Unstaged" &&
      el(".review-overlay .patch-line.addition"), 10000, "the unstaged patch");
  )JS" + read_patch));
  ASSERT_TRUE(unstaged.has_value()) << unstaged.error();
  EXPECT_EQ((*unstaged)["added"], Json::array({"+alpha three"}));
  EXPECT_EQ((*unstaged)["editable"], 0);
  screenshot(session, "draft-review-patch-unstaged");

  click_on(session, pointer, ".review-overlay [aria-label='Close file diff']");
  auto closed = session.in_page(draft_page(R"JS(
    await wait(() => !el(".review-overlay"), 5000, "the overlay to close");
    return el(".draft-row.file.selected")?.dataset.path ?? null;
  )JS"));
  ASSERT_TRUE(closed.has_value()) << closed.error();
  // Closing the overlay does not clear the selection: the row of the file just viewed is still
  // marked.
  EXPECT_EQ(*closed, "src/a.txt");
}

// One commit, then 400 new files in one folder: more rows than the section draws at once.
fs::path make_long_draft_repository(const fs::path& folder) {
  fs::create_directories(folder);
  fixture_git(folder, {"init", "--quiet", "--initial-branch=main"});
  write_fixture_file(folder / "README.md", "readme\n");
  fixture_git(folder, {"add", "--", "README.md"});
  fixture_git(folder, {"commit", "--quiet", "-m", "First commit"});
  for (int i = 0; i < 400; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "many/f%03d.txt", i);
    write_fixture_file(folder / name, std::string("line of ") + name + "\n");
  }
  return folder;
}

// Goes in front of a body passed to draft_page, whose lookups it uses. focusedPath() is null
// unless a row itself has the focus. inView() allows 1 px at either edge for fractional positions
// and needs a node inside a section's rows, so focusState() is to be called once a wait has shown
// the focus on a row.
const std::string kLongListHelpers = R"JS(
  const focusedPath = () => document.activeElement?.classList.contains("draft-row") ? document.activeElement.dataset.path : null;
  const focusedSide = () => document.activeElement?.closest(".draft-section")?.dataset.section ?? null;
  // Whole inside its section's scrolled view.
  const inView = (node) => {
    const list = node.closest(".draft-section-rows").getBoundingClientRect();
    const row = node.getBoundingClientRect();
    return row.top >= list.top - 1 && row.bottom <= list.bottom + 1;
  };
  const rowsOf = (side) => el(`.draft-section[data-section='${side}'] .draft-section-rows`);
  const focusState = () => ({ path: focusedPath(), side: focusedSide(), inView: document.activeElement ? inView(document.activeElement) : false });
)JS";

// The risk in a list that draws only part of its rows is that a row leaves the page while it has
// the focus, and the keys then go nowhere. The test walks past the rows drawn at first, scrolls
// away from the focused row, stages from the keyboard and changes sides.
TEST(DraftReviewJourney, ALongListDrawsTheRowsNearItsViewAndTheKeyboardReachesEveryRow) {
  testing::TempDir place;
  fs::path repository = make_long_draft_repository(place.path() / "long");
  WindowSession session("draft-review-long");
  FakePointer pointer(session.display());
  FakeKeyboard keyboard(session.display());
  ASSERT_TRUE(pointer.ready() && keyboard.ready()) << "the XTest extension could not be loaded";
  open_draft_repository(session, repository);

  // Of 401 rows (the folder and its files) a few dozen are in the page; the list scrolls as
  // though all were.
  auto drawn = session.in_page(draft_page(kLongListHelpers + R"JS(
    await wait(() => section("unstaged").querySelector(".draft-section-count").textContent === "400", 10000, "the 400 files");
    return { drawn: paths("unstaged").length, height: rowsOf("unstaged").scrollHeight, first: paths("unstaged")[0] };
  )JS"));
  ASSERT_TRUE(drawn.has_value()) << drawn.error();
  EXPECT_LT((*drawn)["drawn"].get<int>(), 150);
  // One row of 26 px and 400 of 34 px make 13,626 px. The scrolled height has to cover them all,
  // although fewer than 150 files are in the page.
  EXPECT_GE((*drawn)["height"].get<int>(), 26 + 400 * 34);
  EXPECT_EQ((*drawn)["first"], "many/f000.txt");

  // The first file opened and its diff closed: the focus comes back to its row; 59 presses of
  // "j" walk down past the rows drawn at first, each row focused and scrolled into view.
  click_on(session, pointer, file_row("unstaged", "many/f000.txt", ".draft-row-name"));
  // The diff's close button has to be there before the pointer can be sent to it.
  auto opened = session.in_page(draft_page(R"JS(
    await wait(() => el(".review-overlay [aria-label='Close file diff']"), 10000, "the diff");
    return true;
  )JS"));
  ASSERT_TRUE(opened.has_value()) << opened.error();
  click_on(session, pointer, ".review-overlay [aria-label='Close file diff']");
  auto back = session.in_page(draft_page(kLongListHelpers + R"JS(
    await wait(() => !el(".review-overlay") && focusedPath() === "many/f000.txt", 5000, "the focus on the first row");
    return focusState();
  )JS"));
  ASSERT_TRUE(back.has_value()) << back.error();
  // Starting at f000, 59 steps end at f059. The presses are sent without waiting in between, so
  // the page must keep up with keys that arrive faster than it redraws.
  for (int i = 0; i < 59; ++i) keyboard.chord({XK_j});
  auto walked = session.in_page(draft_page(kLongListHelpers + R"JS(
    await wait(() => focusedPath() === "many/f059.txt", 10000, "the focus on the 60th file");
    return { ...focusState(), selected: el(".draft-row.file.selected")?.dataset.path ?? null, drawn: paths("unstaged").length };
  )JS"));
  ASSERT_TRUE(walked.has_value()) << walked.error();
  EXPECT_EQ((*walked)["side"], "unstaged");
  EXPECT_EQ((*walked)["inView"], true);
  // The selection follows the focus, so the keyboard leaves the same marked row as a click would.
  EXPECT_EQ((*walked)["selected"], "many/f059.txt");
  EXPECT_LT((*walked)["drawn"].get<int>(), 150);

  // The wheel takes the view far below the focused row: the row stays focused, and the next
  // "j" brings the view back to the row after it.
  ScreenPoint list =
      on_screen(session, ".draft-section[data-section='unstaged'] .draft-section-rows");
  // At most 120 turns of the wheel, with a look at the page before every tenth, so it stops soon
  // after the goal. The goal is 60 * 34 + 2400 = 4,440 px; f059's row ends at 26 + 60 * 34 = 2,066
  // px, more than 2,300 px above the view.
  for (int click = 0; click < 120; ++click) {
    if (click % 10 == 0) {
      auto far = session.in_page(
          draft_page(kLongListHelpers + "return rowsOf('unstaged').scrollTop > 60 * 34 + 2400;"));
      ASSERT_TRUE(far.has_value()) << far.error();
      if (*far == true) break;
    }
    // Button 5 is one step of the wheel downwards in X.
    pointer.click(list.x, list.y, 5);
  }
  // The scroll position changes before the rows are redrawn. A frame and a further 50 ms let the
  // list settle before its rows are counted.
  auto scrolled = session.in_page(draft_page(kLongListHelpers + R"JS(
    await wait(() => rowsOf("unstaged").scrollTop > 60 * 34 + 2400, 5000, "the wheel's scroll");
    await new Promise((done) => requestAnimationFrame(() => setTimeout(done, 50)));
    return { ...focusState(), drawn: paths("unstaged").length };
  )JS"));
  ASSERT_TRUE(scrolled.has_value()) << scrolled.error();
  // The focused row is kept in the page although it is far out of view; were it removed, the
  // browser would drop the focus. The count of drawn rows has to stay small all the same.
  EXPECT_EQ((*scrolled)["path"], "many/f059.txt");
  EXPECT_EQ((*scrolled)["inView"], false);
  EXPECT_LT((*scrolled)["drawn"].get<int>(), 150);
  screenshot(session, "draft-review-long-list-scrolled");
  keyboard.chord({XK_j});
  // The next key starts from the focused row, f059, and not from whatever the wheel has brought
  // into view.
  auto returned = session.in_page(draft_page(kLongListHelpers + R"JS(
    await wait(() => focusedPath() === "many/f060.txt" && inView(document.activeElement), 5000, "the view back at the 61st file");
    return focusState();
  )JS"));
  ASSERT_TRUE(returned.has_value()) << returned.error();

  // "a" stages the focused file; the focus moves on to the next one once git is done.
  keyboard.chord({XK_a});
  // Three things are awaited together: the file on the staged side, the focus on f061 and the
  // buttons enabled again. Any one of them could come before the others.
  auto staged = session.in_page(draft_page(kLongListHelpers + R"JS(
    await wait(() => paths("staged").includes("many/f060.txt") && focusedPath() === "many/f061.txt" &&
      !el(".draft-review .draft-row-action:disabled"), 10000, "the staged file and the focus on the next");
    return { ...focusState(), staged: paths("staged") };
  )JS"));
  ASSERT_TRUE(staged.has_value()) << staged.error();
  EXPECT_EQ((*staged)["staged"], Json::array({"many/f060.txt"}));
  EXPECT_EQ((*staged)["inView"], true);
  EXPECT_EQ(fixture_git(repository, {"diff", "--cached", "--name-only"}), "many/f060.txt");

  // Tab goes to the staged side; Shift+Tab back to the unstaged one, whose first file is far
  // above the view: it is scrolled to and focused.
  keyboard.chord({XK_Tab});
  // The staged side holds a single file, so the focus can land only on f060.
  auto over = session.in_page(draft_page(kLongListHelpers + R"JS(
    await wait(() => focusedSide() === "staged", 5000, "the staged side");
    return focusState();
  )JS"));
  ASSERT_TRUE(over.has_value()) << over.error();
  EXPECT_EQ((*over)["path"], "many/f060.txt");
  keyboard.chord({XK_Shift_L, XK_Tab});
  // Going back leads to the first file of the side and not to f061, which had the focus before
  // Tab. The side is awaited first, then the row and its place in the view.
  auto top = session.in_page(draft_page(kLongListHelpers + R"JS(
    await wait(() => focusedSide() === "unstaged", 5000, "the unstaged side");
    await wait(() => focusedPath() === "many/f000.txt" && inView(document.activeElement), 5000, "the first file in view");
    return focusState();
  )JS"));
  ASSERT_TRUE(top.has_value()) << top.error();
  screenshot(session, "draft-review-long-list-top");
}

// 1,500 tracked files, each then given one more line: more than a status reply counts before
// it goes out.
fs::path make_widely_changed_repository(const fs::path& folder) {
  fs::create_directories(folder);
  fixture_git(folder, {"init", "--quiet", "--initial-branch=main"});
  // Four digits, padded, for numbers up to 1499; the longest name is 14 characters and fits the
  // buffer with room to spare.
  for (int i = 0; i < 1'500; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "wide/f%04d.txt", i);
    write_fixture_file(folder / name, std::string("line of ") + name + "\n");
  }
  fixture_git(folder, {"add", "--", "wide"});
  fixture_git(folder, {"commit", "--quiet", "-m", "First commit"});
  for (int i = 0; i < 1'500; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "wide/f%04d.txt", i);
    // The committed line is repeated unchanged and one is added, so each file counts +1 and -0,
    // and the total must come to exactly +1500.
    write_fixture_file(folder / name, std::string("line of ") + name + "\nand one more\n");
  }
  return folder;
}

// The list comes first; the counts still being counted follow within moments, long before
// the 10 s background read.
TEST(DraftReviewJourney, ThousandsOfChangedFilesShowTheirLineCountsSoonAfterTheList) {
  testing::TempDir place;
  fs::path repository = make_widely_changed_repository(place.path() / "wide");
  WindowSession session("draft-review-wide");
  open_draft_repository(session, repository);
  // Started when the first unstaged rows are already in the page, so the time measured is the wait
  // for the counts and not the opening of the repository.
  auto started = std::chrono::steady_clock::now();
  // A partial total does not end the wait, and neither does the number of files: "1500 unstaged
  // files" has no plus sign before it.
  auto counted = session.in_page(draft_page(R"JS(
    const detail = () => el(".commit-row.is-draft .commit-detail")?.textContent ?? null;
    await wait(() => detail()?.includes("+1500"), 5000, "every file's count in the draft row");
    return { detail: detail(), files: section("unstaged").querySelector(".draft-section-count").textContent };
  )JS"),
                                 10s);
  auto waited = std::chrono::steady_clock::now() - started;
  ASSERT_TRUE(counted.has_value()) << counted.error();
  // The script gives up after 5 s by itself; the sixth second leaves room for sending it and
  // getting the answer back.
  EXPECT_LT(waited, 6s);
  EXPECT_EQ((*counted)["detail"],
            "0 staged files (+0, -0 lines), 1500 unstaged files (+1500, -0 lines)");
  EXPECT_EQ((*counted)["files"], "1500");
  screenshot(session, "draft-review-wide-counted");
}

// A one-pixel red PNG.
const std::string kPixelPng = [] {
  const unsigned char bytes[] = {
      0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
      0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00,
      0x00, 0x90, 0x77, 0x53, 0xDE, 0x00, 0x00, 0x00, 0x0C, 0x49, 0x44, 0x41, 0x54, 0x08,
      0xD7, 0x63, 0xF8, 0xCF, 0xC0, 0x00, 0x00, 0x03, 0x01, 0x01, 0x00, 0x18, 0xDD, 0x8D,
      0xB0, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
  // The length is passed because the data holds zero bytes; built from the pointer alone, the
  // string would end at the first of them.
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}();

// The picture must arrive in an img element whose source is a blob address, and in no embedded
// document or drawing.
TEST(DraftReviewJourney, ANewImageShowsAsAnImageFromABlobAddress) {
  testing::TempDir place;
  fs::path repository = make_draft_repository(place.path() / "image");
  // Added before the window opens, so the image is already in the first list as an untracked file.
  write_fixture_file(repository / "logo.png", kPixelPng);
  WindowSession session("draft-review-image");
  FakePointer pointer(session.display());
  ASSERT_TRUE(pointer.ready()) << "the XTest extension could not be loaded";
  open_draft_repository(session, repository);

  click_on(session, pointer, file_row("unstaged", "logo.png", ".draft-row-name"));
  // wait() hands back the element it found. An image counts as complete after a failed load too,
  // so the width read afterwards is what tells the two apart: 1 for the decoded picture, 0 for a
  // failure.
  auto image = session.in_page(draft_page(R"JS(
    const img = await wait(() => el(".review-overlay .review-image img"), 10000, "the preview");
    await wait(() => img.complete, 5000, "the image to load or fail");
    return { source: img.getAttribute("src").slice(0, 5), width: img.naturalWidth, alt: img.alt,
      inline: all(".review-overlay svg image, .review-overlay object, .review-overlay iframe").length };
  )JS"));
  ASSERT_TRUE(image.has_value()) << image.error();
  // The rest of a blob address differs from run to run, so its first five characters are all that
  // can be compared.
  EXPECT_EQ((*image)["source"], "blob:");
  EXPECT_EQ((*image)["width"], 1);
  EXPECT_EQ((*image)["alt"], "logo.png");
  EXPECT_EQ((*image)["inline"], 0);
  screenshot(session, "draft-review-image");
}

}  // namespace
}  // namespace vellumark::e2e
