/*
 * Checks how git log output becomes HistoryCommit values, how references are grouped onto commits,
 * and how small pieces of git text are cleaned. The record() helper builds the bytes of one
 * commit; tests join such records and hand them to parse_commit_history_records with a decoration
 * map, empty or built by build_commit_decorations. Results hold either a value or an AppError, so
 * tests assert success before they dereference one. All input is built in memory, and the tests
 * share nothing but the two constant ids.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "history/history_record_read.h"

namespace vellumark {
namespace {

using namespace std::string_literals;

// Forty characters, the length of a SHA-1 id in hex. The two ids differ in their first character,
// so a mixed-up commit shows at once.
const std::string kIdA = std::string(40, 'a');
const std::string kIdB = std::string(40, 'b');

// One commit as git log prints it: seven NUL-ended fields, then a line feed.
std::string record(const std::string& id, const std::string& parents, const std::string& time,
                   const std::string& subject, const std::string& body,
                   const std::string& name = "Ann", const std::string& email = "ann@x") {
  // The chain starts from a std::string, so each '\0' is appended as a real byte instead of ending
  // a C string. The line feed comes after the seventh NUL and so lands in front of the next
  // record's id.
  return id + '\0' + parents + '\0' + name + '\0' + email + '\0' + time + '\0' + subject + '\0' +
         body + '\0' + '\n';
}

TEST(HistoryRecordParsing, ReadsTheSevenFieldsOfEachCommit) {
  // Two parents separated by one space make a merge, and the three line feeds after the body give
  // the parser something to trim. The second record has empty parents, subject and body, which
  // must still count as fields.
  std::string output = record(kIdA, kIdB + " " + std::string(40, 'c'), "1700000000", "Add things",
                              "Add things\n\nMore words\n\n\n") +
                       record(kIdB, "", "-5", "", "");
  auto commits = parse_commit_history_records(output, {});
  // The streamed error() is evaluated only when the assertion fails, so it is not read from a
  // successful result.
  ASSERT_TRUE(commits) << commits.error().text();
  ASSERT_EQ(commits->size(), 2u);
  const HistoryCommit& first = (*commits)[0];
  EXPECT_EQ(first.id, kIdA);
  // The short id is the first seven characters of the full one.
  EXPECT_EQ(first.short_id, "aaaaaaa");
  EXPECT_EQ(first.parents, (std::vector<std::string>{kIdB, std::string(40, 'c')}));
  EXPECT_EQ(first.author.name, "Ann");
  EXPECT_EQ(first.author.email, "ann@x");
  EXPECT_EQ(first.author.time, 1700000000);
  EXPECT_EQ(first.subject, "Add things");
  // The body keeps the subject line and its inner blank line; only the trailing line feeds are
  // gone.
  EXPECT_EQ(first.body, "Add things\n\nMore words");
  // Parsing does no lane layout: even this commit with two parents comes back in lane 0 of 1, with
  // empty lane lists.
  EXPECT_EQ(first.lane, 0u);
  EXPECT_EQ(first.lane_count, 1u);
  EXPECT_TRUE(first.parent_lanes.empty());
  EXPECT_TRUE(first.passing_lanes.empty());
  EXPECT_TRUE(first.references.empty());
  // The second commit's id field begins with the line feed that ended the first commit.
  const HistoryCommit& root = (*commits)[1];
  EXPECT_EQ(root.id, kIdB);
  EXPECT_TRUE(root.parents.empty());
  // A negative time is a valid date before 1970 and keeps its sign.
  EXPECT_EQ(root.author.time, -5);
  EXPECT_EQ(root.subject, "");
  EXPECT_EQ(root.body, "");
}

TEST(HistoryRecordParsing, OutputShapes) {
  struct Case {
    const char* name;
    // A std::string and not a C string, because the outputs contain NUL bytes that would cut a
    // const char* short.
    std::string output;
    std::size_t commits;  // when it parses
    // Null marks a case that must parse; when it is set, the commits number is not looked at.
    const char* error;    // when it fails
  };
  const std::string one = record(kIdA, "", "1", "s", "b");
  // What follows the last complete group of seven may be blank but nothing else. The third case
  // swaps the closing line feed for mixed blanks and still gives 1 commit. The short case has six
  // NULs, one too few for a group, and "junk" leaves text over, so both fail as a whole with no
  // partial list.
  const std::vector<Case> cases = {
      {"empty output", "", 0, nullptr},
      {"a lone line feed", "\n", 0, nullptr},
      {"blank last field", one.substr(0, one.size() - 1) + " \t\r\n\f", 1, nullptr},
      {"complete groups", one + one, 2, nullptr},
      {"a field short", kIdA + '\0' + "" + '\0' + "n" + '\0' + "e" + '\0' + "1" + '\0' + "s" + '\0',
       0, "unexpected commit history output"},
      {"text after the last group", one + "junk", 0, "unexpected commit history output"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto commits = parse_commit_history_records(c.output, {});
    if (c.error) {
      ASSERT_FALSE(commits);
      // The kind and the payload are checked apart, since callers can branch on the kind while the
      // payload carries the message.
      EXPECT_EQ(commits.error().kind(), AppErrorKind::GitFailed);
      EXPECT_EQ(commits.error().payload(), c.error);
    } else {
      ASSERT_TRUE(commits) << commits.error().text();
      EXPECT_EQ(commits->size(), c.commits);
    }
  }
}

TEST(HistoryRecordParsing, TimestampsAreSignedDecimalSecondsOnly) {
  struct Case {
    std::string text;
    // No value means the whole parse must fail, which differs from a time that is read as 0.
    std::optional<std::int64_t> seconds;
  };
  // One sign is allowed, and it needs at least one digit after it. Both ends of the 64-bit range
  // parse exactly, while 9223372036854775808, one past the top, becomes 0. Blanks, fractions and
  // trailing letters are errors.
  const std::vector<Case> cases = {
      {"0", 0},
      {"+42", 42},
      {"-42", -42},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      // git prints no time for a date before 1970, and one past 64 bits as it stands; it shows
      // both at 0, as the record does, rather than failing the page.
      {"9223372036854775808", 0},
      {"99999999999999999999", 0},
      {"", 0},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"+-1", std::nullopt},
      {"12a", std::nullopt},
      {" 12", std::nullopt},
      {"1.5", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto commits = parse_commit_history_records(record(kIdA, "", c.text, "s", "b"), {});
    if (c.seconds) {
      ASSERT_TRUE(commits) << commits.error().text();
      EXPECT_EQ(commits->front().author.time, *c.seconds);
    } else {
      ASSERT_FALSE(commits);
      EXPECT_EQ(commits.error().payload(), "invalid commit timestamp");
    }
  }
}

TEST(HistoryRecordParsing, FieldsAreDecodedLossilyAndLoseLeadingLineFeeds) {
  // The name literal is split after \xff because a hex escape takes every hex digit that follows,
  // and the "b" would be read as part of it. Leading line feeds are dropped before the number is
  // read, so "\n\n7" gives 7, although a leading space in a time is an error.
  std::string output = record(kIdA, "", "\n\n7", "\n\nsubject\n\n", "\n\nbody\n",
                              "B\xff"
                              "b",
                              "\nb@x");
  auto commits = parse_commit_history_records(output, {});
  ASSERT_TRUE(commits) << commits.error().text();
  const HistoryCommit& commit = commits->front();
  // The bytes EF BF BD are U+FFFD in UTF-8, the replacement for the one invalid byte; the letters
  // around it stay.
  EXPECT_EQ(commit.author.name,
            "B\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(commit.author.email, "b@x");
  EXPECT_EQ(commit.author.time, 7);
  // Subject and body lose their trailing line feeds as well as the leading ones.
  EXPECT_EQ(commit.subject, "subject");
  EXPECT_EQ(commit.body, "body");
}

TEST(HistoryRecordParsing, CopiesTheDecorationsOfTheCommit) {
  ReferenceEntry main;
  main.full_name = "refs/heads/main";
  main.display_name = "main";
  main.target = kIdA;
  ReferenceEntry tag;
  tag.full_name = "refs/tags/v1";
  tag.display_name = "v1";
  tag.kind = ReferenceKind::tag;
  // The tag's own target matches neither commit, so it can reach the first commit only through
  // peeled_target.
  tag.target = std::string(40, 'f');
  tag.peeled_target = kIdA;
  // The tag goes in first, yet the branch must come out first, so the order comes from the sorting
  // and not from the input.
  CommitDecorations decorations = build_commit_decorations(std::vector{tag, main});
  auto commits = parse_commit_history_records(
      record(kIdA, "", "1", "s", "b") + record(kIdB, "", "1", "s", "b"), decorations);
  ASSERT_TRUE(commits) << commits.error().text();
  ASSERT_EQ((*commits)[0].references.size(), 2u);
  EXPECT_EQ((*commits)[0].references[0].name, "main");
  EXPECT_EQ((*commits)[0].references[1].name, "v1");
  // No reference points at the second commit, and that gives an empty list, not an error.
  EXPECT_TRUE((*commits)[1].references.empty());
}

TEST(CommitDecorations, GroupByPeeledTargetAndSortByKindThenName) {
  // Builds a reference whose full name is made from the name before the name is moved away;
  // swapping those two lines would leave the full name without its ending.
  auto entry = [](std::string name, ReferenceKind kind, std::string target) {
    ReferenceEntry reference;
    reference.full_name = "refs/x/" + name;
    reference.display_name = std::move(name);
    reference.kind = kind;
    reference.target = std::move(target);
    reference.local = kind == ReferenceKind::branch;
    return reference;
  };
  std::vector<ReferenceEntry> references = {
      entry("v2", ReferenceKind::tag, kIdA),
      entry("origin/main", ReferenceKind::remote, kIdA),
      entry("topic", ReferenceKind::branch, kIdA),
      entry("main", ReferenceKind::branch, kIdA),
      entry("mai", ReferenceKind::branch, kIdA),
      entry("Zed", ReferenceKind::branch, kIdA),
      entry("annotated", ReferenceKind::tag, std::string(40, 'e')),
  };
  // back() is the annotated tag and index 1 is origin/main, so these lines depend on the order of
  // the list above.
  references.back().peeled_target = kIdB;
  references[1].upstream = "x";
  references[1].ahead = 3;
  references[1].behind = 4;
  references[1].remote_names = {"origin"};
  CommitDecorations decorations = build_commit_decorations(references);
  std::vector<std::string> names;
  for (const CommitReference& reference : decorations.at(kIdA)) names.push_back(reference.name);
  // Branches come first, then remotes, then tags. Within a kind the names compare by bytes: "Zed"
  // precedes "mai" because capitals sort lower, and "mai" precedes "main" as its prefix.
  EXPECT_EQ(names, (std::vector<std::string>{"Zed", "mai", "main", "topic", "origin/main", "v2"}));
  // Index 4 is origin/main, right after the four branches. The checks below show that its tracking
  // data is carried over into the decoration.
  const CommitReference& remote = decorations.at(kIdA)[4];
  EXPECT_EQ(remote.kind, ReferenceKind::remote);
  EXPECT_FALSE(remote.local);
  EXPECT_EQ(remote.upstream, "x");
  EXPECT_EQ(remote.ahead, 3u);
  EXPECT_EQ(remote.behind, 4u);
  EXPECT_EQ(remote.remote_names, std::vector<std::string>{"origin"});
  // The annotated tag sits on the commit it peels to, not on the tag object.
  EXPECT_FALSE(decorations.contains(std::string(40, 'e')));
  ASSERT_EQ(decorations.at(kIdB).size(), 1u);
  EXPECT_EQ(decorations.at(kIdB)[0].name, "annotated");
}

// Under refs/heads/ the prefix goes and later slashes stay. Under refs/remotes/ the remote's name
// goes too, up to the next slash, so "refs/remotes/team/a/topic" gives "a/topic". With no slash
// after the remote, or under another prefix, the name comes back whole.
TEST(HistoryGitText, BranchNameFromReference) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"refs/heads/main", "main"},
      {"refs/heads/feature/x", "feature/x"},
      {"refs/heads/", ""},
      {"refs/remotes/origin/main", "main"},
      {"refs/remotes/team/a/topic", "a/topic"},
      {"refs/remotes/origin", "refs/remotes/origin"},
      {"refs/remotes/origin/", ""},
      {"refs/tags/v1", "refs/tags/v1"},
      {"HEAD", "HEAD"},
  };
  for (const auto& [name, branch] : cases)
    EXPECT_EQ(branch_name_from_reference(name), branch) << name;
}

TEST(HistoryGitText, LossyTextLosesOnlyLeadingLineFeeds) {
  EXPECT_EQ(lossy_text_trim_leading_newlines("\n\n a \n"), " a \n");
  // The first character is a carriage return, so the line feed behind it is not leading and
  // nothing is trimmed.
  EXPECT_EQ(lossy_text_trim_leading_newlines("\r\nx"), "\r\nx");
  EXPECT_EQ(lossy_text_trim_leading_newlines("\n\n"), "");
  // C3 opens a two-byte UTF-8 sequence that never completes, so it turns into one U+FFFD.
  EXPECT_EQ(lossy_text_trim_leading_newlines("\n\xc3"), "\xEF\xBF\xBD");
}

TEST(HistoryGitText, EnsureGitSuccessReportsTrimmedStandardError) {
  // The exit status alone decides: text on standard error does not make a run with status 0 fail.
  EXPECT_TRUE(ensure_git_success(GitOutput{0, "out", "warning: ignored\n"}));
  auto failed = ensure_git_success(GitOutput{128, "out", "  fatal: bad revision 'x'\n\n"});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), AppErrorKind::GitFailed);
  // Blanks are cut from both ends of the message here, unlike the lossy helper, which cuts only
  // leading line feeds.
  EXPECT_EQ(failed.error().payload(), "fatal: bad revision 'x'");
  auto lossy = ensure_git_success(GitOutput{1, "", "bad \xff\n"});
  ASSERT_FALSE(lossy);
  EXPECT_EQ(lossy.error().payload(), "bad \xEF\xBF\xBD");
}

}  // namespace
}  // namespace vellumark
