/*
 * Runs one table of small repositories through both status readers, libgit2 and the git command,
 * to hold them to the same answer. A row gives a name, a builder and an optional refusal: without
 * one the library must agree with git, with one it must decline with exactly that text. Each
 * reader gets its own empty cache, so neither can lean on the other's work. The builders run
 * inside the tests, each in the root folder of its own fixture.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/case_names.h"
#include "working_tree/differential_harness.h"
#include "working_tree/line_counts.h"
#include "working_tree/status_fixtures.h"
#include "working_tree/status_library/libgit2_status.h"
#include "working_tree/working_tree_records.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::as_answer;
using testing::committed_repository;
using testing::DifferentialRow;
using testing::git_ok_printed;
using testing::write_file;

// Counted afresh, not answered from what the git road kept.
testing::RoadAnswer status_through_library(const fs::path& repository) {
  RepositoryCache cache;
  return as_answer(read_status_with_libgit2(repository, cache, repository));
}

// Line counts are part of the answer on this road too, so rows with edits compare the numbers as
// well as the paths and states.
testing::RoadAnswer status_through_git(const fs::path& repository) {
  RepositoryCache cache;
  return as_answer(read_cli_status_with_counts(repository, cache, repository));
}

// The files have different contents, so a deletion and an addition in a row built on them pair up
// as a rename only where the row moves a file.
const std::vector<std::pair<std::string, std::string>> kBase = {
    {"a.txt", "one\ntwo\nthree\n"},
    {"b.txt", "alpha\n"},
    {"dir/c.txt", "gamma\ndelta\n"},
    {"dir/deep/d.txt", "d\n"},
};

// Rows that refuse often stand beside a near relative that does not; together they mark where the
// library's reach ends. Widening that reach means changing the third value of the rows concerned.
std::vector<DifferentialRow> status_rows() {
  return {
      {"clean", [](const fs::path& root) { return committed_repository(root, kBase); },
       std::nullopt},
      {"modified, unstaged and staged",
       [](const fs::path& root) {
         fs::path repo = committed_repository(root, kBase);
         // "two" becomes "2" and "four" is appended, which makes two added lines and one removed,
         // all unstaged.
         write_file(repo / "a.txt", "one\n2\nthree\nfour\n");
         write_file(repo / "b.txt", "beta\n");
         git_ok_printed(repo, {"add", "b.txt"});
         // Written after the add, so b.txt has a staged change, "alpha" to "beta", and an unstaged
         // one, the line "more".
         write_file(repo / "b.txt", "beta\nmore\n");
         return repo;
       },
       std::nullopt},
      {"added and deleted",
       [](const fs::path& root) {
         fs::path repo = committed_repository(root, kBase);
         write_file(repo / "new.txt", "n\n");
         git_ok_printed(repo, {"add", "new.txt"});
         // Removed from disk only, an unstaged deletion; the git rm below makes a staged one, so
         // both sides are covered.
         fs::remove(repo / "a.txt");
         git_ok_printed(repo, {"rm", "-q", "dir/c.txt"});
         return repo;
       },
       std::nullopt},
      {"renamed in the working tree only",
       [](const fs::path& root) {
         fs::path repo = committed_repository(root, kBase);
         // The index knows nothing of the move, so status sees a deleted a.txt and an untracked
         // moved.txt, and the library can answer. The next row stages the same move, and that is
         // refused.
         fs::rename(repo / "a.txt", repo / "moved.txt");
         return repo;
       },
       std::nullopt},
      {"renamed in the index",
       [](const fs::path& root) {
         fs::path repo = committed_repository(root, kBase);
         git_ok_printed(repo, {"mv", "a.txt", "moved.txt"});
         return repo;
       },
       "Rename/conflict status requires CLI"},
      {"deleted in the index, still on disk",
       [](const fs::path& root) {
         fs::path repo = committed_repository(root, kBase);
         // The path is now deleted in the index and untracked on disk at the same time, two states
         // for one name.
         git_ok_printed(repo, {"rm", "-q", "--cached", "b.txt"});
         return repo;
       },
       "Combined tracked/untracked status requires CLI"},
      {"untracked files and folders, ignored ones left out",
       [](const fs::path& root) {
         fs::path repo =
             committed_repository(root, {{".gitignore", "*.log\nbuild/\n"}, {"a", "a\n"}});
         fs::create_directories(repo / "build/out");
         write_file(repo / "build/out/x.o", "x");
         write_file(repo / "debug.log", "log\n");
         fs::create_directories(repo / "fresh/inner");
         // The last line has no newline at its end; with the empty file and the binary one beside
         // it, these are the edge cases of counting lines in untracked files.
         write_file(repo / "fresh/inner/f.txt", "one\ntwo");
         write_file(repo / "fresh/empty.txt", "");
         // The length is given because a string built from the bare literal would stop at the zero
         // byte and hold just "a", which is not binary.
         write_file(repo / "fresh/binary.bin", std::string("a\0b", 3));
         write_file(repo / "top.txt", "t\n");
         return repo;
       },
       std::nullopt},
      {"names with blanks and pattern characters",
       [](const fs::path& root) {
         // Characters that mean something in git's path patterns must be taken as plain letters
         // here. "[bracket.txt" is also emptied, so its count is one removed line and none added.
         fs::path repo = committed_repository(root, {{"with blank.txt", "1\n"},
                                                     {"star*.txt", "2\n"},
                                                     {"[bracket.txt", "3\n"},
                                                     {"co:lon.txt", "4\n"},
                                                     {"back\\slash.txt", "5\n"}});
         write_file(repo / "with blank.txt", "1\n1\n");
         write_file(repo / "star*.txt", "2\n2\n");
         write_file(repo / "[bracket.txt", "");
         write_file(repo / "co:lon.txt", "4\n4\n");
         write_file(repo / "new blank*[:].txt", "n\n");
         return repo;
       },
       std::nullopt},
      {"staged names with pattern characters beside names they would match",
       [](const fs::path& root) {
         // Read as patterns, "star*.txt" would also match starry.txt, and "[ab].txt" would match
         // a.txt. Counts gathered for one name would then take in its neighbour.
         fs::path repo = committed_repository(root, {{"star*.txt", "1\n"},
                                                     {"starry.txt", "2\n"},
                                                     {"[ab].txt", "3\n"},
                                                     {"a.txt", "4\n"},
                                                     {"dir/x.txt", "5\n"}});
         write_file(repo / "star*.txt", "1\n1\n");
         write_file(repo / "[ab].txt", "3\n3\n3\n");
         write_file(repo / "dir/new.txt", "n\n");
         // The ":(literal)" prefix makes git take the name as written, so the fixture does not
         // depend on pattern matching itself.
         git_ok_printed(repo,
                        {"add", "--", ":(literal)star*.txt", ":(literal)[ab].txt", "dir/new.txt"});
         git_ok_printed(repo, {"rm", "-q", "--", "dir/x.txt"});
         write_file(repo / "starry.txt", "2\n2\n");
         // Three lines were staged and one remains on disk: two lines added in the index, then two
         // removed in the working tree.
         write_file(repo / "[ab].txt", "3\n");
         return repo;
       },
       std::nullopt},
      {"a changed name that git quotes",
       [](const fs::path& root) {
         // Git prints a name with a backslash in double quotes with the backslash doubled, unless
         // asked for zero-terminated output, so the name must come back in its plain form to
         // match.
         fs::path repo = committed_repository(root, {{"back\\slash.txt", "5\n"}});
         write_file(repo / "back\\slash.txt", "6\n");
         return repo;
       },
       std::nullopt},
      {"untracked non-ASCII name",
       [](const fs::path& root) {
         fs::path repo = committed_repository(root, kBase);
         // The bytes C3 A9 are valid UTF-8 for one accented letter, so the library must accept the
         // name, in contrast to the lone 0xFF two rows below.
         write_file(repo / "caf\xc3\xa9.txt", "c\n");
         return repo;
       },
       std::nullopt},
      {"changed non-ASCII name",
       [](const fs::path& root) {
         fs::path repo = committed_repository(root, {{"caf\xc3\xa9.txt", "c\n"}});
         write_file(repo / "caf\xc3\xa9.txt", "d\n");
         return repo;
       },
       std::nullopt},
      {"invalid UTF-8 name",
       [](const fs::path& root) {
         fs::path repo = committed_repository(root, kBase);
         write_file(repo / "bad\xff.txt", "b\n");
         return repo;
       },
       "Non-UTF-8 status path"},
      {"submodule",
       [](const fs::path& root) {
         fs::path repo = committed_repository(root, kBase);
         fs::path inner = committed_repository(repo, {{"s.txt", "s\n"}}, "sub");
         std::string head = git_ok_printed(inner, {"rev-parse", "HEAD"});
         // Drops the newline that git prints after the hash. For 40 digits the last other
         // character is at index 39, so everything from index 40 on is erased.
         head.erase(head.find_last_not_of('\n') + 1);
         // Mode 160000 marks a gitlink, so the index entry points at the inner commit. It is
         // written straight into the index, with no .gitmodules file.
         git_ok_printed(repo, {"update-index", "--add", "--cacheinfo", "160000," + head + ",sub"});
         return repo;
       },
       "Submodules or extended index entries require CLI"},
      {"nested repository",
       [](const fs::path& root) {
         fs::path repo = committed_repository(root, kBase);
         // Unlike the row above there is no index entry for the folder, and the library is
         // expected to answer.
         committed_repository(repo, {{"n.txt", "n\n"}}, "nested");
         return repo;
       },
       std::nullopt},
      {"unmerged paths",
       [](const fs::path& root) {
         fs::path repo = committed_repository(root, kBase);
         // Stages 1, 2 and 3 are the common base, ours and theirs, so the index is unmerged
         // without any merge being run.
         testing::stage_conflict(repo, "uu.txt", {1, 2, 3});
         return repo;
       },
       "Conflict status requires CLI"},
      {"executable bit",
       [](const fs::path& root) {
         fs::path repo = committed_repository(root, kBase);
         // Contents stay the same; the mode alone makes the file modified.
         fs::permissions(repo / "a.txt", fs::perms::owner_exec, fs::perm_options::add);
         return repo;
       },
       std::nullopt},
      {"symbolic links",
       [](const fs::path& root) {
         fs::path repo = committed_repository(root, kBase);
         fs::create_symlink("a.txt", repo / "link");
         git_ok_printed(repo, {"add", "link"});
         git_ok_printed(repo, {"commit", "-q", "-m", "link"});
         fs::remove(repo / "link");
         fs::create_symlink("b.txt", repo / "link");
         // Points at a folder but is itself one untracked entry; a reader that followed it would
         // report the files under "dir" a second time.
         fs::create_symlink("dir", repo / "untracked-link");
         return repo;
       },
       std::nullopt},
      {"type change from file to link",
       [](const fs::path& root) {
         fs::path repo = committed_repository(root, kBase);
         fs::remove(repo / "b.txt");
         fs::create_symlink("a.txt", repo / "b.txt");
         return repo;
       },
       std::nullopt},
      {"core.autocrlf",
       [](const fs::path& root) {
         fs::path repo = committed_repository(root, kBase);
         git_ok_printed(repo, {"config", "core.autocrlf", "true"});
         // With this setting git turns CRLF into LF before comparing, so the first two lines count
         // as unchanged and the only difference is the missing "three".
         write_file(repo / "a.txt", "one\r\ntwo\r\n");
         return repo;
       },
       std::nullopt},
      {"eol in .gitattributes",
       [](const fs::path& root) {
         // The attributes file is committed, and its presence in the index is enough for a
         // refusal; the row below this one has it on disk only.
         fs::path repo =
             committed_repository(root, {{".gitattributes", "*.txt eol=crlf\n"}, {"a.txt", "a\n"}});
         write_file(repo / "a.txt", "a\r\nb\r\n");
         return repo;
       },
       "Indexed attributes require CLI"},
      {"untracked .gitattributes beside a change",
       [](const fs::path& root) {
         fs::path repo = committed_repository(root, kBase);
         write_file(repo / ".gitattributes", "*.txt -diff\n");
         write_file(repo / "a.txt", "changed\n");
         return repo;
       },
       "Custom attributes require CLI"},
      {"a new .gitattributes alone",
       [](const fs::path& root) {
         // The same untracked file as in the row above, but with no other change to count lines
         // for; the library declines here as well, with a different text.
         fs::path repo = committed_repository(root, kBase);
         write_file(repo / ".gitattributes", "*.txt -diff\n");
         return repo;
       },
       "Changed attributes require CLI"},
      {"unborn branch",
       [](const fs::path& root) {
         // Without any commit there is no tree to compare the index with, so first.txt must count
         // as wholly new, three added lines, next to an untracked file.
         fs::path repo = committed_repository(root, {});
         write_file(repo / "first.txt", "1\n2\n3\n");
         git_ok_printed(repo, {"add", "first.txt"});
         write_file(repo / "loose.txt", "l\n");
         return repo;
       },
       std::nullopt},
      {"skip-worktree entry",
       [](const fs::path& root) {
         fs::path repo = committed_repository(root, kBase);
         // The flag is stored in an index entry's extended part, which is why the refusal is the
         // one that submodules get.
         git_ok_printed(repo, {"update-index", "--skip-worktree", "b.txt"});
         return repo;
       },
       "Submodules or extended index entries require CLI"},
      {"sparse checkout",
       [](const fs::path& root) {
         fs::path repo = committed_repository(root, kBase);
         // Only the setting is written and no file leaves the worktree, so the refusal must come
         // from the configuration itself.
         git_ok_printed(repo, {"config", "core.sparseCheckout", "true"});
         return repo;
       },
       "Custom status/diff configuration requires CLI"},
      {"diff configuration",
       [](const fs::path& root) {
         fs::path repo = committed_repository(root, kBase);
         git_ok_printed(repo, {"config", "diff.renames", "false"});
         return repo;
       },
       "Custom status/diff configuration requires CLI"},
      {"a diff driver's setting",
       [](const fs::path& root) {
         fs::path repo = committed_repository(root, kBase);
         // Settings of a named driver must not be refused the way diff.renames is in the row
         // above. No attribute assigns the driver to a.txt, so its textconv command has no part in
         // the counts.
         git_ok_printed(repo, {"config", "diff.mine.textconv", "cat"});
         write_file(repo / "a.txt", "x\n");
         return repo;
       },
       std::nullopt},
      {"replacement objects",
       [](const fs::path& root) {
         fs::path repo = committed_repository(root, kBase);
         std::string head = git_ok_printed(repo, {"rev-parse", "HEAD"});
         head.erase(head.find_last_not_of('\n') + 1);
         // A second commit with the same tree as HEAD. The ref written below makes git read it in
         // place of HEAD, so the status would be the same and the ref alone causes the refusal.
         std::string other = git_ok_printed(repo, {"commit-tree", "-m", "other", "HEAD^{tree}"});
         other.erase(other.find_last_not_of('\n') + 1);
         git_ok_printed(repo, {"update-ref", "refs/replace/" + head, other});
         return repo;
       },
       "Replacement objects require CLI"},
      {"changed binary file",
       [](const fs::path& root) {
         // Sizes are given for the same reason as above: the data holds a zero byte, which also
         // makes git treat the file as binary and give no line counts.
         fs::path repo =
             committed_repository(root, {{"logo.png", std::string("\x89PNG\0\x01", 6)}});
         write_file(repo / "logo.png", std::string("\x89PNG\0\x02\x03", 7));
         return repo;
       },
       std::nullopt},
  };
}

// Each row becomes a test of its own with a fresh environment and root, so one failing row does
// not stop the others.
class StatusRoads : public ::testing::TestWithParam<DifferentialRow> {
 protected:
  testing::IsolatedGitEnvironment environment_;
  testing::TempDir root_;
};

TEST_P(StatusRoads, AgreeOrNameTheRefusal) {
  testing::check_differential_row(GetParam(), root_.path(), status_through_library,
                                  status_through_git);
}

// GoogleTest accepts only letters, digits and underscores in these names and needs them to be
// unique, so the rows' free text cannot be used as it stands.
INSTANTIATE_TEST_SUITE_P(Fixtures, StatusRoads, ::testing::ValuesIn(status_rows()),
                         [](const auto& info) { return testing::case_name(info.param.name); });

}  // namespace
}  // namespace vellumark
