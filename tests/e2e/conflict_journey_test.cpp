// The conflict view's planned resolutions in the real window, used as a new user would: a file
// resolved in the view and accepted shows its planned result and is listed as staged while
// nothing is written; a file an editor resolved is ready to stage and staged from that list; the
// planned file taken back and accepted again is written as it was planned when the merge
// continues. What git made of it is read back with git itself.
// GoogleTest and the harness come before X11, whose macros (None, Bool) would break them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "action_journey_steps.h"
#include "fake_pointer.h"
#include "journey_steps.h"
#include "page_script.h"
#include "pointer_steps.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "window_session.h"

namespace vellumark::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Lines a to j in f.txt and one line in g.txt on main; main and topic both change b and h of
// f.txt and the line of g.txt, so merging topic stops on two conflicts in f.txt and one in g.txt.
fs::path make_two_file_conflict(const fs::path& folder) {
  fs::create_directories(folder);
  git(folder, {"init", "--quiet", "--initial-branch=main"});
  write_fixture_file(folder / "f.txt", "a\nb\nc\nd\ne\nf\ng\nh\ni\nj\n");
  write_fixture_file(folder / "g.txt", "g\n");
  git(folder, {"add", "--", "f.txt", "g.txt"}, 1);
  git(folder, {"commit", "--quiet", "-m", "Letters"}, 1);
  git(folder, {"checkout", "--quiet", "-b", "topic"}, 2);
  write_fixture_file(folder / "f.txt", "a\nb topic\nc\nd\ne\nf\ng\nh topic\ni\nj\n");
  write_fixture_file(folder / "g.txt", "g topic\n");
  git(folder, {"commit", "--quiet", "-am", "Topic letters"}, 2);
  git(folder, {"checkout", "--quiet", "main"}, 3);
  write_fixture_file(folder / "f.txt", "a\nb main\nc\nd\ne\nf\ng\nh main\ni\nj\n");
  write_fixture_file(folder / "g.txt", "g main\n");
  git(folder, {"commit", "--quiet", "-am", "Main letters"}, 3);
  testing::ProgramOptions options;
  options.environment = {{"GIT_CONFIG_GLOBAL", "/dev/null"}, {"GIT_CONFIG_NOSYSTEM", "1"}};
  testing::ProgramResult merged =
      testing::run_program({"/usr/bin/git", "-C", folder.string(), "-c", "user.name=Fixture", "-c",
                            "user.email=fixture@example.invalid", "merge", "--no-edit", "topic"},
                           options);
  EXPECT_NE(merged.exit_status, 0) << "the merge was meant to stop on its conflicts";
  // The window concludes the merge as this user.
  git(folder, {"config", "user.name", "Fixture"});
  git(folder, {"config", "user.email", "fixture@example.invalid"});
  return folder;
}

std::string conflict_page(const std::string& body) {
  return page(R"JS(
    const section = (title) => el(`.recovery-section[aria-label='${title}']`);
    const listed = (title) => all(`.recovery-section[aria-label='${title}'] li`).map((item) =>
      [...item.querySelectorAll(".recovery-path, .recovery-note")].map((node) => node.textContent).join(" "));
    const rowButton = (title, path) => all(`.recovery-section[aria-label='${title}'] li`)
      .find((item) => item.querySelector(".recovery-path")?.textContent === path)?.querySelector("button.small");
    const mark = (node) => {
      all("[data-journey-target]").forEach((old) => old.removeAttribute("data-journey-target"));
      node.setAttribute("data-journey-target", "");
      return true;
    };
  )JS" + body);
}

// Marks what the script finds and clicks it with the real pointer.
void click_marked(WindowSession& session, FakePointer& pointer, const std::string& find) {
  auto found = session.in_page(conflict_page("const node = await wait(() => " + find + ", 10000, " +
                                             Json(find).dump() +
                                             "); node.scrollIntoView({ block: 'nearest' }); "
                                             "await sleep(100); return mark(node);"));
  ASSERT_TRUE(found.has_value()) << found.error();
  click_on(session, pointer, "[data-journey-target]");
}

