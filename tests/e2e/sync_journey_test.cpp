// Checking out, pulling, pushing and the remote settings in the real window, tried as a new user
// would, with two clones of one bare file:// remote: a branch checked out by a double click, a
// remote added, edited and removed; a branch published, pushed again after the other clone
// pushed, rejected, pulled and rebased, then force pushed with lease; a pull whose fetch already
// brought the branch along; a pull over staged and untracked changes; and a push into a slow
// remote cancelled from the console.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "action_journey_steps.h"
#include "fake_pointer.h"
#include "journey_steps.h"
#include "remote_journey_steps.h"
#include "support/temp_dir.h"
#include "window_session.h"

namespace vellumark::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Two presses of the real pointer on the element's centre.
void double_click(WindowSession& session, FakePointer& pointer, const std::string& selector) {
  // The element may not be rendered yet, so its position is not asked for until it exists. Dumping
  // the selector as JSON turns it into a quoted JavaScript string, so quotes inside a selector
  // cannot break the script. A failed assertion here leaves this helper but not the test that
  // called it.
  auto shown = session.in_page(page_script_helpers() + "await wait(() => document.querySelector(" +
                               Json(selector).dump() + "), 15000, 'the element'); return true;");
  ASSERT_TRUE(shown.has_value()) << shown.error();
  // The position is looked up once and used for both presses, which follow each other with no wait
  // between them so that they can count as one double click.
  ScreenPoint point = on_screen(session, selector);
  pointer.click(point.x, point.y);
  pointer.click(point.x, point.y);
}

// Fixture of the journeys below. The clones, the session, the pointer and the temporary place they
// use come from the base class.
class SyncJourney : public TwoClonesJourney {
 protected:
  void SetUp() override {
    // The base goes first because the next call needs its session. With automatic fetches on, the
    // other clone's commits could reach the window before a test pulls or pushes, and the rejected
    // push and the diverged pull would no longer start from the state they expect.
    TwoClonesJourney::SetUp();
    without_automatic_fetch(session);
  }
};

