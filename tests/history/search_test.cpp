/*
 * Checks commit search against a second, simpler filter that works on the output of git log. The
 * suite builds one linear history once and parses its log into a shared list, newest commit first;
 * the fixture's tests then run the real search and compare ids and their order with what the
 * simple filter picks from that list. They leave the shared repository as it is, so they can run
 * in any order. The test that changes git settings builds a repository of its own, and the last
 * one checks the preparation of the search text alone.
 */
#include "history/commit_search.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "history/history_call_opening.h"
#include "history/history_filter.h"
#include "history_fixture.h"
#include "working_tree/differential_harness.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::git_in;
using testing::HistoryGraph;
using testing::kBase;
using testing::TempDir;

// Not a multiple of 500, so that reading in pages of 500 ends with a partly filled page.
constexpr int kCommits = 1'234;

// What a commit of the fixture looks like to the reference filter below.
struct LoggedCommit {
  // body is filled from git's %B, the whole message, so it contains the subject line as well.
  std::string id, author, email, subject, body;
};

std::string ascii_lower(std::string text) {
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // the bytes of UTF-8 text can be where char is signed.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

class CommitSearch : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    environment_ = new testing::IsolatedGitEnvironment();
    root_ = new TempDir();
    HistoryGraph graph;
    int tip = -1;
    for (int i = 0; i < kCommits; ++i) {
      // The remainders decide which searches hit: 3, 13, 23 are "Fix crash", and 5, 102, 199 end
      // in "release". Both hold for commit 393 alone, as the next would be 1363.
      std::string subject =
          i % 10 == 3 ? "Fix crash " + std::to_string(i) : "change " + std::to_string(i);
      if (i % 97 == 5) subject += " release";
      std::string body =
          i % 13 == 0 ? "\n\nThe hidden word zebra" + std::to_string(i % 5) + "\n" : "\n";
      if (i == 600) subject = "mentions 1a2b3c4 and sha:xyz";
      std::vector<int> parents;
      if (tip >= 0) parents.push_back(tip);
      tip = graph.add(parents, kBase + std::int64_t{i} * 60, subject + body,
                      i % 3 == 0 ? "Alice" : "Bob");
    }
    graph.ref("refs/heads/main", tip);
    graph.write(root_->path());
    // Every field ends in a null byte because messages contain newlines. Git also ends each record
    // with a newline, which lands at the front of the next record's id and is why the fields are
    // stripped below.
    std::string log = git_in(root_->path(), {"log", "--date-order",
                                             "--format=%H%x00%an%x00%ae%x00%s%x00%B%x00", "main"})
                          .out;
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t nul; (nul = log.find('\0', start)) != std::string::npos; start = nul + 1)
      fields.push_back(log.substr(start, nul - start));
    for (std::size_t i = 0; i + 5 <= fields.size(); i += 5) {
      auto strip = [](std::string text) {
        while (!text.empty() && text.front() == '\n') text.erase(0, 1);
        return trimmed(text);
      };
      logged_->push_back({strip(fields[i]), strip(fields[i + 1]), strip(fields[i + 2]),
                          strip(fields[i + 3]), strip(fields[i + 4])});
    }
  }
  static void TearDownTestSuite() {
    delete root_;
    delete environment_;
    // Emptied but not freed: the list is allocated where it is defined, not in the set-up, so a
    // repeated run of the suite must find it empty or the commits would be listed twice.
    logged_->clear();
  }

  // The matches the rules give, computed straight from git log.
  static std::vector<std::string> expected(const std::string& raw, bool include_body,
                                           const std::string& message_term = "") {
    std::string q = raw;
    // For text of spaces alone find_first_not_of gives npos, so everything is erased; the next
    // line then computes npos + 1 = 0 and erases nothing.
    q.erase(0, q.find_first_not_of(' '));
    q.erase(q.find_last_not_of(' ') + 1);
    q = ascii_lower(q);
    std::vector<std::string> ids;
    if (q.empty()) return ids;
    bool prefixed = q.starts_with("sha:");
    std::string digits = prefixed ? q.substr(4) : q;
    // A bare id needs 7 to 40 hex digits, one after "sha:" 4 to 40. "sha:abc" is therefore
    // searched as text, with its prefix, since q still holds it.
    bool id_mode = digits.size() >= (prefixed ? 4u : 7u) && digits.size() <= 40 &&
                   digits.find_first_not_of("0123456789abcdef") == std::string::npos;
    for (const LoggedCommit& c : *logged_) {
      if (!message_term.empty() && ascii_lower(c.body).find(message_term) == std::string::npos)
        continue;
      // An id search looks at the start of the id and nowhere else. In a text search the newlines
      // between the fields keep a match from running from one field into the next.
      bool match =
          id_mode ? c.id.starts_with(digits)
                  : ascii_lower(c.id + "\n" + c.id.substr(0, 7) + "\n" + c.subject + "\n" +
                                c.author + "\n" + c.email + "\n" + (include_body ? c.body : ""))
                            .find(q) != std::string::npos;
      if (match) ids.push_back(c.id);
    }
    return ids;
  }

  static std::vector<std::string> search(const std::string& text, bool include_body,
                                         const std::string& query = "") {
    auto result = search_commits(CallContext(root_->path()), query, text, include_body, 11, {});
    EXPECT_TRUE(result) << text << ": " << result.error().text();
    if (!result) return {};
    EXPECT_EQ(result->generation, 11u);
    return result->matches;
  }

  static testing::IsolatedGitEnvironment* environment_;
  static TempDir* root_;
  static std::vector<LoggedCommit>* logged_;
};

