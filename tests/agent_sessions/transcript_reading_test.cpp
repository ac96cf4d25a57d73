// Reading the lines appended to a transcript: whole lines only, a start inside a line, the
// first read of a large file, and the files it refuses.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agent_sessions/session_file_reads.h"
#include "agent_sessions/transcript_fixture.h"
#include "agent_sessions/transcript_increment.h"
#include "agent_sessions/transcript_lines.h"
#include "support/deep_json.h"

namespace vellumark::testing {
namespace {

using agent_sessions::LinePosition;

// The two vectors run in parallel: the number at an index belongs to the line at the same index.
struct Seen {
  std::vector<std::string> lines;
  std::vector<std::uint64_t> numbers;
};

// Appends to `seen` without clearing it, so each read takes a fresh one. The text is copied out of
// the view, which need not outlive the callback. A refused file gives an empty optional, unlike a
// read that merely finds no new line.
std::optional<agent_sessions::LinesRead> read_lines(const fs::path& path, LinePosition from,
                                                    Seen& seen) {
  return agent_sessions::read_complete_lines(path, from,
                                             [&](std::string_view line, std::uint64_t number) {
                                               seen.lines.emplace_back(line);
                                               seen.numbers.push_back(number);
                                             });
}

TEST(TranscriptLines, ALastLineWithoutItsLineFeedWaitsUntilTheAgentFinishesIt) {
  TempDir folder;
  fs::path file = folder / "t.jsonl";
  write_file(file, "first\nsecond\nthi");
  Seen seen;
  auto read = read_lines(file, {}, seen);
  ASSERT_TRUE(read);
  EXPECT_EQ(seen.lines, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(seen.numbers, (std::vector<std::uint64_t>{0, 1}));
  // "first" and "second" with their line feeds take 6 + 7 = 13 bytes. The stamp has the full size
  // of 16, so the gap of 3 is the unfinished "thi".
  EXPECT_EQ(read->end, (LinePosition{13, 2}));
  EXPECT_EQ(read->stamp.size, 16u);

  append_file(file, "rd\n");
  Seen more;
  // Passing the returned end back in is how reading goes on: "third" is read whole from byte 13,
  // and its number 2 follows from the count held in the position.
  read = read_lines(file, read->end, more);
  ASSERT_TRUE(read);
  EXPECT_EQ(more.lines, (std::vector<std::string>{"third"}));
  EXPECT_EQ(more.numbers, (std::vector<std::uint64_t>{2}));
  EXPECT_EQ(read->end, (LinePosition{19, 3}));

  Seen none;
  // Reading at the very end succeeds with no lines and leaves the position as it was.
  read = read_lines(file, read->end, none);
  ASSERT_TRUE(read);
  EXPECT_TRUE(none.lines.empty());
  EXPECT_EQ(read->end, (LinePosition{19, 3}));
}

TEST(TranscriptLines, AReadThatStartsInsideALineSkipsItsRestWithoutCountingIt) {
  TempDir folder;
  fs::path file = folder / "t.jsonl";
  struct Case {
    std::string content;
    std::uint64_t offset;
    std::vector<std::string> lines;
    std::uint64_t end;
  };
  // In the first content, "ef" starts at byte 5 and "gh" at byte 8. Offset 2 skips "cd" and its
  // line feed; offset 5 already stands at the start of a line, so nothing may be skipped; offset 9
  // is inside the last line, so the end moves to 11 with no line counted.
  for (const Case& c : std::vector<Case>{{"abcd\nef\ngh\n", 2, {"ef", "gh"}, 11},
                                         {"abcd\nef\ngh\n", 5, {"ef", "gh"}, 11},
                                         {"abcd\nef\ngh\n", 6, {"gh"}, 11},
                                         {"abcd\nef\ngh\n", 9, {}, 11},
                                         // A partial line that never ends consumes nothing.
                                         {"abcdef", 2, {}, 2}}) {
    write_file(file, c.content);
    Seen seen;
    auto read = read_lines(file, {c.offset, 0}, seen);
    ASSERT_TRUE(read) << c.offset;
    EXPECT_EQ(seen.lines, c.lines) << c.offset;
    // The first line handed over has number 0 even after a skipped rest. Cases without lines pass
    // here by default.
    EXPECT_EQ(seen.numbers.empty() ? 0 : seen.numbers.front(), 0u) << c.offset;
    EXPECT_EQ(read->end, (LinePosition{c.end, c.lines.size()})) << c.offset;
  }
}

TEST(TranscriptLines, ShrunkOrHugelyGrownFilesLinksFoldersAndFifosGiveNothing) {
  TempDir folder;
  fs::path file = folder / "t.jsonl";
  write_file(file, "line\n");
  fs::create_symlink(file, folder / "link.jsonl");
  fs::create_directory(folder / "folder.jsonl");
  // Opening a FIFO for reading normally blocks until a writer appears, and none does here, so the
  // read must refuse it without waiting or the test would hang.
  ASSERT_EQ(::mkfifo((folder / "fifo.jsonl").c_str(), 0600), 0);
  fs::path grown = folder / "grown.jsonl";
  write_file(grown, "");
  // Makes a file six bytes longer than the window, filled with zeros. From offset 5 one byte too
  // many is left and the read is refused; from offset 6 exactly one window is left, which is
  // accepted below.
  fs::resize_file(grown, agent_sessions::kTranscriptReadWindow + 6);

  struct Case {
    fs::path path;
    std::uint64_t offset;
  };
  // The first row starts at byte 6 of a 5-byte file, which is how a file that shrank since the
  // last read looks.
  for (const Case& c : std::vector<Case>{{file, 6},
                                         {grown, 5},
                                         {folder / "link.jsonl", 0},
                                         {folder / "folder.jsonl", 0},
                                         {folder / "fifo.jsonl", 0},
                                         {folder / "missing.jsonl", 0}}) {
    Seen seen;
    EXPECT_FALSE(read_lines(c.path, {c.offset, 0}, seen)) << c.path;
  }
  Seen seen;
  EXPECT_TRUE(read_lines(grown, {6, 0}, seen));
}

TEST(TranscriptLines, AFirstLoadStartsAtTheLast32MiB) {
  EXPECT_EQ(agent_sessions::first_read_offset(0), 0u);
  EXPECT_EQ(agent_sessions::first_read_offset(33'554'431), 0u);
  // A file of exactly 32 MiB is still read from its start; the offset is the size minus the window
  // only above that, so the unsigned subtraction can't wrap for smaller files.
  EXPECT_EQ(agent_sessions::first_read_offset(33'554'432), 0u);
  EXPECT_EQ(agent_sessions::first_read_offset(41'943'040), 8'388'608u);
}

TEST(TranscriptIncrement, LinesThatAreNotJsonOrNotUtf8GiveNoItemButAreCounted) {
  TempDir folder;
  fs::path file = folder / "t.jsonl";
  // The space after \xff also ends the escape, which would otherwise take in the "b" of "byte" as
  // another hex digit. The byte 0xFF occurs nowhere in valid UTF-8.
  write_file(file, claude_line("user", "hello") + "not json\n" +
                       "{\"type\":\"assistant\",\"message\":{\"content\":\"bad \xff byte\"}}\n" +
                       "\n" + claude_line("assistant", "hi there"));
  auto read = agent_sessions::read_transcript_increment(file, "claude", {});
  ASSERT_TRUE(read);
  ASSERT_EQ(read->items.size(), 2u);
  EXPECT_EQ(read->items[0].id, "transcript-0");
  EXPECT_EQ(read->items[0].text, "hello");
  // Ids come from the line number, not from the item's place in the list: the three lines passed
  // over, the empty one included, use up 1 to 3.
  EXPECT_EQ(read->items[1].id, "transcript-4");
  EXPECT_EQ(read->items[1].text, "hi there");
  EXPECT_EQ(read->end.lines, 5u);
  // The position moves past the lines that gave nothing, so a following read does not meet them
  // again.
  EXPECT_EQ(read->end.offset, fs::file_size(file));
}

// A line nested far past any record (a tool result kept whole, say) is passed over like a line
// that is not JSON, and the lines after it are read.
TEST(TranscriptIncrement, LinesNestedTooDeeplyGiveNoItemAndReadingGoesOn) {
  TempDir folder;
  fs::path file = folder / "t.jsonl";
  std::vector<std::string> deep = hostile_json_lines();
  write_file(file, claude_line("user", "hello") + deep[0] + "\n" + deep[1] + "\n" +
                       claude_line("assistant", "hi there"));
  auto read = agent_sessions::read_transcript_increment(file, "claude", {});
  ASSERT_TRUE(read);
  ASSERT_EQ(read->items.size(), 2u);
  EXPECT_EQ(read->items[1].text, "hi there");
  // All four lines count, the two deep ones included, though only the first and last gave items.
  EXPECT_EQ(read->end.lines, 4u);
  // Checks the parser by itself too: it reports such a line with an empty result instead of
  // throwing.
  for (const std::string& line : deep) EXPECT_FALSE(agent_sessions::parse_json_line(line));
}

}  // namespace
}  // namespace vellumark::testing
