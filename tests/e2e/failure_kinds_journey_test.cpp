// Failures shown as what they are, in the real window, tried as a new user would: a revert that
// stops on a conflict opens the revert's recovery (banner and pane) instead of a failure toast,
// and is aborted from there; a branch push and a push of the tags on a commit into a slow remote,
// cancelled from the console, each end with a plain note and leave the remote as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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

std::string recovery_page(const std::string& body) {
  return page(R"JS(
    const banner = () => el(".sidebar-operation-banner");
    const bannerButton = (label) => byText(".operation-banner-buttons button", label);
    const bannerText = () => banner() && {
      title: banner().querySelector("strong").textContent,
      progress: banner().querySelector(".operation-banner-progress").textContent,
      buttons: all(".operation-banner-buttons button").map((node) => node.textContent),
    };
    const needsResolution = () => all(".recovery-section[aria-label='Needs resolution'] li .recovery-path").map((node) => node.textContent);
    // Every toast shown from now on, with how it was shown.
    window.__toasts = window.__toasts ?? [];
    if (!window.__toastWatch) {
      window.__toastWatch = new MutationObserver(() => {
        const node = el(".toast");
        if (!node) return;
        const seen = { text: node.querySelector("span").textContent, role: node.getAttribute("role") };
        const last = window.__toasts.at(-1);
        if (!last || last.text !== seen.text || last.role !== seen.role) window.__toasts.push(seen);
      });
      window.__toastWatch.observe(document.body, { childList: true, subtree: true, characterData: true });
    }
  )JS" + body);
}

TEST(FailureKindsJourney, ARevertStoppedByAConflictOpensItsRecoveryInsteadOfAFailure) {
  testing::TempDir place;
  const fs::path repo = place.path() / "conflicts";
  init_fixture_repository(repo);
  commit_file(repo, "notes.txt", "one\n", "First notes", 1);
  const std::string second = commit_file(repo, "notes.txt", "two\n", "Second notes", 2);
  const std::string third = commit_file(repo, "notes.txt", "three\n", "Third notes", 3);
  WindowSession session("failure-kinds-revert");
  FakePointer pointer(session.display());
  ASSERT_TRUE(pointer.ready()) << "the XTest extension could not be loaded";
  open_repository(session, repo, third);

  // Reverting the middle commit touches the line the last one changed again.
  right_click_row(session, pointer, second);
  auto asked = session.in_page(recovery_page(R"JS(
    click(await wait(() => menuItem("Revert commit"), 5000, "the menu"));
    await wait(() => dialog()?.dataset.question === "confirm", 10000, "the confirmation");
    return dialogText();
  )JS"));
  ASSERT_TRUE(asked.has_value()) << asked.error();
  EXPECT_EQ(asked->get<std::string>().rfind(
                "Revert the changes from " + second.substr(0, 7) + "?\n\nSecond notes\n\n", 0),
            0u)
      << *asked;
  auto stopped = session.in_page(recovery_page(R"JS(
    click(okButton());
    await wait(() => bannerText()?.progress === "1 unresolved file", 20000, "the revert's banner");
    await wait(() => needsResolution().length === 1, 10000, "the recovery pane");
    await wait(() => toast(), 10000, "the result line");
    return { banner: bannerText(), paths: needsResolution(), toasts: window.__toasts,
             status: el(".titlebar-status").getAttribute("aria-label") };
  )JS"),
                                 40s);
  ASSERT_TRUE(stopped.has_value()) << stopped.error();
  EXPECT_EQ((*stopped)["banner"]["title"], "Revert in progress");
  EXPECT_EQ((*stopped)["banner"]["buttons"], Json::array({"Review", "Continue", "Skip", "Abort"}));
  EXPECT_EQ((*stopped)["paths"], Json::array({"notes.txt"}));
  // No failure toast and none of git's hints: one plain line that says what waits.
  EXPECT_EQ((*stopped)["toasts"],
            Json::parse(R"([{"text":"Revert paused on conflicts. Resolve them to continue, or )"
                        R"(abort.","role":"status"}])"));
  EXPECT_EQ(git(repo, {"rev-parse", "HEAD"}), third);
  screenshot(session, "failure-kinds-revert-conflict");

  auto abort_question = session.in_page(recovery_page(R"JS(
    click(await wait(() => bannerButton("Abort"), 10000, "the banner's Abort"));
    await wait(() => dialog()?.dataset.question === "confirm", 10000, "the confirmation");
    return dialogText();
  )JS"));
  ASSERT_TRUE(abort_question.has_value()) << abort_question.error();
  EXPECT_EQ(*abort_question,
            "Abort the revert and restore its pre-operation state?\n\nThis will run git revert "
            "--abort.");
  accept(session);
  Json aborted = wait_for_toast(session, "Revert aborted.");
  EXPECT_EQ(aborted["text"], "Revert aborted.");
  EXPECT_EQ(aborted["kind"], "message");
  auto cleared = session.in_page(
      recovery_page("await wait(() => !banner(), 15000, 'the banner to go'); return true;"));
  ASSERT_TRUE(cleared.has_value()) << cleared.error();
  EXPECT_EQ(git(repo, {"rev-parse", "HEAD"}), third);
  EXPECT_EQ(git(repo, {"status", "--porcelain"}), "");
  screenshot(session, "failure-kinds-revert-aborted");
}

