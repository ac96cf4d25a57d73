#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "repository/sequencer_state.h"

namespace vellumark {
namespace {

std::string shown(const std::optional<TodoStep>& step) {
  return step ? step->command + " " + step->commit : "none";
}

TEST(TodoSteps, AreTheStepsThatApplyACommitNamedInHexadecimal) {
  struct Case {
    std::string line;
    std::string step;
  };
  // Short forms come out as full command names, and the option after fixup is skipped so that its
  // commit is still found. Three hexadecimal digits are too few for a commit, while seven pass.
  const std::vector<Case> cases = {
      {"pick 1a2b3c4 subject", "pick 1a2b3c4"},
      {"p 1a2b3c4", "pick 1a2b3c4"},
      {"  revert 0123456789abcdef Revert it", "revert 0123456789abcdef"},
      {"r abcd123 reworded", "reword abcd123"},
      {"edit abcd123", "edit abcd123"},
      {"s abcd123", "squash abcd123"},
      {"fixup -C abcd123 keep this message", "fixup abcd123"},
      {"f\tabcd123", "fixup abcd123"},
      {"exec make", "none"},
      {"drop abcd123", "none"},
      {"break", "none"},
      {"# pick abcd123", "none"},
      {"pick --output=/tmp/x", "none"},
      {"pick HEAD", "none"},
      {"pick abc", "none"},
      {"", "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(shown(parse_todo_step(c.line)), c.step);
  }
}

TEST(TodoSteps, TheSequencerIsReadFromItsFirstStepAndARebaseFromItsLast) {
  // The blank line and the comment are skipped, so the pick sets the state and the later revert
  // has no say.
  auto first = parse_sequencer_step("\n# comment\npick abcd123 one\nrevert 1234567 two\n");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->state, RepositoryState::CherryPick);
  EXPECT_EQ(shown(first->step), "pick abcd123");
  auto reverting = parse_sequencer_step("revert 1234567 two\r\npick abcd123 one\r\n");
  ASSERT_TRUE(reverting);
  EXPECT_EQ(reverting->state, RepositoryState::Revert);
  // git sees no operation in a todo whose first step is neither.
  EXPECT_FALSE(parse_sequencer_step("exec make\npick abcd123 one\n"));
  EXPECT_FALSE(parse_sequencer_step("squash abcd123 one\n"));
  EXPECT_FALSE(parse_sequencer_step(""));

  // A trailing blank line does not count as the last step, but a trailing exec does: the answer is
  // then none, not the pick before it.
  EXPECT_EQ(shown(last_todo_step("pick abcd123 one\nfixup 1234567 two\n\n")), "fixup 1234567");
  EXPECT_EQ(shown(last_todo_step("pick abcd123 one\nexec make\n")), "none");
  EXPECT_EQ(shown(last_todo_step("")), "none");
}

}  // namespace
}  // namespace vellumark
