/*
 * Checks the patch built for one working-tree file, on its staged or unstaged side, against real
 * git repositories. The fixture's patch() asks for a side, patch_ok() demands an answer, refusal()
 * demands an error, and body() reduces an answer to lines a test can spell out. Tests start from a
 * repository whose commit "first" holds a.txt with "one", "two" and "three", so the expected
 * numbers, contents and blame follow from what is written and added after that. The order of
 * writes and adds decides which change lies on which side. The last test needs no repository and
 * checks the git diff arguments.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diagnostics/diagnostics_log.h"
#include "git_command/verbs/git_diff_working_tree.h"
#include "working_tree/patch/working_tree_file_patch.h"
#include "working_tree/working_tree_fixture.h"

namespace vellumark {
namespace {

using namespace std::string_literals;
using Number = std::optional<std::uint64_t>;
using K = PatchLineKind;

// The line ending is left out of the comparison. A number is empty where the line has no place in
// that version, such as the old number of an addition.
struct Shown {
  PatchLineKind kind;
  std::string content;
  Number old_line;
  Number new_line;
  bool operator==(const Shown&) const = default;
};

void PrintTo(const Shown& line, std::ostream* out) {
  auto number = [](Number n) { return n ? std::to_string(*n) : std::string("-"); };
  *out << patch_line_kind_name(line.kind) << " '" << line.content << "' (" << number(line.old_line)
       << "," << number(line.new_line) << ")";
}

// The lines from the first hunk on: the header lines name blob ids.
std::vector<Shown> body(const FilePatch& patch) {
  std::vector<Shown> shown;
  // Once set, the flag stays set, so later hunks are kept too. A patch without a hunk gives an
  // empty list.
  bool in_hunk = false;
  for (const PatchLine& line : patch.lines) {
    in_hunk = in_hunk || line.kind == K::Hunk;
    if (in_hunk) shown.push_back({line.kind, line.content, line.old_line, line.new_line});
  }
  return shown;
}

class WorkingTreeFilePatchTest : public testing::WorkingTreeRepositoryTest {
 protected:
  // No context count is passed, so the query picks its own. The 42 is a generation that patch_ok()
  // expects back unchanged.
  Result<FilePatchResult> patch(const std::string& file, bool staged,
                                PatchWhitespace whitespace = PatchWhitespace::Show) const {
    return build_working_tree_file_patch(
        {repo().string(), file, staged, whitespace, std::nullopt, 42});
  }
  FilePatch patch_ok(const std::string& file, bool staged) const {
    Result<FilePatchResult> result = patch(file, staged);
    // The streamed message is evaluated only when the check fails, so error() is not called on a
    // success.
    EXPECT_TRUE(result) << file << ": " << result.error().payload();
    // EXPECT_TRUE does not leave the function, so this return keeps a failed result from being
    // dereferenced below.
    if (!result) return {};
    EXPECT_EQ(result->generation, 42u);
    return std::move(result->patch);
  }
  std::string refusal(const std::string& file, bool staged) const {
    Result<FilePatchResult> result = patch(file, staged);
    EXPECT_FALSE(result) << file;
    // An unexpected success gives an empty string, so the caller's comparison with a message fails
    // as well.
    return result ? std::string() : result.error().payload();
  }
};

TEST_F(WorkingTreeFilePatchTest, EachSideDiffsItsTwoVersionsAndNumbersLinesInThem) {
  write("a.txt", "one\n2\nthree\n");
  git({"add", "a.txt"});
  // Three versions now differ: HEAD has "two", the index has "2", and the file has "2" and "four".
  // The staged side compares the first pair, the unstaged side the second.
  write("a.txt", "one\n2\nthree\nfour\n");

  FilePatch unstaged = patch_ok("a.txt", false);
  EXPECT_EQ(unstaged.commit, "working-tree");
  EXPECT_EQ(body(unstaged), (std::vector<Shown>{{K::Hunk, "@@ -1,3 +1,4 @@", {}, {}},
                                                {K::Context, " one", 1, 1},
                                                {K::Context, " 2", 2, 2},
                                                {K::Context, " three", 3, 3},
                                                {K::Addition, "+four", {}, 4}}));
  // Both versions come back whole beside the lines, and the old one is the index's, with "2" and
  // not "two".
  EXPECT_EQ(unstaged.old_content, "one\n2\nthree\n");
  EXPECT_EQ(unstaged.new_content, "one\n2\nthree\nfour\n");
  EXPECT_FALSE(unstaged.binary || unstaged.truncated || unstaged.content_truncated);
  EXPECT_EQ(unstaged.lines.front().content, "diff --git a/a.txt b/a.txt");

  FilePatch staged = patch_ok("a.txt", true);
  EXPECT_EQ(staged.commit, "index");
  EXPECT_EQ(body(staged), (std::vector<Shown>{{K::Hunk, "@@ -1,3 +1,3 @@", {}, {}},
                                              {K::Context, " one", 1, 1},
                                              {K::Deletion, "-two", 2, {}},
                                              {K::Addition, "+2", {}, 2},
                                              {K::Context, " three", 3, 3}}));
  EXPECT_EQ(staged.old_content, "one\ntwo\nthree\n");
  EXPECT_EQ(staged.new_content, "one\n2\nthree\n");
  ASSERT_EQ(staged.line_blame.size(), 1u);
  EXPECT_EQ(staged.line_blame[0].line, 2u);
  EXPECT_EQ(staged.line_blame[0].subject, "first");
}

TEST_F(WorkingTreeFilePatchTest, AnUntrackedFileIsDiffedAgainstTheNullDevice) {
  // "NUL" is a plain file name here; so are names git would read as options or patterns.
  for (std::string name : {"new.txt", "NUL", "-n", "a*[b]?", ":(glob)x", "sp ace"}) {
    SCOPED_TRACE(name);
    // The missing final newline makes git add its marker line, which carries no number on either
    // side.
    write(name, "first\nsecond");
    FilePatch untracked = patch_ok(name, false);
    EXPECT_EQ(body(untracked),
              (std::vector<Shown>{{K::Hunk, "@@ -0,0 +1,2 @@", {}, {}},
                                  {K::Addition, "+first", {}, 1},
                                  {K::Addition, "+second", {}, 2},
                                  {K::NoNewline, "\\ No newline at end of file", {}, {}}}));
    // The new file's header is the diff, mode, index and "---" lines, so the old path stands at
    // position 3.
    EXPECT_EQ(untracked.lines[3].content, "--- /dev/null");
    // A version that does not exist is an empty optional, distinct from the empty string of an
    // empty file.
    EXPECT_EQ(untracked.old_content, std::nullopt);
    EXPECT_EQ(untracked.new_content, "first\nsecond");
    EXPECT_TRUE(untracked.line_blame.empty());
    EXPECT_EQ(refusal(name, true), "selected file is not staged");
    std::filesystem::remove(repo() / name);
  }
}

TEST_F(WorkingTreeFilePatchTest, PathsReachGitAsLiteralPathspecs) {
  // Each name means something else to git when not taken literally: "-n" looks like an option,
  // "a*" and "x[1]" are patterns, ":(glob)" is pathspec magic, and in ":1:foo" git reads a stage
  // number.
  for (std::string name : {"-n", "a*", "src/x[1]", ":(glob)**", "1:foo"}) {
    write(name, "old\n");
    git({"add", "--", name});
  }
  git({"commit", "-q", "-m", "names"});
  for (std::string name : {"-n", "a*", "src/x[1]", ":(glob)**", "1:foo"}) {
    SCOPED_TRACE(name);
    write(name, "new\n");
    FilePatch changed = patch_ok(name, false);
    // Git leaves out a hunk count of 1, so the header is "-1 +1" and not "-1,1 +1,1".
    EXPECT_EQ(body(changed), (std::vector<Shown>{{K::Hunk, "@@ -1 +1 @@", {}, {}},
                                                 {K::Deletion, "-old", 1, {}},
                                                 {K::Addition, "+new", {}, 1}}));
    // Git quotes header paths for characters such as quotes, backslashes and control characters.
    // None of these names has one, so the name is expected as it is.
    std::string header = "diff --git a/";
    header.append(name).append(" b/").append(name);
    EXPECT_EQ(changed.lines.front().content, header);
  }
}

TEST_F(WorkingTreeFilePatchTest, AFileWithNothingOnTheAskedSideIsPreviewedOrRefused) {
  // Unchanged, whatever side is asked: the whole file as context lines.
  for (bool staged : {false, true}) {
    FilePatch preview = patch_ok("a.txt", staged);
    // The preview is labelled as the working tree even when the staged side was asked for.
    EXPECT_EQ(preview.commit, "working-tree");
    // A preview has no hunk header, so body() finds nothing and the lines are copied below without
    // its filter.
    EXPECT_EQ(body(preview), std::vector<Shown>{});
    std::vector<Shown> lines;
    lines.reserve(preview.lines.size());
    for (const PatchLine& line : preview.lines)
      lines.push_back({line.kind, line.content, line.old_line, line.new_line});
    EXPECT_EQ(lines, (std::vector<Shown>{{K::Context, " one", 1, 1},
                                         {K::Context, " two", 2, 2},
                                         {K::Context, " three", 3, 3}}));
    // Here the size is that of the file and not of a diff: 4 bytes for "one", 4 for "two" and 6
    // for "three", newlines included.
    EXPECT_EQ(preview.byte_count, 14u);
    EXPECT_EQ(preview.old_content, "one\ntwo\nthree\n");
    EXPECT_EQ(preview.new_content, "one\ntwo\nthree\n");
  }
  // Staged only, asked for the unstaged side: the preview of the working-tree file.
  write("a.txt", "staged\n");
  git({"add", "a.txt"});
  FilePatch staged_only = patch_ok("a.txt", false);
  EXPECT_EQ(staged_only.commit, "working-tree");
  ASSERT_EQ(staged_only.lines.size(), 1u);
  EXPECT_EQ(staged_only.lines[0].content, " staged");
  // Unstaged only, asked for the staged side.
  git({"reset", "-q"});
  // The reset puts the index back to HEAD while the file still reads "staged". A changed file with
  // nothing staged is refused on this side, whereas an unchanged one is previewed.
  EXPECT_EQ(refusal("a.txt", true), "selected file is not staged");
}

TEST_F(WorkingTreeFilePatchTest, DeletionsRenamesAndBinaryChanges) {
  std::filesystem::remove(repo() / "a.txt");
  FilePatch deleted = patch_ok("a.txt", false);
  EXPECT_EQ(body(deleted), (std::vector<Shown>{{K::Hunk, "@@ -1,3 +0,0 @@", {}, {}},
                                               {K::Deletion, "-one", 1, {}},
                                               {K::Deletion, "-two", 2, {}},
                                               {K::Deletion, "-three", 3, {}}}));
  EXPECT_EQ(deleted.old_content, "one\ntwo\nthree\n");
  EXPECT_EQ(deleted.new_content, std::nullopt);
  // All three old lines are deleted, so each gets a blame entry.
  EXPECT_EQ(deleted.line_blame.size(), 3u);

  // A staged rename with an edit on top: the staged side reads the source in HEAD, the
  // unstaged side the index, which holds the file at its new name.
  git({"checkout", "--", "a.txt"});
  git({"mv", "a.txt", "b.txt"});
  // The move is staged and this edit is not, so "+four" must show on the unstaged side alone.
  write("b.txt", "one\ntwo\nthree\nfour\n");
  FilePatch renamed = patch_ok("b.txt", true);
  EXPECT_EQ(renamed.old_path, "a.txt");
  EXPECT_EQ(renamed.old_content, "one\ntwo\nthree\n");
  EXPECT_EQ(renamed.new_content, "one\ntwo\nthree\n");
  // The line is searched for, so the test does not depend on its place among the header lines.
  EXPECT_NE(std::find_if(renamed.lines.begin(), renamed.lines.end(),
                         [](const PatchLine& l) { return l.content == "rename from a.txt"; }),
            renamed.lines.end());
  FilePatch edited = patch_ok("b.txt", false);
  // The unstaged side compares two versions of b.txt, yet still reports the name from before the
  // staged rename.
  EXPECT_EQ(edited.old_path, "a.txt");
  EXPECT_EQ(edited.old_content, "one\ntwo\nthree\n");
  EXPECT_EQ(edited.new_content, "one\ntwo\nthree\nfour\n");
  EXPECT_EQ(body(edited).back(), (Shown{K::Addition, "+four", {}, 4}));

  // The s suffix keeps all three bytes; a plain literal would end at the NUL and write only "a".
  write("c.bin", "a\0b"s);
  FilePatch binary = patch_ok("c.bin", false);
  EXPECT_TRUE(binary.binary);
  EXPECT_EQ(binary.lines.back().content, "Binary files /dev/null and b/c.bin differ");
  EXPECT_EQ(binary.lines.back().kind, K::Metadata);
  EXPECT_TRUE(binary.line_blame.empty());
  EXPECT_EQ(binary.old_content, std::nullopt);
  EXPECT_EQ(binary.new_content, std::nullopt);
}

// With staged changes too, the unstaged side's old numbers count lines of the index version:
// the blame is of the index's contents, never of HEAD under those numbers.
TEST_F(WorkingTreeFilePatchTest, UnstagedBlameNumbersTheIndexVersion) {
  write("a.txt", "inserted\none\ntwo\nthree\n");
  git({"add", "a.txt"});
  write("a.txt", "one\nthree\n");
  FilePatch unstaged = patch_ok("a.txt", false);
  EXPECT_EQ(body(unstaged), (std::vector<Shown>{{K::Hunk, "@@ -1,4 +1,2 @@", {}, {}},
                                                {K::Deletion, "-inserted", 1, {}},
                                                {K::Context, " one", 2, 1},
                                                {K::Deletion, "-two", 3, {}},
                                                {K::Context, " three", 4, 2}}));
  ASSERT_EQ(unstaged.line_blame.size(), 2u);
  // Index line 1 is in no commit yet; index line 3 is HEAD's line 2 of the first commit.
  EXPECT_EQ(unstaged.line_blame[0].line, 1u);
  // Git blame gives a line that is not committed yet a commit id of forty zeros.
  EXPECT_EQ(unstaged.line_blame[0].commit, std::string(40, '0'));
  EXPECT_EQ(unstaged.line_blame[1].line, 3u);
  EXPECT_EQ(unstaged.line_blame[1].original_line, 2u);
  EXPECT_EQ(unstaged.line_blame[1].subject, "first");
  EXPECT_EQ(unstaged.line_blame[1].commit, git({"rev-parse", "HEAD"}));
}

TEST_F(WorkingTreeFilePatchTest, LineEndingsAreKeptPerLine) {
  write("crlf.txt", "a\r\nb\r\n");
  git({"add", "crlf.txt"});
  git({"commit", "-q", "-m", "crlf"});
  FilePatch preview = patch_ok("crlf.txt", false);
  ASSERT_EQ(preview.lines.size(), 2u);
  for (const PatchLine& line : preview.lines) EXPECT_EQ(line.line_ending, LineEnding::CrLf);
  // The carriage return is held in line_ending and is not left at the end of the content.
  EXPECT_EQ(preview.lines[1].content, " b");

  write("crlf.txt", "a\r\nb\r\nc");
  FilePatch changed = patch_ok("crlf.txt", false);
  std::vector<std::pair<std::string, LineEnding>> endings;
  for (const PatchLine& line : changed.lines) {
    // Only the file header lines are dropped. The hunk header and the no-newline marker stay, and
    // both end in a plain line feed even in a CRLF file.
    if (line.kind != K::Metadata) endings.emplace_back(line.content, line.line_ending);
  }
  // "+c" counts as Lf although the file ends without a newline: the marker line after it tells of
  // the missing one.
  EXPECT_EQ(endings, (std::vector<std::pair<std::string, LineEnding>>{
                         {"@@ -1,2 +1,3 @@", LineEnding::Lf},
                         {" a", LineEnding::CrLf},
                         {" b", LineEnding::CrLf},
                         {"+c", LineEnding::Lf},
                         {"\\ No newline at end of file", LineEnding::Lf}}));
}

TEST_F(WorkingTreeFilePatchTest, ThePreviewCapsEmptyFilesAndNonUtf8Text) {
  struct Case {
    std::string name;
    std::string content;
    bool binary;
    bool truncated;
    bool content_truncated;
    std::size_t lines;
  };
  // The cap is 524,288 bytes and is itself allowed: 524,287 letters and a newline fit, 524,289
  // letters do not. A NUL makes the file binary at either size, and content_truncated is then
  // false even over the cap.
  const std::vector<Case> cases = {
      {"empty", "", false, false, false, 0},
      {"at the cap", std::string(524'287, 'x') + "\n", false, false, false, 1},
      {"over the cap", std::string(524'289, 'x'), false, true, true, 0},
      {"over the cap with a NUL", "\0"s + std::string(524'289, 'x'), true, true, false, 0},
      {"small with a NUL", "a\0b"s, true, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write("file", c.content);
    // Committing the file leaves both sides without a change, so patch_ok() gets the preview and
    // not a diff.
    git({"add", "file"});
    git({"commit", "-q", "-m", c.name});
    FilePatch preview = patch_ok("file", false);
    // The full size is reported even when the contents are held back.
    EXPECT_EQ(preview.byte_count, c.content.size());
    EXPECT_EQ(preview.binary, c.binary);
    EXPECT_EQ(preview.truncated, c.truncated);
    EXPECT_EQ(preview.content_truncated, c.content_truncated);
    EXPECT_EQ(preview.lines.size(), c.lines);
    bool shown = !c.binary && !c.truncated;
    EXPECT_EQ(preview.new_content.has_value(), shown);
    if (shown) {
      EXPECT_EQ(*preview.old_content, c.content);
    }
  }
  // In UTF-8 the byte E9 must be followed by two continuation bytes. A newline follows here, so
  // the text is invalid, though it holds no NUL that would make it binary.
  write("latin1.txt", "caf\xe9\n");
  git({"add", "latin1.txt"});
  git({"commit", "-q", "-m", "latin-1"});
  EXPECT_EQ(refusal("latin1.txt", false), "line actions require UTF-8 text files");
}

TEST_F(WorkingTreeFilePatchTest, ThePreviewStaysInsideTheWorkingTree) {
  std::filesystem::path outside = work_ / "outside";
  std::filesystem::create_directories(outside);
  testing::write_file(outside / "secret.txt", "secret\n");
  // This path lies under the repository by its name and leads outside only once the link is
  // followed, so comparing the path's text with the root would not catch it.
  std::filesystem::create_directory_symlink(outside, repo() / "linked");
  struct Case {
    std::string path;
    std::string refusal;
  };
  // The refusals cover a path through a link, one climbing out, an absolute one, git's own folder
  // and the empty path. A path that is merely missing gets its own message.
  const std::vector<Case> cases = {
      {"linked/secret.txt", "selected file path is outside the repository worktree"},
      {"../outside/secret.txt", "selected file path is outside the repository worktree"},
      {(outside / "secret.txt").string(), "selected file path is outside the repository worktree"},
      {".git/config", "selected file path is outside the repository worktree"},
      {"", "selected file path is outside the repository worktree"},
      {"missing.txt", "this file no longer exists in the current checkout: missing.txt"},
  };
  for (const Case& c : cases) EXPECT_EQ(refusal(c.path, false), c.refusal) << c.path;
  std::filesystem::create_directories(repo() / "folder" / "inner");
  testing::write_file(repo() / "folder" / "inner" / "x", "x\n");
  // Git now tracks a file below "folder", yet the folder itself is still refused, as it is not a
  // file.
  git({"add", "folder"});
  EXPECT_EQ(refusal("folder", false), "the current checkout path is not a file: folder");

  // A link itself is previewed as git stores it, its target's name, never what it leads to.
  std::filesystem::create_symlink(outside / "secret.txt", repo() / "leads-out");
  git({"add", "leads-out"});
  git({"commit", "-q", "-m", "link"});
  FilePatch link = patch_ok("leads-out", false);
  ASSERT_EQ(link.lines.size(), 1u);
  EXPECT_EQ(link.lines[0].content, " " + (outside / "secret.txt").string());
  // Git stores a link's target without a newline, so the only line has no ending.
  EXPECT_EQ(link.lines[0].line_ending, LineEnding::None);
}

TEST_F(WorkingTreeFilePatchTest, ADiffOverTheCapIsNeitherParsedNorRead) {
  // An untracked file whose diff is exactly the cap: found by measuring, then one byte more.
  const std::size_t cap = 524'288;
  std::string content(1000, 'x');
  content += "\n";
  write("big.txt", content);
  // byte_count is the size of the diff here, so taking off the content leaves the header lines and
  // the one "+". A file of one long line keeps that overhead whatever its length.
  std::size_t overhead = patch_ok("big.txt", false).byte_count - content.size();
  for (std::size_t extra : {0u, 1u}) {
    SCOPED_TRACE(extra);
    // The newline below takes one byte, hence the -1: content of cap - overhead + extra bytes
    // makes a diff of cap + extra.
    std::string sized(cap - overhead - 1 + extra, 'y');
    write("big.txt", sized + "\n");
    FilePatch patch = patch_ok("big.txt", false);
    EXPECT_EQ(patch.byte_count, cap + extra);
    // A diff of exactly the cap is still parsed. One byte more leaves the lines and the new
    // content out and sets both flags.
    EXPECT_EQ(patch.truncated, extra == 1);
    EXPECT_EQ(patch.lines.empty(), extra == 1);
    EXPECT_EQ(patch.new_content.has_value(), extra == 0);
    EXPECT_EQ(patch.content_truncated, extra == 1);
  }
}

// Adds a diagnostics log to the file patch tests, so that a test can count the blob reads recorded
// in it.
class WorkingTreePatchBlobReads : public WorkingTreeFilePatchTest {
 protected:
  static void SetUpTestSuite() {
    // Static, so the folder outlives this function and is there for the tests that write to and
    // read the log.
    static testing::TempDir data;
    init_app_diagnostics(data.path(), true);
  }
  // Counts what the whole log holds, earlier reads included, so a test must compare the count
  // before and after.
  std::size_t records() const {
    return testing::diagnostics_records(*app_diagnostics_log_path(), "blob_read_backend").size();
  }
};

TEST_F(WorkingTreePatchBlobReads, EachLibraryReadOfAVersionIsRecordedAndGitReadsAreNot) {
  write("a.txt", "one\n2\nthree\n");
  git({"add", "a.txt"});
  write("a.txt", "one\n2\n3\n");
  struct Case {
    std::string backend;
    bool staged;
    std::size_t records;
  };
  // The staged side reads HEAD and the index, the unstaged side the index alone.
  const std::vector<Case> cases = {
      {"libgit2", true, 2}, {"libgit2", false, 1}, {"cli", true, 0}, {"cli", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.backend + (c.staged ? " staged" : " unstaged"));
    testing::ScopedEnvironment backend("VELLUMARK_READ_BACKEND", c.backend);
    std::size_t before = records();
    FilePatch patch = patch_ok("a.txt", c.staged);
    // The contents must be the same whichever backend reads them; only the number of records may
    // differ.
    EXPECT_EQ(patch.old_content, c.staged ? "one\ntwo\nthree\n" : "one\n2\nthree\n");
    EXPECT_EQ(records() - before, c.records);
  }
  // The cli cases add nothing, so the last record is from a libgit2 read. The elapsed time varies,
  // so the text is matched only up to its value.
  EXPECT_NE(testing::diagnostics_records(*app_diagnostics_log_path(), "blob_read_backend")
                .back()
                .find("backend=libgit2 elapsed_ms="),
            std::string::npos);
}

TEST(WorkingTreeDiffArguments, PinTheFormAndPlacePathsAfterTheSeparator) {
  const std::vector<std::string> pins = {"--no-textconv", "--src-prefix=a/", "--dst-prefix=b/",
                                         "--submodule=short", "--no-relative"};
  // Places the pins between the context option and whatever depends on the request: side,
  // whitespace and paths.
  auto with_pins = [&](std::vector<std::string> head, std::vector<std::string> tail) {
    head.insert(head.end(), pins.begin(), pins.end());
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  // With diff.suppressBlankEmpty on, git drops the space before an empty context line, and that
  // line would lose its marker. Setting it here overrides the user's configuration.
  const std::vector<std::string> start = {"-c", "diff.suppressBlankEmpty=false", "diff"};
  struct Case {
    WorkingTreeDiffRequest request;
    std::vector<std::string> arguments;
  };
  std::vector<std::string> tracked = start;
  tracked.insert(tracked.end(), {"--no-ext-diff", "--no-color", "-M", "-C"});
  std::vector<std::string> untracked = start;
  untracked.insert(untracked.end(), {"--no-index", "--no-ext-diff", "--no-color"});
  auto form = [](std::vector<std::string> base, std::string context) {
    base.push_back(std::move(context));
    return base;
  };
  // A differing old path is added as a second pathspec, while one equal to the path is named once.
  // The untracked form takes plain file names, so they carry no ":(literal)" and "--" alone keeps
  // "-n" from being an option. It also leaves out the whitespace option, although the request asks
  // for IgnoreAll.
  const std::vector<Case> cases = {
      {{"a", std::nullopt, false, false, DiffWhitespace::Show, 3},
       with_pins(form(tracked, "--unified=3"), {"--", ":(literal)a"})},
      {{"a", "old", true, false, DiffWhitespace::IgnoreAll, 0},
       with_pins(form(tracked, "--unified=0"),
                 {"--cached", "--ignore-all-space", "--", ":(literal)a", ":(literal)old"})},
      {{"-a", "-a", false, false, DiffWhitespace::IgnoreChanges, 100000},
       with_pins(form(tracked, "--unified=100000"),
                 {"--ignore-space-change", "--", ":(literal)-a"})},
      {{"-n", std::nullopt, false, true, DiffWhitespace::IgnoreAll, 3},
       with_pins(form(untracked, "--unified=3"), {"--", "/dev/null", "-n"})},
  };
  for (const Case& c : cases) EXPECT_EQ(working_tree_diff_arguments(c.request), c.arguments);
}

}  // namespace
}  // namespace vellumark
