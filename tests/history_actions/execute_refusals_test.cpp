/*
 * Checks that reset, revert, cherry-pick and cherry-pick of a selection refuse to run on a plan
 * that no longer fits the repository. Each action is wrapped in a function of the same shape, so
 * one loop can run every case against every action. A case prepares a fresh repository and returns
 * the expected head to send; the refusal must then have the right wording and the fingerprint must
 * not change.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "history_actions/cherry_pick_selection.h"
#include "history_actions/pick_execution.h"
#include "history_actions/reset_action.h"
#include "history_actions_fixture.h"

namespace vellumark {
namespace {

using testing::git_ok;

// Runs one execute with the plan's values, a changed expected head and a changed target.
struct Action {
  std::string name;
  std::string noun;  // as the refusals name it
  // With by_name set, the targets go out as revision names instead of the full ids a plan would
  // give.
  std::function<Result<HistoryActionResult>(const std::filesystem::path&, const std::string& head,
                                            bool by_name)>
      execute;
};

class ExecuteRefusals : public testing::HistoryActionsTest {
 protected:
  // The ids are read when the list is built and the lambdas keep copies, so what they send stays
  // fixed while a case moves the branches.
  std::vector<Action> actions() {
    std::string reset_target = id("main~1");
    std::string revert_target = id("main");
    std::string pick_target = id("side");
    std::vector<std::string> selection = {id("side~1"), id("side")};
    return {
        {"reset", "reset action",
         [=](const std::filesystem::path& path, const std::string& head, bool by_name) {
           return execute_reset_work(path, by_name ? "main~1" : reset_target, head,
                                     contract::ResetMode::Hard);
         }},
        {"revert", "revert action",
         [=](const std::filesystem::path& path, const std::string& head, bool by_name) {
           return execute_pick_work<PickAction::Revert>(path, by_name ? "main" : revert_target,
                                                        head, std::nullopt);
         }},
        {"cherry-pick", "cherry-pick action",
         [=](const std::filesystem::path& path, const std::string& head, bool by_name) {
           return execute_pick_work<PickAction::CherryPick>(path, by_name ? "side" : pick_target,
                                                            head, std::nullopt);
         }},
        {"selection", "cherry-pick selection",
         [=](const std::filesystem::path& path, const std::string& head, bool by_name) {
           std::vector<std::string> commits =
               by_name ? std::vector<std::string>{"side~1", "side"} : selection;
           return execute_cherry_pick_selection_work(path, commits, head);
         }},
    };
  }
};

std::string upper(std::string text) {
  // std::toupper is undefined for negative values other than EOF, and char may be signed, hence
  // the cast to unsigned char first.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

TEST_F(ExecuteRefusals, AMovedHeadOrAPlanByNameChangesNothing) {
  struct Case {
    std::string name;
    // Changes the repository as another program would; returns the expected head to send.
    std::function<std::string(ExecuteRefusals&)> prepare;
    bool by_name = false;
    std::string refusal;  // "HEAD" or "history"
  };
  const std::vector<Case> cases = {
      {"outside commit",
       [](ExecuteRefusals& t) {
         // Read before the commit is made, so the head sent is one commit behind the real one.
         std::string head = t.id("HEAD");
         t.commit_file("outside.txt", "outside\n", "outside");
         return head;
       },
       false, "HEAD"},
      {"abbreviated expected head", [](ExecuteRefusals& t) { return t.id("HEAD").substr(0, 12); },
       false, "HEAD"},
      {"upper-case expected head", [](ExecuteRefusals& t) { return upper(t.id("HEAD")); }, false,
       "HEAD"},
      {"branch moved back",
       [](ExecuteRefusals& t) {
         std::string head = t.id("HEAD");
         // The old tip still exists as an object, so it is the comparison with HEAD that must
         // fail, not the lookup. The hard reset then brings index and worktree along, leaving no
         // local changes that could be refused instead.
         git_ok(t.repo(), {"update-ref", "refs/heads/main", head + "~1"});
         git_ok(t.repo(), {"reset", "-q", "--hard"});
         return head;
       },
       false, "HEAD"},
      {"target sent by name", [](ExecuteRefusals& t) { return t.id("HEAD"); }, true, "history"},
  };
  for (const Case& c : cases) {
    for (const Action& action : actions()) {
      SCOPED_TRACE(c.name + " / " + action.name);
      // Done for each pair, or the changes would add up: the case that moves main back one commit
      // would move it again for every action.
      rebuild();
      std::string head = c.prepare(*this);
      // Taken after the preparation, whose own changes are intended.
      std::string before = fingerprint();
      auto result = action.execute(repo(), head, c.by_name);
      ASSERT_FALSE(result);
      // A wrong expected head is answered with "HEAD changed". A target sent by name comes with
      // the right head and gets the history wording instead, since a name may point elsewhere by
      // the time it is used.
      std::string expected =
          c.refusal == "HEAD"
              ? "Git failed: HEAD changed; review the " + action.noun + " again"
              : "Git failed: repository history changed; review the " + action.noun + " again";
      EXPECT_EQ(result.error().text(), expected);
      EXPECT_EQ(fingerprint(), before);
    }
  }
}

}  // namespace
}  // namespace vellumark
