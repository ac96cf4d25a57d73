#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "history_actions/history_actions_fixture.h"
#include "reflog/lost_commits.h"
#include "reflog/reflog_records.h"
#include "support/fault_git.h"

namespace vellumark {
namespace {

using testing::git_ok;
using testing::write_file;

std::string error_text(const auto& result) {
  return result ? std::string("succeeded") : result.error().text();
}

TEST(ReflogEntryLine, FieldsAndRefusals) {
  struct Row {
    std::string line;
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
      {"HEAD@{0}\x1f"
       "abc\x1f"
       "ab\x1f\x1f"
       "m",
       "Git failed: invalid reflog timestamp"},
      {"HEAD@{0}\x1f"
       "abc\x1f"
       "ab\x1f"
       " 5\x1f"
       "m",
       "Git failed: invalid reflog timestamp"},
      {"HEAD@{0}\x1f"
       "abc\x1f"
       "ab\x1f"
       "18446744073709551616\x1f"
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
    EXPECT_EQ(serialize_reflog_list({*parsed}), "[" + row.answer + "]") << row.line;
  }
}

class LostCommits : public testing::HistoryActionsTest {
 protected:
  std::vector<ReflogEntry> lost() {
    auto listed = list_reflog_work(repo());
    EXPECT_TRUE(listed) << error_text(listed);
    return listed ? *listed : std::vector<ReflogEntry>{};
  }
};

TEST_F(LostCommits, AnUnbornHeadAnswersNothingWithoutAskingGit) {
  const auto empty = work_ / "empty";
  git_ok(work_.path(), {"init", "-q", empty.string()});
  testing::FaultGit git(work_ / "fault-git");
  testing::ScopedEnvironment configured("VELLUMARK_GIT", git.program().string());
  auto listed = list_reflog_work(empty);
  ASSERT_TRUE(listed) << error_text(listed);
  EXPECT_TRUE(listed->empty());
  for (const std::string& verb : git.runs()) {
    EXPECT_NE(verb, "rev-list");
    EXPECT_NE(verb, "reflog");
  }
}

TEST_F(LostCommits, NothingLostAndTheReflogIsNotRead) {
  testing::FaultGit git(work_ / "fault-git");
  testing::ScopedEnvironment configured("VELLUMARK_GIT", git.program().string());
  EXPECT_TRUE(lost().empty());
  for (const std::string& verb : git.runs()) EXPECT_NE(verb, "reflog");
}

TEST_F(LostCommits, AnAmendedCommitOnceWithTheFirstEntryGitPrinted) {
  commit_file("c.txt", "c\n", "fourth");
  const std::string before = id("main");
  git_ok(repo(), {"commit", "-q", "--amend", "-m", "fourth, amended"});
  std::vector<ReflogEntry> entries = lost();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].commit, before);
  // The commit is in both HEAD's and the branch's reflog; the first line git prints wins.
  std::string printed = git_ok(repo(), {"reflog", "show", "--all", "--format=%H %gD"});
  std::size_t first = printed.find(before + " ");
  ASSERT_NE(first, std::string::npos);
  std::string selector = printed.substr(first + before.size() + 1);
  EXPECT_EQ(entries[0].selector, selector.substr(0, selector.find('\n')));
  EXPECT_EQ(entries[0].short_commit, git_ok(repo(), {"rev-parse", "--short", before}));
  EXPECT_EQ(entries[0].message, "commit: fourth");
}

TEST_F(LostCommits, CommitsTheStashesReachAreNotLost) {
  commit_file("c.txt", "c\n", "to be reset");
  const std::string dropped = id("main");
  // The older stash is kept by the stash's reflog alone; both are made on the commit the reset
  // leaves behind, and one holds an untracked file in a commit of its own.
  write_file(repo() / "c.txt", "older\n");
  git_ok(repo(), {"stash", "push", "-q"});
  const std::string older = id("refs/stash");
  write_file(repo() / "c.txt", "newer\n");
  write_file(repo() / "u.txt", "untracked\n");
  git_ok(repo(), {"stash", "push", "-q", "--include-untracked"});
  git_ok(repo(), {"reset", "-q", "--hard", "main~1"});
  EXPECT_TRUE(lost().empty()) << "the stashes still reach " << dropped;

  git_ok(repo(), {"stash", "drop", "-q", "stash@{0}"});
  git_ok(repo(), {"stash", "drop", "-q", "stash@{0}"});
  std::vector<ReflogEntry> entries = lost();
  std::unordered_set<std::string> commits;
  for (const ReflogEntry& entry : entries) commits.insert(entry.commit);
  EXPECT_TRUE(commits.contains(dropped));
  EXPECT_FALSE(commits.contains(older)) << "a dropped stash leaves no reflog entry";
}

TEST_F(LostCommits, TheFirstTwoHundredOfManyAndNoiseOnStandardErrorFailsNothing) {
  for (int i = 1; i <= 250; ++i) {
    git_ok(repo(), {"commit", "-q", "--allow-empty", "-m", "lost " + std::to_string(i)});
  }
  const std::string newest = id("main");
  const std::string oldest_listed = id("main~199");
  git_ok(repo(), {"reset", "-q", "--hard", "main~250"});
  testing::FaultGit git(work_ / "fault-git");
  testing::ScopedEnvironment configured("VELLUMARK_GIT", git.program().string());
  git.add_stderr_noise();
  std::vector<ReflogEntry> entries = lost();
  ASSERT_EQ(entries.size(), kLostCommitsListed);
  EXPECT_EQ(entries.front().commit, newest);
  EXPECT_EQ(entries.back().commit, oldest_listed);
  std::unordered_set<std::string> commits;
  for (const ReflogEntry& entry : entries) commits.insert(entry.commit);
  EXPECT_EQ(commits.size(), entries.size());
}

}  // namespace
}  // namespace vellumark
