// Tags and stacks between the window and a bare file:// remote, tried as a new user would: the
// other clone retags v1, the window's own fetch offers to reconcile it and Reconcile moves the
// local tag; the tags on one commit are pushed into a remote whose hook refuses the second; a
// tag is removed everywhere, and so is a tag only the remote has; a rebased stack of two branches
// is force pushed in one go and one of its branches deleted on the remote.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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

// A pre-receive hook in the bare remote that refuses one ref and lets every other through.
void refuse_at_remote(const fs::path& origin, const std::string& ref) {
  const fs::path hook = origin / "hooks" / "pre-receive";
  std::ofstream(hook) << "#!/bin/sh\n"
                         "while read old new ref; do\n"
                         "  if [ \"$ref\" = "
                      << ref
                      << " ]; then echo \"$ref is not accepted here\" >&2; exit 1; fi\n"
                         "done\n";
  fs::permissions(hook, fs::perms::owner_all);
}

bool has_ref(const fs::path& repository, const std::string& ref) {
  try {
    git(repository, {"rev-parse", "--verify", "--quiet", ref});
    return true;
  } catch (const std::runtime_error&) {
    return false;
  }
}

// The first journey fetches as the window does on its own; the second only when asked.
using RemoteTagsJourney = TwoClonesJourney;

TEST_F(RemoteTagsJourney, AMovedTagIsReconciledTagsOnACommitStopAtARefusalAndATagGoesEverywhere) {
  // v1 reaches the window's clone at the first commit; then the other clone moves it on origin.
  git(clones.other, {"tag", "v1", clones.first});
  git(clones.other, {"push", "--quiet", "origin", "refs/tags/v1"});
  git(clones.app, {"fetch", "--quiet", "--tags", "origin"});
  const std::string moved = commit_file(clones.other, "second.txt", "Second commit", 2);
  git(clones.other, {"tag", "-f", "v1", moved});
  git(clones.other, {"push", "--quiet", "origin", "main"});
  git(clones.other, {"push", "--quiet", "--force", "origin", "refs/tags/v1"});
  // Three tags on the window's head, the second of which origin refuses.
  for (const char* tag : {"t1", "t2", "t3"}) git(clones.app, {"tag", tag});
  refuse_at_remote(clones.origin, "refs/tags/t2");

  // The automatic fetch on opening is the window's own fetch: a banner, no error.
  open();
  Json offered = step(session, R"JS(
    await wait(() => banner("tag-reconciliation"), 60000, "the moved-tag banner");
    const node = banner("tag-reconciliation");
    return { texts: [...node.querySelectorAll(".sync-banner-text")].map((text) => text.textContent),
             tags: [...node.querySelectorAll("li")].map((tag) => [tag.textContent, tag.title]),
             buttons: [...node.querySelectorAll("button")].map((button) => [button.textContent, button.title]),
             error: toastKind() === "error" && toast() !== null ? toast() : null };
  )JS",
                      90s);
  EXPECT_EQ(offered["texts"], Json::array({"The following tags have changed in origin:",
                                           "Reconcile local tags to the upstream refs? This "
                                           "replaces their local targets in all worktrees."}));
  EXPECT_EQ(offered["tags"],
            Json::array({Json::array({"v1", "Local: " + clones.first + " → Upstream: " + moved})}));
  EXPECT_EQ(offered["buttons"],
            Json::parse(R"([["Reconcile",""],["Ignore","Ignore these tag targets for this app )"
                        R"(session. Fetch manually to show them again."]])"));
  EXPECT_TRUE(offered["error"].is_null()) << offered["error"];
  screenshot(session, "remote-tags-moved-banner");

  Json reconciled = step(session, R"JS(
    await press(".sync-banner[data-prompt='tag-reconciliation'] button", "Reconcile");
    const shown = await toastAfter("the reconciliation");
    await wait(() => !banner("tag-reconciliation"), 10000, "the banner to go");
    return shown;
  )JS",
                         60s);
  EXPECT_EQ(reconciled["kind"], "message");
  EXPECT_EQ(reconciled["text"], "Reconciled 1 local tag with origin.");
  EXPECT_EQ(git(clones.app, {"rev-parse", "refs/tags/v1"}), moved);
  screenshot(session, "remote-tags-reconciled");
  dismiss_toast(session);

  // "Push tags on commit…": one at a time, stopping at the refused one.
  const std::string head = git(clones.app, {"rev-parse", "HEAD"});
  choose_on_leaf(session, pointer, "refs/tags/t1", "Push tags on commit…");
  Json partial = step(session, R"JS(
    const asked = await answer("the tags-on-commit question");
    return { asked, shown: await toastAfter("the tag pushes") };
  )JS",
                      90s);
  EXPECT_EQ(partial["asked"],
            "Push 3 tags on commit " + head.substr(0, 7) +
                " to origin?\n\nt1\nt2\nt3\n\nTags already matching the remote will be skipped. "
                "Remaining tags will be pushed one at a time so GitHub can trigger Actions. "
                "Existing remote tags will not be overwritten. If a push fails, earlier "
                "successful pushes remain on the remote and later tags are not attempted.");
  EXPECT_EQ(partial["shown"]["kind"], "error");
  // The backend's sentence leads; what git and the remote printed waits under Details.
  EXPECT_EQ(partial["shown"]["text"],
            "Completed 1 of 3 tag pushes before the push for `t2` failed. Earlier successful "
            "pushes remain on the remote; later tags were not attempted. Refresh remote tags "
            "before retrying.");
  const std::string details = partial["shown"]["details"];
  EXPECT_NE(details.find("refs/tags/t2 is not accepted here"), std::string::npos) << details;
  EXPECT_EQ(partial["shown"]["buttons"], Json::array({"Retry", "Open Logs"}));
  EXPECT_TRUE(has_ref(clones.origin, "refs/tags/t1"));
  EXPECT_FALSE(has_ref(clones.origin, "refs/tags/t2"));
  EXPECT_FALSE(has_ref(clones.origin, "refs/tags/t3"));
  screenshot(session, "remote-tags-partial-push");
  dismiss_toast(session);

  // t1 is on origin now: once the listing knows, "Remove tag everywhere" takes both copies.
  step(session, R"JS(
    await wait(() => el(".reference-tree [data-reference='refs/tags/t1'] .reference-remote[title='origin']"),
               60000, "t1's mark for origin");
    return true;
  )JS",
       70s);
  choose_on_leaf(session, pointer, "refs/tags/t1", "Remove tag everywhere");
  Json everywhere = step(session, R"JS(
    await wait(() => dialog(), 20000, "the removal question");
    const asked = await answer("the removal question");
    const shown = await toastAfter("the removal");
    await wait(() => !el(".reference-tree [data-reference='refs/tags/t1']"), 20000, "t1 gone from the tree");
    return { asked, shown };
  )JS",
                         60s);
  EXPECT_EQ(everywhere["asked"],
            "Remove tag t1 everywhere?\n\nThis removes the local tag at " + head.substr(0, 7) +
                " and 1 remote copy (origin). The commit itself will not be deleted.\n\n"
                "Commands:\n- git push origin :refs/tags/t1\n- git tag -d t1");
  EXPECT_EQ(everywhere["shown"]["text"], "Removed tag t1 everywhere.");
  EXPECT_FALSE(has_ref(clones.origin, "refs/tags/t1"));
  EXPECT_FALSE(has_ref(clones.app, "refs/tags/t1"));
  screenshot(session, "remote-tags-removed-everywhere");
}