testing::IsolatedGitEnvironment* CommitSearch::environment_ = nullptr;
TempDir* CommitSearch::root_ = nullptr;
std::vector<LoggedCommit>* CommitSearch::logged_ = new std::vector<LoggedCommit>();

TEST_F(CommitSearch, MatchesEqualTheReferenceFilterInHistoryOrder) {
  ASSERT_EQ(logged_->size(), static_cast<std::size_t>(kCommits));
  const std::string some_id = (*logged_)[321].id;
  struct Case {
    std::string text;
    bool include_body;
  };
  const std::vector<Case> cases = {
      {"fix", false},
      {"  Fix  ", false},
      {"FIX CRASH 1", false},
      {"zebra", false},
      {"zebra", true},
      {"zebra3", true},
      {"alice@", false},
      {"bob@example.invalid", true},
      {some_id.substr(0, 7), false},
      {some_id.substr(0, 6), false},
      {"sha:" + some_id.substr(0, 4), false},
      {"sha:" + some_id.substr(0, 3), false},
      {ascii_lower(some_id.substr(0, 12)), false},
      {some_id, true},
      {"1a2b3c4", false},
      {"1a2b3c", false},
      {"sha:xyz", false},
      {"release", true},
      {"no such words anywhere", true},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got = search(c.text, c.include_body);
    EXPECT_EQ(got, expected(c.text, c.include_body))
        << '"' << c.text << "\" body=" << c.include_body;
  }
  // The case of an id prefix does not matter.
  std::string upper = some_id.substr(0, 9);
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  EXPECT_EQ(search(upper, false), std::vector<std::string>{some_id});
}

TEST_F(CommitSearch, IdModeIgnoresMessagesAndSixDigitsAreText) {
  // An id could by chance begin with these digits, so a hit is accepted if its id does. Commit
  // 600, which has them in its subject, must not be found.
  EXPECT_TRUE(search("1a2b3c4", true).empty() ||
              search("1a2b3c4", true).front().starts_with("1a2b3c4"));
  std::vector<std::string> text = search("1a2b3c", false);
  ASSERT_FALSE(text.empty());
  // The log runs from newest to oldest, so commit i stands at kCommits - 1 - i: 600 is at 633.
  EXPECT_EQ(text.back(), (*logged_)[kCommits - 1 - 600].id);
  EXPECT_EQ(search("sha:xyz", false), std::vector<std::string>{(*logged_)[kCommits - 1 - 600].id});
}

TEST_F(CommitSearch, BlankTextMatchesNothing) {
  EXPECT_TRUE(search("", true).empty());
  // Tab, newline and the ideographic space U+3000 count as blank too. The reference filter trims
  // plain spaces alone, so the empty answer is asked for directly.
  EXPECT_TRUE(search(" \t\n\u3000", true).empty());
}

TEST_F(CommitSearch, HistoryTermsNarrowTheCandidates) {
  // The history query and the search text must both hold, which leaves commit 393, "Fix crash 393
  // release".
  std::vector<std::string> got = search("fix", false, "msg:release");
  EXPECT_EQ(got, expected("fix", false, "release"));
  EXPECT_FALSE(got.empty());
}

TEST_F(CommitSearch, FailuresEndTheSearch) {
  auto bad_filter = search_commits(CallContext(root_->path()), "msg:/(/", "fix", false, 1, {});
  ASSERT_FALSE(bad_filter);
  EXPECT_NE(bad_filter.error().text().find("invalid regular expression"), std::string::npos);
  auto not_repository =
      search_commits(CallContext(root_->path() / "missing"), "", "fix", false, 1, {});
  EXPECT_FALSE(not_repository);
}

