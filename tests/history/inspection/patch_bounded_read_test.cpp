/*
 * Checks running a child process with a limit on how much of its standard output is kept. A run
 * that ends within the bound gives its complete output and exit code, one that writes more is
 * stopped and marked, and one that can't start or overruns its deadline is an error.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "git_command/bounded_git_run.h"

namespace vellumark {
namespace {

platform::ChildCommand shell(const std::string& script) {
  platform::ChildCommand command("/bin/sh");
  command.arg("-c").arg(script);
  return command;
}

TEST(BoundedGitRun, StopsAnEndlessWriterOneBytePastTheBound) {
  auto started = std::chrono::steady_clock::now();
  auto output = run_git_bounded(platform::ChildCommand("/usr/bin/yes"), 100'000);
  ASSERT_TRUE(output) << output.error().text();
  EXPECT_TRUE(output->stdout_over_limit);
  EXPECT_FALSE(output->succeeded());
  // The one byte past the bound proves that there was more output, which an output of exactly
  // 100,000 bytes would not.
  EXPECT_EQ(output->stdout_bytes.size(), 100'001u);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

TEST(BoundedGitRun, KeepsEverythingUpToTheBound) {
  struct Case {
    std::string script;
    std::size_t bound;
    std::string out;
    std::string err;
    std::uint32_t exit_code;
    bool over;
  };
  const std::vector<Case> cases = {
      {"printf abc", 3, "abc", "", 0, false},
      {"printf abcd", 3, "abcd", "", 0, true},
      {"printf out; printf err >&2; exit 3", 10, "out", "err", 3, false},
      {"exit 0", 0, "", "", 0, false},
  };
  for (const Case& c : cases) {
    auto output = run_git_bounded(shell(c.script), c.bound);
    ASSERT_TRUE(output) << c.script << ": " << output.error().text();
    EXPECT_EQ(output->stdout_bytes, c.out) << c.script;
    EXPECT_EQ(output->stdout_over_limit, c.over) << c.script;
    // A child that wrote too much may be stopped before it finishes, so its exit code and error
    // output are not compared.
    if (!c.over) {
      EXPECT_EQ(output->stderr_bytes, c.err) << c.script;
      EXPECT_EQ(output->exit_code, c.exit_code) << c.script;
    }
  }
}

TEST(BoundedGitRun, ReportsAProgramThatCannotStartAndOneThatOverruns) {
  auto missing = run_git_bounded(platform::ChildCommand("/nonexistent/git"), 10);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), AppErrorKind::GitUnavailable);

  // The deadline is far shorter than the child's sleep of 30 seconds, and its own text becomes the
  // error message.
  GitRunDeadline short_deadline{std::chrono::milliseconds(200), "too slow"};
  auto slow = run_git_bounded(shell("sleep 30"), 10, short_deadline);
  ASSERT_FALSE(slow);
  EXPECT_EQ(slow.error().text(), "Git failed: too slow");
}

}  // namespace
}  // namespace vellumark
