#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "diagnostics/diagnostics_log.h"
#include "working_tree/differential_harness.h"
#include "working_tree/line_counts.h"
#include "working_tree/status_backend.h"
#include "working_tree/status_fixtures.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::ScopedVariable;

class StatusBackend : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static testing::TempDir data;
    init_app_diagnostics(data.path(), true);
  }
  std::vector<std::string> records() {
    return testing::diagnostics_records(*app_diagnostics_log_path(), "status_read_backend");
  }

  testing::IsolatedGitEnvironment environment_;
  testing::TempDir root_;
};

TEST_F(StatusBackend, OneRecordPerLibraryTryAndGitAfterARefusal) {
  fs::path repo = testing::committed_repository(root_.path(), {{"a.txt", "a\n"}, {"b.txt", "b\n"}});
  testing::write_file(repo / "b.txt", "b\nc\n");
  auto git_read = read_cli_status_with_counts(repo, repo);
  ASSERT_TRUE(git_read);
  const std::vector<WorkingTreeStatusEntry>& through_git = *git_read;

  std::size_t before = records().size();
  {
    ScopedVariable backend("VELLUMARK_READ_BACKEND", "cli");
    EXPECT_EQ(read_status_with_backend(repo, repo).value_or(std::vector<WorkingTreeStatusEntry>{}),
              through_git);
    EXPECT_EQ(records().size(), before) << "the git road writes no record";
  }
  ScopedVariable backend("VELLUMARK_READ_BACKEND", "libgit2");
  EXPECT_EQ(read_status_with_backend(repo, repo).value_or(std::vector<WorkingTreeStatusEntry>{}),
            through_git);
  auto served = records();
  ASSERT_EQ(served.size(), before + 1);
  EXPECT_NE(served.back().find(" status_read_backend backend=libgit2 elapsed_ms="),
            std::string::npos)
      << served.back();

  testing::git_ok(repo, {"mv", "a.txt", "moved.txt"});
  auto renamed = read_status_with_backend(repo, repo);
  ASSERT_TRUE(renamed) << renamed.error().text();
  ASSERT_EQ(renamed->size(), 2u);
  EXPECT_EQ((*renamed)[1].old_path, "a.txt");
  auto refused = records();
  ASSERT_EQ(refused.size(), before + 2);
  EXPECT_NE(refused.back().find(" status_read_backend backend=cli_fallback elapsed_ms="),
            std::string::npos)
      << refused.back();
}

}  // namespace
}  // namespace vellumark
