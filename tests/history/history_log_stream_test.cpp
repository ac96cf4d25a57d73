// A long walk read as rev-list's order and records by id hands on the same records in the same
// order as git log's own walk, whatever the batch size and however far it is cut short.
#include "history/history_log_stream.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "history/history_record_read.h"
#include "history_fixture.h"
#include "support/temp_dir.h"
#include "working_tree/differential_harness.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::HistoryGraph;
using testing::kBase;

// TearDown hands these two back to set_history_stream_batches, so the tiny limits one test sets do
// not carry over into the next.
constexpr std::uint64_t kLongestLogWalk = 20'000;
constexpr std::size_t kRecordBatch = 4'096;

// Everything a record carries out of the walk, as one text.
std::string shown_streamed(const HistoryCommit& c) {
  std::string text = c.id + " " + c.short_id + " <" + c.author.name + " " + c.author.email + "> " +
                     std::to_string(c.author.time) + " [" + c.subject + "] [" + c.body +
                     "] parents";
  for (const std::string& parent : c.parents) text += " " + parent;
  for (const CommitReference& reference : c.references) text += " ref " + reference.name;
  return text;
}

std::vector<std::string> streamed(const fs::path& repository, std::span<const HistoryRoot> roots,
                                  const CommitDecorations& decorations,
                                  std::optional<std::uint64_t> max_count) {
  std::vector<std::string> records;
  auto walked = stream_history_records(
      repository, roots, decorations,
      [&](HistoryCommit&& record) -> Result<void> {
        records.push_back(shown_streamed(record));
        return {};
      },
      max_count);
  EXPECT_TRUE(walked) << walked.error().text();
  return records;
}

// Builds 144 commits: 20 on main, one that opens topic, 60 rounds of one commit on each, and
// merges in rounds 19, 39 and 59. The dates rise strictly in the order the commits are added
// (round 0: main +210, topic +215; round 1: main +220), so date order has no ties and two ways of
// reading can be compared record by record.
class HistoryLogStream : public ::testing::Test {
 protected:
  void SetUp() override {
    HistoryGraph graph;
    int main = graph.chain(-1, 20, kBase, 10);
    int topic = graph.chain(main, 1, kBase + 205);
    for (std::int64_t i = 0; i < 60; ++i) {
      main = graph.add({main}, kBase + 210 + i * 10);
      // Some topic commits carry a body of two lines and some an author outside ASCII, so a reader
      // that splits records in the wrong place gives a different text. add() puts the name's first
      // three bytes into the email: Ü takes two and n one, so no character is cut.
      topic = graph.add({topic}, kBase + 215 + i * 10,
                        i % 4 == 0 ? "subject " + std::to_string(i) + "\n\nbody line\nmore\n" : "",
                        i % 5 == 0 ? "Ünïcode Author" : "Fixture Author");
      if (i % 20 == 19) main = graph.add({main, topic}, kBase + 218 + i * 10, "merge\n");
    }
    graph.ref("refs/heads/main", main);
    graph.ref("refs/heads/topic", topic);
    fs::create_directories(repository_);
    graph.write(repository_);
    for (const std::string name : {"refs/heads/main", "refs/heads/topic"}) {
      std::string target = testing::git_in(repository_, {"rev-parse", name}).out;
      // rev-parse ends its answer with a line feed, which would become part of the id. If there is
      // nothing else in the answer, find_last_not_of gives npos, npos + 1 is 0 and the text is
      // emptied.
      target.erase(target.find_last_not_of('\n') + 1);
      roots_.push_back({name, target});
    }
    CommitReference topic_branch;
    topic_branch.name = "topic";
    // Relies on the loop above having stored topic second. One commit alone is decorated, so a
    // reference that one way of reading misplaces shows up as a difference.
    decorations_[roots_[1].target] = {topic_branch};
  }
  void TearDown() override { set_history_stream_batches(kLongestLogWalk, kRecordBatch); }

