#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "claude/claude_session_fixture.h"
#include "claude/claude_stdin_messages.h"
#include "claude/claude_user_turns.h"
#include "claude/descriptor_pipe.h"

namespace vellumark::claude {
namespace {

using testing::ClaudeSessions;
using testing::Pipe;
using testing::StandInClaude;

// Reads until `count` lines have arrived (the writer writes on its own thread). Only the bytes of
// each read are counted: counting the whole text after every read is quadratic in megabytes.
std::string read_lines(int fd, std::size_t count) {
  std::string read;
  char buffer[65536];
  std::size_t lines = 0;
  while (lines < count) {
    ssize_t n = ::read(fd, buffer, sizeof(buffer));
    // The end of the pipe or a read error stops the loop early, so the caller gets short text and
    // its comparison fails instead of hanging.
    if (n <= 0) break;
    read.append(buffer, static_cast<std::size_t>(n));
    lines += static_cast<std::size_t>(std::count(buffer, buffer + n, '\n'));
  }
  return read;
}

SharedStdinWriter started_writer(platform::UniqueFd pipe) {
  auto writer = ClaudeStdinWriter::start(std::move(pipe));
  // The message is evaluated only when the check fails, so error() is not called on a writer that
  // started.
  EXPECT_TRUE(writer) << writer.error();
  return writer ? *writer : nullptr;
}

TEST(ClaudeStdinWriter, LinesOfConcurrentWritersArriveWholeAndInOrder) {
  Pipe pipe;
  SharedStdinWriter writer = started_writer(std::move(pipe.write_end));
  constexpr std::size_t kLinesEach = 40;
  // Lines far larger than the pipe's buffer, so a write is always cut in pieces.
  auto line_of = [](char mark, std::size_t index) {
    // For example, the first line of 'a' is 100000 letters, then "0" and a line feed. The mark
    // tells whose line it is and the index gives its place.
    return std::string(100'000, mark) + std::to_string(index) + "\n";
  };
  std::vector<std::thread> writers;
  for (char mark : {'a', 'b'}) {
    writers.emplace_back([&, mark] {
      for (std::size_t i = 0; i < kLinesEach; ++i) {
        ASSERT_TRUE(writer->queue_line(line_of(mark, i)));
      }
    });
  }
  // Reading starts before the join, so the pipe drains while both threads are still queueing their
  // 8 MB.
  std::string all = read_lines(pipe.read_end.get(), 2 * kLinesEach);
  for (std::thread& thread : writers) thread.join();
  // Holds the next index expected from each thread. Lines of the two may interleave freely, but
  // each thread's own must arrive as 0, 1, 2 and so on.
  std::map<char, std::size_t> next = {{'a', 0}, {'b', 0}};
  std::size_t at = 0;
  while (at < all.size()) {
    std::size_t end = all.find('\n', at);
    ASSERT_NE(end, std::string::npos) << "a line was cut";
    std::string line = all.substr(at, end + 1 - at);
    char mark = line[0];
    // A rebuilt line must match in full, which catches foreign bytes, lost bytes and wrong order
    // at once.
    ASSERT_EQ(line, line_of(mark, next[mark])) << "lines mixed";
    ++next[mark];
    at = end + 1;
  }
  EXPECT_EQ(next, (std::map<char, std::size_t>{{'a', kLinesEach}, {'b', kLinesEach}}));
}

TEST(ClaudeStdinWriter, AFailedWriteFailsEveryLaterMessage) {
  Pipe pipe;
  SharedStdinWriter writer = started_writer(std::move(pipe.write_end));
  pipe.read_end.reset();  // Claude Code is gone
  // The write happens on the writer's thread; the message that hit the closed pipe was queued.
  EXPECT_TRUE(writer->queue_line("{}\n"));
  // Polls until the writer's thread has met the closed pipe. From then on the error is kept, and
  // the next call must return it.
  EXPECT_TRUE(testing::eventually([&] { return !writer->queue_line("{}\n"); }));
  EXPECT_EQ(writer->queue_line("{}\n"),
            testing::void_failure("failed to send Claude message: Broken pipe (os error 32)"));
}

TEST(ClaudeStdinWriter, CloseEndsAWriteThatWaitsForAReaderThatNeverReads) {
  Pipe pipe;
  SharedStdinWriter writer = started_writer(std::move(pipe.write_end));
  // 4 MiB is more than the pipe takes, so with nobody reading the write is stuck partway when
  // close() is called. If close() waited for that write, the test would never finish.
  EXPECT_TRUE(writer->queue_line(std::string(4 << 20, 'x') + "\n"));
  writer->close();
  EXPECT_FALSE(writer->queue_line("{}\n"));
}

TEST(ClaudeStdinMessages, TheUsageRequestAndUserMessagesAreCompactSortedLines) {
  Pipe pipe;
  SharedStdinWriter writer = started_writer(std::move(pipe.write_end));
  ASSERT_TRUE(request_claude_rate_limits(*writer));
  ASSERT_TRUE(write_claude_message(*writer, claude_user_message("say \"hi\"\nthen go")));
  ASSERT_TRUE(write_claude_message(*writer, claude_user_message("")));
  // Text that is not UTF-8 is refused before anything is queued.
  auto refused = write_claude_message(*writer, claude_user_message("\xff"));
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("failed to encode Claude message: ")) << refused.error();
  // Keys come out sorted, for example "content" before "role" and "message" before "type". Quotes
  // and line feeds inside the text are escaped, so each message stays on one line.
  EXPECT_EQ(read_lines(pipe.read_end.get(), 3),
            "{\"request\":{\"skip_behaviors\":true,\"subtype\":\"get_usage\"},"
            "\"request_id\":\"vellumark-rate-limits\",\"type\":\"control_request\"}\n"
            "{\"message\":{\"content\":[{\"text\":\"say \\\"hi\\\"\\nthen go\",\"type\":\"text\"}],"
            "\"role\":\"user\"},\"type\":\"user\"}\n"
            "{\"message\":{\"content\":[{\"text\":\"\",\"type\":\"text\"}],"
            "\"role\":\"user\"},\"type\":\"user\"}\n");
}

// The log is split at line feeds, so these expected lines carry none.
const std::string kUsageRequest =
    R"({"request":{"skip_behaviors":true,"subtype":"get_usage"},)"
    R"("request_id":"vellumark-rate-limits","type":"control_request"})";
const std::string kHello =
    R"({"message":{"content":[{"text":"hello","type":"text"}],"role":"user"},"type":"user"})";

TEST(ClaudeUserTurns, ATurnReachesTheRunningSessionAfterTheUsageRequest) {
  StandInClaude claude(testing::stand_in::kLogInput);
  ClaudeSessions sessions;
  ASSERT_TRUE(sessions.start(claude.start("turns")));
  // The options are not used: an object, null or nothing give the same line.
  for (const nlohmann::ordered_json& options :
       {nlohmann::ordered_json{{"model", "x"}}, nlohmann::ordered_json(nullptr)}) {
    ASSERT_TRUE(
        send_claude_user_message(*sessions.registry, sessions.shell, "turns", "hello", options));
  }
  // Three lines are one usage request and two turns. The test never asks for the usage request, so
  // the session sends it by itself, ahead of the first turn.
  ASSERT_TRUE(claude.received(3));
  EXPECT_EQ(claude.input_lines(), (std::vector<std::string>{kUsageRequest, kHello, kHello}));
}

TEST(ClaudeUserTurns, AnUnknownOrInterruptedSessionIsNotRunning) {
  StandInClaude claude(testing::stand_in::kLogInput);
  ClaudeSessions sessions;
  const testing::VoidOutcome not_running = testing::void_failure("Claude session is not running");
  EXPECT_EQ(send_claude_user_message(*sessions.registry, sessions.shell, "turns", "hello", nullptr),
            not_running);
  ASSERT_TRUE(sessions.start(claude.start("turns")));
  // An interrupt ends the whole session, not just the turn: afterwards a message is refused as for
  // an unknown id, and a second interrupt finds nothing running.
  ASSERT_TRUE(interrupt_claude_code_turn(*sessions.registry, "turns"));
  EXPECT_EQ(send_claude_user_message(*sessions.registry, sessions.shell, "turns", "hello", nullptr),
            not_running);
  EXPECT_EQ(interrupt_claude_code_turn(*sessions.registry, "turns"),
            testing::void_failure("Claude turn is not running"));
}

TEST(ClaudeUserTurns, AMegabyteTurnToAChildThatNeverReadsReturnsAndTheStopStillEndsIt) {
  StandInClaude claude(testing::stand_in::kHang);
  ClaudeSessions sessions;
  ASSERT_TRUE(sessions.start(claude.start("hung")));
  ASSERT_TRUE(claude.started());
  std::string megabyte(1 << 20, 'm');
  // Far more than the pipe holds: a write on this thread would never return.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(
        send_claude_user_message(*sessions.registry, sessions.shell, "hung", megabyte, nullptr));
  }
  // What it never takes piles up only to a bound; past it a turn is refused.
  testing::VoidOutcome sent;
  std::size_t queued = 3;
  // A default outcome counts as success, so the loop is entered. The cap of 200 turns a queue
  // without a bound into a failed comparison below instead of an endless loop.
  while (sent && queued < 200) {
    sent = send_claude_user_message(*sessions.registry, sessions.shell, "hung", megabyte, nullptr);
    ++queued;
  }
  EXPECT_EQ(sent, testing::void_failure(
                      "failed to send Claude message: Claude Code is not reading its input"));
  // The shift turns the bound from bytes into mebibytes, the size of one turn's text. The count
  // includes the refused turn, so refusal may not come before about that much was queued.
  EXPECT_GE(queued, kStdinQueueBound >> 20);
  pid_t pid = claude.pid();
  // The writer still holds megabytes that the child will never take, and the stop must get past
  // them to end the process.
  ASSERT_TRUE(stop_claude_code_session(*sessions.registry, "hung"));
  EXPECT_TRUE(testing::processes_end({pid}, std::chrono::seconds(30)));
}

}  // namespace
}  // namespace vellumark::claude
