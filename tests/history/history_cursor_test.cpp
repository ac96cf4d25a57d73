/*
 * Pins down the text that carries a paged history from one page to the next. A cursor is written
 * as JSON and read back, first on its own and then through resume_history_cursor, which also holds
 * it against the query and roots of the new request. Text that cannot be read and text that no
 * longer fits the request fail with the same error kind but different payloads. The last test goes
 * the whole way round, from next_history_cursor_text into a resume. The tests share one set of
 * roots and one sample cursor.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "history/history_cursor.h"

namespace vellumark {
namespace {

// The targets differ, so roots that were swapped or mixed up cannot compare equal.
const std::vector<HistoryRoot> kRoots = {{"HEAD", std::string(40, 'a')},
                                         {"refs/heads/main", std::string(40, 'b')}};

// Holds the values a text form loses most easily: quotes in the query, an empty lane, an empty
// label, and 18446744073709551615, the largest 64-bit unsigned number, which neither a signed
// integer nor a double can hold exactly.
HistoryCursor sample_cursor() {
  HistoryCursor cursor;
  cursor.query = "feature ~main \"x\"";
  cursor.roots = kRoots;
  cursor.offset = 200;
  cursor.lane_state.lanes = {std::string(40, 'c'), std::nullopt};
  cursor.lane_state.labels = {std::nullopt, std::string("main")};
  cursor.lane_state.reusable_at = {0, 18446744073709551615u};
  return cursor;
}

void expect_same(const HistoryCursor& a, const HistoryCursor& b) {
  EXPECT_EQ(a.query, b.query);
  EXPECT_EQ(a.roots, b.roots);
  EXPECT_EQ(a.offset, b.offset);
  EXPECT_EQ(a.lane_state, b.lane_state);
}

TEST(HistoryCursorText, WritesSixKeysInOrderAndReadsThemBack) {
  auto text = write_history_cursor_text(sample_cursor());
  ASSERT_TRUE(text) << text.error();
  // The whole text is compared, so key order, the absence of blanks and null for an empty lane or
  // label are all part of the format.
  EXPECT_EQ(
      *text,
      R"({"query":"feature ~main \"x\"","roots":[{"fullName":"HEAD","target":")" +
          std::string(40, 'a') + R"("},{"fullName":"refs/heads/main","target":")" +
          std::string(40, 'b') + R"("}],"offset":200,"lanes":[")" + std::string(40, 'c') +
          R"(",null],"laneBranchLabels":[null,"main"],"laneBranchReusableAt":[0,18446744073709551615]})");
  // White space around the value is accepted, unlike other trailing text: the " x" after an object
  // is refused further down.
  auto read = read_history_cursor_text("  \n" + *text + " \t\r\n");
  ASSERT_TRUE(read) << read.error();
  expect_same(*read, sample_cursor());
}

TEST(HistoryCursorText, LabelListsMayBeMissing) {
  auto object = read_history_cursor_text(R"({"query":"","roots":[],"offset":3,"lanes":[null]})");
  ASSERT_TRUE(object) << object.error();
  EXPECT_EQ(object->offset, 3u);
  EXPECT_EQ(object->lane_state.lanes.size(), 1u);
  EXPECT_TRUE(object->lane_state.labels.empty());
  EXPECT_TRUE(object->lane_state.reusable_at.empty());

  // The array form goes by position: query, roots, offset, lanes, then the optional labels. A root
  // is a pair here, and a target as short as "abc" is read without complaint.
  auto array = read_history_cursor_text(R"(["q",[["HEAD","abc"]],7,[]])");
  ASSERT_TRUE(array) << array.error();
  EXPECT_EQ(array->query, "q");
  EXPECT_EQ(array->roots, (std::vector<HistoryRoot>{{"HEAD", "abc"}}));
  EXPECT_EQ(array->offset, 7u);
  auto five = read_history_cursor_text(R"(["q",[],7,[],["main"]])");
  ASSERT_TRUE(five) << five.error();
  EXPECT_EQ(five->lane_state.labels, (std::vector<std::optional<std::string>>{"main"}));
}

TEST(HistoryCursorText, RefusedTexts) {
  // Besides text that is no JSON object or array, this covers a missing key, a root without a
  // target, a negative offset, text after the end, a repeated key, and arrays of three and seven
  // items, one too few and one too many.
  const std::vector<std::string> texts = {
      "",
      "   ",
      "not json",
      "{",
      "null",
      "42",
      R"("a string")",
      R"({"query":"","roots":[],"offset":0})",
      R"({"query":"","roots":[],"lanes":[]})",
      R"({"query":"","roots":[{"fullName":"HEAD"}],"offset":0,"lanes":[]})",
      R"({"query":"","roots":[],"offset":-1,"lanes":[]})",
      R"({"query":"","roots":[],"offset":0,"lanes":[]} x)",
      R"({"query":"","query":"","roots":[],"offset":0,"lanes":[]})",
      R"(["q",[],7])",
      R"(["q",[],7,[],[],[],"extra"])",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(read_history_cursor_text(text));
    // An empty query and no roots match what most of the well-formed texts say, so the refusal has
    // to come from reading the text and not from a comparison with the request.
    auto resumed = resume_history_cursor(text, "", {});
    ASSERT_FALSE(resumed);
    EXPECT_EQ(resumed.error().kind(), AppErrorKind::GitFailed);
    EXPECT_EQ(resumed.error().payload(), "commit history cursor is invalid");
  }
}

TEST(ResumeHistoryCursor, NoCursorStartsFresh) {
  // nullopt means the first page, whereas an empty string is a refused cursor. The query keeps its
  // outer blanks.
  auto state = resume_history_cursor(std::nullopt, " q ", kRoots);
  ASSERT_TRUE(state);
  EXPECT_EQ(state->query, " q ");
  EXPECT_EQ(state->roots, kRoots);
  EXPECT_EQ(state->offset, 0u);
  EXPECT_EQ(state->lane_state, LaneState{});
}

TEST(ResumeHistoryCursor, AcceptsOnlyTheSameQueryAndRoots) {
  HistoryCursor cursor = sample_cursor();
  std::string text = *write_history_cursor_text(cursor);
  // The unchanged request has to pass first; otherwise the refusals below would prove nothing.
  auto resumed = resume_history_cursor(text, cursor.query, kRoots);
  ASSERT_TRUE(resumed) << resumed.error().text();
  expect_same(*resumed, cursor);

  std::vector<HistoryRoot> moved = kRoots;
  moved[1].target = std::string(40, 'd');
  std::vector<HistoryRoot> renamed = kRoots;
  renamed[1].full_name = "refs/heads/master";
  std::vector<HistoryRoot> fewer = {kRoots[0]};
  std::vector<HistoryRoot> more = kRoots;
  more.push_back({"refs/heads/topic", std::string(40, 'e')});
  // The same roots in another order count as a change, so the comparison is by position.
  std::vector<HistoryRoot> reordered = {kRoots[1], kRoots[0]};
  struct Case {
    const char* name;
    std::string query;
    std::vector<HistoryRoot> roots;
  };
  const std::vector<Case> cases = {
      {"trailing blank", cursor.query + " ", kRoots},
      {"other case", "FEATURE ~main \"x\"", kRoots},
      {"moved root", cursor.query, moved},
      {"renamed root", cursor.query, renamed},
      {"vanished root", cursor.query, fewer},
      {"new root", cursor.query, more},
      {"reordered roots", cursor.query, reordered},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto changed = resume_history_cursor(text, c.query, c.roots);
    ASSERT_FALSE(changed);
    EXPECT_EQ(changed.error().kind(), AppErrorKind::GitFailed);
    // Stale is what tells a changed history from an unreadable cursor, since both are GitFailed.
    EXPECT_EQ(changed.error().git_failure(), GitFailure::Stale);
    EXPECT_EQ(changed.error().payload(), "commit history changed; reload from the first page");
  }
}

TEST(NextHistoryCursor, CarriesTheQueryRootsOffsetAndLanes) {
  LaneState lanes = sample_cursor().lane_state;
  auto text = next_history_cursor_text("q", kRoots, 401, lanes);
  ASSERT_TRUE(text) << text.error().text();
  // ordered_json keeps the keys as they stand in the text; plain nlohmann::json would sort them
  // and hide a wrong order.
  nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(*text);
  std::vector<std::string> keys;
  for (auto& [key, value] : parsed.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"query", "roots", "offset", "lanes", "laneBranchLabels",
                                            "laneBranchReusableAt"}));
  auto state = resume_history_cursor(*text, "q", kRoots);
  ASSERT_TRUE(state);
  EXPECT_EQ(state->offset, 401u);
  EXPECT_EQ(state->lane_state, lanes);
}

}  // namespace
}  // namespace vellumark