  testing::IsolatedGitEnvironment environment_;
  testing::TempDir root_;
  fs::path repository_ = root_.path() / "repo";
  std::vector<HistoryRoot> roots_;
  CommitDecorations decorations_;
};

TEST_F(HistoryLogStream, ReadsByIdAnswerAsGitLogDoes) {
  std::vector<std::string> by_log = streamed(repository_, roots_, decorations_, std::nullopt);
  ASSERT_EQ(by_log.size(), 144U);
  struct Case {
    std::uint64_t longest_log_walk;
    std::size_t record_batch;
    std::optional<std::uint64_t> max_count;
  };
  // The batches cut the 144 records in different places: one at a time, by 7 with a rest of 4 (20
  // * 7 = 140), and in one batch that fits exactly. The counts stop inside a batch (33 = 6 * 5 +
  // 3), one past a limit of 10, at the last record, and beyond it.
  for (const Case& c : std::vector<Case>{{0, 4'096, std::nullopt},
                                         {0, 1, std::nullopt},
                                         {0, 7, std::nullopt},
                                         {0, 144, std::nullopt},
                                         {0, 5, 33},
                                         {10, 16, 11},
                                         {0, 3, 144},
                                         {0, 3, 1'000}}) {
    SCOPED_TRACE(::testing::Message()
                 << "batch " << c.record_batch << ", at most " << c.max_count.value_or(0));
    set_history_stream_batches(c.longest_log_walk, c.record_batch);
    std::vector<std::string> expected = by_log;
    // Shortens only: resizing to 1'000 would pad the expected list with empty records.
    if (c.max_count && *c.max_count < expected.size()) expected.resize(*c.max_count);
    EXPECT_EQ(streamed(repository_, roots_, decorations_, c.max_count), expected);
  }
}

TEST_F(HistoryLogStream, AConsumerThatStopsEndsTheWalkWithItsError) {
  // With batches of 4 the tenth record is the second of the third batch, so the consumer stops in
  // the middle of one. That taken stays at 10 shows that records 11 and 12 were not handed on.
  set_history_stream_batches(0, 4);
  int taken = 0;
  auto walked = stream_history_records(repository_, roots_, decorations_,
                                       [&](HistoryCommit&&) -> Result<void> {
                                         if (++taken == 10)
                                           return std::unexpected(AppError::git_failed("enough"));
                                         return {};
                                       });
  ASSERT_FALSE(walked);
  EXPECT_EQ(walked.error().text(), AppError::git_failed("enough").text());
  EXPECT_EQ(taken, 10);
}

// Ids of a walk go to git listed on its standard input, anything else on the command line: both
// give each commit once in the order first asked, and a name like an option is no option.
TEST_F(HistoryLogStream, RecordsByIdFollowTheListWhateverTheNames) {
  const std::string main = roots_[0].target;
  const std::string topic = roots_[1].target;
  const auto ids_of = [&](std::vector<std::string> asked) {
    auto read = read_cli_history_records_by_id(repository_, asked, decorations_);
    std::vector<std::string> ids;
    if (!read) return std::vector<std::string>{"failed: " + read.error().text()};
    for (const HistoryCommit& record : *read) ids.push_back(record.id);
    return ids;
  };
  EXPECT_EQ(ids_of({topic, main, topic}), (std::vector<std::string>{topic, main}));
  // The short id and the full one name the same commit, so a duplicate has to be recognised by the
  // commit found and not by the text asked for.
  EXPECT_EQ(ids_of({main.substr(0, 12), "topic", main}), (std::vector<std::string>{main, topic}));
  // Read as an option, --all would list commits; read as a name it finds none, which leaves the
  // single "failed: " entry.
  const std::vector<std::string> option_like = ids_of({"--all"});
  ASSERT_EQ(option_like.size(), 1U);
  EXPECT_TRUE(option_like.front().starts_with("failed: ")) << option_like.front();
}

}  // namespace
}  // namespace vellumark
