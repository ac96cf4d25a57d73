// Real shells on pseudo terminals: sizes, environment, descriptors, limits, and the checks of
// every command's arguments.
#include <gtest/gtest.h>

#include <string>

#include "terminal/terminal_fixture.h"

namespace vellumark::testing {
namespace {

TEST_F(TerminalTest, AShellStartsAt32By120AndSeesItsResize) {
  start_bash("size");
  EXPECT_EQ(run("size", "stty size"), "32 120\r\n");
  // resize takes columns before rows, while stty prints rows first: (100, 40) reads back as "40
  // 100".
  ASSERT_TRUE(terminals_.resize("size", 100, 40));
  EXPECT_EQ(run("size", "stty size"), "40 100\r\n");
}

TEST_F(TerminalTest, TheChildGetsTheEightVariablesAndOnlyTheStandardDescriptors) {
  ScopedEnvironment lang("LANG", "de_DE.UTF-8");
  // With LC_ALL unset here, the value expected below shows that the child gets LC_ALL filled in
  // from LANG. Both must be in place before the shell starts.
  ScopedEnvironment all("LC_ALL", std::nullopt);
  start_bash("env");
  EXPECT_EQ(run("env",
                "printf '%s|' \"$PATH\" \"$TERM\" \"$COLORTERM\" \"$CLICOLOR\" \"$COLOR\" "
                "\"$TERM_PROGRAM\" \"$LANG\" \"$LC_ALL\""),
            bin().string() +
                ":/usr/bin:/bin|xterm-256color|truecolor|1|1|Vellumark|de_DE.UTF-8|de_DE.UTF-8|");
  // ls's own listing of the folder is the fourth.
  EXPECT_EQ(run("env", "ls /proc/self/fd | tr '\\n' ' '"), "0 1 2 3 ");
  // The temp folder's path may contain symbolic links, so the expected path is resolved first.
  EXPECT_EQ(run("env", "pwd"), fs::canonical(folder()).string() + "\r\n");
}

TEST_F(TerminalTest, QueryGivesTheStoredProcessIdEvenAfterTheProgramEnded) {
  ASSERT_TRUE(terminals_.start_shell(app_, "short", folder().string(), "/bin/true"));
  // The queries below are about a program that has ended, so its last event has to arrive first.
  // The session itself stays known until it is stopped or replaced.
  ASSERT_TRUE(wait_for_exit("short"));
  auto info = terminals_.query("short");
  ASSERT_TRUE(info) << info.error();
  EXPECT_EQ(info->kind, "unknown");
  EXPECT_EQ(info->command, "");
  EXPECT_TRUE(info->pid.has_value() && *info->pid > 0);
  EXPECT_EQ(terminals_.query("other").error(), "terminal session is not running");
  EXPECT_EQ(terminals_.write_input("other", "x").error(), "terminal session is not running");
  EXPECT_EQ(terminals_.resize("other", 10, 10).error(), "terminal session is not running");
  // Stopping what is not there, or what already ended, is no failure.
  EXPECT_TRUE(terminals_.stop("other"));
  EXPECT_TRUE(terminals_.stop("short"));
}

TEST_F(TerminalTest, The65thSessionIsRefusedEndedOnesIncluded) {
  for (int i = 0; i < 64; ++i) {
    auto started =
        terminals_.start_shell(app_, "t" + std::to_string(i), folder().string(), "/bin/true");
    ASSERT_TRUE(started) << i << ": " << started.error();
  }
  // Only t0 is sure to have ended here, which is enough to show that an ended session still holds
  // its place among the 64.
  ASSERT_TRUE(wait_for_exit("t0"));
  EXPECT_EQ(terminals_.start_shell(app_, "t64", folder().string(), "/bin/true").error(),
            "Cannot start more than 64 terminal sessions");
  // The same id replaces its session, so it still starts.
  EXPECT_TRUE(terminals_.start_shell(app_, "t5", folder().string(), "/bin/true"));
  // Stopping is what frees the place: 64 sessions become 63, and t64, refused above, now fits.
  ASSERT_TRUE(terminals_.stop("t0"));
  EXPECT_TRUE(terminals_.start_shell(app_, "t64", folder().string(), "/bin/true"));
}

TEST_F(TerminalTest, ArgumentsAreCheckedBeforeAnythingStarts) {
  std::string cwd = folder().string();
  struct Case {
    std::string id;
    std::string error;
  };
  const Case ids[] = {
      {"", "terminal session ID must be between 1 and 128 bytes"},
      {std::string(129, 'a'), "terminal session ID must be between 1 and 128 bytes"},
      {"a.b", "terminal session ID may contain only ASCII letters, numbers, '-' and '_'"},
  };
  for (const Case& c : ids) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(terminals_.start_shell(app_, c.id, cwd, "/bin/true").error(), c.error);
    // The other arguments are valid in these calls (empty input, size 1x1), so the id alone can
    // cause the error.
    EXPECT_EQ(terminals_.write_input(c.id, "").error(), c.error);
    EXPECT_EQ(terminals_.resize(c.id, 1, 1).error(), c.error);
    EXPECT_EQ(terminals_.query(c.id).error(), c.error);
    EXPECT_EQ(terminals_.stop(c.id).error(), c.error);
  }
  EXPECT_EQ(terminals_.size(), 0u);
  // 128 bytes is the longest id accepted; the 129 in the table is one too many.
  EXPECT_TRUE(terminals_.start_shell(app_, std::string(128, 'a'), cwd, "/bin/cat"));

