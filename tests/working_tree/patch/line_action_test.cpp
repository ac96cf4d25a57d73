/*
 * Stages, unstages or discards single lines through apply_working_tree_line_work in a git
 * repository, then compares index and file byte for byte. A line is addressed by kind, content and
 * line numbers, which come from the shown diff through pick or are written by hand to reach
 * refusals. Results are texts, "ok" or the error, so that one comparison covers both. Refused
 * requests must leave the recorded state and the undo count as they were.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "working_tree/patch/line_action.h"
#include "working_tree/patch/patch_action_fixture.h"

namespace vellumark {
namespace {

using contract::WorkingTreeHunkAction;
using testing::git_in;
using testing::git_ok;
using testing::kDiscard;
using testing::kStage;
using testing::kUnstage;
using testing::outcome;
using testing::read_file;

class LineAction : public testing::PatchActionTest {
 public:
  // The patch line of that kind and content, as the view would send it.
  std::optional<contract::WorkingTreePatchLineSelection> pick(const std::string& file, bool staged,
                                                              const std::string& content) {
    // The first match wins: if the diff adds or removes the same text twice, the earlier line is
    // picked. Context lines are passed over even when their content matches.
    for (const PatchLine& line : shown(file, staged)) {
      if (line.content == content &&
          (line.kind == PatchLineKind::Addition || line.kind == PatchLineKind::Deletion)) {
        return contract::WorkingTreePatchLineSelection{std::string(patch_line_kind_name(line.kind)),
                                                       line.content, line.old_line, line.new_line};
      }
    }
    return std::nullopt;
  }
  std::string line(const std::string& file, bool staged, const std::string& content,
                   WorkingTreeHunkAction action) {
    auto selection = pick(file, staged, content);
    // A line the diff does not show gives a text that never equals "ok", so a wrong setup fails
    // the comparison instead of reading an empty optional.
    if (!selection) return "no line " + content;
    return outcome(
        apply_working_tree_line_work(call(), {repo().string(), file, staged, *selection, action}));
  }
  // Uses git_in because the final newline matters here; git_ok drops it, as the numstat comparison
  // further down shows.
  std::string index_of(const std::string& file) {
    return git_in(repo(), {"show", ":0:" + file}).out;
  }
  // ls-files -s begins with the six digits of the mode, such as 100755.
  std::string mode_of(const std::string& file) {
    return git_ok(repo(), {"ls-files", "-s", "--", file}).substr(0, 6);
  }
  void commit(const std::string& file, const std::string& content) {
    write(file, content);
    git_ok(repo(), {"add", "--", file});
    // --allow-empty keeps the commit from failing when the content is what HEAD already has.
    git_ok(repo(), {"commit", "-q", "--allow-empty", "-m", "commit " + file});
  }
  bool executable(const std::string& file) {
    return (std::filesystem::status(repo() / file).permissions() &
            std::filesystem::perms::owner_exec) != std::filesystem::perms::none;
  }
};

// One line staged, unstaged or discarded changes only that line's bytes in its target, in the
// file's own line endings.
TEST_F(LineAction, OnlyTheAddressedLineChangesInEveryLineEndingAndMode) {
  struct Row {
    const char* name;
    // Runs after "a\nb\nc\n" has been committed as f.txt, so it only adds what differs for the
    // row.
    std::function<void(LineAction&)> prepare;
    bool staged;
    const char* content;
    WorkingTreeHunkAction action;
    std::string index;     // the index version afterwards
    std::string worktree;  // the working-tree file afterwards
  };
  // Both result columns are given even where one side must stay as it was. In the row that
  // discards "-b" while B stands in its place, the removed text replaces B and takes over the
  // ending found there: "B\r\n" becomes "b\r\n".
  const std::vector<Row> rows = {
      {"lf stage an addition", [](LineAction& t) { t.write("f.txt", "a\nb\nX\nc\n"); }, false, "+X",
       kStage, "a\nb\nX\nc\n", "a\nb\nX\nc\n"},
      {"lf stage a deletion", [](LineAction& t) { t.write("f.txt", "a\nc\n"); }, false, "-b",
       kStage, "a\nc\n", "a\nc\n"},
      {"crlf stage an addition",
       [](LineAction& t) {
         // The diff content is "+X" without its \r, so the CRLF has to come from the line's
         // recorded ending.
         t.commit("f.txt", "a\r\nb\r\nc\r\n");
         t.write("f.txt", "a\r\nX\r\nb\r\nc\r\n");
       },
       false, "+X", kStage, "a\r\nX\r\nb\r\nc\r\n", "a\r\nX\r\nb\r\nc\r\n"},
      {"mixed discard a deletion",
       [](LineAction& t) {
         // Only b has CRLF here; the restored line must bring its own ending back, not the LF of
         // its neighbours.
         t.commit("f.txt", "a\nb\r\nc\n");
         t.write("f.txt", "a\nc\n");
       },
       false, "-b", kDiscard, "a\nb\r\nc\n", "a\nb\r\nc\n"},
      {"no final newline: stage the last line",
       [](LineAction& t) { t.write("f.txt", "a\nb\nc\nd"); }, false, "+d", kStage, "a\nb\nc\nd",
       "a\nb\nc\nd"},
      {"no final newline: discard the last line",
       [](LineAction& t) { t.write("f.txt", "a\nb\nc\nd"); }, false, "+d", kDiscard, "a\nb\nc\n",
       "a\nb\nc\n"},
      {"no final newline: a line staged after the unterminated last line",
       [](LineAction& t) {
         // The committed b has no newline, so the diff removes b and adds it again with one, next
         // to "+c". Staging "+c" alone must still terminate b, or the index would read "a\nbc".
         t.commit("f.txt", "a\nb");
         t.write("f.txt", "a\nb\nc");
       },
       false, "+c", kStage, "a\nb\nc", "a\nb\nc"},
      {"autocrlf: stage into the normalised index",
       [](LineAction& t) {
         // The conversion stores LF in the index while the file keeps CRLF, so the same X must be
         // staged as "X\n".
         git_ok(t.repo(), {"config", "core.autocrlf", "true"});
         t.commit("f.txt", "a\r\nb\r\nc\r\n");
         t.write("f.txt", "a\r\nX\r\nb\r\nc\r\n");
       },
       false, "+X", kStage, "a\nX\nb\nc\n", "a\r\nX\r\nb\r\nc\r\n"},
      {"autocrlf: discard an addition in the file's own form",
       [](LineAction& t) {
         // The diff shows X in the index's LF form, yet the discard has to find and remove "X\r\n"
         // in the file.
         git_ok(t.repo(), {"config", "core.autocrlf", "true"});
         t.commit("f.txt", "a\r\nb\r\nc\r\n");
         t.write("f.txt", "a\r\nX\r\nb\r\nc\r\n");
       },
       false, "+X", kDiscard, "a\nb\nc\n", "a\r\nb\r\nc\r\n"},
      {"eol=crlf: a discarded deletion comes back with CRLF",
       [](LineAction& t) {
         // The attribute must be in place before f.txt is added, or it would not apply to that
         // file's conversion.
         t.commit(".gitattributes", "f.txt text eol=crlf\n");
         t.commit("f.txt", "a\nb\nc\n");
         std::filesystem::remove(t.repo() / "f.txt");
         git_ok(t.repo(), {"checkout", "--", "f.txt"});
         // The diff shows the missing b with LF; written back as such it would leave one odd
         // ending in a CRLF file.
         t.write("f.txt", "a\r\nc\r\n");
       },
       false, "-b", kDiscard, "a\nb\nc\n", "a\r\nb\r\nc\r\n"},
      {"staged side: unstage an addition",
       [](LineAction& t) {
         t.write("f.txt", "a\nX\nb\nc\n");
         // Unstaging changes the index alone, so X is expected to remain in the file.
         git_ok(t.repo(), {"add", "f.txt"});
       },
       true, "+X", kUnstage, "a\nb\nc\n", "a\nX\nb\nc\n"},
      {"staged side: unstage a deletion",
       [](LineAction& t) {
         t.write("f.txt", "a\nc\n");
         git_ok(t.repo(), {"add", "f.txt"});
       },
       true, "-b", kUnstage, "a\nb\nc\n", "a\nc\n"},
      {"a discarded half of a changed line writes the removed text",
       [](LineAction& t) { t.write("f.txt", "a\nB\r\nc\n"); }, false, "-b", kDiscard, "a\nb\nc\n",
       "a\nb\r\nc\n"},
      {"intent to add: a line staged into the empty entry",
       [](LineAction& t) {
         // add -N enters the path with empty content, so p and q both show as additions. The
         // expected values of this row are in the n.txt branch of the loop, not in its last two
         // columns.
         t.write("n.txt", "p\nq\n");
         git_ok(t.repo(), {"add", "-N", "n.txt"});
       },
       false, "+q", kStage, "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Rows change the repository's config and history, such as core.autocrlf, and a row must not
    // start from what the one before it left.
    rebuild();
    commit("f.txt", "a\nb\nc\n");
    row.prepare(*this);
    // The row's name selects the file: a name that begins with "intent" addresses n.txt, so
    // renaming that row changes what is run.
    std::string file = std::string(row.name).starts_with("intent") ? "n.txt" : "f.txt";
    EXPECT_EQ(line(file, row.staged, row.content, row.action), "ok");
    if (file == "n.txt") {
      EXPECT_EQ(index_of(file), "q\n");
      // One line added and none removed: p was not staged along with q.
      EXPECT_EQ(git_ok(repo(), {"diff", "--cached", "--numstat"}), "1\t0\tn.txt");
      continue;
    }
    EXPECT_EQ(index_of(file), row.index);
    EXPECT_EQ(read_file(repo() / file), row.worktree);
  }
}

TEST_F(LineAction, ModesAreKeptAndAnUntrackedExecutableIsStagedExecutable) {
  commit("run.sh", "one\ntwo\n");
  std::filesystem::permissions(repo() / "run.sh", std::filesystem::perms::owner_exec,
                               std::filesystem::perm_options::add);
  // The bit has to be committed, so that the index entry already has mode 100755 when lines are
  // staged into it.
  git_ok(repo(), {"add", "run.sh"});
  git_ok(repo(), {"commit", "-q", "-m", "executable"});
  write("run.sh", "one\nthree\ntwo\nfour\n");
  std::filesystem::permissions(repo() / "run.sh", std::filesystem::perms::owner_exec,
                               std::filesystem::perm_options::add);
  EXPECT_EQ(line("run.sh", false, "+three", kStage), "ok");
  EXPECT_EQ(mode_of("run.sh"), "100755");
  EXPECT_EQ(line("run.sh", false, "+four", kDiscard), "ok");
  // Line four is gone from the file, while three, staged just before, stays in it.
  EXPECT_EQ(read_file(repo() / "run.sh"), "one\nthree\ntwo\n");
  EXPECT_TRUE(executable("run.sh"));

  write("new.sh", "x\ny\n");
  std::filesystem::permissions(repo() / "new.sh", std::filesystem::perms::owner_exec,
                               std::filesystem::perm_options::add);
  // An untracked file has no index entry whose mode could be kept, so 100755 can only come from
  // the file on disk.
  EXPECT_EQ(line("new.sh", false, "+y", kStage), "ok");
  EXPECT_EQ(mode_of("new.sh"), "100755");
  EXPECT_EQ(index_of("new.sh"), "y\n");
}

TEST_F(LineAction, TheEdgeCasesOfTheLineModel) {
  // Staging "+c" puts it after the nearest old-numbered line, the removed "b"; then "-b" goes.
  commit("f.txt", "a\nb\nd\n");
  write("f.txt", "a\nc\nd\n");
  EXPECT_EQ(line("f.txt", false, "+c", kStage), "ok");
  EXPECT_EQ(index_of("f.txt"), "a\nb\nc\nd\n");
  EXPECT_EQ(line("f.txt", false, "-b", kStage), "ok");
  EXPECT_EQ(index_of("f.txt"), "a\nc\nd\n");
  EXPECT_EQ(undo_count(), 2u);
  // Undo goes back one line action at a time, latest first: b returns before c goes.
  EXPECT_EQ(undo(), "Undid Apply working-tree line.");
  EXPECT_EQ(index_of("f.txt"), "a\nb\nc\nd\n");
  EXPECT_EQ(undo(), "Undid Apply working-tree line.");
  EXPECT_EQ(index_of("f.txt"), "a\nb\nd\n");

  // Discards record nothing.
  EXPECT_EQ(line("f.txt", false, "+c", kDiscard), "ok");
  // c stood in place of b, so discarding the added half also brought the removed b back.
  EXPECT_EQ(read_file(repo() / "f.txt"), "a\nb\nd\n");
  EXPECT_EQ(undo_count(), 0u);
}

// What git shows of a filtered file differs from its bytes: the line action refuses instead of
// changing a line it did not show.
TEST_F(LineAction, ALineGitShowsOtherwiseThanTheFileHoldsIsRefused) {
  // With ident, checkout expands $Id$ in the file and git collapses it again for the diff, so the
  // shown text is not what the file holds.
  commit(".gitattributes", "f.txt ident\n");
  commit("f.txt", "a\n$Id$\nc\n");
  // The commit left the unexpanded text on disk. Removing the file makes checkout write it anew,
  // and the assertion below proves that the expansion took place.
  std::filesystem::remove(repo() / "f.txt");
  git_ok(repo(), {"checkout", "--", "f.txt"});
  std::string smudged = read_file(repo() / "f.txt");
  ASSERT_NE(smudged, "a\n$Id$\nc\n");
  // Dropping the last two bytes removes "c\n", so the diff shows "-c" below a line whose bytes it
  // does not show as they are.
  write("f.txt", smudged.substr(0, smudged.size() - 2));
  std::string before = state();
  EXPECT_EQ(line("f.txt", false, "-c", kDiscard),
            "Git failed: file changed since the selected line was reviewed");
  // The second substr leaves out "a\n" in front and "c\n" at the end, which is the expanded line
  // alone. Appended to the full file it shows as "+$Id$", though the bytes at that position are
  // the expanded form.
  write("f.txt", smudged + smudged.substr(2, smudged.size() - 4));
  before = state();
  EXPECT_EQ(line("f.txt", false, "+$Id$", kDiscard),
            "Git failed: selected line no longer matches the file content");
  EXPECT_EQ(state(), before);
}

TEST_F(LineAction, RefusalsChangeNothing) {
  // The NUL byte makes git treat the file as binary, and the explicit length keeps it in the
  // string.
  commit("bin.dat", std::string("\0\1", 2));
  write("bin.dat", std::string("\0\2", 2));
  commit("latin.txt", "caf\xe9\n");
  write("latin.txt", "caf\xe9 cr\xe8me\n");
  commit("link", "");
  std::filesystem::remove(repo() / "link");
  std::filesystem::create_symlink("target-one", repo() / "link");
  git_ok(repo(), {"add", "link"});
  git_ok(repo(), {"commit", "-q", "-m", "link"});
  std::filesystem::remove(repo() / "link");
  // The new target is not staged, so the diff has "-target-one" and "+target-two" as ordinary
  // lines that pick finds. The refusal must then come from the file's type.
  std::filesystem::create_symlink("target-two", repo() / "link");
  std::filesystem::create_directories(repo() / "sub");
  git_ok(repo() / "sub", {"init", "-q"});
  write("sub/s.txt", "s\n");
  git_ok(repo() / "sub", {"add", "s.txt"});
  git_ok(repo() / "sub", {"commit", "-q", "-m", "s"});
  // Adding a folder that is a repository of its own records its current commit; the later commit
  // inside it makes sub show as changed.
  git_ok(repo(), {"add", "sub"});
  git_ok(repo(), {"commit", "-q", "-m", "submodule"});
  write("sub/s.txt", "t\n");
  git_ok(repo() / "sub", {"commit", "-q", "-am", "t"});
  write("a.txt", "b\n");

  // Builds the selection by hand, so wrong kinds, missing line numbers and lines the diff does not
  // have reach the action too.
  auto request = [&](const std::string& file, bool staged, std::string kind, std::string content,
                     std::optional<std::uint64_t> old_line, std::optional<std::uint64_t> new_line,
                     WorkingTreeHunkAction action) {
    return outcome(apply_working_tree_line_work(
        call(), {repo().string(),
                 file,
                 staged,
                 {std::move(kind), std::move(content), old_line, new_line},
                 action}));
  };
  struct Row {
    std::string result;
    const char* message;
  };
  std::string before = state();
  // The requests run while this vector is initialised, in the order written, which is why the
  // state is taken before it. The loop afterwards only compares texts.
  const std::vector<Row> rows = {
      {request("gone.txt", false, "addition", "+x", {}, 1, kStage),
       "selected file is no longer changed"},
      {request("a.txt", true, "addition", "+b", {}, 1, kUnstage), "selected file is not staged"},
      {request("a.txt", false, "context", " a", 1, 1, kStage),
       "only added and deleted lines can be changed individually"},
      {request("a.txt", false, "addition", "+b", {}, {}, kStage), "selected line no longer exists"},
      {request("a.txt", false, "addition", "+b", {}, 1, kUnstage),
       "the selected line cannot be unstaged"},
      {request("bin.dat", false, "addition", "+x", {}, 1, kStage),
       "selected file has no textual hunks"},
      {request("latin.txt", false, "addition", "+x", {}, 1, kStage),
       "line actions require UTF-8 text files"},
      {line("link", false, "+target-two", kStage), "line actions cannot change a symbolic link"},
      {line("link", false, "+target-two", kDiscard), "line actions cannot change a symbolic link"},
      {request("sub", false, "addition", "+Subproject commit 0", {}, 1, kStage),
       "line actions cannot change a submodule"},
      {request("../../x", false, "addition", "+x", {}, 1, kStage),
       "selected file is no longer changed"},
  };
  for (const Row& row : rows) EXPECT_EQ(row.result, std::string("Git failed: ") + row.message);
  EXPECT_EQ(state(), before);
  EXPECT_EQ(undo_count(), 0u);
}

}  // namespace
}  // namespace vellumark