TEST_F(SyncJourney, ADoubleClickChecksOutABranchAndRemotesAreAddedEditedAndRemoved) {
  // The order matters: topic is created before the extra commit, so it stays where main was. main
  // alone then moves one commit ahead of origin/main, which the reset further down removes again.
  git(clones.app, {"branch", "topic"});
  const std::string local_only = commit_file(clones.app, "local.txt", "Local only", 2);
  open();

  // A double click on the sidebar's leaf checks the branch out.
  double_click(session, pointer, leaf("refs/heads/topic"));
  auto checked = session.in_page(sync_page("return await toastAfter('the checkout');"), 40s);
  ASSERT_TRUE(checked.has_value()) << checked.error();
  EXPECT_EQ((*checked)["text"], "Checked out topic.");
  EXPECT_EQ(git(clones.app, {"symbolic-ref", "--short", "HEAD"}), "topic");
  screenshot(session, "sync-checked-out");
  // Later steps wait for a toast as the answer to their own action, so the old one is cleared
  // before the next action starts.
  dismiss_toast(session);

  // main, no longer checked out, is one commit ahead of origin/main: reset it to its upstream.
  right_click(session, pointer, leaf("refs/heads/main"));
  // The right click has already opened the menu, so the script starts by waiting for its entry.
  // The question comes as a banner in the page and not as a dialog, and it is read before the
  // button is pressed because the answer closes it.
  Json reset = step(session, R"JS(
    const item = await wait(() => menuItem("Reset to upstream"), 5000, "the reset entry");
    const title = item.title;
    click(item);
    await wait(() => banner("upstream-reset"), 20000, "the reset banner");
    const question = bannerText("upstream-reset");
    await press(".sync-banner button", "Reset branch");
    return { title, question, shown: await toastAfter("the reset") };
  )JS",
                    40s);
  EXPECT_EQ(reset["title"], "origin/main");
  // The target commit is shortened to 8 characters, while the recovery command carries the full
  // hash of the commit about to be dropped. The count of 1 is the single "Local only" commit.
  EXPECT_EQ(reset["question"],
            "Reset main to origin/main (" + clones.first.substr(0, 8) +
                ")? 1 local commit will be removed from the branch. The current checkout is not "
                "switched. Recovery: git branch recovered-reset " +
                local_only);
  EXPECT_EQ(reset["shown"]["text"], "Reset main to origin/main.");
  // topic is checked out at this point, so main was moved without being the current branch.
  EXPECT_EQ(git(clones.app, {"rev-parse", "refs/heads/main"}), clones.first);
  screenshot(session, "sync-reset-to-upstream");
  dismiss_toast(session);

  // Add remote: the dialog starts as "origin", which exists; the user names it "fork".
  Json added = step(session, R"JS(
    click(el("[aria-label='Add remote']"));
    await wait(() => field("Name"), 5000, "the remote dialog");
    const start = { title: el(".remote-dialog h2").textContent, name: field("Name").value,
                    placeholder: field("Name").placeholder, saveDisabled: byText(".remote-dialog button", "Save").disabled };
    type(field("Name"), " fork ");
    type(field("Fetch URL"), "file:///srv/fork.git");
    click(byText(".remote-dialog button", "Save"));
    const shown = await toastAfter("the new remote");
    await wait(() => remoteNames().includes("fork"), 10000, "fork in the list");
    return { start, shown, names: remoteNames(), dialog: el(".remote-dialog") !== null };
  )JS",
                    40s);
  // The start values were read before anything was typed, while the name was still the taken
  // "origin".
  EXPECT_EQ(added["start"]["title"], "Add remote");
  EXPECT_EQ(added["start"]["name"], "origin");
  EXPECT_EQ(added["start"]["placeholder"], "origin");
  EXPECT_EQ(added["start"]["saveDisabled"], true);
  EXPECT_EQ(added["shown"]["text"], "Added remote fork.");
  // fork was added last but stands before origin, so the expected order is alphabetical and not
  // that of creation. The name was typed with a space on both sides, and the list and the config
  // key below hold it without them.
  EXPECT_EQ(added["names"], Json::parse(R"(["fork","origin"])"));
  EXPECT_EQ(added["dialog"], false);
  EXPECT_EQ(git(clones.app, {"config", "remote.fork.url"}), "file:///srv/fork.git");
  screenshot(session, "sync-remote-added");
  dismiss_toast(session);

  // Edit: renamed, with a separate push URL.
  Json edited = step(session, R"JS(
    click(el("[aria-label='Edit fork']"));
    await wait(() => field("Name"), 5000, "the edit dialog");
    const title = el(".remote-dialog h2").textContent;
    type(field("Name"), "upstream");
    click(el(".remote-dialog .dialog-check input"));
    await wait(() => field("Push URL"), 5000, "the push URL field");
    const emptyPushDisabled = byText(".remote-dialog button", "Save").disabled;
    type(field("Push URL"), "file:///srv/push.git");
    click(byText(".remote-dialog button", "Save"));
    const shown = await toastAfter("the edit");
    await wait(() => remoteNames().includes("upstream"), 10000, "upstream in the list");
    return { title, emptyPushDisabled, shown, names: remoteNames() };
  )JS",
                     40s);
  EXPECT_EQ(edited["title"], "Edit remote");
  // Ticking the box reveals an empty push URL field, and Save stays disabled until it is filled.
  EXPECT_EQ(edited["emptyPushDisabled"], true);
  EXPECT_EQ(edited["shown"]["text"], "Updated remote upstream.");
  EXPECT_EQ(edited["names"], Json::parse(R"(["origin","upstream"])"));
  // The fetch URL was not touched in the dialog, so finding it under the new name shows that the
  // rename carried the old settings along. The push URL is stored beside it under a key of its
  // own.
  EXPECT_EQ(git(clones.app, {"config", "remote.upstream.url"}), "file:///srv/fork.git");
  EXPECT_EQ(git(clones.app, {"config", "remote.upstream.pushurl"}), "file:///srv/push.git");
  dismiss_toast(session);

  // Remove asks first.
  Json removed = step(session, R"JS(
    click(el("[aria-label='Remove upstream']"));
    const asked = await answer("the removal question");
    const shown = await toastAfter("the removal");
    await wait(() => !remoteNames().includes("upstream"), 10000, "upstream gone");
    return { asked, shown, names: remoteNames() };
  )JS",
                      40s);
  EXPECT_EQ(removed["asked"],
            "Remove remote upstream?\n\nThis removes the remote configuration and its "
            "remote-tracking refs from this repository.");
  EXPECT_EQ(removed["shown"]["text"], "Removed remote upstream.");
  EXPECT_EQ(removed["names"], Json::parse(R"(["origin"])"));
  // git's own list is checked as well as the window's, so a remote that merely vanished from the
  // sidebar would not pass.
  EXPECT_EQ(git(clones.app, {"remote"}), "origin");
  screenshot(session, "sync-remote-removed");

  // A branch another worktree has checked out: the window offers to jump there instead.
  const fs::path worktree = place.path() / "app-wt";
  // Git refuses to check out one branch in two worktrees, so creating wt-branch together with its
  // own worktree makes a plain checkout from this clone impossible. It happens outside the window,
  // hence the Ctrl+R in the next step to bring the branch into the sidebar.
  git(clones.app, {"worktree", "add", "--quiet", "-b", "wt-branch", worktree.string()});
  Json listed = step(session, R"JS(
    const refresh = new KeyboardEvent("keydown", { key: "r", ctrlKey: true, bubbles: true });
    el(".history-list").dispatchEvent(refresh);
    await wait(() => el(".reference-tree [data-reference='refs/heads/wt-branch']"), 15000, "the worktree's branch");
    return true;
  )JS",
                     20s);
  double_click(session, pointer, leaf("refs/heads/wt-branch"));
  // The focus is waited for separately since it may arrive after the dialog is shown, and it is
  // recorded before Switch is pressed because the dialog is gone afterwards. The step ends when
  // the selected tab's path ends in /app-wt.
  Json offered = step(session, R"JS(
    const shown = await wait(() => el(".worktree-switch-dialog"), 20000, "the worktree prompt");
    await wait(() => document.activeElement?.textContent === "Cancel", 10000, "the focus on Cancel");
    const result = { title: shown.querySelector("h2").textContent, text: shown.querySelector(".modal-text").textContent,
                     buttons: all(".worktree-switch-dialog .dialog-actions button").map((node) => node.textContent),
                     focused: document.activeElement?.textContent ?? null };
    await press(".worktree-switch-dialog button", "Switch");
    await wait(() => !el(".worktree-switch-dialog"), 10000, "the prompt to close");
    await wait(() => el(".tab-strip [role='tab'][aria-selected='true']")?.dataset.tabPath?.endsWith("/app-wt"), 20000, "the worktree's tab");
    return result;
  )JS",
                      40s);
  EXPECT_EQ(offered["title"], "Branch already checked out");
  EXPECT_EQ(offered["text"], "Branch wt-branch is already checked out in " + worktree.string() +
                                 ". Would you like to jump there?");
  EXPECT_EQ(offered["buttons"], Json::parse(R"(["Cancel","Switch"])"));
  EXPECT_EQ(offered["focused"], "Cancel");
  // Switch opened the other worktree's tab; this clone still has topic checked out.
  EXPECT_EQ(git(clones.app, {"symbolic-ref", "--short", "HEAD"}), "topic");
  screenshot(session, "sync-worktree-tab");
}

