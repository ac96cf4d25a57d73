/*
 * Checks the bounded buffer between a reader that appends terminal output and a sender that takes
 * it. Output must keep its order and its characters whole, a reader at the bound must be released
 * by a take or by abandon, and take returns nullopt once the backlog is ended and empty.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "terminal/terminal_output_backlog.h"

namespace vellumark::terminal {
namespace {

TEST(TerminalOutputBacklog, PiledUpReadsAreTakenAsOnePieceInOrder) {
  TerminalOutputBacklog backlog(100);
  backlog.append("one ");
  backlog.append("two ");
  backlog.append("three");
  EXPECT_EQ(backlog.take(), "one two three");
  backlog.end();
  EXPECT_EQ(backlog.take(), std::nullopt);
}

TEST(TerminalOutputBacklog, ALimitedTakeEndsAtACharacterBoundary) {
  TerminalOutputBacklog backlog(100);
  // The literal is split because "\xac" followed directly by "cd" would be read as one longer hex
  // escape.
  backlog.append(
      "ab\xe2\x82\xac"
      "cd");
  // Three bytes would cut the three-byte character after its first, so this take stops at two and
  // the next returns the character whole.
  EXPECT_EQ(backlog.take(3), "ab");
  EXPECT_EQ(backlog.take(3), "\xe2\x82\xac");
  EXPECT_EQ(backlog.take(3), "cd");
}

TEST(TerminalOutputBacklog, PastTheBoundTheReaderWaitsUntilThePageTookTheOutput) {
  TerminalOutputBacklog backlog(8);
  backlog.append("12345678");
  std::atomic<bool> room{false};
  std::thread reader([&] { room = backlog.wait_for_room(); });
  // The reader cannot go on before the sender took what is there.
  EXPECT_EQ(backlog.take(), "12345678");
  reader.join();
  EXPECT_TRUE(room);
}

TEST(TerminalOutputBacklog, AbandoningReleasesAWaitingReaderAndTheSenderGetsTheRest) {
  TerminalOutputBacklog backlog(4);
  backlog.append("full");
  // Starts as the opposite of the expected result, so the check passes only if the thread stored
  // false.
  std::atomic<bool> room{true};
  std::thread reader([&] { room = backlog.wait_for_room(); });
  backlog.abandon();
  reader.join();
  EXPECT_FALSE(room);
  backlog.end();
  EXPECT_EQ(backlog.take(), "full");
  EXPECT_EQ(backlog.take(), std::nullopt);
}

}  // namespace
}  // namespace vellumark::terminal