TEST_F(RemoteTagsJourney, ATagOnlyTheRemoteHasIsListedAndRemovedEverywhere) {
  // The other clone publishes "published"; the window's clone never fetches it, and has no tag
  // of its own.
  git(clones.other, {"tag", "published", clones.first});
  git(clones.other, {"push", "--quiet", "origin", "refs/tags/published"});
  ASSERT_FALSE(has_ref(clones.app, "refs/tags/published"));

  without_automatic_fetch(session);
  open();
  Json listed = step(session, R"JS(
    const leafOf = (name) => el(`.reference-tree [data-reference='refs/tags/${name}']`);
    await wait(() => leafOf("published")?.querySelector(".reference-remote[title='origin']"), 60000,
               "the remote-only tag with its mark for origin");
    return { marks: all(".reference-tree [data-reference='refs/tags/published'] .reference-remote").map((node) => node.title) };
  )JS",
                     70s);
  EXPECT_EQ(listed["marks"], Json::array({"origin"}));
  right_click(session, pointer, leaf("refs/tags/published"));
  Json menu = step(session, R"JS(
    await wait(() => menuItem("Remove tag everywhere"), 5000, "the tag menu");
    return all(".commit-menu button").map((node) => [node.textContent.trim(), node.disabled, node.title]);
  )JS",
                   10s);
  screenshot(session, "remote-only-tag-menu");
  // The filter submenu's entries come with it.
  EXPECT_EQ(menu,
            Json::parse(R"([["Filter",false,""],["Hide tag",false,""],["Isolate tag",false,""],)"
                        R"(["Remote tag",true,"Remote tags cannot be renamed locally"],)"
                        R"(["Remove remote tag…",false,""],["Remove tag everywhere",false,""]])"))
      << menu.dump();
  step(session, R"JS(click(menuItem("Remove tag everywhere")); return true;)JS", 10s);
  Json everywhere = step(session, R"JS(
    const asked = await answer("the removal question");
    const shown = await toastAfter("the removal");
    await wait(() => !el(".reference-tree [data-reference='refs/tags/published']"), 60000, "the tag gone from the tree");
    return { asked, shown };
  )JS",
                         70s);
  EXPECT_EQ(everywhere["asked"],
            "Remove tag published everywhere?\n\nThis removes 1 remote copy (origin). The commit "
            "itself will not be deleted.\n\nCommands:\n- git push origin :refs/tags/published");
  EXPECT_EQ(everywhere["shown"]["text"], "Removed tag published everywhere.");
  EXPECT_FALSE(has_ref(clones.origin, "refs/tags/published"));
  EXPECT_EQ(git(clones.app, {"tag", "--list"}), "");
  screenshot(session, "remote-only-tag-removed");
}

