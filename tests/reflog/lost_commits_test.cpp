/*
 * Checks how a reflog line is parsed and which commits count as lost, meaning that a reflog still
 * names them but no reference reaches them. The parser test works on strings. The others lose
 * commits in real repositories by amending, resetting, stashing or leaving a detached HEAD, and
 * compare list_reflog_work with what git itself reports. Where it matters which git commands run,
 * VELLUMARK_GIT points at a FaultGit program whose runs are then inspected.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "history_actions/history_actions_fixture.h"
#include "reflog/lost_commits.h"
#include "reflog/reflog_records.h"
#include "support/fault_git.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::git_ok;
using testing::write_file;

// Takes results of different value types. The success text lets it be used in a message without
// reading an error that does not exist.
std::string error_text(const auto& result) {
  return result ? std::string("succeeded") : result.error().text();
}

// The fields are selector, commit, short commit, time and message. Only the first four separators
// split, so one inside the message stays part of it. A missing message is empty text, but a
// missing time is an error, whereas a time field that is present and empty gives 0.
TEST(ReflogEntryLine, FieldsAndRefusals) {
  struct Row {
    std::string line;
    // One column serves both outcomes: a row that should fail but parses is compared with text
    // that is no JSON, and so fails the test.
    std::string answer;  // the entry as JSON, or the error's text
  };
  const std::vector<Row> rows = {
      {"HEAD@{2}\x1f"
       "abc\x1f"
       "ab\x1f"
       "17\x1f"
       "reset: moving to x",
       R"({"selector":"HEAD@{2}","commit":"abc","shortCommit":"ab","message":"reset: moving to x","createdAt":17})"},
      {"HEAD@{0}\x1f"
       "abc\x1f"
       "ab\x1f"
       "+5\x1f"
       "a\x1f"
       "b",
       R"({"selector":"HEAD@{0}","commit":"abc","shortCommit":"ab","message":"a\u001fb","createdAt":5})"},
      {"HEAD@{0}\x1f"
       "abc\x1f"
       "ab\x1f"
       "5",
       R"({"selector":"HEAD@{0}","commit":"abc","shortCommit":"ab","message":"","createdAt":5})"},
      {"HEAD@{0}\x1f"
       "abc\x1f\x1f"
       "5\x1f"
       "m",
       "Git failed: invalid reflog entry"},
      {"warning: something", "Git failed: invalid reflog entry"},
      // git prints no time for a commit dated before 1970, and shows it at 0.
      {"HEAD@{0}\x1f"
       "abc\x1f"
       "ab\x1f\x1f"
       "m",
       R"({"selector":"HEAD@{0}","commit":"abc","shortCommit":"ab","message":"m","createdAt":0})"},
      {"HEAD@{0}\x1f"
       "abc\x1f"
       "ab\x1f"
       " 5\x1f"
       "m",
       "Git failed: invalid reflog timestamp"},
      // A date past 64 bits: git shows it at 0 too.
      {"HEAD@{0}\x1f"
       "abc\x1f"
       "ab\x1f"
       "99999999999999999999\x1f"
       "m",
       R"({"selector":"HEAD@{0}","commit":"abc","shortCommit":"ab","message":"m","createdAt":0})"},
      {"HEAD@{0}\x1f"
       "abc\x1f"
       "ab\x1f"
       "-5\x1f"
       "m",
       "Git failed: invalid reflog timestamp"},
      {"HEAD@{0}\x1f"
       "abc\x1f"
       "ab",
       "Git failed: invalid reflog timestamp"},
  };
  for (const Row& row : rows) {
    auto parsed = parse_reflog_entry(row.line);
    if (!parsed) {
      EXPECT_EQ(parsed.error().text(), row.answer) << row.line;
      continue;
    }
    // The serializer takes a list, hence the brackets around the one expected entry.
    EXPECT_EQ(serialize_reflog_list({*parsed}), "[" + row.answer + "]") << row.line;
  }
}

class LostCommits : public testing::HistoryActionsTest {
 protected:
  // On failure it records the error and returns an empty list, so a test that expects no entries
  // still fails.
  std::vector<ReflogEntry> lost() {
    auto listed = list_reflog_work(repo());
    EXPECT_TRUE(listed) << error_text(listed);
    return listed ? *listed : std::vector<ReflogEntry>{};
  }
};

TEST_F(LostCommits, AnUnbornHeadAnswersNothingWithoutAskingGit) {
  const auto empty = work_ / "empty";
  // A new repository without a commit: HEAD names a branch that does not exist yet, so there is no
  // history to walk.
  git_ok(work_.path(), {"init", "-q", empty.string()});
  testing::FaultGit git(work_ / "fault-git");
  testing::ScopedEnvironment configured("VELLUMARK_GIT", git.program().string());
  auto listed = list_reflog_work(empty);
  ASSERT_TRUE(listed) << error_text(listed);
  EXPECT_TRUE(listed->empty());
  // Other git commands may run to find this out; just the history walk and the reflog read must be
  // absent.
  for (const std::string& verb : git.runs()) {
    EXPECT_NE(verb, "rev-list");
    EXPECT_NE(verb, "reflog");
  }
}

// Each commit of the fixture is still reachable at this point, so the listing can stop before it
// reads any selector or message.
TEST_F(LostCommits, NothingLostAndTheReflogIsNotRead) {
  testing::FaultGit git(work_ / "fault-git");
  testing::ScopedEnvironment configured("VELLUMARK_GIT", git.program().string());
  EXPECT_TRUE(lost().empty());
  for (const std::string& verb : git.runs()) EXPECT_NE(verb, "reflog");
}

TEST_F(LostCommits, AnAmendedCommitOnceWithTheFirstEntryGitPrinted) {
  commit_file("c.txt", "c\n", "fourth");
  // The id has to be taken before the amend, which moves main to a new commit and leaves this one
  // to the reflogs.
  const std::string before = id("main");
  git_ok(repo(), {"commit", "-q", "--amend", "-m", "fourth, amended"});
  std::vector<ReflogEntry> entries = lost();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].commit, before);
  // The commit is in both HEAD's and the branch's reflog; the first line git prints wins.
  std::string printed = git_ok(repo(), {"reflog", "show", "--all", "--format=%H %gD"});
  // The format prints the full id, a space and the selector, so the selector starts one character
  // after the id and runs to the end of the line.
  std::size_t first = printed.find(before + " ");
  ASSERT_NE(first, std::string::npos);
  std::string selector = printed.substr(first + before.size() + 1);
  EXPECT_EQ(entries[0].selector, selector.substr(0, selector.find('\n')));
  EXPECT_EQ(entries[0].short_commit, git_ok(repo(), {"rev-parse", "--short", before}));
  // The message is the one in the reflog, with its "commit: " prefix, not the subject of the
  // commit.
  EXPECT_EQ(entries[0].message, "commit: fourth");
}

// "--all" holds the newest stash: what it reaches is not lost. An older stash is kept by the
// stash's reflog alone, so it is lost like any commit only a reflog names.
TEST_F(LostCommits, TheNewestStashIsReachedAndAnOlderOneIsLost) {
  commit_file("c.txt", "c\n", "to be reset");
  const std::string dropped = id("main");
  // Both stashes are made on the commit the reset leaves behind, and one holds an untracked
  // file in a commit of its own.
  write_file(repo() / "c.txt", "older\n");
  git_ok(repo(), {"stash", "push", "-q"});
  // refs/stash moves with every push, so the older id must be read before the second stash is
  // made.
  const std::string older = id("refs/stash");
  write_file(repo() / "c.txt", "newer\n");
  write_file(repo() / "u.txt", "untracked\n");
  git_ok(repo(), {"stash", "push", "-q", "--include-untracked"});
  const std::string newer = id("refs/stash");
  // The branch lets go of the commit, but a stash has the commit it was made on as a parent, so
  // refs/stash still leads to it.
  git_ok(repo(), {"reset", "-q", "--hard", "main~1"});
  std::vector<ReflogEntry> entries = lost();
  std::unordered_set<std::string> commits;
  for (const ReflogEntry& entry : entries) commits.insert(entry.commit);
  EXPECT_FALSE(commits.contains(dropped)) << "the newest stash still reaches it";
  EXPECT_FALSE(commits.contains(newer));
  ASSERT_TRUE(commits.contains(older));
  // Each listed commit is one git's own walk of the reflogs gives.
  std::istringstream walked(git_ok(repo(), {"rev-list", "--reflog", "--not", "--all"}));
  // The check goes one way. Git's walk may also give commits that no reflog entry names, such as
  // the index commit inside the older stash, so the two sets need not be equal.
  std::unordered_set<std::string> git_lost;
  for (std::string line; std::getline(walked, line);) git_lost.insert(line);
  for (const std::string& commit : commits) EXPECT_TRUE(git_lost.contains(commit)) << commit;
  for (const ReflogEntry& entry : entries) {
    if (entry.commit == older) {
      // The second push moved this stash from position 0 to 1.
      EXPECT_EQ(entry.selector, "refs/stash@{1}");
    }
  }

  // Dropping stash@{0} makes the older stash the new stash@{0}, so the same command twice removes
  // both.
  git_ok(repo(), {"stash", "drop", "-q", "stash@{0}"});
  git_ok(repo(), {"stash", "drop", "-q", "stash@{0}"});
  commits.clear();
  for (const ReflogEntry& entry : lost()) commits.insert(entry.commit);
  // With no stash left to reach it, the commit is held by the reflogs of HEAD and main alone.
  EXPECT_TRUE(commits.contains(dropped));
  EXPECT_FALSE(commits.contains(older)) << "a dropped stash leaves no reflog entry";
}

// Commits dated before 1970 (git prints no time for them) and past 64 bits: listed, dated as
// git shows them, and the listing fails for neither.
TEST_F(LostCommits, OddCommitDatesAreListedAsGitShowsThem) {
  const std::string tree = git_ok(repo(), {"rev-parse", "HEAD^{tree}"});
  const std::string parent = id("main");
  std::vector<std::string> odd;
  for (const std::string date : {"-86400", "99999999999999999999", "1700000000"}) {
    const fs::path object = work_ / ("commit" + date);
    // The commit is written by hand to carry the odd dates. The stream is a temporary that closes
    // at the end of the statement, so the file is complete before git reads it.
    std::ofstream(object) << "tree " << tree.substr(0, 40) << "\nparent " << parent
                          << "\nauthor A <a@example.invalid> 1700000000 +0000"
                          << "\ncommitter C <c@example.invalid> " << date << " +0000\n\nodd\n";
    // With --literally git stores the object without its usual format checks, which these dates
    // might not pass.
    std::string made =
        git_ok(repo(), {"hash-object", "-t", "commit", "-w", "--literally", object.string()});
    made = made.substr(0, 40);
    // Checking the commit out detached writes it into HEAD's reflog. After the return to main,
    // that entry is all that names it.
    git_ok(repo(), {"checkout", "-q", "--detach", made});
    odd.push_back(made);
  }
  git_ok(repo(), {"checkout", "-q", "main"});
  std::map<std::string, std::uint64_t> dated;
  for (const ReflogEntry& entry : lost()) dated[entry.commit] = entry.created_at;
  // In the order of the dates above: -86400 and the oversized date show as 0, and the ordinary one
  // is unchanged.
  const std::vector<std::uint64_t> shown = {0, 0, 1'700'000'000};
  for (std::size_t i = 0; i < odd.size(); ++i) {
    ASSERT_TRUE(dated.contains(odd[i])) << i;
    EXPECT_EQ(dated[odd[i]], shown[i]) << git_ok(repo(), {"show", "-s", "--format=[%ct]", odd[i]});
  }
}

TEST_F(LostCommits, TheFirstTwoHundredOfManyAndNoiseOnStandardErrorFailsNothing) {
  for (int i = 1; i <= 250; ++i) {
    git_ok(repo(), {"commit", "-q", "--allow-empty", "-m", "lost " + std::to_string(i)});
  }
  const std::string newest = id("main");
  // The newest commit is main~0, so main~199 is the two hundredth. Both ids are read before the
  // reset, while main still reaches them.
  const std::string oldest_listed = id("main~199");
  git_ok(repo(), {"reset", "-q", "--hard", "main~250"});
  testing::FaultGit git(work_ / "fault-git");
  testing::ScopedEnvironment configured("VELLUMARK_GIT", git.program().string());
  // Git now writes to standard error as well, and neither the success of the listing nor its
  // entries may depend on that.
  git.add_stderr_noise();
  std::vector<ReflogEntry> entries = lost();
  ASSERT_EQ(entries.size(), kLostCommitsListed);
  EXPECT_EQ(entries.front().commit, newest);
  EXPECT_EQ(entries.back().commit, oldest_listed);
  std::unordered_set<std::string> commits;
  for (const ReflogEntry& entry : entries) commits.insert(entry.commit);
  // Each of these commits is in the reflog of HEAD and in that of main, so a list without
  // duplicates shows that the limit counts commits and not reflog lines.
  EXPECT_EQ(commits.size(), entries.size());
}

}  // namespace
}  // namespace vellumark