class CancelledPushJourney : public TwoClonesJourney {
 protected:
  void SetUp() override {
    TwoClonesJourney::SetUp();
    without_automatic_fetch(session);
    // A remote whose receive-pack waits: every push runs in the console until it is stopped.
    const fs::path slow = place.path() / "slow-receive-pack";
    write_fixture_file(slow, "#!/bin/sh\nsleep 60\nexec git-receive-pack \"$@\"\n");
    fs::permissions(slow, fs::perms::owner_all);
    git(clones.app, {"config", "remote.origin.receivepack", slow.string()});
  }

  // Answers the push's question, cancels the push from the console once it runs, and gives
  // what the window said then.
  Json cancel_from_console(const std::string& question) {
    return step(session,
                R"JS(
      const asked = await answer()JS" +
                    Json(question).dump() +
                    R"JS();
      if (el("[aria-label='Open console']")) click(el("[aria-label='Open console']"));
      const stop = await wait(() => el(".console-entry.running .console-cancel"), 20000, "the running push");
      const running = el(".console-entry.running .console-command").textContent;
      click(stop);
      await wait(() => el(".console-entry.cancelled"), 15000, "the cancelled entry");
      await wait(() => toast(), 15000, "the window's answer");
      await wait(() => el(".titlebar-status").getAttribute("aria-label") !== "Running Git action", 10000, "the action to end");
      await sleep(500);
      const node = el(".toast");
      return { asked, running, text: toast(), role: node?.getAttribute("role") ?? null,
               entries: all(".console-entry.cancelled").length };
    )JS",
                90s);
  }
};

TEST_F(CancelledPushJourney, APushCancelledFromTheConsoleEndsWithAPlainNote) {
  git(clones.app, {"commit", "--quiet", "--allow-empty", "-m", "Local work"}, 2);
  for (const char* tag : {"v1", "v2"}) git(clones.app, {"tag", tag});
  const std::string before = clones.at_origin("main");
  open();

  // The branch's own menu: "Push main", then "Push".
  choose_on_leaf(session, pointer, "refs/heads/main", "Push", "Push main");
  Json branch = cancel_from_console("the push question");
  EXPECT_EQ(
      branch["asked"],
      "Push main to origin?\n\nThis will run\ngit push origin refs/heads/main:refs/heads/main");
  EXPECT_EQ(branch["running"],
            "$ git push --progress --end-of-options origin refs/heads/main:refs/heads/main");
  EXPECT_EQ(branch["text"], "Git operation cancelled.");
  EXPECT_EQ(branch["role"], "status");
  EXPECT_EQ(clones.at_origin("main"), before);
  screenshot(session, "failure-kinds-branch-push-cancelled");
  dismiss_toast(session);

  // The tags on the head commit, pushed one at a time: the first push is cancelled before any
  // tag reached the remote.
  choose_on_leaf(session, pointer, "refs/tags/v1", "Push tags on commit…");
  Json tags = cancel_from_console("the tags-on-commit question");
  EXPECT_EQ(tags["text"], "Git operation cancelled.");
  EXPECT_EQ(tags["role"], "status");
  EXPECT_EQ(tags["entries"], 2);
  for (const char* tag : {"refs/tags/v1", "refs/tags/v2"}) {
    EXPECT_THROW(git(clones.origin, {"rev-parse", "--verify", "--quiet", tag}), std::runtime_error);
  }
  screenshot(session, "failure-kinds-tag-push-cancelled");
}

}  // namespace
}  // namespace vellumark::e2e
