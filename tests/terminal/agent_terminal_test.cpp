// Claude Code and Codex started in a terminal: found on the tool search path, resuming by id.
#include <gtest/gtest.h>

#include <string>

#include "terminal/terminal_fixture.h"

namespace vellumark::testing {
namespace {

// Puts fake agents in the bin folder that comes first on the fixture's search path, so that
// start_agent runs them, and reads from their logs which arguments they were given.
class AgentTerminalTest : public TerminalTest {
 protected:
  // A stand-in that logs its arguments, one a line, then says it is done.
  void stand_in(const std::string& name) {
    // The loop appends, so "--resume" and "abc" log as "--resume\nabc\n", and a run without
    // arguments creates no log at all.
    script(name, "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + log_of(name).string() +
                     "'; done\necho agent-finished\n");
  }
  fs::path log_of(const std::string& name) const { return folder() / (name + ".log"); }
};

TEST_F(AgentTerminalTest, AResumedAgentGetsItsOwnResumeArguments) {
  struct Case {
    const char* program;
    std::optional<std::string> resume;
    std::string logged;
  };
  const Case cases[] = {
      {"claude", "abc", "--resume\nabc\n"},
      {"codex", "abc", "resume\nabc\n"},
      {"claude", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    stand_in(c.program);
    std::error_code ignored;
    // "claude" runs in two cases with one log that is appended to; without this the third case
    // would still find the first one's "--resume\nabc\n".
    fs::remove(log_of(c.program), ignored);
    // The fixture gathers output per id, so a reused id would let wait_for find the
    // "agent-finished" of the earlier run.
    std::string id = std::string(c.program) + (c.resume ? "-resumed" : "-new");
    auto started = terminals_.start_agent(app_, id, folder().string(), c.program, c.resume);
    ASSERT_TRUE(started) << started.error();
    // The script prints this after its loop, so the log is complete once the text is seen.
    wait_for(id, "agent-finished");
    EXPECT_TRUE(wait_for_exit(id));
    EXPECT_EQ(fs::exists(log_of(c.program)) ? read_file(log_of(c.program)) : "", c.logged);
  }
}

TEST_F(AgentTerminalTest, AMissingAgentOrABadResumeIdStartsNothing) {
  EXPECT_EQ(terminals_.start_agent(app_, "a", folder().string(), "claude", "abc").error(),
            "claude is not available on PATH");
  // The program is looked for before the ids are read.
  EXPECT_EQ(terminals_.start_agent(app_, "a.b", folder().string(), "codex", "a b").error(),
            "codex is not available on PATH");
  stand_in("claude");
  struct Case {
    std::string resume;
    std::string error;
  };
  const Case cases[] = {
      {"-p", "agent resume session ID must not begin with '-'"},
      {"a b", "agent resume session ID may contain only ASCII letters, numbers, '-' and '_'"},
      {"", "agent resume session ID must be between 1 and 256 bytes"},
      {std::string(257, 'r'), "agent resume session ID must be between 1 and 256 bytes"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(terminals_.start_agent(app_, "a", folder().string(), "claude", c.resume).error(),
              c.error);
  }
  // None of the refused starts above may leave a session behind.
  EXPECT_EQ(terminals_.size(), 0u);
  // 256 bytes is the longest resume id accepted, one less than the refused case above.
  EXPECT_TRUE(
      terminals_.start_agent(app_, "a", folder().string(), "claude", std::string(256, 'r')));
}

}  // namespace
}  // namespace vellumark::testing
