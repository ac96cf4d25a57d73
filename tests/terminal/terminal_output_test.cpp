// What a terminal's program writes reaches the page whole and in order, however it is cut into
// reads and however fast it comes; input reaches the program whole, however slowly it reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "terminal/terminal_fixture.h"

namespace vellumark::testing {
namespace {

TEST_F(TerminalTest, ACharacterSplitAcrossReadsArrivesWholeAndBadBytesAsReplacements) {
  start_bash("utf8");
  EXPECT_EQ(run("utf8", "printf 'caf\\303'; sleep 0.3; printf '\\251|a\\377b'"),
            "caf\xC3\xA9|a\xEF\xBF\xBD"
            "b");
}

TEST_F(TerminalTest, RandomBytesBreakNeitherTheChannelNorLaterOutput) {
  start_bash("noise");
  // Every event stays valid JSON (the fixture parses each one), and the shell still answers.
  run("noise", "head -c 10M /dev/urandom");
  type("noise", "\x03stty sane; clear\n");
  EXPECT_EQ(run("noise", "echo still here"), "still here\r\n");
}

TEST_F(TerminalTest, AMultiLinePasteReachesTheProgramByteForByte) {
  start_bash("paste");
  std::string paste;
  for (int line = 0; line < 3000; ++line) {
    paste += "line " + std::to_string(line) + " " + std::string(60, 'x') + " \xC3\xA9\n";
  }
  type("paste", "stty -echo; cat > pasted; stty echo\n");
  type("paste", paste);
  type("paste", "\x04");
  run("paste", "true");
  EXPECT_EQ(read_file(folder() / "pasted"), paste);
}

TEST_F(TerminalTest, InputForAProgramThatDoesNotReadIsQueuedNotWaitedFor) {
  start_bash("busy");
  type("busy", "sleep 30\n");
  // The writer thread holds it; the command returns while sleep reads nothing.
  type("busy", std::string(1'048'576, 'y'));
  type("busy", std::string(1'048'576, 'y'));
  ASSERT_TRUE(terminals_.stop("busy"));
  EXPECT_TRUE(wait_for_exit("busy"));
}

TEST_F(TerminalTest, CtrlCInAFloodBringsThePromptBack) {
  start_bash("flood");
  type("flood", "yes flood\n");
  wait_for("flood", "flood\r\nflood\r\nflood\r\n");
  type("flood", "\x03");
  EXPECT_EQ(run("flood", "echo calm"), "calm\r\n");
}

// A numbered stream, checked whole and in order.
std::string numbers(int last) {
  std::string expected;
  for (int n = 1; n <= last; ++n) expected += std::to_string(n) + "\r\n";
  return expected;
}
std::string between(const std::string& text, const std::string& begin, const std::string& end) {
  std::size_t from = text.rfind(begin);
  std::size_t to = text.rfind(end);
  if (from == std::string::npos || to == std::string::npos || to < from) return {};
  return text.substr(from + begin.size(), to - from - begin.size());
}

TEST_F(TerminalTest, OutputWaitsForTheEmulatorToProcessItAndResumesOnAcknowledgement) {
  start_bash("paced");
  run("paced", "true");
  // The page takes part from its first acknowledgement on.
  ASSERT_TRUE(terminals_.acknowledge_output("paced", output("paced").text.size()));
  type("paced", "printf 'BEGIN\\n'; seq 1 300000; printf 'END%s\\n' .\n");
  // A page that keeps acknowledging without processing anything is listening: what is sent
  // stops near the bound, far short of the stream's 2 MB. (A page that says nothing for a
  // while is no longer waited on, which a slow machine must not mistake this one for.)
  auto listen = [&] { return terminals_.acknowledge_output("paced", 0).has_value(); };
  std::size_t held = 0;
  for (int look = 0; look < 10 || held == 0; ++look) {
    ASSERT_TRUE(listen());
    std::this_thread::sleep_for(50ms);
    // Counted from the stream's first line on; the typed command alone is no stream.
    std::string seen = output("paced").text;
    held = seen.find("BEGIN\r\n") == std::string::npos ? 0 : seen.size();
    ASSERT_LT(look, 1200) << "the stream never began";
  }
  EXPECT_LT(held, terminal::kOutputUnprocessedBound + terminal::kOutputPieceBound + 4096);
  EXPECT_EQ(output("paced").text.find("END."), std::string::npos);
  // Acknowledging what arrived lets the rest come, nothing lost on the way.
  std::size_t acknowledged = 0;
  auto give_up = std::chrono::steady_clock::now() + 60s;
  std::string text;
  while ((text = output("paced").text).find("END.") == std::string::npos &&
         std::chrono::steady_clock::now() < give_up) {
    ASSERT_TRUE(terminals_.acknowledge_output("paced", text.size() - acknowledged));
    acknowledged = text.size();
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_TRUE(between(text, "BEGIN\r\n", "END.") == numbers(300000));
}

TEST_F(TerminalTest, APageThatFallsSilentIsNoLongerWaitedOn) {
  start_bash("silent");
  run("silent", "true");
  ASSERT_TRUE(terminals_.acknowledge_output("silent", 1));
  type("silent", "printf 'BEGIN\\n'; seq 1 100000; printf 'END%s\\n' .\n");
  std::string text = wait_for("silent", "END.", 30s);
  EXPECT_TRUE(between(text, "BEGIN\r\n", "END.") == numbers(100000));
}

TEST_F(TerminalTest, AcknowledgingAnUnknownSessionIsNoFailureAndABadIdIs) {
  EXPECT_TRUE(terminals_.acknowledge_output("gone", 10));
  EXPECT_FALSE(terminals_.acknowledge_output("bad id", 10));
}

// What the window sends for a paste at the input limit: its line breaks as CR, the Enter key's.
TEST_F(TerminalTest, APasteAtTheInputLimitWithEnterKeyLineBreaksReachesTheProgramWhole) {
  start_bash("limit");
  std::string paste;
  for (int line = 0; line < 10485; ++line) paste += std::string(99, 'x') + "\r";
  paste += std::string(75, 'y');
  ASSERT_EQ(paste.size(), 1048575u);
  // Pasted only once the command runs: what arrives while the shell still edits its line is
  // read with the line editor's settings, its CRs left as they are.
  type("limit", "stty -echo; printf 'READ%s\\n' Y; dd of=pasted status=none; stty echo\n");
  wait_for("limit", "READY\r\n");
  type("limit", paste);
  type("limit", "\x04\x04");
  run("limit", "true");
  std::string received = paste;
  std::replace(received.begin(), received.end(), '\r', '\n');
  EXPECT_TRUE(read_file(folder() / "pasted") == received);
}

}  // namespace
}  // namespace vellumark::testing
