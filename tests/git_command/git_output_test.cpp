#include <gtest/gtest.h>

#include "git_command/git_command_line.h"
#include "git_command/git_output.h"

namespace vellumark {
namespace {

TEST(GitOutput, ProgressLinesKeepTheLastRedrawOfEachLine) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"a\rb\n", "b"},
      {"abc\r\n", ""},
      {"one\n\n   \ntwo   \n", "one\ntwo"},
      {"  word\n", "word"},
      {"x\r", ""},
      {"\xff"
       "A",
       "\xef\xbf\xbd"
       "A"},
      {"Receiving objects:  10%\rReceiving objects:  55%\rReceiving objects: 100%, done.\n"
       "Resolving deltas: 100%\r\r\n",
       "Receiving objects: 100%, done."},
      {"tail without line feed", "tail without line feed"},
      {"keeps\xc2\xa0\n", "keeps"},  // trailing U+00A0 is white space too
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(split_progress_lines(c.bytes), c.text) << c.bytes;
}

TEST(GitOutput, CombinedTextIsStdoutThenStderr) {
  EXPECT_EQ(combine_git_output("x\n", "y\n"), "x\ny");
  EXPECT_EQ(combine_git_output("", "only error\n"), "only error");
  EXPECT_EQ(combine_git_output("only out\n", "\r"), "only out");
  EXPECT_EQ(combine_git_output("", ""), "");
}

TEST(GitCommandLine, ArgumentsAreQuotedForAPosixShell) {
  EXPECT_EQ(format_git_command_line(std::vector<std::string>{"fetch", "origin"}),
            "git fetch origin");
  EXPECT_EQ(format_git_command_line(std::vector<std::string>{}), "git");
  struct Case {
    std::string argument;
    std::string shown;
  };
  const Case cases[] = {
      {"--prune", "--prune"},
      {"refs/heads/main:refs/remotes/origin/main", "refs/heads/main:refs/remotes/origin/main"},
      {"a%b+c,d-e.f/g:h=i@j_k", "a%b+c,d-e.f/g:h=i@j_k"},
      {"my branch", "'my branch'"},
      {"it's", "'it'\"'\"'s'"},
      {"", "''"},
      {"back\\slash", "'back\\slash'"},
      {"caf\xc3\xa9", "'caf\xc3\xa9'"},
      {"$HOME", "'$HOME'"},
  };
  for (const Case& c : cases) EXPECT_EQ(quote_shell_argument(c.argument), c.shown) << c.argument;
}

}  // namespace
}  // namespace vellumark
