/*
 * Checks which of two readers, the git command or libgit2, serves a working tree status, and that
 * both give equal entries. Most reads enter through read_status_with_backend, steered by an
 * environment variable and by thresholds. The tests tell who answered from the diagnostics log and
 * from the number of git processes started. Reads within a test share one cache, so an earlier
 * read can influence the next, and the order of steps matters. Thresholds and settle times are set
 * through free functions and are set again at the end of the tests that change them.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "diagnostics/diagnostics_log.h"
#include "git_command/git_runner.h"
#include "repository/repository_stamp.h"
#include "working_tree/differential_harness.h"
#include "working_tree/kept_line_counts.h"
#include "working_tree/line_counts.h"
#include "working_tree/status_backend.h"
#include "working_tree/status_fixtures.h"
#include "working_tree/status_library/libgit2_status.h"
#include "working_tree/status_road_choice.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::ScopedVariable;

class StatusBackend : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite. The folder is static so that the log written
  // into it outlives this function and serves every test.
  static void SetUpTestSuite() {
    static testing::TempDir data;
    init_app_diagnostics(data.path(), true);
  }
  // The log is shared by the whole suite, so the result may include records of earlier tests;
  // callers compare counts before and after a read instead of expecting fixed totals.
  std::vector<std::string> records() {
    return testing::diagnostics_records(*app_diagnostics_log_path(), "status_read_backend");
  }

  testing::IsolatedGitEnvironment environment_;
  testing::TempDir root_;
  // New for each test, but kept between the reads of one test; that is what lets a later poll use
  // what an earlier one learned.
  RepositoryCache cache_;
};

// A poll of an unchanged tree reads the status and nothing else on either road: git's status
// for a large tree with few changes, the library's once a poll has found many changed files.
TEST_F(StatusBackend, AnUnchangedTreeIsReadAgainByTheStatusAloneOnTheRoadThatAnswersFirst) {
  testing::ShortSettleTime settle_time;
  // Low enough for a small fixture to pass both: the tree has four files, and the number of
  // changed ones goes from one to two during the test.
  set_status_road_thresholds(3, 2);
  ScopedVariable backend("VELLUMARK_READ_BACKEND", "libgit2");
  fs::path repo = testing::committed_repository(
      root_.path(), {{"a.txt", "a\n"}, {"b.txt", "b\n"}, {"c.txt", "c\n"}, {"d.txt", "d\n"}});
  testing::write_file(repo / "a.txt", "a\nA\n");
  testing::settle();
  struct Poll {
    std::uint64_t git_runs = 0;
    bool library = false;
  };
  // Takes both counters, makes one read, and notes the differences before anything else happens.
  // The comparison read that follows runs git itself, so building the result after it would count
  // runs that are not the poll's.
  auto poll = [&]() {
    std::size_t before_records = records().size();
    std::uint64_t before = git_runs_started();
    auto entries = read_status_with_backend(repo, cache_, repo);
    Poll polled{git_runs_started() - before, records().size() > before_records};
    EXPECT_TRUE(entries) << entries.error().text();
    if (entries) {
      EXPECT_EQ(*entries, read_cli_status_with_counts(repo, cache_, repo).value());
    }
    return polled;
  };
  Poll first = poll();
  EXPECT_FALSE(first.library) << "a large tree of unknown changes is read by git";
  Poll again = poll();
  EXPECT_FALSE(again.library);
  EXPECT_EQ(again.git_runs, 1U) << "git's status alone";
  testing::write_file(repo / "b.txt", "b\nB\n");
  testing::settle();
  // The road is chosen from what earlier polls found. Git still reads this time, although two
  // files are now changed; its answer is what sends the next poll to the library.
  EXPECT_FALSE(poll().library) << "the poll that finds two changed files";
  Poll many = poll();
  EXPECT_TRUE(many.library) << "many changed files: the library answers first";
  EXPECT_EQ(many.git_runs, 0U) << "the library's status alone";
  set_status_road_thresholds(5'000, 1'000);
}

TEST_F(StatusBackend, OneRecordPerLibraryTryAndGitAfterARefusal) {
  fs::path repo = testing::committed_repository(root_.path(), {{"a.txt", "a\n"}, {"b.txt", "b\n"}});
  testing::write_file(repo / "b.txt", "b\nc\n");
  // The reference answer. It holds the change to b.txt and so is not empty, which lets the
  // value_or calls below turn a failed read into a mismatch.
  auto git_read = read_cli_status_with_counts(repo, cache_, repo);
  ASSERT_TRUE(git_read);
  const std::vector<WorkingTreeStatusEntry>& through_git = *git_read;

  std::size_t before = records().size();
  {
    // The inner scope ends this setting before the next ScopedVariable sets the same name.
    ScopedVariable backend("VELLUMARK_READ_BACKEND", "cli");
    EXPECT_EQ(read_status_with_backend(repo, cache_, repo)
                  .value_or(std::vector<WorkingTreeStatusEntry>{}),
              through_git);
    EXPECT_EQ(records().size(), before) << "the git road writes no record";
  }
  ScopedVariable backend("VELLUMARK_READ_BACKEND", "libgit2");
  EXPECT_EQ(
      read_status_with_backend(repo, cache_, repo).value_or(std::vector<WorkingTreeStatusEntry>{}),
      through_git);
  auto served = records();
  ASSERT_EQ(served.size(), before + 1);
  EXPECT_NE(served.back().find(" status_read_backend backend=libgit2 elapsed_ms="),
            std::string::npos)
      << served.back();

  // A staged rename is something the library refuses. The caller must not notice: the read
  // succeeds through git, gives two entries with the old name on the second, and leaves a single
  // record marked cli_fallback.
  testing::git_ok_printed(repo, {"mv", "a.txt", "moved.txt"});
  auto renamed = read_status_with_backend(repo, cache_, repo);
  ASSERT_TRUE(renamed) << renamed.error().text();
  ASSERT_EQ(renamed->size(), 2u);
  EXPECT_EQ((*renamed)[1].old_path, "a.txt");
  auto refused = records();
  ASSERT_EQ(refused.size(), before + 2);
  EXPECT_NE(refused.back().find(" status_read_backend backend=cli_fallback elapsed_ms="),
            std::string::npos)
      << refused.back();
}

// A refusal is kept while the files it came from stand; each change below, made after one,
// must bring the library back or refuse anew.
TEST_F(StatusBackend, AKeptRefusalLastsOnlyWhileItsFilesStand) {
  set_stamp_settle_time(std::chrono::milliseconds(20));
  // Waits 60 ms against a settle time of 20 ms, so the files just changed are older than that time
  // when they are read.
  auto settle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(60)); };
  fs::path repo = testing::committed_repository(
      root_.path(), {{"a.txt", "a\n"}, {"dir/.gitattributes", "*.txt text\n"}});
  testing::write_file(repo / "a.txt", "a\nb\n");
  struct Step {
    const char* name;
    std::function<void()> change;
    std::optional<std::string> refusal;
  };
  // The steps build on each other and cannot be reordered: each one starts from the repository the
  // previous one left. An empty refusal means that the library must answer.
  const std::vector<Step> steps = {
      {"attributes in the index", [] {}, "Indexed attributes require CLI"},
      {"the same again", [] {}, "Indexed attributes require CLI"},
      {"the attributes file committed away",
       [&] {
         testing::git_ok_printed(repo, {"rm", "-q", "dir/.gitattributes"});
         // Committed as well as removed, so that the deletion is not itself a pending change. The
         // edit to a.txt is left out of the commit and remains for the later reads to find.
         testing::git_ok_printed(repo, {"commit", "-q", "-m", "no attributes"});
       },
       std::nullopt},
      {"a setting libgit2 cannot follow",
       [&] {
         testing::git_ok_printed(repo, {"config", "status.renames", "false"});
       },
       "Custom status/diff configuration requires CLI"},
      {"that setting removed",
       [&] {
         testing::git_ok_printed(repo, {"config", "--unset", "status.renames"});
       },
       std::nullopt},
      {"the repository's own attributes file written",
       [&] { testing::write_file(repo / ".git/info/attributes", "*.txt -diff\n"); },
       "Custom attributes require CLI"},
      {"and removed", [&] { fs::remove(repo / ".git/info/attributes"); }, std::nullopt},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.change();
    settle();
    // Calls the library directly, because going through the backend would hide a refusal behind
    // git's answer.
    auto read = read_status_with_libgit2(repo, cache_, repo);
    if (step.refusal) {
      ASSERT_FALSE(read);
      EXPECT_EQ(read.error().payload(), *step.refusal);
    } else {
      ASSERT_TRUE(read) << read.error().text();
      EXPECT_EQ(*read, read_cli_status_with_counts(repo, cache_, repo).value());
    }
  }
  set_stamp_settle_time(std::chrono::milliseconds(100));
}

}  // namespace
}  // namespace vellumark
