/*
 * Runs the inline edits of a line, which are changing, splitting, merging and moving it, and
 * compares file, index and undo count afterwards. The fixture's helpers turn a position and new
 * text into a request and return "ok" or the error text. With staged false the edit goes to the
 * working-tree file alone. With staged true it goes to index and file together, which requires
 * that both agree at the positions involved.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/fault_git.h"
#include "working_tree/patch/line_editing.h"
#include "working_tree/patch/patch_action_fixture.h"

namespace vellumark {
namespace {

using testing::git_in;
using testing::git_ok;
using testing::outcome;
using testing::read_file;
using Line = contract::WorkingTreeEditableLineSelection;

class LineEditing : public testing::PatchActionTest {
 public:
  // Positions count from 1. Content, when given, carries the diff's marker, as in "+b", and is
  // checked against the line at that position; without it the position alone decides.
  static Line at(std::optional<std::uint64_t> position,
                 std::optional<std::string> content = std::nullopt) {
    return Line{"addition", position, std::move(content)};
  }
  std::string edit(bool staged, Line line, std::string text, const std::string& file = "f.txt") {
    return outcome(edit_working_tree_line_work(
        call(), {repo().string(), file, staged, std::move(line), std::move(text)}));
  }
  std::string split(bool staged, Line line, std::string left, std::string right) {
    return outcome(split_working_tree_line_work(
        call(),
        {repo().string(), "f.txt", staged, std::move(line), std::move(left), std::move(right)}));
  }
  std::string merge_next(bool staged, Line line, std::string text) {
    return outcome(merge_working_tree_line_with_next_work(
        call(), {repo().string(), "f.txt", staged, std::move(line), std::move(text)}));
  }
  std::string merge_previous(bool staged, Line line, std::string text) {
    return outcome(merge_working_tree_line_with_previous_work(
        call(), {repo().string(), "f.txt", staged, std::move(line), std::move(text)}));
  }
  // The target is a position in the file as it is before the move: in "1 2 3 4 5", moving 2 after
  // 4 gives "1 3 4 2 5".
  std::string move(bool staged, Line line, std::uint64_t target, std::string placement) {
    return outcome(move_working_tree_line_work(
        call(),
        {repo().string(), "f.txt", staged, std::move(line), {target}, std::move(placement)}));
  }
  std::string index_of(const std::string& file = "f.txt") {
    return git_in(repo(), {"show", ":0:" + file}).out;
  }
  void commit(const std::string& content) {
    write("f.txt", content);
    git_ok(repo(), {"add", "f.txt"});
    git_ok(repo(), {"commit", "-q", "--allow-empty", "-m", "f"});
  }
};

// Each edit on the unstaged side changes the working-tree file's addressed lines alone, in the
// file's own line endings, and keeps its mode.
TEST_F(LineEditing, EachEditChangesOnlyTheAddressedLines) {
  struct Row {
    const char* name;
    const char* file;
    std::function<std::string(LineEditing&)> act;
    const char* result;
  };
  // A merged line takes the selected line's ending: merging b with the unterminated c gives
  // "bc\n", and merging "b\r\n" into "a\n" gives "ab\r\n". A split gives both halves the original
  // ending, and an edit to empty text leaves the bare terminator.
  const std::vector<Row> rows = {
      {"edit lf", "a\nb\nc\n", [](LineEditing& t) { return t.edit(false, at(2), "B"); },
       "a\nB\nc\n"},
      {"edit crlf", "a\r\nb\r\nc\r\n", [](LineEditing& t) { return t.edit(false, at(2), "B"); },
       "a\r\nB\r\nc\r\n"},
      {"edit mixed", "a\nb\r\nc\n", [](LineEditing& t) { return t.edit(false, at(2), ""); },
       "a\n\r\nc\n"},
      {"edit the unterminated last line", "a\nb",
       [](LineEditing& t) { return t.edit(false, at(2), "B"); }, "a\nB"},
      {"split crlf", "a\r\nbc\r\n", [](LineEditing& t) { return t.split(false, at(2), "b", "c"); },
       "a\r\nb\r\nc\r\n"},
      {"merge with next", "a\nb\nc",
       [](LineEditing& t) { return t.merge_next(false, at(2), "bc"); }, "a\nbc\n"},
      {"merge with previous crlf", "a\nb\r\nc\n",
       [](LineEditing& t) { return t.merge_previous(false, at(2), "ab"); }, "ab\r\nc\n"},
      {"move after", "1\n2\n3\n4\n5\n",
       [](LineEditing& t) { return t.move(false, at(2), 4, "after"); }, "1\n3\n4\n2\n5\n"},
      {"edit checked by its content", "a\nb\nc\n",
       [](LineEditing& t) { return t.edit(false, at(2, "+b"), "B"); }, "a\nB\nc\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    rebuild();
    // The committed text differs from each row's text, so f.txt is an unstaged change when the
    // edit runs.
    commit("committed\n");
    write("f.txt", row.file);
    std::filesystem::permissions(repo() / "f.txt", std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    std::string index_before = index_listing();
    EXPECT_EQ(row.act(*this), "ok");
    EXPECT_EQ(read_file(repo() / "f.txt"), row.result);
    EXPECT_NE(std::filesystem::status(repo() / "f.txt").permissions() &
                  std::filesystem::perms::owner_exec,
              std::filesystem::perms::none);
    // An unstaged edit must not touch the index, not even by refreshing it to the new content.
    EXPECT_EQ(index_listing(), index_before);
    ASSERT_EQ(undo_count(), 1u);
    // Only the file changed, so undo has to restore working-tree bytes, endings included.
    undo();
    EXPECT_EQ(read_file(repo() / "f.txt"), row.file);
  }
}

TEST_F(LineEditing, RefusalsChangeNothing) {
  commit("a\nb\nc\n");
  // d is left unstaged, which is what the "not staged" row below relies on.
  write("f.txt", "a\nb\nc\nd\n");
  std::filesystem::create_directories(work_ / "outside");
  testing::write_file(work_ / "outside" / "x", "outside\n");
  // "out/x" reads like a path inside the repository but leads through this link to a file outside
  // it. link.txt points to a file inside and is refused for being a link.
  std::filesystem::create_symlink(work_ / "outside", repo() / "out");
  std::filesystem::create_symlink("f.txt", repo() / "link.txt");
  std::string before = state();
  struct Row {
    std::string result;
    const char* message;
  };
  // The edits run while the vector is initialised, after the state was taken. A lone \r is refused
  // like \n, the placement is matched with its case, and position 9 lies past the four lines of
  // the file.
  const std::vector<Row> rows = {
      {edit(false, at(2), "x\ny"), "inline line edits must stay on one line"},
      {edit(false, at(2), "x\r"), "inline line edits must stay on one line"},
      {split(false, at(2), "x", "y\n"), "inline line splits must stay on one line per side"},
      {merge_next(false, at(2), "\n"), "inline line merges must stay on one line"},
      {edit(false, Line{"deletion", 2, {}}, "x"), "removed lines cannot be edited"},
      {move(false, Line{"deletion", 2, {}}, 1, "after"), "removed lines cannot be moved"},
      {move(false, at(2), 1, "After"), "unsupported line move placement"},
      {edit(false, at(9), "x"), "selected line is outside the file"},
      {edit(false, at(std::nullopt), "x"), "selected line has no file position"},
      {move(false, at(2), 9, "before"), "selected line is outside the file"},
      {edit(false, at(2, "+B"), "x"), "selected line no longer matches the file content"},
      {edit(true, at(2), "x"), "selected file is not staged"},
      {edit(false, at(1), "x", "../../x"), "selected file path is outside the repository worktree"},
      {edit(false, at(1), "x", "out/x"), "selected file path is outside the repository worktree"},
      {edit(false, at(1), "x", "link.txt"), "line actions cannot change a symbolic link"},
  };
  for (const Row& row : rows) EXPECT_EQ(row.result, std::string("Git failed: ") + row.message);
  EXPECT_EQ(state(), before);
  // Checked on its own because this file lies outside the repository.
  EXPECT_EQ(read_file(work_ / "outside" / "x"), "outside\n");
  EXPECT_EQ(undo_count(), 0u);
}

// On the staged side both versions change at the same position where they agree there.
TEST_F(LineEditing, TheStagedSideChangesBothVersionsOnlyWhereTheyAgree) {
  commit("a\nb\nc\n");
  write("f.txt", "a\nb\nc\nd\n");
  git_ok(repo(), {"add", "f.txt"});
  // Line b is the same in HEAD and only d is a staged addition, so the position may name a line
  // the commit already has.
  EXPECT_EQ(edit(true, at(2, "+b"), "B"), "ok");
  EXPECT_EQ(index_of(), "a\nB\nc\nd\n");
  EXPECT_EQ(read_file(repo() / "f.txt"), "a\nB\nc\nd\n");
  EXPECT_EQ(undo(), "Undid Edit working-tree line.");
  EXPECT_EQ(index_of(), "a\nb\nc\nd\n");
  EXPECT_EQ(read_file(repo() / "f.txt"), "a\nb\nc\nd\n");

  // A line the working tree added above the selected one: the positions no longer agree.
  write("f.txt", "new\na\nb\nc\nd\n");
  // Position 2 now holds b in the index and a in the file, so one position would change two
  // different lines.
  std::string before = state();
  EXPECT_EQ(edit(true, at(2), "B"),
            "Git failed: the working-tree file differs from the staged version at the selected "
            "line; stage or discard those changes first");
  EXPECT_EQ(state(), before);
  // Below the positions involved the versions may differ.
  write("f.txt", "a\nb\nc\nd\nmore\n");
  // The move involves positions 1 and 2, where both versions have a and b. "more" stands at
  // position 5 of the file only and must stay out of the index.
  EXPECT_EQ(move(true, at(1), 2, "after"), "ok");
  EXPECT_EQ(index_of(), "b\na\nc\nd\n");
  EXPECT_EQ(read_file(repo() / "f.txt"), "b\na\nc\nd\nmore\n");
}

// The index is written first and everything is checked before: a failed index write leaves
// both versions as they were, and the error is shown.
TEST_F(LineEditing, AFailedIndexWriteLeavesBothVersionsUnchanged) {
  commit("a\nb\nc\n");
  write("f.txt", "a\nb\nc\nd\n");
  git_ok(repo(), {"add", "f.txt"});
  std::string before = state();
  testing::FaultGit git(work_ / "fault-git");
  testing::ScopedEnvironment configured("VELLUMARK_GIT", git.program().string());
  // The index write takes two commands, one storing the content and one pointing the entry at it.
  // Each is made to fail in turn.
  for (const char* verb : {"hash-object", "update-index"}) {
    SCOPED_TRACE(verb);
    // Takes away the fault of the round before, so that only the named command fails.
    git.clear_faults();
    git.fail(verb, 1);
    std::string result = split(true, at(2), "b", "b2");
    EXPECT_TRUE(result.starts_with("Git failed: ")) << result;
    EXPECT_EQ(state(), before);
    EXPECT_EQ(undo_count(), 0u);
  }
  git.clear_faults();
  // The same split now succeeds, which shows that the failures above came from the command and not
  // from the request.
  EXPECT_EQ(split(true, at(2), "b", "b2"), "ok");
  EXPECT_EQ(index_of(), "a\nb\nb2\nc\nd\n");
  // The index write is the user's two operations in the git operation log.
  std::vector<std::string> logged = logged_commands();
  // Stops the test here on a shorter log, because size() - 2 would wrap around below.
  ASSERT_GE(logged.size(), 2u);
  EXPECT_TRUE(logged[logged.size() - 2].starts_with("git hash-object")) << logged.back();
  EXPECT_TRUE(logged.back().starts_with("git update-index")) << logged.back();
}

// A file whose endings git converts keeps its own form in the working tree, the index its own.
TEST_F(LineEditing, AConvertedFileKeepsEachVersionsLineEndings) {
  git_ok(repo(), {"config", "core.autocrlf", "true"});
  commit("a\r\nb\r\nc\r\n");
  write("f.txt", "a\r\nb\r\nc\r\nd\r\n");
  git_ok(repo(), {"add", "f.txt"});
  // The index has LF and the file CRLF, so the two versions agree in their text but not in their
  // bytes, and the edit must still go through.
  EXPECT_EQ(edit(true, at(2), "B"), "ok");
  EXPECT_EQ(index_of(), "a\nB\nc\nd\n");
  EXPECT_EQ(read_file(repo() / "f.txt"), "a\r\nB\r\nc\r\nd\r\n");
}

}  // namespace
}  // namespace vellumark
