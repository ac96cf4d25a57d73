/*
 * Builds real git repositories in temporary folders, disturbs them with file writes and git
 * commands, and compares the tree that query_repository_file_tree_work returns with hand-written
 * expectations. Trees are flattened by listed into "path state" lines, so one vector comparison
 * covers names, states, order and any surplus or lost entry. The state rule is first tested alone
 * on built status entries, with no repository involved. The larger table holds builder functions
 * rather than repositories: a row touches the disk when the loop calls its builder with a fresh
 * folder. Expected lines must be written in byte order, since the answers are compared unsorted.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "working_tree/differential_harness.h"
#include "working_tree/repository_file_tree.h"
#include "working_tree/status_fixtures.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::committed_repository;
using testing::git_in;
using testing::git_ok_printed;
using testing::write_file;

// Keeps the entries in the order the tree holds them; sorting here would hide an ordering mistake
// from the callers.
std::vector<std::string> listed(const RepositoryFileTree& tree) {
  std::vector<std::string> lines;
  lines.reserve(tree.entries.size());
  for (const FileTreeEntry& entry : tree.entries)
    lines.push_back(entry.path + " " + std::string(file_tree_entry_state_text(entry.state)));
  return lines;
}

// The rows fix the precedence where a code fits several states. "AD" holds both an A and a D and
// must be Deleted, so deletion is decided before addition; "AM" must be Added, so addition is
// decided before modification. Renames, type changes and "UU" are left as Modified.
TEST(FileTreeStates, FirstMatchingRuleWins) {
  struct StateCase {
    // The two letters are git's status code: the index side first, the working tree side second,
    // with a dot for no change on that side.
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
    // The builder makes a tracked entry, so the two flags are set afterwards; for the ".." rows
    // they are all that tells an ignored file from an untracked one.
    entry.untracked = c.untracked;
    entry.ignored = c.ignored;
    EXPECT_EQ(file_tree_state_of(entry), c.state) << c.xy;
  }
}

// Each test gets a new fixture object, hence its own root folder. The environment is declared
// first, so it is set up before the folder exists and torn down after the folder is gone.
class RepositoryFileTreeQuery : public ::testing::Test {
 protected:
  testing::IsolatedGitEnvironment environment_;
  testing::TempDir root_;
};

// One repository with many kinds of change at once, to show that the separate sources end in a
// single order. Bytes decide it: "Zebra" (0x5A) comes before "a.txt" (0x61), and "a.txt" before
// "a/b.txt" because "." is 0x2E and "/" is 0x2F.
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
  git_ok_printed(repo, {"rm", "-q", "staged-gone.txt"});
  // A staged rename is expected as one entry under the new name, modified; old.txt must not remain
  // as a deleted line.
  git_ok_printed(repo, {"mv", "old.txt", "new.txt"});
  write_file(repo / "added-then-removed.txt", "x\n");
  git_ok_printed(repo, {"add", "added-then-removed.txt"});
  // The file is now in the index but neither in the commit nor on disk, the "AD" case, so it is
  // expected as deleted although it was never committed.
  fs::remove(repo / "added-then-removed.txt");
  write_file(repo / "fresh.txt", "f\n");
  // The rule "out/" ignores the folder as a whole, yet the answer must name the file inside it,
  // not the folder.
  fs::create_directories(repo / "out/deep");
  write_file(repo / "out/deep/x.o", "o");
  write_file(repo / "debug.log", "l\n");
  // The byte 0xFF cannot occur in UTF-8. The expected name carries EF BF BD in its place, the
  // UTF-8 form of the replacement character U+FFFD.
  write_file(repo / "bad\xff.txt", "b\n");
  // This folder is a repository of its own, and no line for it or for n.txt is expected.
  committed_repository(repo, {{"n.txt", "n\n"}}, "nested");

  auto tree = query_repository_file_tree_work(repo.string(), 9);
  ASSERT_TRUE(tree) << tree.error().text();
  // The number passed to the query must come back unchanged in the tree.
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
  // Four spellings of places in one worktree: the top, the top with a trailing separator, a
  // subfolder, and a path that climbs back out of it. Asked from "a", a listing confined to that
  // folder would lose c.txt and name b.txt without its "a/" prefix.
  for (const fs::path& asked : {repo, repo / "", repo / "a", repo / "a" / ".."}) {
    auto tree = query_repository_file_tree_work(asked.string(), 1);
    ASSERT_TRUE(tree) << asked << ": " << tree.error().text();
    EXPECT_EQ(listed(*tree), expected) << asked;
    // The reported path must be the plain top folder, without the trailing separator or the "a/.."
    // that was asked with.
    EXPECT_EQ(tree->repository.path, repo.string()) << asked;
  }
}

// Writes a fixture file, its folders first; each file holds its own name, so no two files
// look alike to git's rename detection.
void put(const fs::path& repo, const std::string& path) {
  // For a name without a slash the parent is the repository itself, which already exists;
  // create_directories accepts that without an error.
  fs::create_directories((repo / path).parent_path());
  write_file(repo / path, path + "\n");
}

// A committed repository whose files hold their own names, with these ignore rules if any.
fs::path named_repository(const fs::path& root, const std::vector<std::string>& paths,
                          const std::string& ignore_rules = "") {
  std::vector<std::pair<std::string, std::string>> files;
  // The rules file is committed like the others, so rows that pass rules must also expect a
  // ".gitignore clean" line.
  if (!ignore_rules.empty()) files.emplace_back(".gitignore", ignore_rules);
  for (const std::string& path : paths) files.emplace_back(path, path + "\n");
  return committed_repository(root, files);
}

// Submodules added as git adds an embedded repository: a gitlink in the index, each one's
// worktree changed as its name says.
void add_changed_submodules(const fs::path& repo, const std::vector<std::string>& names) {
  // All submodules are added and committed before any is changed. The outer commit therefore
  // records each one's first commit, and the second loop's changes show up against it.
  for (const std::string& name : names) {
    committed_repository(repo / "libs", {{"s.txt", "s\n"}}, name);
    git_ok_printed(repo, {"add", "libs/" + name});
  }
  git_ok_printed(repo, {"commit", "-q", "-m", "submodules"});
  for (const std::string& name : names) {
    fs::path inner = repo / "libs" / name;
    // Both get a second commit inside the submodule. For "ahead" the outer index still names the
    // first commit; for "staged" the new one is added to the outer index as well, so the
    // difference lies between index and commit. "clean" matches no branch here and stays as
    // committed.
    if (name == "ahead" || name == "staged") {
      put(inner, "later.txt");
      git_ok_printed(inner, {"add", "later.txt"});
      git_ok_printed(inner, {"commit", "-q", "-m", "later"});
      if (name == "staged") git_ok_printed(repo, {"add", "libs/staged"});
    }
    if (name == "dirty") write_file(inner / "s.txt", "changed\n");
    if (name == "untracked" || name == "loud" || name == "quiet") put(inner, "loose.txt");
  }
}

// The builder receives an empty root and returns the repository's path, which may lie below that
// root. The name is used in failure messages only.
struct TreeCase {
  std::string name;
  std::function<fs::path(const fs::path& root)> build;
  std::vector<std::string> listed;
};

// Every kind of entry git can report, each row a small repository: the entries, their states
// and their order are the answer the browser draws.
std::vector<TreeCase> tree_cases() {
  return {
      {"nested repositories are left out",
       [](const fs::path& root) {
         fs::path repo = named_repository(root, {"a.txt"}, "out/\n");
         committed_repository(repo, {{"n.txt", "n\n"}}, "nested");
         // The inner repository sits in an untracked folder that also holds an ordinary file.
         // Leaving out the repository must not take loose/file.txt with it, and the same goes for
         // out/x.o in the ignored folder below.
         committed_repository(repo / "loose", {{"i.txt", "i\n"}}, "inner");
         put(repo, "loose/file.txt");
         committed_repository(repo / "out", {{"r.txt", "r\n"}}, "repo");
         put(repo, "out/x.o");
         // Made from an empty file list and then given a loose file; neither the folder nor u.txt
         // may be listed.
         committed_repository(repo, {}, "unborn");
         put(repo, "unborn/u.txt");
         return repo;
       },
       {".gitignore clean", "a.txt clean", "loose/file.txt added", "out/x.o ignored"}},
      {"ignored folders, patterns and tracked files under them",
       [](const fs::path& root) {
         // Later patterns override earlier ones, so "!keep.log" takes that file back out of
         // "*.log" and it is expected as added.
         fs::path repo = named_repository(root, {"src/main.c"}, "build/\n*.log\n!keep.log\n");
         for (const char* forced : {"build/tracked.txt", "src/tracked.log", "dropped.log"}) {
           put(repo, forced);
           // Git refuses to add an ignored path without -f. Once tracked, a file is no longer
           // subject to ignore rules, hence build/tracked.txt is expected as modified and
           // src/tracked.log as clean.
           git_ok_printed(repo, {"add", "-f", forced});
         }
         git_ok_printed(repo, {"commit", "-q", "-a", "-m", "forced"});
         write_file(repo / "build/tracked.txt", "changed\n");
         // The file leaves the index but stays on disk, where "*.log" matches it. It is thus both
         // a staged deletion and an ignored file, and must give one line, deleted.
         git_ok_printed(repo, {"rm", "-q", "--cached", "dropped.log"});
         for (const char* loose : {"build/a/b.o", "build/c.o", "debug.log", "keep.log",
                                   "src/deep/x.log", "src/deep/y.txt", "secret.txt"})
           put(repo, loose);
         fs::create_directories(repo / ".git/info");
         // Ignore rules also come from this file, which is not part of the worktree, so secret.txt
         // is ignored with no visible rule for it.
         write_file(repo / ".git/info/exclude", "secret.txt\n");
         return repo;
       },
       {".gitignore clean", "build/a/b.o ignored", "build/c.o ignored",
        "build/tracked.txt modified", "debug.log ignored", "dropped.log deleted", "keep.log added",
        "secret.txt ignored", "src/deep/x.log ignored", "src/deep/y.txt added", "src/main.c clean",
        "src/tracked.log clean"}},
      {"changes to tracked files",
       [](const fs::path& root) {
         fs::path repo = named_repository(
             root, {"keep.txt", "worktree-gone.txt", "index-gone.txt", "untracked-again.txt",
                    "modified.txt", "staged.txt", "both.txt", "old.txt", "moved-edit.txt",
                    "mode.sh", "link-to-be.txt"});
         fs::remove(repo / "worktree-gone.txt");
         git_ok_printed(repo, {"rm", "-q", "index-gone.txt"});
         // Gone from the index yet still on disk and matched by no ignore rule: a staged deletion
         // and an untracked file under one path. One line is expected, added, unlike the ignored
         // dropped.log of the row above.
         git_ok_printed(repo, {"rm", "-q", "--cached", "untracked-again.txt"});
         write_file(repo / "modified.txt", "modified\n");
         write_file(repo / "staged.txt", "staged\n");
         git_ok_printed(repo, {"add", "staged.txt"});
         write_file(repo / "both.txt", "both\n");
         git_ok_printed(repo, {"add", "both.txt"});
         // The second write comes after the add, so the index differs from the commit and the disk
         // from the index; the path must still appear once.
         write_file(repo / "both.txt", "both again\n");
         git_ok_printed(repo, {"mv", "old.txt", "new.txt"});
         git_ok_printed(repo, {"mv", "moved-edit.txt", "moved.txt"});
         // The new text begins with the line the file already held, its old name, and adds one
         // more, so this is a staged rename with an unstaged edit on top.
         write_file(repo / "moved.txt", "moved-edit.txt\nmore\n");
         fs::permissions(repo / "mode.sh", fs::perms::owner_exec, fs::perm_options::add);
         fs::remove(repo / "link-to-be.txt");
         fs::create_symlink("keep.txt", repo / "link-to-be.txt");
         // All three are staged as new files; two are then disturbed. The edited one stays added,
         // while the removed one becomes deleted, following the precedence of the state rule.
         for (const char* added : {"fresh.txt", "fresh-edit.txt", "added-gone.txt"}) {
           put(repo, added);
           git_ok_printed(repo, {"add", added});
         }
         write_file(repo / "fresh-edit.txt", "edited\n");
         fs::remove(repo / "added-gone.txt");
         put(repo, "intent.txt");
         // With -N git records the path in the index without its content. The expected state is
         // modified, in contrast to fresh.txt, which is staged in full and counts as added.
         git_ok_printed(repo, {"add", "-N", "intent.txt"});
         return repo;
       },
       {"added-gone.txt deleted", "both.txt modified", "fresh-edit.txt added", "fresh.txt added",
        "index-gone.txt deleted", "intent.txt modified", "keep.txt clean",
        "link-to-be.txt modified", "mode.sh modified", "modified.txt modified",
        "moved.txt modified", "new.txt modified", "staged.txt modified",
        "untracked-again.txt added", "worktree-gone.txt deleted"}},
      {"conflicts of a merge",
       [](const fs::path& root) {
         fs::path repo =
             named_repository(root, {"both.txt", "gone-theirs.txt", "gone-ours.txt", "calm.txt"});
         // The branches part here, so each file below is changed differently on the two sides.
         // After the merge both.txt is "UU", new-both.txt is "AA", gone-ours.txt is "DU" and
         // gone-theirs.txt is "UD". Calm.txt is touched by neither and must stay clean.
         git_ok_printed(repo, {"checkout", "-q", "-b", "other"});
         write_file(repo / "both.txt", "theirs\n");
         write_file(repo / "gone-ours.txt", "theirs\n");
         git_ok_printed(repo, {"rm", "-q", "gone-theirs.txt"});
         write_file(repo / "new-both.txt", "theirs\n");
         git_ok_printed(repo, {"add", "-A"});
         git_ok_printed(repo, {"commit", "-q", "-m", "theirs"});
         git_ok_printed(repo, {"checkout", "-q", "main"});
         write_file(repo / "both.txt", "ours\n");
         write_file(repo / "gone-theirs.txt", "ours\n");
         git_ok_printed(repo, {"rm", "-q", "gone-ours.txt"});
         write_file(repo / "new-both.txt", "ours\n");
         git_ok_printed(repo, {"add", "-A"});
         git_ok_printed(repo, {"commit", "-q", "-m", "ours"});
         // The merge has to stop on its conflicts, since that is what leaves unmerged entries in
         // the index; a merge that succeeded would make the row meaningless.
         EXPECT_NE(git_in(repo, {"merge", "-q", "other"}).exit_status, 0);
         return repo;
       },
       {"both.txt modified", "calm.txt clean", "gone-ours.txt deleted", "gone-theirs.txt deleted",
        "new-both.txt added"}},
      {"untracked files inside untracked folders",
       [](const fs::path& root) {
         fs::path repo = named_repository(root, {"top.txt"});
         // By default git's status folds an untracked folder into a single line; the tree must
         // name each file instead. "top-dir/.hidden" precedes "top.txt" because "-" is 0x2D and
         // "." is 0x2E.
         for (const char* loose : {"a/b/c/d.txt", "a/b/e.txt", "a/f.txt", "top-dir/.hidden"})
           put(repo, loose);
         // Folders without files have no place in git's listings, so nothing under "z" is
         // expected.
         fs::create_directories(repo / "z/y");
         return repo;
       },
       {"a/b/c/d.txt added", "a/b/e.txt added", "a/f.txt added", "top-dir/.hidden added",
        "top.txt clean"}},
      {"submodules without a .gitmodules file",
       [](const fs::path& root) {
         fs::path repo = named_repository(root, {"top.txt"});
         add_changed_submodules(repo, {"ahead", "clean", "dirty", "staged", "untracked"});
         return repo;
       },
       {"libs/ahead modified", "libs/clean clean", "libs/dirty modified", "libs/staged modified",
        "libs/untracked modified", "top.txt clean"}},
      {"submodules whose .gitmodules says what to ignore",
       [](const fs::path& root) {
         fs::path repo = named_repository(root, {"top.txt"});
         // Both submodules receive the same loose file. Only "quiet" carries "ignore = untracked",
         // so it must read as clean while "loud" reads as modified.
         write_file(repo / ".gitmodules",
                    "[submodule \"quiet\"]\n\tpath = libs/quiet\n\turl = ./libs/quiet\n"
                    "\tignore = untracked\n"
                    "[submodule \"loud\"]\n\tpath = libs/loud\n\turl = ./libs/loud\n");
         git_ok_printed(repo, {"add", ".gitmodules"});
         add_changed_submodules(repo, {"loud", "quiet"});
         return repo;
       },
       {".gitmodules clean", "libs/loud modified", "libs/quiet clean", "top.txt clean"}},
      {"names git would quote or read as options",
       [](const fs::path& root) {
         fs::path repo =
             named_repository(root,
                              {"with space.txt", "-leading.txt", "tab\there.txt", "quote\"d.txt",
                               "\xc3\xbcn\xc3\xaf.txt", "back\\slash.txt"},
                              "-ignored.log\n");
         write_file(repo / "with space.txt", "changed\n");
         // The "--" ends the options; without it git would take "-leading.txt" for one.
         git_ok_printed(repo, {"mv", "--", "-leading.txt", "-moved.txt"});
         // A newline inside a name would split one entry in two if listings were cut at line ends.
         // In the expected order the two-byte letters starting with 0xC3 come last, after "w"
         // (0x77), since bytes compare as unsigned values.
         for (const char* loose : {"new\nline.txt", "-dir/-x.txt", "-ignored.log", "bad\xff.txt"})
           put(repo, loose);
         return repo;
       },
       {"-dir/-x.txt added", "-ignored.log ignored", "-moved.txt modified", ".gitignore clean",
        "back\\slash.txt clean", "bad\xef\xbf\xbd.txt added", "new\nline.txt added",
        "quote\"d.txt clean", "tab\there.txt clean", "with space.txt modified",
        "\xc3\xbcn\xc3\xaf.txt clean"}},
  };
}

TEST_F(RepositoryFileTreeQuery, EveryKindOfEntryKeepsItsStateAndOrder) {
  for (const TreeCase& row : tree_cases()) {
    // Declared inside the loop, so every row starts in an empty folder that goes away before the
    // next row is built.
    testing::TempDir place;
    fs::path repo = row.build(place.path());
    auto tree = query_repository_file_tree_work(repo.string(), 3);
    // A failed query ends the test, as there is no tree to read; a wrong listing is only recorded
    // and the remaining rows still run.
    ASSERT_TRUE(tree) << row.name << ": " << tree.error().text();
    EXPECT_EQ(listed(*tree), row.listed) << row.name;
  }
}

// Having nothing to list and having no worktree are different answers: the first is a tree with no
// entries, the second an error with a fixed text.
TEST_F(RepositoryFileTreeQuery, EmptyAndBareRepositories) {
  fs::path empty = committed_repository(root_.path(), {}, "empty");
  auto tree = query_repository_file_tree_work(empty.string(), 0);
  ASSERT_TRUE(tree) << tree.error().text();
  EXPECT_TRUE(tree->entries.empty());

  // The folder must exist before git can be run in it to make the bare repository.
  fs::create_directories(root_.path() / "bare.git");
  git_ok_printed(root_.path() / "bare.git", {"init", "-q", "--bare"});
  auto bare = query_repository_file_tree_work((root_.path() / "bare.git").string(), 0);
  ASSERT_FALSE(bare);
  EXPECT_EQ(bare.error().text(), "Git failed: bare repositories do not have a working tree");
}

}  // namespace
}  // namespace vellumark
