/*
 * Follows a history query from its text to a verdict on a commit. The text is split into words,
 * each word is read as prefixes, a selector and a value, and compiling turns words into terms that
 * are then matched against commits. The tests take these steps one at a time with tables of
 * queries, and match against commits built in memory. Compilation needs a real repository only
 * where a query asks for the configured author, so the other tests pass a path that does not
 * exist. The fixture at the end sets up such a repository and records what each compilation
 * reports about the author.
 */
#include "history/history_filter.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "history/history_filter_words.h"
#include "repository/repository_test_support.h"
#include "support/temp_dir.h"
#include "working_tree/differential_harness.h"

namespace vellumark {
namespace {

using testing::git_in;
using testing::IsolatedGitEnvironment;
using testing::TempDir;
using Words = std::vector<std::string>;

constexpr std::string_view kShaError = "SHA filters need 4 to 40 hexadecimal characters";
constexpr std::string_view kAuthorMeError =
    "Cannot resolve author:me. Check this repository's Git author name and email configuration.";

// Fills in only what the sha, msg and author terms are tested on here: id, body, and the author's
// name and email. Other fields keep their defaults.
HistoryCommit authored_commit(std::string id, std::string body, std::string name = "Someone",
                              std::string email = "someone@example.invalid") {
  HistoryCommit record;
  record.id = std::move(id);
  record.body = std::move(body);
  record.author.name = std::move(name);
  record.author.email = std::move(email);
  return record;
}

TEST(TokenizeHistoryQuery, JoinsMessageAndAuthorValuesUntilTheNextSelector) {
  struct Row {
    std::string query;
    Words words;
  };
  // A msg or author word takes in the words after it until one with a known selector, joined by
  // single spaces whatever the gap was. So "msg:fix crash tag:stable" gives two words, while
  // "msg:fix crash note:x" stays one, as note is no selector. Selectors are case-sensitive: "MSG:x
  // y" falls apart into two. The ideographic and no-break spaces part words as well.
  const std::vector<Row> rows = {
      {"msg:fix login crash -sha:1a2b3c4d author:me",
       {"msg:fix login crash", "-sha:1a2b3c4d", "author:me"}},
      {"msg:/fix  crash/", {"msg:/fix crash/"}},
      {"msg:fix main", {"msg:fix main"}},
      {"msg:fix crash tag:stable", {"msg:fix crash", "tag:stable"}},
      {"msg:fix crash note:x", {"msg:fix crash note:x"}},
      {"~msg:fix crash", {"~msg:fix crash"}},
      {"msg: fix", {"msg: fix"}},
      {"author:Ann Lee -branch:main remotes:x", {"author:Ann Lee", "-branch:main", "remotes:x"}},
      {"msg:a +~at:origin b", {"msg:a", "+~at:origin", "b"}},
      {"main feature", {"main", "feature"}},
      {"  \t main\u3000feature\u00a0 ", {"main", "feature"}},
      {"", {}},
      {"MSG:x y", {"MSG:x", "y"}},
      {"- + msg:x - +", {"-", "+", "msg:x - +"}},
      {"-msg:a b author:c d", {"-msg:a b", "author:c d"}},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(tokenize_history_query(row.query), row.words) << row.query;
  }
}

TEST(ReadFilterWord, StripsPrefixesOnceAndSplitsAtTheFirstColon) {
  struct Row {
    std::string word;
    bool negated;
    bool smart;
    std::optional<std::string> selector;
    std::string value;
  };
  // One sign and then one tilde are taken off, and a plus leaves no mark. In "--msg:x" the first
  // minus negates and the second stays, so the selector is "-msg", which is no known one. A lone
  // "-" or "~" is a plain word, neither negated nor smart. Without a colon the value stays empty,
  // even for "plain".
  const std::vector<Row> rows = {
      {"msg:a:b", false, false, "msg", "a:b"},    {"-~author:x", true, true, "author", "x"},
      {"+sha:abcd", false, false, "sha", "abcd"}, {"-", false, false, std::nullopt, ""},
      {"~", false, false, std::nullopt, ""},      {"--msg:x", true, false, "-msg", "x"},
      {"plain", false, false, std::nullopt, ""},
  };
  for (const auto& row : rows) {
    const FilterWord word = read_filter_word(row.word);
    EXPECT_EQ(word.negated, row.negated) << row.word;
    EXPECT_EQ(word.smart, row.smart) << row.word;
    // Turned into an owned string so that both sides have one type; a missing selector then equals
    // only a missing one.
    EXPECT_EQ(word.selector ? std::optional<std::string>(*word.selector) : std::nullopt,
              row.selector)
        << row.word;
    EXPECT_EQ(word.value, row.value) << row.word;
  }
}

TEST(CompileHistoryFilter, RefusesBadValuesWithTheirExactTexts) {
  struct Row {
    std::string query;
    std::string message_start;
  };
  const std::string long_sha(41, 'a');
  // Three and 41 digits lie just outside the allowed 4 to 40, and "abcg" has a good length but a
  // bad digit. One bad word refuses the whole query, even beside a good msg word. Pattern errors
  // quote the word as typed, its minus included.
  const std::vector<Row> rows = {
      {"sha:abc", std::string(kShaError)},
      {"sha:" + long_sha, std::string(kShaError)},
      {"sha:abcg", std::string(kShaError)},
      {"-sha:12 msg:x", std::string(kShaError)},
      {"msg:/fix(/", "invalid regular expression in `msg:/fix(/`: "},
      {"-msg:/fix(/", "invalid regular expression in `-msg:/fix(/`: "},
      {"author:/[z-a]/", "invalid regular expression in `author:/[z-a]/`: "},
      {"msg:/a{2000}{2000}/", "invalid regular expression in `msg:/a{2000}{2000}/`: "},
      // Over the memory cap.
      {"msg:/\\pL{1000}/", "invalid regular expression in `msg:/\\pL{1000}/`: pattern too large"},
  };
  for (const auto& row : rows) {
    const auto filter = compile_history_filter("/nonexistent", row.query);
    ASSERT_FALSE(filter.has_value()) << row.query;
    EXPECT_EQ(filter.error().kind(), AppErrorKind::GitFailed) << row.query;
    EXPECT_TRUE(filter.error().payload().starts_with(row.message_start))
        << row.query << ": " << filter.error().payload();
    // The start ends before the reason does, so a longer payload shows that some detail follows
    // it.
    if (row.message_start.starts_with("invalid")) {
      EXPECT_GT(filter.error().payload().size(), row.message_start.size()) << row.query;
    }
  }
}

TEST(CompileHistoryFilter, WordsThatAddNoTerm) {
  // A filter without terms passes every commit. An empty value adds no term, so "sha:" is accepted
  // where "sha:abc" is refused. A tilde word adds none either, and "~author:me" compiles without a
  // repository to ask. "branch:sha:zz" is split at its first colon, so "sha:zz" is a branch value
  // and is never checked as a sha.
  for (const std::string query :
       {"", "msg:", "author:", "-author:", "sha:", "~msg:fix", "~author:me", "main tag:v1", "MSG:x",
        "branch:sha:zz", "~msg:fix crash"}) {
    const auto filter = compile_history_filter("/nonexistent", query);
    ASSERT_TRUE(filter.has_value()) << query << ": " << filter.error().payload();
    EXPECT_TRUE(filter->empty()) << query;
    EXPECT_TRUE(history_filter_matches(*filter, authored_commit("abcd", "anything"))) << query;
  }
}

TEST(HistoryFilterMatches, TermTable) {
  const HistoryCommit fix = authored_commit("abcd1234", "Fix login crash\n\nDetails", "Alice Smith",
                                            "alice@example.invalid");
  const HistoryCommit upper =
      authored_commit("ef01aaaa", "FIX everything", "Bob", "bob@example.invalid");
  const HistoryCommit docs =
      authored_commit("9999abcd", "Write docs /slash/", "Carol", "carol@x.invalid");
  const HistoryCommit spaced = authored_commit("77777777", "prefix fix", "Dave", "dave@x.invalid");
  const HistoryCommit unicode =
      authored_commit("88888888", "ÄRGER with ΣΟΦΙΑ", "Émile", "e@x.invalid");
  // The rows name commits by address, and the lookup below compares these pointers, not the
  // contents.
  const std::vector<const HistoryCommit*> all = {&fix, &upper, &docs, &spaced, &unicode};
  struct Row {
    std::string query;
    std::vector<const HistoryCommit*> passing;
  };
  // Positive msg and author terms are alternatives: "author:alice msg:docs" passes both fix and
  // docs. Sha terms are alternatives among themselves but must hold besides the others: "sha:abcd
  // msg:fix" drops upper and spaced. Any negated term that matches drops the commit. A sha matches
  // from the start of the id, so "sha:abcd" misses 9999abcd. Authors are tested as "name <email>",
  // which is why "<bob@" finds one. A space after the colon counts: " fix" is found only in
  // "prefix fix".
  const std::vector<Row> rows = {
      {"msg:*", all},
      {"msg:.*", all},
      {"-msg:*", {}},
      {"msg:Fix", {&fix, &upper, &spaced}},
      {"msg:/^fix/", {&fix, &upper}},
      {"msg://", all},
      {"msg:/", {&docs}},
      {"msg:/slash", {&docs}},
      {"msg: fix", {&spaced}},
      {"msg:ärger", {&unicode}},
      {"msg:σοφ", {&unicode}},
      {"sha:ABCD", {&fix}},
      {"sha:abcd sha:ef01", {&fix, &upper}},
      {"sha:abcd msg:fix", {&fix}},
      {"-sha:abcd", {&upper, &docs, &spaced, &unicode}},
      {"author:alice msg:docs", {&fix, &docs}},
      {"author:ALICE", {&fix}},
      {"author:<bob@", {&upper}},
      {"author:/^carol </", {&docs}},
      {"author:émile", {&unicode}},
      {"author:mee", {}},
      {"-author:alice -msg:docs", {&upper, &spaced, &unicode}},
      {"+msg:fix", {&fix, &upper, &spaced}},
      {"msg:fix -msg:crash", {&upper, &spaced}},
      {"sha:7777 author:nobody", {}},
      {"msg:fix login", {&fix}},
  };
  for (const auto& row : rows) {
    const auto filter = compile_history_filter("/nonexistent", row.query);
    ASSERT_TRUE(filter.has_value()) << row.query << ": " << filter.error().payload();
    for (const HistoryCommit* candidate : all) {
      const bool expected = std::ranges::find(row.passing, candidate) != row.passing.end();
      EXPECT_EQ(history_filter_matches(*filter, *candidate), expected)
          << row.query << " on " << candidate->id;
    }
  }
}

// A value is an expression only between two slashes, so "//" is an empty one, while "FiX/" is
// plain text, lowered once at compile time.
TEST(CompileTermPattern, KindsOfValues) {
  EXPECT_TRUE(std::holds_alternative<AnyPattern>(*compile_term_pattern("*", "msg:*")));
  EXPECT_TRUE(std::holds_alternative<AnyPattern>(*compile_term_pattern(".*", "msg:.*")));
  EXPECT_TRUE(std::holds_alternative<RegexPattern>(*compile_term_pattern("//", "msg://")));
  const auto lowered = compile_term_pattern("FiX/", "msg:FiX/");
  ASSERT_TRUE(std::holds_alternative<SubstringPattern>(*lowered));
  EXPECT_EQ(std::get<SubstringPattern>(*lowered).lowered, "fix/");
  // The expression is tested on the text as it is, case-insensitively.
  EXPECT_TRUE(term_pattern_matches(*compile_term_pattern("/b.R/", "msg:/b.R/"), "FOO BAR"));
  EXPECT_FALSE(term_pattern_matches(*compile_term_pattern("/^bar/", "msg:/^bar/"), "FOO BAR"));
  // Matching stays linear even where a backtracking engine would take ages.
  const auto nested = compile_term_pattern("/(a+)+$/", "msg:/(a+)+$/");
  ASSERT_TRUE(nested.has_value());
  // The closing "!" keeps the expression from matching, which is the costly case: an engine that
  // backtracks would try the ways of splitting the run of a's.
  EXPECT_FALSE(term_pattern_matches(*nested, std::string(100000, 'a') + "!"));
}

// A repository whose own configuration names the author; the machine's stays out.
class AuthorMe : public ::testing::Test {
 protected:
  // Leaves the repository without a name or email. Tests that need an identity call configure
  // first; the one for an unresolved identity relies on its absence.
  void SetUp() override {
    ASSERT_EQ(git_in(repository_.path(), {"init", "-q"}).exit_status, 0);
    // Without a configured identity git must fail rather than guess one from the host.
    ASSERT_EQ(git_in(repository_.path(), {"config", "user.useConfigOnly", "true"}).exit_status, 0);
  }
  void configure(const std::string& name, const std::string& email) {
    ASSERT_EQ(git_in(repository_.path(), {"config", "user.name", name}).exit_status, 0);
    ASSERT_EQ(git_in(repository_.path(), {"config", "user.email", email}).exit_status, 0);
  }
  // Evidence piles up over the compilations of one test and is not cleared between them, so the
  // counts checked below are running totals.
  Result<HistoryFilter> compile(const std::string& query) {
    return compile_history_filter(
        repository_.path(), query,
        [this](const AuthorIdentityEvidence& e) { evidence_.push_back(e); });
  }

