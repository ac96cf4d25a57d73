/*
 * Checks that an inspection which may reuse settled parts of an earlier one is never out of date
 * and yet saves git runs. The first test changes a repository after its parts were kept and
 * compares the reusing inspection with a fresh one. The second changes nothing and reads from a
 * logging git which commands were still run. The kept parts and the settle time outlast a single
 * inspection, so both tests clear the parts and set the time themselves.
 */
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "git_command/git_test_support.h"
#include "repository/inspect_repository.h"
#include "repository/repository_stamp.h"
#include "repository_test_support.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::git_in;
using testing::git_step;
using testing::ScopedVariable;
using testing::TempDir;
using testing::write_file;

// A repository with a commit, a remote and a linked worktree.
fs::path repository_with_worktree(const fs::path& root) {
  fs::path repo = root / "repo";
  fs::create_directories(repo);
  git_step(repo, {"init", "-q"});
  write_file(repo / "file.txt", "one\n");
  git_step(repo, {"add", "."});
  git_step(repo, {"commit", "-q", "-m", "first"});
  git_step(repo, {"remote", "add", "origin", "https://example.invalid/one.git"});
  // The linked worktree has its own HEAD and index but shares the config and the refs with repo.
  git_step(repo, {"worktree", "add", "-q", (root / "linked").string(), "-b", "side"});
  return repo;
}

// After a first inspection keeps its parts, each change must show in the next one exactly as
// in a fresh inspection.
TEST(InspectionReuse, AKeptPartNeverHidesAChange) {
  struct Row {
    std::string what;
    std::string inspected;  // "repo" or "linked"
    std::function<void(const fs::path& root)> change;
  };
  const std::vector<Row> rows = {
      {"a remote added", "repo",
       [](const fs::path& root) {
         git_step(root / "repo", {"remote", "add", "other", "https://example.invalid/two.git"});
       }},
      {"a URL edited in place", "repo",
       [](const fs::path& root) {
         fs::path config = root / "repo" / ".git" / "config";
         std::string text = testing::read_file(config);
         // Both names have 7 characters, so the config keeps its size.
         text.replace(text.find("one.git"), 7, "six.git");
         // Opening with in as well as out does not truncate: the text is written over the same
         // file. Neither size nor file identity changes, so a check of those two alone would miss
         // the edit.
         std::ofstream(config, std::ios::binary | std::ios::in) << text;
       }},
      {"a conflict left in the index", "repo",
       [](const fs::path& root) {
         fs::path repo = root / "repo";
         git_step(repo, {"checkout", "-q", "-b", "other"});
         write_file(repo / "file.txt", "theirs\n");
         git_step(repo, {"commit", "-q", "-am", "theirs"});
         // Goes back to the branch that was checked out before, whatever its name is.
         git_step(repo, {"checkout", "-q", "-"});
         write_file(repo / "file.txt", "ours\n");
         git_step(repo, {"commit", "-q", "-am", "ours"});
         EXPECT_NE(git_in(repo, {"merge", "-q", "other"}).exit_status, 0);
         // Without the merge's marker only the index tells.
         fs::remove(repo / ".git" / "MERGE_HEAD");
       }},
      {"a remote added, seen from the linked worktree", "linked",
       [](const fs::path& root) {
         // The remote is written to the shared config in repo's .git folder, so watching only the
         // linked worktree's own files would miss it.
         git_step(root / "linked", {"remote", "add", "other", "https://example.invalid/two.git"});
       }},
      {"the linked worktree's folder replaced by another repository", "linked",
       [](const fs::path& root) {
         // The path stays the same and the first repository's own files are left alone; what
         // changes is that linked/.git is now a folder of its own instead of a file pointing into
         // repo.
         fs::remove_all(root / "linked");
         git_step(root, {"init", "-q", "linked"});
       }},
  };
  testing::WithoutGitVariables no_git_variables;
  // With no time to settle, the parts can be kept right after the repository was written, and the
  // test need not wait.
  set_stamp_settle_time(std::chrono::nanoseconds(0));
  for (const Row& row : rows) {
    clear_kept_inspection_parts();
    TempDir root;
    repository_with_worktree(root.path());
    // Resolved before the change, because one row removes this folder; all three inspections then
    // ask for the same path.
    fs::path inspected = fs::canonical(root.path() / row.inspected);
    auto first = inspect_repository(inspected, InspectionReuse::SettledParts);
    ASSERT_TRUE(first) << row.what << ": " << first.error().text();
    row.change(root.path());
    auto kept = inspect_repository(inspected, InspectionReuse::SettledParts);
    auto fresh = inspect_repository(inspected);
    ASSERT_TRUE(kept && fresh) << row.what;
    EXPECT_EQ(*kept, *fresh) << row.what;
    // Makes sure that the change is visible at all: if it had no effect, the comparison above
    // would hold even for stale parts.
    EXPECT_NE(*kept, *first) << row.what << ": the change shows";
  }
  set_stamp_settle_time(std::chrono::milliseconds(100));
}

// Nothing changed: the kept parts answer, and git is not asked for them.
TEST(InspectionReuse, UnchangedPartsAreNotAskedAgain) {
  testing::WithoutGitVariables no_git_variables;
  set_stamp_settle_time(std::chrono::nanoseconds(0));
  clear_kept_inspection_parts();
  TempDir root;
  fs::path repo = fs::canonical(repository_with_worktree(root.path()));
  fs::path log = root.path() / "runs.txt";
  // Writes the arguments of each run as one line and then becomes the real git. The repository is
  // already built by now, so only the inspections are logged.
  testing::write_script(root.path() / "git", "printf '%s\\n' \"$*\" >> " + testing::quoted(log) +
                                                 "\nexec /usr/bin/git \"$@\"\n");
  testing::ScopedEnvironment git_variable("VELLUMARK_GIT", (root.path() / "git").string());
  auto first = inspect_repository(repo, InspectionReuse::SettledParts);
  ASSERT_TRUE(first) << first.error().text();
  // Drops the runs of the first inspection, so that what is found later comes from the second one.
  fs::remove(log);
  auto kept = inspect_repository(repo, InspectionReuse::SettledParts);
  ASSERT_TRUE(kept) << kept.error().text();
  EXPECT_EQ(*kept, *first);
  // The log does not exist if the second inspection ran no git at all, and that is fine too.
  std::string runs = fs::exists(log) ? testing::read_file(log) : "";
  for (const char* part : {"--show-toplevel", "ls-files", "config -z"}) {
    EXPECT_EQ(runs.find(part), std::string::npos) << part << " in\n" << runs;
  }
  fs::remove(log);
  // The counter-check: without reuse ls-files must appear, which shows that its absence above was
  // not due to a log that misses runs.
  ASSERT_TRUE(inspect_repository(repo));
  EXPECT_NE(testing::read_file(log).find("ls-files"), std::string::npos) << "the log records";
  // Ends the zero settle time, which would otherwise stay in force for later tests in the same
  // process.
  set_stamp_settle_time(std::chrono::milliseconds(100));
}

}  // namespace
}  // namespace vellumark
