#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "working_tree/differential_harness.h"
#include "working_tree/repository_file_tree.h"
#include "working_tree/status_fixtures.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::committed_repository;
using testing::git_ok;
using testing::write_file;

std::vector<std::string> listed(const RepositoryFileTree& tree) {
  std::vector<std::string> lines;
  lines.reserve(tree.entries.size());
  for (const FileTreeEntry& entry : tree.entries)
    lines.push_back(entry.path + " " + std::string(file_tree_entry_state_text(entry.state)));
  return lines;
}

TEST(FileTreeStates, FirstMatchingRuleWins) {
  struct StateCase {
    std::string xy;
    bool untracked;
    bool ignored;
    FileTreeEntryState state;
  };
  const std::vector<StateCase> cases = {
      {"..", false, true, FileTreeEntryState::Ignored},
      {"AD", false, false, FileTreeEntryState::Deleted},
      {"D.", false, false, FileTreeEntryState::Deleted},
      {"DU", false, false, FileTreeEntryState::Deleted},
      {"UD", false, false, FileTreeEntryState::Deleted},
      {"..", true, false, FileTreeEntryState::Added},
      {".M", false, false, FileTreeEntryState::Modified},
      {"A.", false, false, FileTreeEntryState::Added},
      {"AA", false, false, FileTreeEntryState::Added},
      {"AM", false, false, FileTreeEntryState::Added},
      {"UU", false, false, FileTreeEntryState::Modified},
      {"R.", false, false, FileTreeEntryState::Modified},
      {"T.", false, false, FileTreeEntryState::Modified},
  };
  for (const StateCase& c : cases) {
    WorkingTreeStatusEntry entry =
        build_tracked_status_entry("p", std::nullopt, c.xy, "N...", false);
    entry.untracked = c.untracked;
    entry.ignored = c.ignored;
    EXPECT_EQ(file_tree_state_of(entry), c.state) << c.xy;
  }
}

class RepositoryFileTreeQuery : public ::testing::Test {
 protected:
  testing::IsolatedGitEnvironment environment_;
  testing::TempDir root_;
};

TEST_F(RepositoryFileTreeQuery, MergesListingsAndStatusInByteOrder) {
  fs::path repo = committed_repository(root_.path(), {{".gitignore", "out/\n*.log\n"},
                                                      {"a.txt", "a\n"},
                                                      {"a/b.txt", "b\n"},
                                                      {"Zebra", "z\n"},
                                                      {"gone.txt", "g\n"},
                                                      {"staged-gone.txt", "s\n"},
                                                      {"old.txt", "o\n"},
                                                      {"changed.txt", "c\n"}});
  write_file(repo / "changed.txt", "c\nd\n");
  fs::remove(repo / "gone.txt");
  git_ok(repo, {"rm", "-q", "staged-gone.txt"});
  git_ok(repo, {"mv", "old.txt", "new.txt"});
  write_file(repo / "added-then-removed.txt", "x\n");
  git_ok(repo, {"add", "added-then-removed.txt"});
  fs::remove(repo / "added-then-removed.txt");
  write_file(repo / "fresh.txt", "f\n");
  fs::create_directories(repo / "out/deep");
  write_file(repo / "out/deep/x.o", "o");
  write_file(repo / "debug.log", "l\n");
  write_file(repo / "bad\xff.txt", "b\n");
  committed_repository(repo, {{"n.txt", "n\n"}}, "nested");

  auto tree = query_repository_file_tree_work(repo.string(), 9);
  ASSERT_TRUE(tree) << tree.error().text();
  EXPECT_EQ(tree->generation, 9u);
  EXPECT_EQ(listed(*tree),
            (std::vector<std::string>{
                ".gitignore clean", "Zebra clean", "a.txt clean", "a/b.txt clean",
                "added-then-removed.txt deleted", "bad\xef\xbf\xbd.txt added",
                "changed.txt modified", "debug.log ignored", "fresh.txt added", "gone.txt deleted",
                "new.txt modified", "out/deep/x.o ignored", "staged-gone.txt deleted"}));
}

// The reads start on the folder asked for; they count only where it is the worktree's top.
TEST_F(RepositoryFileTreeQuery, ListsFromTheTopFolderWhateverFolderIsAsked) {
  fs::path repo = committed_repository(root_.path(), {{"a/b.txt", "b\n"}, {"c.txt", "c\n"}});
  write_file(repo / "a/new.txt", "n\n");
  const std::vector<std::string> expected = {"a/b.txt clean", "a/new.txt added", "c.txt clean"};
  for (const fs::path& asked : {repo, repo / "", repo / "a", repo / "a" / ".."}) {
    auto tree = query_repository_file_tree_work(asked.string(), 1);
    ASSERT_TRUE(tree) << asked << ": " << tree.error().text();
    EXPECT_EQ(listed(*tree), expected) << asked;
    EXPECT_EQ(tree->repository.path, repo.string()) << asked;
  }
}

TEST_F(RepositoryFileTreeQuery, EmptyAndBareRepositories) {
  fs::path empty = committed_repository(root_.path(), {}, "empty");
  auto tree = query_repository_file_tree_work(empty.string(), 0);
  ASSERT_TRUE(tree) << tree.error().text();
  EXPECT_TRUE(tree->entries.empty());

  fs::create_directories(root_.path() / "bare.git");
  git_ok(root_.path() / "bare.git", {"init", "-q", "--bare"});
  auto bare = query_repository_file_tree_work((root_.path() / "bare.git").string(), 0);
  ASSERT_FALSE(bare);
  EXPECT_EQ(bare.error().text(), "Git failed: bare repositories do not have a working tree");
}

}  // namespace
}  // namespace vellumark