  // Declared first, so it is in place before the repository's folder is made and before SetUp runs
  // git.
  IsolatedGitEnvironment environment_;
  TempDir repository_;
  std::vector<AuthorIdentityEvidence> evidence_;
};

TEST_F(AuthorMe, MatchesTheConfiguredNameOrEmailWhateverTheCase) {
  configure("Ann (A.) Lee", "ann+git@example.invalid");
  const auto filter = compile("author:ME");
  ASSERT_TRUE(filter.has_value()) << filter.error().payload();
  struct Row {
    HistoryCommit commit;
    bool passes;
  };
  // Either the name or the email is enough, but it must be equal as a whole, apart from case. The
  // signs in them stand for themselves: a4 differs by one character in each. In a5 both configured
  // values are present but go on further, so neither counts.
  const std::vector<Row> rows = {
      {authored_commit("a1", "", "Ann (A.) Lee", "other@example.invalid"), true},
      {authored_commit("a2", "", "Somebody", "ANN+GIT@example.invalid"), true},
      {authored_commit("a3", "", "ann (a.) lee", "x@y"), true},
      {authored_commit("a4", "", "Ann (Ax) Lee", "annxgit@example.invalid"), false},
      {authored_commit("a5", "", "Ann (A.) Lee Jr", "ann+git@example.invalidx"), false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(history_filter_matches(*filter, row.commit), row.passes) << row.commit.id;
  }
  // Still one report after five commits were matched: the identity is looked up while compiling,
  // not while matching.
  ASSERT_EQ(evidence_.size(), 1u);
  EXPECT_TRUE(evidence_[0].supported);
  EXPECT_EQ(evidence_[0].evidence,
            "Git returned a valid effective author identity for history filtering.");
  EXPECT_FALSE(evidence_[0].git_path.empty());
}

TEST_F(AuthorMe, AskedOncePerCompilationAndNegatable) {
  configure("Ann", "ann@example.invalid");
  // Two words ask for the identity, in different case, yet git's answer is reported once and
  // serves both terms. The terms keep the order of the words, so the negated one is at index 1.
  const auto filter = compile("author:me -author:Me msg:x");
  ASSERT_TRUE(filter.has_value()) << filter.error().payload();
  EXPECT_EQ(evidence_.size(), 1u);
  ASSERT_EQ(filter->author_terms.size(), 2u);
  EXPECT_TRUE(filter->author_terms[1].negated);
  const auto dropping = compile("-author:me");
  ASSERT_TRUE(dropping.has_value());
  // The count goes from 1 to 2 because a second compilation asks again; nothing is kept from the
  // first, so a changed configuration would be seen.
  EXPECT_EQ(evidence_.size(), 2u);
  EXPECT_FALSE(history_filter_matches(*dropping, authored_commit("a", "", "ann", "z@z")));
  EXPECT_TRUE(history_filter_matches(*dropping, authored_commit("b", "", "Bob", "bob@z")));
}

TEST_F(AuthorMe, UnresolvedIdentityFailsOnlyFiltersThatAskForIt) {
  // No identity was configured, so the lookup fails, and the valid msg term does not save the
  // filter. The failure is still reported as evidence, marked unsupported.
  const auto filter = compile("msg:x author:me");
  ASSERT_FALSE(filter.has_value());
  EXPECT_EQ(filter.error().kind(), AppErrorKind::GitFailed);
  EXPECT_EQ(filter.error().payload(), kAuthorMeError);
  ASSERT_EQ(evidence_.size(), 1u);
  EXPECT_FALSE(evidence_[0].supported);
  EXPECT_EQ(evidence_[0].evidence,
            "Could not resolve the repository's effective Git author identity. Other history "
            "filters remain available.");
  EXPECT_TRUE(compile("author:mee msg:x").has_value());
  EXPECT_TRUE(compile("~author:me").has_value());
  // The count stays at 1 because neither query above asked: "mee" is an ordinary author text, and
  // a tilde word adds no term.
  EXPECT_EQ(evidence_.size(), 1u);
}

}  // namespace
}  // namespace vellumark