// The stages build on each other's history: the branch published first is the one the other clone
// pushes to, and the commit rebased in the middle is the one amended and forced at the end. A
// stage cannot be moved or removed alone.
TEST_F(SyncJourney, PublishPushRejectedPullAndRebaseThenForcePushWithLease) {
  git(clones.app, {"switch", "--quiet", "-c", "feature"});
  commit_file(clones.app, "feature.txt", "Feature work", 2);
  open();

  // A new branch is published and gets its upstream.
  Json published = step(session, R"JS(
    click(titleButton("Push current branch"));
    const asked = await answer("the publish question");
    return { asked, shown: await toastAfter("the publish") };
  )JS",
                        60s);
  EXPECT_EQ(published["asked"],
            "Publish feature to origin/feature and set upstream?\n\nThis will run git push -u "
            "origin HEAD:feature.");
  EXPECT_EQ(published["shown"]["text"], "Published feature to origin/feature.");
  // The tip at the remote and the upstream setting are checked separately, since a push without -u
  // would satisfy the first and not the second.
  EXPECT_EQ(clones.at_origin("feature"), git(clones.app, {"rev-parse", "HEAD"}));
  EXPECT_EQ(git(clones.app, {"rev-parse", "--abbrev-ref", "feature@{upstream}"}), "origin/feature");
  screenshot(session, "sync-published");
  dismiss_toast(session);

  // The other clone pushes to the branch; the window's next push is rejected.
  git(clones.other, {"fetch", "--quiet", "origin"});
  git(clones.other, {"switch", "--quiet", "-c", "feature", "origin/feature"});
  // Both commits get "Feature work" as their parent: theirs is already at the remote, mine exists
  // just in the window's clone. The remote's tip is therefore no ancestor of the local one and a
  // plain push is not a fast-forward.
  std::string theirs = commit_file(clones.other, "theirs.txt", "Their change", 3);
  git(clones.other, {"push", "--quiet", "origin", "feature"});
  std::string mine = commit_file(clones.app, "mine.txt", "My change", 4);

  // The wait looks for words and not just for the banner, because the diverged pull further down
  // uses the same push-rejected prompt with another question.
  Json rejected = step(session, R"JS(
    click(titleButton("Push current branch"));
    const asked = await answer("the push question");
    await wait(() => bannerText("push-rejected")?.includes("Pull the remote updates"), 40000, "the update-and-push prompt");
    return { asked, prompt: bannerText("push-rejected"),
             buttons: all(".sync-banner[data-prompt='push-rejected'] button").map((node) => node.textContent) };
  )JS",
                       60s);
  // This question still counts just the local commit. The remote's new one is unknown to the clone
  // until the push is refused, and it first appears in the prompt that follows.
  EXPECT_EQ(rejected["asked"],
            "Push 1 commit from feature to origin/feature?\n\nThis will run git push origin "
            "HEAD:feature.");
  EXPECT_EQ(rejected["prompt"],
            "origin/feature has 1 commit not in feature. Pull the remote updates, rebase local "
            "commits, and push?");
  EXPECT_EQ(rejected["buttons"], Json::parse(R"(["Pull and rebase","Force push with lease","×"])"));
  // The refused push left the other clone's commit as the tip.
  EXPECT_EQ(clones.at_origin("feature"), theirs);
  screenshot(session, "sync-push-rejected");

  Json rebased = step(session, R"JS(
    await press(".sync-banner button", "Pull and rebase");
    return await toastAfter("the rebase");
  )JS",
                      60s);
  EXPECT_EQ(rebased["text"], "Updated feature onto origin/feature.");
  // The rebase puts the local commit on top of theirs, which makes theirs the parent of HEAD. The
  // replayed commit has a new hash, so it is recognised by its subject and not by the hash it had
  // before.
  EXPECT_EQ(git(clones.app, {"rev-parse", "HEAD~1"}), theirs);
  EXPECT_EQ(git(clones.app, {"log", "-1", "--format=%s"}), "My change");
  screenshot(session, "sync-pulled-and-rebased");
  dismiss_toast(session);

  // After the rebase the remote's tip is an ancestor of HEAD, so the same button now pushes
  // without a prompt about remote updates.
  Json pushed = step(session, R"JS(
    click(titleButton("Push current branch"));
    const asked = await answer("the push question");
    return { asked, shown: await toastAfter("the push") };
  )JS",
                     60s);
  EXPECT_EQ(pushed["shown"]["text"], "Pushed feature to origin/feature.");
  EXPECT_EQ(clones.at_origin("feature"), git(clones.app, {"rev-parse", "HEAD"}));
  dismiss_toast(session);

  // The other clone pushes again; the window rewrites its own last commit and forces with lease.
  git(clones.other, {"pull", "--quiet", "--ff-only"});
  std::string again = commit_file(clones.other, "again.txt", "Their second change", 5);
  git(clones.other, {"push", "--quiet", "origin", "feature"});
  // Amending replaces the commit that was pushed a moment ago. The remote now holds the old
  // wording plus "Their second change", and this clone holds neither: the 2 commits that the
  // force-push prompt names below.
  git(clones.app, {"commit", "--quiet", "--amend", "-m", "My change, reworded"}, 6);
  std::string rewritten = git(clones.app, {"rev-parse", "HEAD"});
  (void)mine;

  // Pull fetches and finds both sides moved: the user declines the rebase and forces instead.
  Json diverged = step(session, R"JS(
    click(titleButton("Fetch and pull from remote"));
    await wait(() => banner("push-rejected"), 40000, "the diverged-pull prompt");
    const prompt = bannerText("push-rejected");
    const buttons = all(".sync-banner[data-prompt='push-rejected'] button").map((node) => node.textContent);
    await press(".sync-banner button", "Cancel");
    await wait(() => !banner("push-rejected"), 5000, "the prompt to close");
    return { prompt, buttons };
  )JS",
                       60s);
  // Pull asks about a rebase and offers no force push. Cancel closes the prompt with both sides
  // still diverged, which the next step relies on.
  EXPECT_EQ(diverged["prompt"],
            "feature and origin/feature both have new commits. Rebase your local commits onto the "
            "remote changes?");
  EXPECT_EQ(diverged["buttons"],
            Json::parse(R"(["Rebase local commits after pull","Cancel","×"])"));

  // Forcing takes two decisions: an ordinary push brings up the update prompt, its force button
  // opens a second banner, and the push runs after the confirmation there.
  Json forced = step(session, R"JS(
    click(titleButton("Push current branch"));
    await wait(() => bannerText("push-rejected")?.includes("Pull the remote updates"), 40000, "the update-and-push prompt");
    await press(".sync-banner button", "Force push with lease");
    await wait(() => banner("force-push"), 20000, "the force-push prompt");
    const prompt = bannerText("force-push");
    await press(".sync-banner button", "Confirm force push");
    return { prompt, shown: await toastAfter("the force push") };
  )JS",
                     90s);
  EXPECT_EQ(forced["prompt"],
            "Destructive operation: origin/feature has 2 commits not in feature. Force push with "
            "lease and rewrite the remote branch?");
  EXPECT_EQ(forced["shown"]["text"], "Force pushed feature to origin/feature with lease.");
  EXPECT_EQ(clones.at_origin("feature"), rewritten);
  // The other clone's second commit is no longer the tip, so the rewrite really replaced work that
  // had been pushed.
  EXPECT_NE(clones.at_origin("feature"), again);
  screenshot(session, "sync-force-pushed");

  // The list also holds the earlier pushes of this session, so the forced one is the last entry.
  // The emptiness check must come first, as back() on an empty vector is undefined.
  std::vector<Json> leases = calls_of(session, "execute_push");
  ASSERT_FALSE(leases.empty());
  EXPECT_EQ(leases.back()["mode"], "forceWithLease");
}

