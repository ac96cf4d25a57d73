/*
 * Checks how the end of a child's standard error is collected, and how that text decides the
 * capability verdict for a session that never confirmed its protocol. The tail tests push bytes
 * through a real pipe while the tail drains it, then compare the cleaned text. The verdict tests
 * pass text straight to the recording function and look at what the fake hooks received.
 */
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "claude/claude_stream.h"
#include "claude/claude_stream_fake_hooks.h"
#include "platform/descriptor_io.h"
#include "platform/unique_fd.h"
#include "text/utf8.h"

namespace vellumark::claude {
namespace {

constexpr std::size_t kKept = std::size_t{64} * 1024;
// Eighty times what is kept, and far more than a pipe holds by default, so the writer can finish
// only if the tail reads all along.
constexpr std::size_t kFlood = std::size_t{5} * 1024 * 1024;

// Starts the tail on a pipe, then writes the bytes from a thread of its own while the tail
// drains, and gives what the tail kept.
std::string tail_of(const std::string& bytes) {
  int fds[2];
  EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  platform::UniqueFd write_end(fds[1]);
  auto tail = ClaudeStderrTail::start(platform::UniqueFd(fds[0]));
  // The thread's lambda takes over the write end, so the descriptor closes with it and the tail
  // can see the end of its input.
  std::thread writer([&bytes, fd = std::move(write_end)] {
    EXPECT_TRUE(platform::write_descriptor(fd.get(), bytes).has_value());
  });
  writer.join();
  return tail->finish();
}

TEST(ClaudeStderrTailTest, NonBlankLinesAreJoinedWithLineFeeds) {
  // The spaces, the tab and the ideographic space (e3 80 80) count as blank. The error line loses
  // its carriage return, and the last line is kept though no line feed ends it.
  EXPECT_EQ(tail_of("\n   \nerror: unknown option '--x'\r\n\t\n\xe3\x80\x80\nsee --help"),
            "error: unknown option '--x'\nsee --help");
}

TEST(ClaudeStderrTailTest, OnlyBlankLinesGiveNothing) {
  EXPECT_EQ(tail_of("\n \t \r\n\n"), "");
  EXPECT_EQ(tail_of(""), "");
}

TEST(ClaudeStderrTailTest, UnreadableLinesAreSkipped) {
  // The byte ff cannot occur in UTF-8, so its line is dropped while both neighbours survive.
  EXPECT_EQ(tail_of("one\n\xff\ntwo\n"), "one\ntwo");
}

TEST(ClaudeStderrTailTest, AFloodIsDrainedWhileItIsWrittenAndOnlyItsEndKept) {
  std::string flood;
  for (int line = 0; flood.size() < kFlood; ++line) {
    flood += fmt::format("warning {:07}: something went on and on\n", line);
  }
  flood += "the last line\n";
  const std::string kept = tail_of(flood);
  EXPECT_LE(kept.size(), kKept);
  // Each warning line is 42 bytes, so dropping a first line that was cut costs less than that,
  // well within the slack of 100.
  EXPECT_GT(kept.size(), kKept - 100);
  EXPECT_TRUE(kept.ends_with("\nthe last line"));
  // What is kept is the flood's own end, whole lines only.
  const std::string flood_end = flood.substr(flood.size() - kept.size() - 1, kept.size());
  // The kept text lacks the flood's final line feed, so the matching piece of the flood starts one
  // byte earlier than its size alone would suggest.
  EXPECT_EQ(kept, flood_end);
  EXPECT_TRUE(kept.starts_with("warning "));
}

TEST(ClaudeStderrTailTest, ALineThatNeverEndsKeepsItsEndInWholeCharacters) {
  std::string flood;
  while (flood.size() < kFlood) flood += "\xc3\xa9";
  // The single byte makes the total odd: the last 65536 bytes of 5242881 begin at offset 5177345,
  // in the middle of a two-byte character that has to be trimmed.
  flood += "x";
  const std::string kept = tail_of(flood);
  EXPECT_LE(kept.size(), kKept);
  EXPECT_GT(kept.size(), kKept - 8);
  EXPECT_TRUE(text::is_valid_utf8(kept));
  EXPECT_TRUE(kept.ends_with("\xc3\xa9\xc3\xa9x"));
  // Lines are kept whole or not at all: a line after it leaves no room for the long one.
  EXPECT_EQ(tail_of(flood + "\nend"), "end");
}

struct VerdictCase {
  std::string name;
  std::string stderr_text;
  std::string status;
  std::string sentence;
};

class UnconfirmedSessionTest : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(UnconfirmedSessionTest, TheStandardErrorTextDecidesTheVerdict) {
  testing::FakeReaderHooks hooks;
  record_unconfirmed_claude_session(hooks, GetParam().stderr_text);
  const std::vector<testing::RecordedCapability> expected{
      {"claude_session", GetParam().status, GetParam().sentence}};
  // Comparing the whole list also shows that exactly one capability was recorded.
  EXPECT_EQ(hooks.capabilities, expected);
}

const std::string kRejected = "Claude Code rejected a required CLI option.";
const std::string kUnconfirmed =
    "The session ended before Claude Code confirmed its stream-json protocol.";

// The match is not fully case-blind: "unknown option" and "Unknown option" are rejections, while
// the all-capitals text stays unverified, as does empty text. The last argument names each case
// after its name field, which must therefore be a valid test name.
INSTANTIATE_TEST_SUITE_P(
    Texts, UnconfirmedSessionTest,
    ::testing::Values(VerdictCase{"LowerCase", "error: unknown option '--permission-prompt-tool'",
                                  "unsupported", kRejected},
                      VerdictCase{"Capitalised", "Unknown option: --foo", "unsupported", kRejected},
                      VerdictCase{"Unrecognized", "claude: unrecognized option '--bar'",
                                  "unsupported", kRejected},
                      VerdictCase{"OtherCase", "UNKNOWN OPTION", "unverified", kUnconfirmed},
                      VerdictCase{"OtherText", "Error: not logged in", "unverified", kUnconfirmed},
                      VerdictCase{"Nothing", "", "unverified", kUnconfirmed}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace vellumark::claude
