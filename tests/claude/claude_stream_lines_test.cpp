/*
 * Checks how read_claude_lines cuts a byte stream into lines: where a line ends, which carriage
 * returns are removed, and what happens to bytes that are not UTF-8 and to lines longer than one
 * read. Each test hands its bytes to lines_of, which sends them through a real pipe and collects
 * the lines the callback receives.
 */
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "claude/claude_stream.h"
#include "claude/descriptor_pipe.h"
#include "platform/descriptor_io.h"
#include "platform/unique_fd.h"

namespace vellumark::claude {
namespace {

using testing::Pipe;

// The lines of the bytes, written by a thread of their own while the reader reads.
std::vector<std::string> lines_of(const std::string& bytes) {
  Pipe pipe;
  // A pipe holds a limited number of bytes, so writing a large input on the reading thread could
  // block for good. The closure owns the write end, and its destruction as the thread ends gives
  // the reader its end of file. The bytes are only borrowed, so the join must come before the
  // return.
  std::thread writer([&bytes, fd = std::move(pipe.write_end)] {
    EXPECT_TRUE(platform::write_descriptor(fd.get(), bytes).has_value());
  });
  std::vector<std::string> lines;
  read_claude_lines(pipe.read_end.get(),
                    [&lines](std::string_view line) { lines.emplace_back(line); });
  writer.join();
  return lines;
}

struct FramingCase {
  std::string name;
  std::string bytes;
  std::vector<std::string> lines;
};

class LineFramingTest : public ::testing::TestWithParam<FramingCase> {};

TEST_P(LineFramingTest, LineFeedsEndLines) {
  EXPECT_EQ(lines_of(GetParam().bytes), GetParam().lines);
}

// One carriage return goes per line feed: "\r\r\n" leaves "\r". In the invalid case \xc3 needs a
// continuation byte but meets '(', so that whole line is dropped and "after" still arrives.
INSTANTIATE_TEST_SUITE_P(
    Streams, LineFramingTest,
    ::testing::Values(
        FramingCase{"Empty", "", {}}, FramingCase{"LineFeeds", "a\nb\n", {"a", "b"}},
        FramingCase{"CarriageReturnBeforeLineFeed", "a\r\nb\r\n", {"a", "b"}},
        FramingCase{"CarriageReturnElsewhereStays", "a\rb\n\r\r\n", {"a\rb", "\r"}},
        FramingCase{"EmptyLinesAreLines", "\n\na\n", {"", "", "a"}},
        FramingCase{"LastLineWithoutLineFeed", "a\nlast", {"a", "last"}},
        FramingCase{"InvalidUtf8IsSkipped", "ok\n\xff\xfe\nbad \xc3(\nafter\n", {"ok", "after"}},
        FramingCase{
            "CharactersStayWhole", "caf\xc3\xa9 \xe2\x9c\x93\n", {"caf\xc3\xa9 \xe2\x9c\x93"}}),
    [](const auto& info) { return info.param.name; });

TEST(ClaudeStreamLinesTest, ALineOfAMegabyteArrivesWhole) {
  const std::string big = "{\"type\":\"assistant\",\"pad\":\"" + std::string(1 << 20, 'x') + "\"}";
  const auto lines = lines_of("first\n" + big + "\r\nnext\n");
  ASSERT_EQ(lines.size(), 3U);
  EXPECT_EQ(lines[0], "first");
  EXPECT_EQ(lines[1], big);
  EXPECT_EQ(lines[2], "next");
}

TEST(ClaudeStreamLinesTest, ACharacterSplitBetweenReadsStaysWhole) {
  // 8,191 bytes, then a two-byte character across the first read's end.
  const std::string line = std::string(8'191, 'a') + "\xc3\xa9";
  EXPECT_EQ(lines_of(line + "\n"), std::vector<std::string>{line});
}

}  // namespace
}  // namespace vellumark::claude