Json conflict_step(WindowSession& session, const std::string& body) {
  auto result = session.in_page(conflict_page(body), 30s);
  EXPECT_TRUE(result.has_value()) << result.error();
  return result.value_or(Json());
}

bool still_unmerged(const fs::path& repository, const std::string& path) {
  return git(repository, {"ls-files", "--unmerged", "--", path}) != "";
}

TEST(ConflictJourney, APlannedResultIsReviewedAFileReadyToStageIsStagedAndContinuingWritesThePlan) {
  testing::TempDir place;
  fs::path repository = make_two_file_conflict(place.path() / "conflict");
  WindowSession session("conflict-planned-result");
  FakePointer pointer(session.display());
  ASSERT_TRUE(pointer.ready()) << "the XTest extension could not be loaded";
  wait_for_main_window(session);
  session.queue_chooser_answers({repository.string()});
  Json opened = conflict_step(session, open_from_file_system_steps() + R"JS(
    await wait(() => listed("Needs resolution").length === 2, 20000, "the two conflicted files");
    return listed("Needs resolution");
  )JS");
  EXPECT_EQ(opened, Json::array({"f.txt", "g.txt"}));

  // f.txt: the incoming side for the first conflict, the current side kept for the second.
  click_marked(session, pointer, "byText('.recovery-pane .recovery-open', 'f.txt')");
  conflict_step(
      session,
      R"JS(await wait(() => all(".conflict-view .conflict-block").length === 2); return true;)JS");
  click_marked(
      session, pointer,
      "el(\".conflict-block[data-conflict='0'] .conflict-block-head button:nth-of-type(2)\")");
  click_marked(session, pointer, "byText('.diff-toolbar button', 'Accept resolved file')");
  Json planned = conflict_step(session, R"JS(
    await wait(() => el(".planned-result"), 10000, "the planned result");
    await wait(() => listed("Staged").length === 1, 10000, "the planned file among the staged");
    return {
      side: el(".review-overlay-side").textContent,
      heading: el(".planned-result .conflict-heading strong").textContent,
      rows: all(".planned-result .conflict-context").map((row) =>
        [row.querySelector(".patch-number").textContent, row.querySelector(".patch-code").textContent, row.className]),
      needsResolution: listed("Needs resolution"),
      staged: listed("Staged"),
    };
  )JS");
  EXPECT_EQ(planned["side"], "Staged");
  EXPECT_EQ(planned["heading"], "Planned result");
  ASSERT_EQ(planned["rows"].size(), 10u) << planned.dump();
  EXPECT_EQ(planned["rows"][1], Json::array({"2", "b topic", "conflict-context planned incoming"}));
  EXPECT_EQ(planned["rows"][7], Json::array({"8", "h main", "conflict-context planned base"}));
  EXPECT_EQ(planned["rows"][8], Json::array({"9", "i", "conflict-context"}));
  EXPECT_EQ(planned["needsResolution"], Json::array({"g.txt"}));
  EXPECT_EQ(planned["staged"], Json::array({"f.txt +1 −1"}));
  // Accepting plans the resolution; nothing is written yet.
  EXPECT_NE(read_fixture_file(repository / "f.txt").find("<<<<<<<"), std::string::npos);
  EXPECT_TRUE(still_unmerged(repository, "f.txt"));
  screenshot(session, "conflict-planned-result");

  // An editor resolves g.txt; opened in the conflict view it has no markers left.
  write_fixture_file(repository / "g.txt", "g main and topic\n");
  click_marked(session, pointer, "byText('.recovery-pane .recovery-open', 'g.txt')");
  Json ready = conflict_step(session, R"JS(
    await wait(() => listed("Ready to stage").length === 1, 10000, "g.txt ready to stage");
    return { view: el(".review-overlay-body .review-state strong")?.textContent, ready: listed("Ready to stage"), needs: listed("Needs resolution") };
  )JS");
  EXPECT_EQ(ready["view"], "No conflict markers remain");
  EXPECT_EQ(ready["ready"], Json::array({"g.txt"}));
  EXPECT_EQ(ready["needs"], Json::array());
  screenshot(session, "conflict-ready-to-stage");

  click_marked(session, pointer, "rowButton('Ready to stage', 'g.txt')");
  ASSERT_TRUE(wait_until([&] { return !still_unmerged(repository, "g.txt"); }, 15s));
  EXPECT_EQ(git(repository, {"show", ":0:g.txt"}), "g main and topic");
  // Staging g.txt wrote nothing of f.txt's planned resolution.
  EXPECT_TRUE(still_unmerged(repository, "f.txt"));
  Json after_ready = conflict_step(session, R"JS(
    await wait(() => listed("Staged").length === 2, 10000, "both files among the staged");
    return { ready: listed("Ready to stage"), staged: listed("Staged") };
  )JS");
  EXPECT_EQ(after_ready["ready"], Json::array());
  EXPECT_EQ(after_ready["staged"], Json::array({"f.txt +1 −1", "g.txt"}));

  // Taken back, f.txt needs resolution again with what was planned; accepted once more, the
  // pane may continue, and continuing writes it as planned before the merge goes on.
  click_marked(session, pointer, "rowButton('Staged', 'f.txt')");
  conflict_step(
      session,
      R"JS(await wait(() => listed("Needs resolution").join() === "f.txt", 10000, "f.txt taken back"); return true;)JS");
  EXPECT_TRUE(still_unmerged(repository, "f.txt"));
  click_marked(session, pointer, "byText('.recovery-pane .recovery-open', 'f.txt')");
  Json reopened = conflict_step(session, R"JS(
    await wait(() => all(".conflict-result-input").length === 2, 10000, "the conflict view again");
    return {
      result: all(".conflict-result-input").map((node) => node.value),
      continuable: !byText(".recovery-buttons button", "Continue").disabled,
    };
  )JS");
  EXPECT_EQ(reopened["result"], Json::array({"b topic", "h main"}));
  EXPECT_EQ(reopened["continuable"], false);
  click_marked(session, pointer, "byText('.diff-toolbar button', 'Accept resolved file')");
  conflict_step(session, R"JS(
    await wait(() => el(".planned-result") && listed("Staged").join() === "f.txt +1 −1,g.txt", 10000, "f.txt planned again");
    await wait(() => !byText(".recovery-buttons button", "Continue").disabled, 10000, "Continue to be allowed");
    return true;
  )JS");
  EXPECT_TRUE(still_unmerged(repository, "f.txt"));
  click_marked(session, pointer, "byText('.recovery-buttons button', 'Continue')");
  Json asked = conflict_step(session, R"JS(
    await wait(() => dialog(), 15000, "the continue question");
    const text = dialogText();
    click(okButton());
    await wait(() => toast(), 20000, "the merge to continue");
    return { text, toast: toast() };
  )JS");
  EXPECT_EQ(asked["toast"], "Merge continued.") << asked.dump();
  EXPECT_EQ(asked["text"],
            "Continue the merge with the currently staged resolution?\n\nThis will run git merge "
            "--continue.");
  EXPECT_EQ(read_fixture_file(repository / "f.txt"), "a\nb topic\nc\nd\ne\nf\ng\nh main\ni\nj\n");
  EXPECT_EQ(git(repository, {"show", "HEAD:f.txt"}), "a\nb topic\nc\nd\ne\nf\ng\nh main\ni\nj");
  EXPECT_EQ(git(repository, {"show", "HEAD:g.txt"}), "g main and topic");
  EXPECT_EQ(git(repository, {"rev-list", "--count", "--merges", "-1", "HEAD"}), "1");
  screenshot(session, "conflict-continued");
}

}  // namespace
}  // namespace vellumark::e2e
