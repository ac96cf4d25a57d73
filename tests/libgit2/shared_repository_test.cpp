/*
 * Checks that opens inside a scope share one libgit2 handle, and that this handle still sees what
 * git writes from outside. The test opens the scope's path, the top of its working tree and an
 * unrelated repository, and compares the raw pointers. It then changes the repository with git
 * commands and reads the branch, a setting and a commit again through the same handle.
 */
#include "libgit2/shared_repository.h"

#include <git2.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "libgit2/objects.h"
#include "libgit2/repository_checks.h"
#include "working_tree/differential_harness.h"
#include "working_tree/status_fixtures.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::git_ok_printed;

std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// A reference that cannot be resolved gives empty text, so a comparison with a commit id fails
// instead of using an unset id.
std::string target_of(git_repository* repository, const char* reference) {
  git_oid id;
  if (git_reference_name_to_id(&id, repository, reference) != 0) return "";
  return libgit2::object_id_text(id);
}

std::string setting(git_repository* repository, const char* name) {
  git_config* config = nullptr;
  if (git_repository_config_snapshot(&config, repository) != 0) return "";
  const char* value = nullptr;
  // The value points into the snapshot, so it is copied into a string before the snapshot is
  // freed. An absent setting reads as empty text.
  std::string found = git_config_get_string(&value, config, name) == 0 ? value : "";
  git_config_free(config);
  return found;
}

// One handle for the scope's path and the top of its working tree; what git writes
// meanwhile (a moved branch, a setting, a new commit, a new pack) reads as a fresh open would.
TEST(SharedRepositoryScope, ReadsThroughOneHandleSeeWhatGitWritesMeanwhile) {
  testing::IsolatedGitEnvironment environment;
  testing::TempDir root;
  fs::path repository =
      fs::canonical(testing::committed_repository(root.path(), {{"a.txt", "a\n"}}));
  fs::path other =
      fs::canonical(testing::committed_repository(root.path() / "other", {{"b.txt", "b\n"}}));
  fs::create_directories(repository / "sub");
  git_repository* shared = nullptr;
  {
    // The scope is opened on a subfolder, so sharing with the top of the working tree cannot rest
    // on equal paths.
    libgit2::SharedRepositoryScope scope(repository / "sub");
    auto first = libgit2::open_repository(repository / "sub");
    auto top = libgit2::open_repository(repository);
    auto elsewhere = libgit2::open_repository(other);
    ASSERT_TRUE(first && top && elsewhere);
    shared = first->get();
    EXPECT_EQ(top->get(), shared) << "the top of the working tree the scope's path is in";
    EXPECT_NE(elsewhere->get(), shared) << "another repository opens on its own";
    std::string head = trimmed(git_ok_printed(repository, {"rev-parse", "HEAD"}));
    EXPECT_EQ(target_of(shared, "refs/heads/main"), head);
    EXPECT_EQ(setting(shared, "remote.origin.url"), "");

    // commit-tree writes a commit with the same tree and HEAD as its parent, but moves no branch;
    // update-ref does that next.
    std::string next = trimmed(
        git_ok_printed(repository, {"commit-tree", "-p", head, "-m", "next", "HEAD^{tree}"}));
    git_ok_printed(repository, {"update-ref", "refs/heads/main", next});
    git_ok_printed(repository, {"config", "remote.origin.url", "https://example.invalid/x.git"});
    // The repack has to follow the branch move: the new commit is then reachable and goes into the
    // pack, and the loose copies are dropped. A handle that knew only the earlier object files
    // would miss it.
    git_ok_printed(repository, {"repack", "-adq"});
    auto again = libgit2::open_repository(repository);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->get(), shared);
    EXPECT_EQ(target_of(shared, "refs/heads/main"), next);
    EXPECT_EQ(setting(shared, "remote.origin.url"), "https://example.invalid/x.git");
    EXPECT_TRUE(libgit2::lookup_full_commit_id(shared, next)) << "the commit from the new pack";
  }
  // Opening must still work once the scope has ended.
  auto after = libgit2::open_repository(repository);
  ASSERT_TRUE(after);
  EXPECT_NE(after->get(), nullptr);
}

}  // namespace
}  // namespace vellumark
