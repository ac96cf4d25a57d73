/*
 * Checks how git's porcelain worktree listing becomes WorktreeListEntry values. The parsing tests
 * hand fixed text to parse_worktree_list, in the line form and in the NUL-terminated form. The
 * others run read_worktree_list on folders the fixture built with real git, where the entries also
 * gain what the listing text does not carry, such as the source branch kept in git's config.
 */
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "working_tree/worktree_list.h"
#include "worktree_fixture.h"

namespace vellumark {
namespace {

using testing::git_ok;
using testing::write_file;

// Keeps an absent optional apart from an empty one: no HEAD line gives "h-", while "HEAD " with
// nothing after it gives "h:". The stale flag and the source branch are left out, so a difference
// in those would not show in the text.
std::string describe(const std::vector<WorktreeListEntry>& entries) {
  std::string text;
  for (const WorktreeListEntry& e : entries) {
    text += "[" + e.path + "|" + e.name + "|" + (e.head ? "h:" + *e.head : "h-") + "|" +
            (e.branch ? "b:" + *e.branch : "b-") + (e.bare ? "|bare" : "") +
            (e.detached ? "|detached" : "") + (e.prunable ? "|prunable" : "") + "]";
  }
  return text;
}

TEST(WorktreeListParsing, TheRulesOfThePorcelainBlocks) {
  struct Row {
    std::string listing;
    std::string entries;
  };
  // A trailing slash stays in the path but not in the name, while "/" and "/w/.." are named by
  // their full path. Of two HEAD lines the last wins, and only a "refs/heads/" prefix is cut from
  // a branch. "Bare" and "HEAD:x" match no field and are skipped. A carriage return is dropped
  // only before a line feed, so the final "detached\r" does not set the flag.
  const std::vector<Row> rows = {
      {"", ""},
      {"worktree C:/work/my repo\nHEAD abc\nbranch refs/heads/feature/x\n",
       "[C:/work/my repo|my repo|h:abc|b:feature/x]"},
      {"worktree /w/app\r\nHEAD abc\r\nbranch refs/heads/main\r\n\r\nworktree /w/b\r\ndetached\r\n",
       "[/w/app|app|h:abc|b:main][/w/b|b|h-|b-|detached]"},
      {"worktree /w/app/\nbare\n", "[/w/app/|app|h-|b-|bare]"},
      {"worktree /\nHEAD \n", "[/|/|h:|b-]"},
      {"worktree /w/..\nbranch refs/heads/\n", "[/w/..|/w/..|h-|b:]"},
      {"worktree /w/r\nbranch refs/remotes/origin/x\nHEAD one\nHEAD two\n",
       "[/w/r|r|h:two|b:refs/remotes/origin/x]"},
      {"worktree /w/p\nprunable gitdir file points to non-existent location\nlocked why\n",
       "[/w/p|p|h-|b-|prunable]"},
      {"worktree /w/p\nprunable\nlocked\nBare\nHEAD:x\n", "[/w/p|p|h-|b-|prunable]"},
      {"worktree /w/one\nworktree /w/two\n", "[/w/one|one|h-|b-][/w/two|two|h-|b-]"},
      {"worktree /w/last\ndetached\r", "[/w/last|last|h-|b-]"},
  };
  for (const Row& row : rows) {
    auto parsed = parse_worktree_list(row.listing);
    ASSERT_TRUE(parsed) << row.listing;
    EXPECT_EQ(describe(*parsed), row.entries) << row.listing;
  }
  // A block has to open with a worktree line that carries a path. An attribute ahead of it fails
  // the whole listing, even when a valid worktree line follows.
  for (std::string_view bad : {"HEAD abc\nworktree /w\n", "locked\n", "worktree\n"}) {
    auto parsed = parse_worktree_list(bad);
    ASSERT_FALSE(parsed) << bad;
    EXPECT_EQ(parsed.error().text(), "Git failed: unexpected worktree list output");
  }
}

TEST(WorktreeListParsing, TheNulFormKeepsLineFeedsAndCarriageReturnsInPaths) {
  using namespace std::string_literals;
  // The s suffix builds a std::string of the full length; read as a C string, the text would end
  // at the first NUL.
  auto parsed = parse_worktree_list(
      "worktree /w/two\nlines\r\0HEAD abc\0branch refs/heads/main\0\0worktree /w/b\0detached\0\0"s,
      WorktreeListForm::NulTerminated);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(describe(*parsed),
            "[/w/two\nlines\r|two\nlines\r|h:abc|b:main][/w/b|b|h-|b-|detached]");
}

class WorktreeListing : public testing::WorktreeTest {};

TEST_F(WorktreeListing, ReadsPathsWithBlanksAndLineFeedsStalenessAndSourceBranches) {
  const std::filesystem::path odd = work_ / "odd name\nwith a line feed";
  git_ok(repo(), {"worktree", "add", "-q", "-b", "odd", odd.string()});
  git_ok(repo(), {"config", "branch.odd.vellumark-source", "main"});
  git_ok(repo(), {"config", "branch.feature.vellumark-source", "  "});
  const std::filesystem::path gone = work_ / "gone";
  git_ok(repo(), {"worktree", "add", "-q", "--detach", gone.string()});
  std::filesystem::remove_all(gone);
  const std::filesystem::path back = work_ / "back";
  git_ok(repo(), {"worktree", "add", "-q", "--detach", back.string()});
  // Prunable once its ".git" file is gone, yet its folder is there.
  std::filesystem::remove(back / ".git");

  // The caller's own spelling of its path stays: here with a trailing separator.
  const std::string asked = repo().string() + "/";
  auto entries = read_worktree_list(asked);
  ASSERT_TRUE(entries) << entries.error().text();
  ASSERT_EQ(entries->size(), 5u);
  EXPECT_EQ((*entries)[0].path, asked);
  EXPECT_EQ((*entries)[0].name, "repo");
  EXPECT_EQ((*entries)[0].branch, "main");
  // An ASSERT macro cannot return from a lambda that yields a value, so a missing name is recorded
  // as a failure and the first entry stands in. The size check above guarantees that there is one.
  auto named = [&](const std::string& name) -> const WorktreeListEntry& {
    for (const WorktreeListEntry& entry : *entries) {
      if (entry.name == name) return entry;
    }
    ADD_FAILURE() << "no entry " << name;
    return entries->front();
  };
  EXPECT_EQ(named("linked").branch, "feature");
  EXPECT_EQ(named("linked").source_branch, std::nullopt) << "only blanks";
  const WorktreeListEntry& odd_entry = named("odd name\nwith a line feed");
  // Linked worktrees come back with symbolic links resolved, unlike the main entry, which keeps
  // the caller's spelling.
  EXPECT_EQ(odd_entry.path, std::filesystem::canonical(odd).string());
  EXPECT_EQ(odd_entry.source_branch, "main");
  EXPECT_TRUE(named("gone").prunable);
  EXPECT_TRUE(named("gone").stale);
  EXPECT_TRUE(named("gone").detached);
  EXPECT_TRUE(named("back").prunable);
  EXPECT_FALSE(named("back").stale);
  EXPECT_FALSE(named("linked").prunable);
}

TEST_F(WorktreeListing, AGitWithoutTheNulFormIsReadInTheLineForm) {
  // A git that answers "-z" as git before 2.36 does: its usage text and exit code 129.
  const std::filesystem::path old_git = work_ / "old-git";
  // Refuses -z only right after --porcelain and passes other calls to the real git, so the read
  // below can succeed only by listing again without -z.
  write_file(old_git,
             "#!/bin/sh\nfor a in \"$@\"; do [ \"$a\" = -z ] && [ \"$prev\" = --porcelain ] && "
             "{ echo \"error: unknown switch \\`z'\" >&2; exit 129; }; prev=\"$a\"; done\n"
             "exec /usr/bin/git \"$@\"\n");
  ::chmod(old_git.c_str(), 0755);
  testing::ScopedEnvironment configured("VELLUMARK_GIT", old_git.string());
  auto entries = read_worktree_list(repo());
  ASSERT_TRUE(entries) << entries.error().text();
  ASSERT_EQ(entries->size(), 2u);
  EXPECT_EQ((*entries)[1].path, std::filesystem::canonical(linked()).string());
  EXPECT_EQ((*entries)[1].branch, "feature");
}

TEST_F(WorktreeListing, AFolderThatIsNoRepositoryFailsWithGitsOwnText) {
  auto entries = read_worktree_list(work_.path());
  ASSERT_FALSE(entries);
  EXPECT_TRUE(entries.error().text().starts_with("Git failed: fatal: not a git repository"))
      << entries.error().text();
}

}  // namespace
}  // namespace vellumark