TEST_F(RemoteTagsJourney, ARebasedStackIsForcePushedWithItsAncestorAndABranchDeletedOnTheRemote) {
  // base on main, top on base, both published; then base is reworded and top rebased onto it.
  git(clones.app, {"switch", "--quiet", "-c", "base"});
  const std::string old_base = commit_file(clones.app, "base.txt", "Base work", 2);
  git(clones.app, {"switch", "--quiet", "-c", "top"});
  commit_file(clones.app, "top.txt", "Top work", 3);
  git(clones.app, {"push", "--quiet", "-u", "origin", "base", "top"});
  git(clones.app, {"switch", "--quiet", "base"});
  git(clones.app, {"commit", "--quiet", "--amend", "-m", "Base work, reworded"}, 4);
  git(clones.app, {"rebase", "--quiet", "--onto", "base", old_base, "top"}, 5);
  const std::string base = git(clones.app, {"rev-parse", "refs/heads/base"});
  const std::string top = git(clones.app, {"rev-parse", "refs/heads/top"});
  ASSERT_NE(clones.at_origin("top"), top);

  without_automatic_fetch(session);
  open();
  choose_on_leaf(session, pointer, "refs/heads/top", "Force push with rebased ancestors",
                 "Push top");
  Json prompt = step(session, R"JS(
    await wait(() => banner("force-push"), 30000, "the force-push prompt");
    return { text: bannerText("force-push"),
             branches: all(".sync-banner[data-prompt='force-push'] li").map((node) => node.textContent) };
  )JS",
                     40s);
  EXPECT_EQ(prompt["text"],
            "Destructive operation: force push 2 branches to origin with lease. This rewrites "
            "remote history and may remove other people's commits. The published root main is "
            "unchanged.");
  EXPECT_EQ(prompt["branches"], Json::parse(R"(["base","top"])"));
  screenshot(session, "remote-stack-prompt");

  Json pushed = step(session, R"JS(
    await press(".sync-banner[data-prompt='force-push'] button", "Confirm force push");
    return await toastAfter("the stack push");
  )JS",
                     60s);
  EXPECT_EQ(pushed["text"], "Force pushed 2 branches to origin with lease.");
  EXPECT_EQ(clones.at_origin("base"), base);
  EXPECT_EQ(clones.at_origin("top"), top);
  screenshot(session, "remote-stack-pushed");
  dismiss_toast(session);

  // base is not checked out: its copy on origin goes, the local branch stays.
  choose_on_leaf(session, pointer, "refs/heads/base", "Remote branch on origin", "Delete branch");
  Json deleted = step(session, R"JS(
    await wait(() => dialog(), 20000, "the deletion dialog");
    const title = el(".action-dialog .action-dialog-title")?.textContent ?? null;
    const asked = dialogText();
    click(okButton());
    return { title, asked, shown: await toastAfter("the remote deletion") };
  )JS",
                      60s);
  EXPECT_EQ(deleted["title"], "Delete remote branch");
  EXPECT_EQ(deleted["asked"],
            "origin/base\n\nThis will run git push origin :refs/heads/base.\n\nLocal branches "
            "are unaffected.");
  EXPECT_EQ(deleted["shown"]["text"], "Deleted remote branch origin/base.");
  EXPECT_FALSE(has_ref(clones.origin, "refs/heads/base"));
  EXPECT_EQ(git(clones.app, {"rev-parse", "refs/heads/base"}), base);
  // Its upstream is still configured, but origin no longer holds a copy: the cloud goes, top
  // keeps its own.
  Json marks = step(session, R"JS(
    const clouds = (name) => all(`.reference-tree [data-reference='refs/heads/${name}'] .reference-remote`).length;
    await wait(() => clouds("base") === 0, 15000, "base without its remote mark");
    return { base: clouds("base"), top: clouds("top") };
  )JS",
                    30s);
  EXPECT_EQ(marks, Json::parse(R"({"base":0,"top":1})"));
  screenshot(session, "remote-branch-deleted");
}

}  // namespace
}  // namespace vellumark::e2e
