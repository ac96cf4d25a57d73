/*
 * Checks how Git's stash list becomes entries, first line by line and then from real repositories.
 * The table feeds single lines to the parser and compares the encoded entry or the error text. The
 * fixture tests check order, base commit and time, and the graph base, which follows the
 * checked-out branch through its rebases and stays empty without one. They also separate reading
 * the list, which goes on during a merge, from opening the repository for a stash change, which
 * does not.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stash_fixture.h"
#include "stashes/stash_list.h"
#include "stashes/stash_records.h"

namespace vellumark {
namespace {

using testing::error_text;
using testing::git_ok;
using testing::write_file;

TEST(StashListLine, FieldsTimesAndTheSubjectAsGitPrintsThem) {
  struct Row {
    std::string name;
    std::string line;
    std::string answer;  // the entry as JSON, or the error's text
  };
  const std::string commit(40, 'c');
  const std::string base(40, 'b');
  // Five fields are joined by the byte 0x1f: reference, commit, parents, time and subject. The
  // parents are one field, with spaces between the ids.
  auto line = [&](const std::string& parents, const std::string& time, const std::string& subject) {
    return "stash@{0}\x1f" + commit + "\x1f" + parents + "\x1f" + time + "\x1f" + subject;
  };
  // base_json is inserted as it stands, so a row can pass null or an id with its own quotes. The
  // graph base is null in each entry because a single line says nothing about a branch's rebases.
  auto entry = [&](const std::string& base_json, const std::string& message, const char* time) {
    return R"({"reference":"stash@{0}","commit":")" + commit + R"(","baseCommit":)" + base_json +
           R"(,"graphBaseCommit":null,"message":")" + message + R"(","createdAt":)" + time + "}";
  };
  const std::string quoted_base = "\"" + base + "\"";
  // Some literals are split right after \x1f because a hex escape takes in each hex digit that
  // follows: "\x1fb" would be read as one oversized character. In the first row only the first of
  // three parents becomes the base. The times cover both sides of the 64-bit limit:
  // 18446744073709551615 is kept, one more becomes 0, and text that is not a number is an error.
  const std::vector<Row> rows = {
      {"a stash with its index and untracked parents",
       line(base + " " + std::string(40, 'i') + " " + std::string(40, 'u'), "1700000000",
            "On main: work"),
       entry(quoted_base, "On main: work", "1700000000")},
      {"no parent", line("", "5", "odd"), entry("null", "odd", "5")},
      {"the subject keeps a separator",
       line(base, "+7",
            "a\x1f"
            "b"),
       entry(quoted_base, "a\\u001fb", "7")},
      {"the largest time", line(base, "18446744073709551615", "x"),
       entry(quoted_base, "x", "18446744073709551615")},
      {"four fields",
       "stash@{0}\x1f" + commit + "\x1f" + base +
           "\x1f"
           "1",
       "Git failed: unexpected Git stash list output"},
      // git prints no time for a commit dated before 1970 and shows it at 0, as the list does.
      {"no time", line(base, "", "x"), entry(quoted_base, "x", "0")},
      {"negative time", line(base, "-1", "x"),
       "Git failed: invalid stash timestamp: invalid digit found in string"},
      {"a lone plus", line(base, "+", "x"),
       "Git failed: invalid stash timestamp: invalid digit found in string"},
      {"past 64 bits, shown at 0 as git shows it", line(base, "18446744073709551616", "x"),
       entry(quoted_base, "x", "0")},
  };
  for (const Row& row : rows) {
    auto parsed = parse_stash_list_line(row.line);
    // Answers hold either JSON or an error text, so a row that parses when it should fail is still
    // caught, by the JSON comparison below.
    if (!parsed) {
      EXPECT_EQ(parsed.error().text(), row.answer) << row.name;
      continue;
    }
    auto json = records::encode(*parsed);
    ASSERT_TRUE(json) << row.name;
    EXPECT_EQ(*json, row.answer) << row.name;
  }
}

class StashList : public testing::StashTest {};

TEST_F(StashList, NewestFirstWithBaseAndTimeAndAnEmptyListWithout) {
  // With no stash made yet, the read succeeds with an empty list; it is not an error.
  auto none = read_stash_list(repo());
  ASSERT_TRUE(none) << error_text(none);
  EXPECT_TRUE(none->empty());
  EXPECT_EQ(serialize_stash_list(*none), "[]");

  std::string older = stash_change("older", "older\n");
  std::string newer = stash_change("newer", "newer\n", true);
  auto listed = read_stash_list(repo());
  ASSERT_TRUE(listed) << error_text(listed);
  ASSERT_EQ(listed->size(), 2u);
  EXPECT_EQ((*listed)[0].reference, "stash@{0}");
  EXPECT_EQ((*listed)[0].commit, newer);
  EXPECT_EQ((*listed)[0].message, "On main: newer");
  // The newer stash also has a parent for its untracked file, and its base is still the first
  // parent, main's tip.
  EXPECT_EQ((*listed)[0].base_commit, id("main"));
  // The expected time is the commit time of the stash itself, in seconds, as Git prints it with
  // %ct.
  EXPECT_EQ((*listed)[0].created_at,
            std::stoull(git_ok(repo(), {"log", "-1", "--format=%ct", newer})));
  EXPECT_EQ((*listed)[1].reference, "stash@{1}");
  EXPECT_EQ((*listed)[1].commit, older);
  EXPECT_FALSE((*listed)[1].graph_base_commit);
}

TEST_F(StashList, ABareRepositoryIsRefusedAndAnOperationInProgressIsNot) {
  // Unlike the details query, which answers in a bare repository, reading the list refuses one.
  git_ok(work_.path(), {"clone", "-q", "--bare", repo().string(), (work_ / "bare.git").string()});
  EXPECT_EQ(error_text(read_stash_list(work_ / "bare.git")),
            "Git failed: bare repositories do not have stashes");

  stash_change("kept", "kept\n");
  git_ok(repo(), {"switch", "-q", "-c", "clash", "main~1"});
  commit_file("b.txt", "clash\n", "clash");
  testing::git_in(repo(), {"merge", "-q", "main"});  // stops on the conflict in b.txt
  auto listed = read_stash_list(repo());
  ASSERT_TRUE(listed) << error_text(listed);
  EXPECT_EQ(listed->size(), 1u);
  // The merge that left the list readable is enough to refuse a change.
  EXPECT_EQ(error_text(open_for_stash_change(repo())),
            "Git failed: finish or abort the current Git operation before changing stashes");
}

// A stash made on a commit that a rebase of the checked-out branch later rewrote is drawn at
// the commit the branch holds now, through every rebase the branch's reflog records.
TEST_F(StashList, GraphBasesFollowTheBranchsRebases) {
  // The extra commit gives the rebase something to rewrite, so the id in made_on stops being
  // main's tip.
  commit_file("c.txt", "c\n", "on top");
  std::string made_on = id("main");
  stash_change("on the old tip", "stashed\n");
  git_ok(repo(), {"rebase", "-q", "other"});
  std::string first = id("main");
  auto once = read_stash_list(repo());
  ASSERT_TRUE(once) << error_text(once);
  // The base stays the commit the stash was really made on; only the graph base moves to the
  // rewritten one.
  EXPECT_EQ(once->front().base_commit, made_on);
  EXPECT_EQ(once->front().graph_base_commit, first);

  // This rebase rewrites the commit in first too, so the lookup has to chain from made_on to first
  // and on to main's present tip. Following a single rebase would end at first.
  git_ok(repo(), {"rebase", "-q", "side"});
  auto twice = read_stash_list(repo());
  ASSERT_TRUE(twice);
  EXPECT_EQ(twice->front().graph_base_commit, id("main"));

  // HEAD stays on the same commit, but no branch is checked out whose rebases could be followed,
  // so the graph base disappears.
  git_ok(repo(), {"switch", "-q", "--detach", "main"});
  auto detached = read_stash_list(repo());
  ASSERT_TRUE(detached);
  EXPECT_FALSE(detached->front().graph_base_commit);

  git_ok(repo(), {"switch", "-q", "other"});
  auto elsewhere = read_stash_list(repo());
  ASSERT_TRUE(elsewhere);
  EXPECT_FALSE(elsewhere->front().graph_base_commit) << "other was never rebased";
}

}  // namespace
}  // namespace vellumark