TEST_F(SyncJourney, APullKeepsStagedAndUntrackedChangesAndACancelledPushLeavesTheRemoteAlone) {
  // With a clean tree the pull's own fetch brings main along: the pull says it fast-forwarded.
  commit_file(clones.other, "first.txt", "Their first change", 2);
  git(clones.other, {"push", "--quiet", "origin", "main"});
  open_repository(session, clones.app, git(clones.app, {"rev-parse", "HEAD"}));
  Json clean = step(session, R"JS(
    click(titleButton("Fetch and pull from remote"));
    return await toastAfter("the clean pull");
  )JS",
                    60s);
  EXPECT_EQ(clean["text"], "Fast-forwarded main to origin/main.");
  EXPECT_EQ(git(clones.app, {"rev-parse", "HEAD"}), clones.at_origin("main"));
  screenshot(session, "sync-pulled-clean");
  dismiss_toast(session);

  commit_file(clones.other, "theirs.txt", "Their change", 3);
  git(clones.other, {"push", "--quiet", "origin", "main"});
  // The incoming commit adds theirs.txt, while the local changes are in README.md and notes.txt.
  // With no file in common, the local changes can be put back without a conflict.
  write_fixture_file(clones.app / "README.md", "First commit\nstaged line\n");
  git(clones.app, {"add", "--", "README.md"});
  write_fixture_file(clones.app / "notes.txt", "untracked\n");

  Json pulled = step(session, R"JS(
    click(titleButton("Fetch and pull from remote"));
    return await toastAfter("the pull");
  )JS",
                     60s);
  EXPECT_EQ(pulled["text"], "Fast-forwarded main to origin/main; local changes were reapplied.");
  EXPECT_EQ(git(clones.app, {"rev-parse", "HEAD"}), clones.at_origin("main"));
  EXPECT_EQ(git(clones.app, {"status", "--porcelain"}), "M  README.md\n?? notes.txt");
  EXPECT_EQ(git(clones.app, {"stash", "list"}), "");
  screenshot(session, "sync-pulled-with-changes");
  dismiss_toast(session);

  // Sync now finds nothing to pull or push.
  Json even = step(session, R"JS(
    click(byText(".sync-actions button", "Sync"));
    return await toastAfter("the sync");
  )JS",
                   40s);
  // The staged and untracked files are still there, but no commit is missing on either side, so
  // Sync has nothing to move.
  EXPECT_EQ(even["text"], "main is already up to date.");
  dismiss_toast(session);

  // A remote whose receive-pack sleeps: the push runs in the console until it is cancelled.
  const fs::path slow = place.path() / "slow-receive-pack";
  // The script sleeps for a minute and then hands its arguments to the real git-receive-pack. That
  // is far longer than the waits before the cancel button is pressed, so the push is still held up
  // when it is cancelled. Git runs the script as a program, which is why it gets the execute
  // permission.
  write_fixture_file(slow, "#!/bin/sh\nsleep 60\nexec git-receive-pack \"$@\"\n");
  fs::permissions(slow, fs::perms::owner_all);
  git(clones.app, {"config", "remote.origin.receivepack", slow.string()});
  // The staged README.md line becomes the one commit to push, and the remote's tip is noted before
  // the push starts for the comparison at the end.
  git(clones.app, {"commit", "--quiet", "-m", "Staged work"}, 3);
  const std::string before = clones.at_origin("main");

  // The console is opened just if its open button is there. The command text and the branch's busy
  // badge are read before the cancel button is clicked, because they belong to the running push;
  // the badge is looked up again once the entry is marked cancelled.
  Json cancelled = step(session, R"JS(
    if (el("[aria-label='Open console']")) click(el("[aria-label='Open console']"));
    click(titleButton("Push current branch"));
    await answer("the push question");
    const busy = await wait(() => titleButton("Push current branch")?.getAttribute("aria-busy") === "true", 10000, "the busy push");
    const stop = await wait(() => el(".console-entry.running .console-cancel"), 20000, "the running push");
    const running = el(".console-entry.running .console-command").textContent;
    const badge = el(".graph-badge[data-reference='branch:main'] .graph-badge-busy")?.getAttribute("aria-label") ?? null;
    click(stop);
    const shown = await toastAfter("the cancellation");
    await wait(() => el(".console-entry.cancelled"), 10000, "the cancelled entry");
    return { busy, running, badge, shown, idle: titleButton("Push current branch").getAttribute("aria-busy"),
             badgeAfter: el(".graph-badge-busy") !== null };
  )JS",
                        90s);
  EXPECT_EQ(cancelled["running"], "$ git push --progress --end-of-options origin HEAD:main");
  EXPECT_EQ(cancelled["badge"], "Pushing branch");
  EXPECT_EQ(cancelled["badgeAfter"], false);
  EXPECT_EQ(cancelled["shown"]["text"], "Git operation cancelled.");
  // A cancellation is reported as a plain message, not as an error.
  EXPECT_EQ(cancelled["shown"]["kind"], "message");
  // getAttribute gives null for a missing attribute, so this expects aria-busy to be gone and not
  // set to "false".
  EXPECT_EQ(cancelled["idle"], nullptr);
  EXPECT_EQ(clones.at_origin("main"), before);
  screenshot(session, "sync-push-cancelled");
}

}  // namespace
}  // namespace vellumark::e2e
