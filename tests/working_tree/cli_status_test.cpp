/*
 * Runs the real git on small repositories and checks the status entries read from it: letters and
 * flags, line counts, ignored paths and failure. Entries are flattened to short texts by summary
 * and counts, so a whole status compares as one list. Where both porcelain forms are read, v1 has
 * to give what v2 gives.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "working_tree/cli_status.h"
#include "working_tree/differential_harness.h"
#include "working_tree/line_counts.h"
#include "working_tree/status_fixtures.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::committed_repository;
using testing::git_ok_printed;
using testing::write_file;

// path, XY letters ("." for none) and the flags, one text per entry.
std::vector<std::string> summary(const std::vector<WorkingTreeStatusEntry>& entries) {
  std::vector<std::string> lines;
  for (const WorkingTreeStatusEntry& e : entries) {
    // Untracked and ignored entries have neither letter and so show "..", which leaves the flags
    // to tell them apart.
    std::string line =
        e.path + " " + e.index_status.value_or(".") + e.worktree_status.value_or(".");
    if (e.old_path) line += " from " + *e.old_path;
    for (auto [flag, name] : {std::pair{e.staged, "staged"},
                              {e.unstaged, "unstaged"},
                              {e.untracked, "untracked"},
                              {e.conflicted, "conflicted"},
                              {e.ignored, "ignored"},
                              {e.submodule, "submodule"}})
      if (flag) line += std::string(" ") + name;
    lines.push_back(line);
  }
  return lines;
}

// The staged pair comes first, then the unstaged one, each as additions/deletions. "-" is a
// missing count, not a zero.
std::string counts(const WorkingTreeStatusEntry& e) {
  auto text = [](const OptionalLineCount& c) { return c ? std::to_string(*c) : "-"; };
  return text(e.staged_additions) + "/" + text(e.staged_deletions) + " " +
         text(e.unstaged_additions) + "/" + text(e.unstaged_deletions);
}

class CliStatus : public ::testing::Test {
 protected:
  testing::IsolatedGitEnvironment environment_;
  testing::TempDir root_;
  RepositoryCache cache_;
};

TEST_F(CliStatus, CleanTreeGivesNoEntries) {
  fs::path repo = committed_repository(root_.path(), {{"a", "a\n"}});
  auto entries = read_cli_status_with_counts(repo, cache_, repo);
  ASSERT_TRUE(entries) << entries.error().text();
  EXPECT_TRUE(entries->empty());
}

TEST_F(CliStatus, EveryUnmergedPairIsConflicted) {
  fs::path repo = committed_repository(root_.path(), {{"keep", "k\n"}});
  // The numbers are git's index stages: 1 is the common base, 2 ours and 3 theirs. Stages 1 and 3
  // without 2 mean that our side deleted the file, hence DU.
  const std::vector<std::pair<std::string, std::vector<int>>> conflicts = {
      {"aa", {2, 3}}, {"au", {2}},    {"dd", {1}},      {"du", {1, 3}},
      {"ua", {3}},    {"ud", {1, 2}}, {"uu", {1, 2, 3}}};
  for (const auto& [path, stages] : conflicts) testing::stage_conflict(repo, path, stages);
  for (const auto& [path, stages] : conflicts) {
    // These three paths are given no file here, and their letters must still follow from the
    // stages.
    if (path != "dd" && path != "du" && path != "ud") write_file(repo / path, "x\n");
  }
  auto v2 = read_cli_status_records(repo);
  ASSERT_TRUE(v2) << v2.error().text();
  EXPECT_EQ(summary(*v2),
            (std::vector<std::string>{"aa AA conflicted", "au AU conflicted", "dd DD conflicted",
                                      "du DU conflicted", "ua UA conflicted", "ud UD conflicted",
                                      "uu UU conflicted"}));
  auto v1 = read_porcelain_v1_status(repo);
  ASSERT_TRUE(v1) << v1.error().text();
  EXPECT_EQ(summary(*v1), summary(*v2));
}

TEST_F(CliStatus, BothPorcelainFormsAgree) {
  fs::path repo =
      committed_repository(root_.path(), {{"a.txt", "1\n"}, {"b.txt", "2\n"}, {"c d.txt", "3\n"}});
  testing::change_every_record_kind(repo, "x\n");
  auto v2 = read_cli_status_records(repo);
  auto v1 = read_porcelain_v1_status(repo);
  ASSERT_TRUE(v2) << v2.error().text();
  ASSERT_TRUE(v1) << v1.error().text();
  // Untracked entries follow the tracked ones, so the "bad" name comes last although it would sort
  // before "c d.txt". Its invalid byte is shown as U+FFFD.
  EXPECT_EQ(summary(*v2),
            (std::vector<std::string>{"b.txt .M unstaged", "c d.txt .D unstaged",
                                      "renamed.txt R. from a.txt staged", "sub A. staged submodule",
                                      "bad\xef\xbf\xbd name .. untracked"}));
  // Compares the whole entries, not just the parts that summary prints.
  EXPECT_EQ(*v1, *v2);
}

TEST_F(CliStatus, LineCountsOfBothSidesAndUntrackedFiles) {
  fs::path repo = committed_repository(root_.path(), {{"a.txt", "1\n2\n3\n"}, {"logo.png", "x"}});
  write_file(repo / "a.txt", "1\n3\n4\n5\n");
  git_ok_printed(repo, {"add", "a.txt"});
  write_file(repo / "a.txt", "1\n3\n4\n5\n6\n");
  // The NUL byte makes git treat the file as binary, and numstat then gives no numbers, so both
  // counts stay absent.
  write_file(repo / "logo.png", std::string("\0\1", 2));
  write_file(repo / "u-lf.txt", "one\ntwo\n");
  // A last line without a line feed still counts, so this gives 2 just like u-lf.txt.
  write_file(repo / "u-nolf.txt", "one\ntwo");
  write_file(repo / "u-empty.txt", "");
  write_file(repo / "u-nul.txt", std::string("a\0b\n", 4));
  // With its line feed this file is exactly 1,048,576 bytes and is still counted. The next one is
  // a single byte longer and gets no additions, only the 0 deletions.
  write_file(repo / "u-limit.txt", std::string(1'048'575, 'x') + "\n");
  write_file(repo / "u-over.txt", std::string(1'048'577, 'x'));
  auto entries = read_cli_status_with_counts(repo, cache_, repo);
  ASSERT_TRUE(entries) << entries.error().text();
  std::vector<std::string> shown;
  for (const WorkingTreeStatusEntry& e : *entries) shown.push_back(e.path + " " + counts(e));
  EXPECT_EQ(shown, (std::vector<std::string>{"a.txt 2/1 1/0", "logo.png -/- -/-",
                                             "u-empty.txt -/- 0/0", "u-lf.txt -/- 2/0",
                                             "u-limit.txt -/- 1/0", "u-nolf.txt -/- 2/0",
                                             "u-nul.txt -/- -/0", "u-over.txt -/- -/0"}));

  // Without a root the untracked files get no additions at all, not even the small ones counted
  // above.
  auto without_root = working_tree_status_with_counts(repo);
  ASSERT_TRUE(without_root) << without_root.error().text();
  for (const WorkingTreeStatusEntry& e : *without_root) {
    if (e.untracked) {
      EXPECT_EQ(counts(e), "-/- -/0") << e.path;
    }
  }
}

TEST_F(CliStatus, IgnoredPathsComeLastWithTheirSlash) {
  fs::path repo = committed_repository(root_.path(), {{".gitignore", "build/\n*.log\n"}});
  fs::create_directories(repo / "build/deep");
  write_file(repo / "build/deep/x.o", "o");
  write_file(repo / "a.log", "l\n");
  write_file(repo / "z.txt", "z\n");
  auto plain = read_cli_status_records(repo);
  ASSERT_TRUE(plain) << plain.error().text();
  EXPECT_EQ(summary(*plain), (std::vector<std::string>{"z.txt .. untracked"}));
  auto with_ignored = read_status_with_ignored(repo);
  ASSERT_TRUE(with_ignored) << with_ignored.error().text();
  // Ignored entries follow all others, so a.log stands after z.txt. The ignored folder is one
  // entry with its slash, and the file deep inside it is not listed.
  EXPECT_EQ(
      summary(*with_ignored),
      (std::vector<std::string>{"z.txt .. untracked", "a.log .. ignored", "build/ .. ignored"}));
}

TEST_F(CliStatus, FailureOfGitIsReported) {
  auto entries = read_cli_status_records(root_.path() / "missing");
  EXPECT_FALSE(entries);
  // The fallback state outlives a single read, so leaving it on here would send later reads
  // through v1.
  EXPECT_FALSE(porcelain_v1_fallback_active()) << "a failure of both forms leaves v2 in use";
}

}  // namespace
}  // namespace vellumark
