// Kept snapshots, reference listings, roots and totals never outlive the change that made them
// wrong: after each outside change the next call answers as a fresh read would.
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "diagnostics/diagnostics_log.h"
#include "history/history_call_opening.h"
#include "history/history_page_query.h"
#include "history/history_records.h"
#include "history_fixture.h"
#include "records/record_fields.h"
#include "references/reference_listing.h"
#include "references/reference_records.h"
#include "repository/repository_stamp.h"
#include "repository/snapshot_cache.h"
#include "support/temp_dir.h"
#include "support/test_repository.h"
#include "working_tree/differential_harness.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::git_in;
using testing::git_step;

void commit_file(const fs::path& folder, const std::string& file, const std::string& text) {
  testing::write_file(folder / file, text);
  git_step(folder, {"add", "-A"});
  git_step(folder, {"commit", "-q", "-m", file});
}

// Older than the settle time, so that what is read next may be kept.
void let_files_settle() { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }

class ReadCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_stamp_settle_time(std::chrono::milliseconds(20));
    clear_read_caches();
    init_app_diagnostics(data_.path(), true);
    fs::create_directories(origin_);
    git_step(origin_, {"init", "-q", "-b", "main"});
    commit_file(origin_, "a.txt", "one\n");
    git_step(root_.path(), {"clone", "-q", origin_.string(), repository_.string()});
    commit_file(repository_, "b.txt", "two\nthree\n");
    git_step(repository_, {"tag", "-a", "-m", "release", "v1"});
    git_step(repository_, {"branch", "topic"});
  }
  void TearDown() override {
    set_stamp_settle_time(std::chrono::milliseconds(100));
    clear_read_caches();
  }

  // Reads afresh from here on, as a new process would.
  void clear_read_caches() { caches_ = std::make_shared<RepositoryCaches>(); }

  // What the history, the references and the status bar would show.
  std::string answer() {
    std::string text;
    auto page = query_history_page(CallContext(repository_, caches_), "", std::nullopt, 2, 7, {});
    EXPECT_TRUE(page) << page.error().text();
    if (page) text += records::encode(*page).value_or("unwritable page");
    auto references = query_repository_references_work(CallContext(repository_, caches_), "");
    EXPECT_TRUE(references) << references.error().text();
    if (references) text += records::encode(*references).value_or("unwritable references");
    return text;
  }

  std::size_t inspections() {
    return testing::diagnostics_records(*app_diagnostics_log_path(), "repository_inspection")
        .size();
  }

  testing::IsolatedGitEnvironment environment_;
  // What the calls keep of the repository between them, as the application's would.
  std::shared_ptr<RepositoryCaches> caches_;
  testing::TempDir root_;
  testing::TempDir data_;
  fs::path origin_ = root_.path() / "origin";
  fs::path repository_ = root_.path() / "repo";
};

TEST_F(ReadCacheTest, AnUnchangedRepositoryIsNotInspectedAgain) {
  let_files_settle();
  std::string first = answer();
  std::size_t after_first = inspections();
  std::string second = answer();
  EXPECT_EQ(second, first);
  EXPECT_EQ(inspections(), after_first) << "the kept snapshot answers";
}

TEST_F(ReadCacheTest, EveryOutsideChangeIsSeenByTheNextCall) {
  fs::path linked = root_.path() / "linked";
  struct Change {
    std::string name;
    std::function<void()> apply;
  };
  std::vector<Change> changes = {
      {"a commit", [&] { commit_file(repository_, "c.txt", "four\n"); }},
      {"a branch created",
       [&] {
         git_step(repository_, {"branch", "feature", "HEAD~1"});
       }},
      {"a branch deleted",
       [&] {
         git_step(repository_, {"branch", "-D", "topic"});
       }},
      {"branches in folders of their own, one after another",
       [&] {
         // The folders are new to the tree listed before: a second branch in them must still be
         // seen once the tree has been read and stamped with them.
         git_step(repository_, {"branch", "nested/deep/one", "HEAD~1"});
         let_files_settle();
         answer();
         let_files_settle();
         git_step(repository_, {"branch", "nested/deep/two", "HEAD~2"});
       }},
      {"the branches and their folders deleted",
       [&] {
         git_step(repository_, {"branch", "-D", "nested/deep/one", "nested/deep/two"});
       }},
      {"a tag moved",
       [&] {
         git_step(repository_, {"tag", "-f", "-a", "-m", "again", "v1", "HEAD~1"});
       }},
      {"packed-refs rewritten",
       [&] {
         git_step(repository_, {"pack-refs", "--all"});
       }},
      {"a tag moved while packed",
       [&] {
         git_step(repository_, {"tag", "-f", "v1", "HEAD"});
       }},
      {"git gc",
       [&] {
         git_step(repository_, {"branch", "-D", "feature"});
         git_step(repository_, {"gc", "-q"});
       }},
      {"a fetch",
       [&] {
         commit_file(origin_, "d.txt", "five\n");
         git_step(repository_, {"fetch", "-q", "origin"});
       }},
      {"a worktree added",
       [&] {
         git_step(repository_, {"worktree", "add", "-q", linked.string(), "-b", "side"});
       }},
      {"a checkout in the linked worktree",
       [&] {
         git_step(linked, {"checkout", "-q", "-b", "other"});
       }},
      {"a commit in the linked worktree", [&] { commit_file(linked, "e.txt", "six\n"); }},
      {"HEAD detached",
       [&] {
         git_step(repository_, {"checkout", "-q", "--detach", "HEAD~1"});
       }},
      {"a remote added",
       [&] {
         git_step(repository_, {"remote", "add", "mirror", origin_.string()});
       }},
  };
  for (const Change& change : changes) {
    let_files_settle();
    std::string before = answer();
    EXPECT_EQ(answer(), before) << change.name << ": kept answer";
    change.apply();
    std::string kept = answer();
    clear_read_caches();
    std::string fresh = answer();
    EXPECT_EQ(kept, fresh) << "after " << change.name;
    // Repacking the references moves files but not what they say.
    if (change.name != "packed-refs rewritten") {
      EXPECT_NE(kept, before) << change.name << " changes what is shown";
    }
  }
}

}  // namespace
}  // namespace vellumark