  EXPECT_EQ(terminals_.start_shell(app_, "x", (folder() / "missing").string(), "").error(),
            "Terminal working directory does not exist: " + (folder() / "missing").string());
  write_file(folder() / "file", "");
  // A regular file is refused with the same message as a path that does not exist.
  EXPECT_EQ(terminals_.start_shell(app_, "x", (folder() / "file").string(), "").error(),
            "Terminal working directory does not exist: " + (folder() / "file").string());
  // The path is over the limit even without its surrounding spaces: 4097 letters against 4096.
  EXPECT_EQ(terminals_.start_shell(app_, "x", cwd, " " + std::string(4097, 'a') + " ").error(),
            "Terminal shell path must be at most 4096 bytes");
  // A failed exec comes back as the error of start_shell itself, with the path and the system's
  // reason, not as output of a session.
  EXPECT_EQ(terminals_.start_shell(app_, "x", cwd, "/no/such/shell").error(),
            "failed to start terminal shell: exec /no/such/shell: No such file or directory");

  start_bash("s");
  // Each pair breaks one limit of one dimension, just below 1 or just above 1000, and keeps the
  // other at a valid 10.
  const std::pair<int, int> sizes[] = {{0, 10}, {10, 0}, {1001, 10}, {10, 1001}};
  for (auto [cols, rows] : sizes) {
    EXPECT_EQ(
        terminals_.resize("s", static_cast<std::uint16_t>(cols), static_cast<std::uint16_t>(rows))
            .error(),
        "Terminal size must be between 1x1 and 1000x1000");
  }
  EXPECT_TRUE(terminals_.resize("s", 1, 1));
  EXPECT_TRUE(terminals_.resize("s", 1000, 1000));
  EXPECT_TRUE(terminals_.write_input("s", ""));
  // 1048576 bytes is exactly the limit and passes; the next call is one byte over.
  EXPECT_TRUE(terminals_.write_input("s", std::string(1'048'576, ' ')));
  EXPECT_EQ(terminals_.write_input("s", std::string(1'048'577, ' ')).error(),
            "Terminal input cannot exceed 1048576 bytes");
}

TEST_F(TerminalTest, AnEmptyShellPathStartsTheDefaultShell) {
  // A path of spaces alone counts as empty. The shell expected below is the one the fixture puts
  // in SHELL.
  ASSERT_TRUE(terminals_.start_shell(app_, "d", folder().string(), "  "));
  EXPECT_EQ(run("d", "echo \"$0\""), "/bin/bash\r\n");
}

}  // namespace
}  // namespace vellumark::testing