// The one streamed walk answers exactly what reading the history in pages of 500 would.
TEST_F(CommitSearch, StreamedWalkEqualsPagesOf500) {
  auto roots = read_history_call_roots(CallContext(root_->path()), "", {});
  ASSERT_TRUE(roots) << roots.error().text();
  CommitDecorations decorations = build_commit_decorations(roots->references.references);
  auto filter = compile_history_filter(root_->path(), "");
  ASSERT_TRUE(filter);
  for (const std::string& text : {std::string("fix"), std::string("zebra"), std::string("bob")}) {
    PreparedCommitSearch prepared = prepare_commit_search(text);
    std::vector<std::string> paged;
    std::vector<std::size_t> page_sizes;
    // The loop ends at the first page with fewer than 500 commits. Both roads get the same roots
    // and decorations, so a difference can come from the walk alone.
    for (std::uint64_t offset = 0;;) {
      auto page = read_history_records(CallContext(root_->path()), roots->roots, offset, 500,
                                       decorations, nullptr);
      ASSERT_TRUE(page) << page.error().text();
      page_sizes.push_back(page->size());
      for (const HistoryCommit& commit : *page)
        if (commit_matches_search(prepared, commit, true)) paged.push_back(commit.id);
      if (page->size() < 500) break;
      offset += page->size();
    }
    EXPECT_EQ(page_sizes, (std::vector<std::size_t>{500, 500, 234}));
    auto streamed =
        search_history_records(root_->path(), roots->roots, decorations, *filter, prepared, true);
    ASSERT_TRUE(streamed) << streamed.error().text();
    EXPECT_EQ(*streamed, paged) << text;
    // Without this, two empty lists would count as equal and prove nothing.
    EXPECT_FALSE(paged.empty()) << text;
  }
}

TEST_F(CommitSearch, BodyWordsNeedTheBodyFlag) {
  EXPECT_TRUE(search("zebra", false).empty());
  // Commits 0, 13, 26 up to 1222 carry the word; adding 12 rounds the division up: 1246 / 13 = 95.
  EXPECT_EQ(search("zebra", true).size(), static_cast<std::size_t>((kCommits + 12) / 13));
}

// Settings that change git log's output for a person change nothing here.
TEST(CommitSearchConfiguration, UserSettingsDoNotMoveTheAnswer) {
  testing::IsolatedGitEnvironment environment;
  TempDir root;
  HistoryGraph graph;
  int tip = graph.chain(-1, 30, kBase);
  graph.ref("refs/heads/main", tip);
  graph.write(root.path());
  auto before = search_commits(CallContext(root.path()), "", "commit 1", true, 1, {});
  ASSERT_TRUE(before) << before.error().text();
  ASSERT_EQ(before->matches.size(), 11u);  // 1 and 10 to 19
  for (const auto& [key, value] :
       std::vector<std::pair<std::string, std::string>>{{"log.showSignature", "true"},
                                                        {"color.ui", "always"},
                                                        {"diff.noprefix", "true"},
                                                        {"log.decorate", "full"},
                                                        {"i18n.logOutputEncoding", "ISO-8859-1"}})
    ASSERT_EQ(git_in(root.path(), {"config", key, value}).exit_status, 0);
  auto after = search_commits(CallContext(root.path()), "", "commit 1", true, 1, {});
  ASSERT_TRUE(after) << after.error().text();
  EXPECT_EQ(after->matches, before->matches);
}

TEST(CommitSearchText, PreparingChoosesTheMode) {
  struct Case {
    std::string text;
    bool id_mode;
    std::string prefix;
  };
  // The limit of 40 digits leaves out the "sha:" prefix, and text that is not an id search has an
  // empty id_prefix.
  const std::vector<Case> cases = {
      {"abcdef0", true, "abcdef0"},
      {"ABCDEF0", true, "abcdef0"},
      {"abcdef", false, ""},
      {"sha:abcd", true, "abcd"},
      {"sha:abc", false, ""},
      {"sha:xyz", false, ""},
      {" 1234567 ", true, "1234567"},
      {std::string(41, 'a'), false, ""},
      {"sha:" + std::string(40, 'f'), true, std::string(40, 'f')},
  };
  for (const Case& c : cases) {
    PreparedCommitSearch search = prepare_commit_search(c.text);
    EXPECT_EQ(search.id_mode, c.id_mode) << c.text;
    EXPECT_EQ(search.id_prefix, c.prefix) << c.text;
  }
  // Lower-casing reaches beyond ASCII, but ß stays and is not folded to "ss".
  EXPECT_EQ(prepare_commit_search("  ÄÖÜ Straße ").text, "äöü straße");
}

}  // namespace
}  // namespace vellumark
