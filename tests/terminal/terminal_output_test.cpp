// What a terminal's program writes reaches the page whole and in order, however it is cut into
// reads and however fast it comes; input reaches the program whole, however slowly it reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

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

// What the window sends for a paste at the input limit: its line breaks as CR, the Enter key's.
TEST_F(TerminalTest, APasteAtTheInputLimitWithEnterKeyLineBreaksReachesTheProgramWhole) {
  start_bash("limit");
  std::string paste;
  for (int line = 0; line < 10485; ++line) paste += std::string(99, 'x') + "\r";
  paste += std::string(75, 'y');
  ASSERT_EQ(paste.size(), 1048575u);
  type("limit", "stty -echo; dd of=pasted status=none; stty echo\n");
  type("limit", paste);
  type("limit", "\x04\x04");
  run("limit", "true");
  std::string received = paste;
  std::replace(received.begin(), received.end(), '\r', '\n');
  EXPECT_TRUE(read_file(folder() / "pasted") == received);
}

}  // namespace
}  // namespace vellumark::testing
