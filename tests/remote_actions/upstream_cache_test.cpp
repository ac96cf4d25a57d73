/*
 * Checks when a kept reading of the branch upstreams may be served again and when git must be
 * asked anew. Each row starts with its own cache and repository, takes a first reading, makes one
 * change and reads again through the same cache. A counter in the callback shows whether git was
 * asked, and a direct reading shows whether the answer is right.
 */
#include "remote_actions/upstream_cache.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "remote_actions/reference_targets.h"
#include "remote_actions/tracking_branches.h"
#include "remote_fixture.h"
#include "repository/repository_stamp.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::git_ok;

// Each row changes the repository after a first reading; the second reading must be git's
// again whenever the change could move an upstream.
TEST(KeptBranchUpstreams, AReadingServesAgainOnlyWhileItsSourcesStay) {
  struct Row {
    std::string what;
    std::function<void(const fs::path&)> change;
    bool read_again;
    std::function<void(const fs::path&)> setup = [](const fs::path&) {};
  };
  const std::vector<Row> rows = {
      {"nothing", [](const fs::path&) {}, false},
      {"a branch moved",
       [](const fs::path& repo) {
         // Moving a branch changes neither its name nor its configuration, so its upstream stays
         // the same and the kept reading still holds.
         git_ok(repo, {"update-ref", "refs/heads/behind", "diverged"});
       },
       false},
      {"an upstream switched",
       [](const fs::path& repo) {
         git_ok(repo, {"config", "branch.behind.merge", "refs/heads/gone"});
       },
       true},
      {"a remote's refspec changed",
       [](const fs::path& repo) {
         git_ok(repo, {"config", "remote.origin.fetch", "+refs/heads/*:refs/remotes/o/*"});
       },
       true},
      {"a branch made under a section left behind",
       [](const fs::path& repo) {
         // The configuration is untouched between the readings here, since the section was written
         // in the setup. Only the new branch name gives away that an upstream has appeared, so the
         // set of branches has to count as a source too.
         git_ok(repo, {"update-ref", "refs/heads/late", "main"});
       },
       true,
       [](const fs::path& repo) {
         git_ok(repo, {"config", "branch.late.remote", "origin"});
         git_ok(repo, {"config", "branch.late.merge", "refs/heads/main"});
       }},
      {"a branch deleted without its section",
       [](const fs::path& repo) {
         git_ok(repo, {"update-ref", "-d", "refs/heads/gone"});
       },
       true},
  };
  testing::WithoutGitVariables no_git_variables;
  // With no settle time, a reading can be kept right after the setup has written its files. The
  // setting outlives this test, so the last line sets 100 milliseconds for what runs next.
  set_stamp_settle_time(std::chrono::nanoseconds(0));
  for (const Row& row : rows) {
    RepositoryCache cache;
    testing::IsolatedRemoteFixture isolated;
    fs::path repo = fs::canonical(isolated.fixture.repo());
    row.setup(repo);
    int reads = 0;
    auto read = [&]() -> Result<BranchUpstreams> {
      ++reads;
      return list_branch_upstreams(repo);
    };
    auto first = read_reference_targets(repo);
    ASSERT_TRUE(first && kept_branch_upstreams(cache, repo, *first, read)) << row.what;
    row.change(repo);
    // The targets are read again because the cache judges a kept reading by the current branches.
    auto targets = read_reference_targets(repo);
    ASSERT_TRUE(targets) << row.what;
    auto upstreams = kept_branch_upstreams(cache, repo, *targets, read);
    ASSERT_TRUE(upstreams) << row.what << ": " << upstreams.error().text();
    EXPECT_EQ(reads, row.read_again ? 2 : 1) << row.what;
    auto fresh = list_branch_upstreams(repo);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(*upstreams, *fresh) << row.what;
  }

  // An included file could change any upstream unseen: such a reading is never kept.
  RepositoryCache cache;
  testing::IsolatedRemoteFixture isolated;
  fs::path repo = fs::canonical(isolated.fixture.repo());
  testing::write_file(repo / "extra.config", "[branch \"behind\"]\n\tmerge = refs/heads/main\n");
  git_ok(repo, {"config", "include.path", (repo / "extra.config").string()});
  int reads = 0;
  auto read = [&]() -> Result<BranchUpstreams> {
    ++reads;
    return list_branch_upstreams(repo);
  };
  auto targets = read_reference_targets(repo);
  ASSERT_TRUE(targets);
  // Nothing changes between the two rounds, so the second read is due to the include alone.
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(kept_branch_upstreams(cache, repo, *targets, read));
  EXPECT_EQ(reads, 2);
  set_stamp_settle_time(std::chrono::milliseconds(100));
}

}  // namespace
}  // namespace vellumark
