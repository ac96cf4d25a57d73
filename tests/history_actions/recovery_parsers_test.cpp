/*
 * Checks the parser for one commit line, with real git output and with handmade lines, and then
 * the git arguments and editor variables chosen for a repository state.
 */
#include <string>

#include <gtest/gtest.h>

#include "history_actions/recovery_git.h"
#include "history_actions/recovery_plan.h"
#include "history_actions_fixture.h"

namespace vellumark {
namespace {

using namespace std::string_literals;

using RecoveryParsers = testing::HistoryActionsTest;

TEST_F(RecoveryParsers, ACommitLineOfGitsShowParsesAndAnythingElseFallsAway) {
  // The format puts a NUL between full id, short id, author name, email, author time in seconds
  // and subject.
  std::string line = testing::git_ok(
      repo(), {"show", "-s", "--format=%H%x00%h%x00%an%x00%ae%x00%at%x00%s", "main"});
  std::optional<RecoveryCommit> commit = parse_recovery_commit_line(line);
  ASSERT_TRUE(commit);
  EXPECT_EQ(commit->id, id("main"));
  EXPECT_TRUE(commit->id.starts_with(commit->short_id));
  EXPECT_EQ(commit->subject, "third");
  EXPECT_EQ(std::to_string(commit->author.time),
            testing::git_ok(repo(), {"show", "-s", "--format=%at", "main"}));

  EXPECT_EQ(parse_recovery_commit_line("warning: refname is ambiguous"), std::nullopt);
  // The s suffix keeps the embedded NULs; a plain literal would end at the first one. A time that
  // is not a number rejects the whole line.
  EXPECT_EQ(parse_recovery_commit_line("a\0b\0c\0d\0soon\0subject"s), std::nullopt);
  // A negative time, before 1970, is accepted. The subject ends at the next NUL, so "ject" is left
  // out.
  EXPECT_EQ(parse_recovery_commit_line("a\0b\0c\0d\0-12\0sub\0ject"s)->author.time, -12);
  EXPECT_EQ(parse_recovery_commit_line("a\0b\0c\0d\0-12\0sub\0ject"s)->subject, "sub");
  // The time does not fit in 64 bits, so the line is rejected rather than clamped.
  EXPECT_EQ(parse_recovery_commit_line("a\0b\0c\0d\099999999999999999999\0s"s), std::nullopt);
}

TEST_F(RecoveryParsers, EachStateOffersTheSubCommandWithItsOption) {
  EXPECT_FALSE(recovery_git_arguments(RepositoryState::Clean));
  EXPECT_FALSE(recovery_git_arguments(RepositoryState::Bisect));
  EXPECT_EQ(
      format_recovery_command(*recovery_git_arguments(RepositoryState::Rebase)->continue_arguments),
      "git rebase --continue");
  // Git has no --skip for a merge.
  EXPECT_FALSE(recovery_git_arguments(RepositoryState::Merge)->skip_arguments);
  // The command true exits with success and leaves the file alone, so git goes on with the text it
  // prepared.
  EXPECT_EQ(recovery_editor_environment(repo(), RepositoryState::Merge),
            (GitEnvironment{{"GIT_EDITOR", "true"}, {"GIT_SEQUENCE_EDITOR", "true"}}));
}

}  // namespace
}  // namespace vellumark
