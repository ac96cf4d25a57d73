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
      {"10%\r20%\r30%\n", "30%"},
      // A carriage return before the line feed ends the line, as ssh writes its own.
      {"a\r\n", "a"},
      {"Permission denied (publickey).\r\nfatal: Could not read from remote repository.\n",
       "Permission denied (publickey).\nfatal: Could not read from remote repository."},
      {"Host key verification failed.\r\n", "Host key verification failed."},
      {"10%\r20%\r\n", "20%"},
      {"a\r\nb\rc\n", "a\nc"},
      {"Counting: 50%\rHost key verification failed.\r\n", "Host key verification failed."},
      {"one\r\r\ntwo\n", "one\ntwo"},
      {"\r\n\r\nlast\r\n", "last"},
      {"one\n\n   \ntwo   \n", "one\ntwo"},
      {"  word\n", "word"},
      {"x\r", ""},
      {"\xff"
       "A",
       "\xef\xbf\xbd"
       "A"},
      {"Receiving objects:  10%\rReceiving objects:  55%\rReceiving objects: 100%, done.\n"
       "Resolving deltas:  50%\rResolving deltas: 100%\r\r\n",
       "Receiving objects: 100%, done.\nResolving deltas: 100%"},
      {"tail without line feed", "tail without line feed"},
      {"keeps\xc2\xa0\n", "keeps"},  // trailing U+00A0 is white space too
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(split_progress_lines(c.bytes), c.text) << c.bytes;
}

// What a remote prints through git's side band may carry a terminal's erase-to-end-of-line and
// colours; the text keeps their words only.
TEST(GitOutput, TerminalControlSequencesAreLeftOut) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"remote: Resolving deltas: 100% (1/1), done.\x1b[K\n",
       "remote: Resolving deltas: 100% (1/1), done."},
      {"remote: \x1b[1;31merror\x1b[m: push declined\x1b[K\r\n", "remote: error: push declined"},
      {"remote: 10%\x1b[K\rremote: 20%\x1b[K\r", ""},
      {"remote: 20%\x1b[K\rremote: done\x1b[K\n", "remote: done"},
      // Cut short by the end of what git has written so far.
      {"remote: half\x1b[", "remote: half"},
      {"remote: half\x1b", "remote: half"},
      // An escape that starts no control sequence stays.
      {"a\x1b"
       "b\n",
       "a\x1b"
       "b"},
      {"a\x1b[\x01"
       "b\n",
       "a\x1b[\x01"
       "b"},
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
