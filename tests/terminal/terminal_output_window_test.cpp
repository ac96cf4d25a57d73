#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string_view>
#include <thread>

#include "terminal/terminal_output_window.h"

namespace vellumark::terminal {
namespace {

using namespace std::chrono_literals;

TEST(TerminalOutputWindow, APageThatNeverAcknowledgedIsNotWaitedOn) {
  TerminalOutputWindow window(8, 10s);
  window.sent(100);
  EXPECT_FALSE(window.acknowledging());
  EXPECT_TRUE(window.wait_for_room());
}

TEST(TerminalOutputWindow, PastTheBoundTheSenderWaitsUntilTheEmulatorCaughtUp) {
  TerminalOutputWindow window(8, 10s);
  window.acknowledge(0);
  window.sent(20);
  std::atomic<bool> done{false};
  std::thread sender([&] {
    EXPECT_TRUE(window.wait_for_room());
    done = true;
  });
  window.acknowledge(5);
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(done);  // 15 still outstanding
  window.acknowledge(7);
  sender.join();
  EXPECT_TRUE(done);
}

TEST(TerminalOutputWindow, APageSilentForItsPatienceIsLetGoUntilItAcknowledgesAgain) {
  TerminalOutputWindow window(8, 50ms);
  window.acknowledge(0);
  window.sent(20);
  EXPECT_TRUE(window.wait_for_room());
  EXPECT_FALSE(window.acknowledging());
  // A late acknowledgement of the old output starts the count again from nothing.
  window.acknowledge(20);
  EXPECT_TRUE(window.acknowledging());
  window.sent(8);
  EXPECT_TRUE(window.wait_for_room());
}

TEST(TerminalOutputWindow, AbandoningReleasesAWaitingSender) {
  TerminalOutputWindow window(8, 10s);
  window.acknowledge(0);
  window.sent(20);
  std::atomic<bool> room{true};
  std::thread sender([&] { room = window.wait_for_room(); });
  window.abandon();
  sender.join();
  EXPECT_FALSE(room);
}

TEST(TerminalOutputWindow, LengthIsCountedInUtf16CodeUnits) {
  struct Case {
    std::string_view text;
    std::size_t length;
  };
  for (auto [text, length] : {Case{"", 0}, Case{"abc", 3}, Case{"caf\xc3\xa9", 4},
                              Case{"\xe2\x82\xac", 1}, Case{"\xf0\x9f\x98\x80!", 3}}) {
    EXPECT_EQ(utf16_length(text), length) << text;
  }
}

}  // namespace
}  // namespace vellumark::terminal
