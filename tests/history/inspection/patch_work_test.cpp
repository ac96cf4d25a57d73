/*
 * Checks the file patch from the git arguments that ask for it to the JSON that carries it. Most
 * tests build a small history with real git, ask for one file's patch at a commit or between two
 * revisions, and compare the parsed lines, both contents, the byte count and the flags with what
 * the history must give. Others need no repository and check the argument list, the search for the
 * binary notice and the encoding directly. Several set user configuration, replacement objects or
 * the read backend to show that these don't change the patch.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "git_command/git_test_support.h"
#include "history/inspection/blame_lines.h"
#include "history/inspection/patch_diff.h"
#include "history/inspection/patch_fixtures.h"
#include "history/inspection/patch_records.h"
#include "history/inspection/patch_work.h"
#include "support/fault_git.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::contents_of_kind;
using testing::git_ok_printed;
using testing::numbered_lines;

TEST(FileDiffArguments, PinTheFormatAroundTheRequestedDiff) {
  const std::string parent(40, 'a');
  const std::string commit(40, 'b');
  const std::vector<std::string> pins = {"--no-textconv", "--src-prefix=a/", "--dst-prefix=b/",
                                         "--submodule=short", "--no-relative"};
  // Puts the fixed options between the diff options and the revisions. Order matters in these
  // expectations because the lists are compared element by element.
  auto with_pins = [&](std::vector<std::string> head, std::vector<std::string> tail) {
    head.insert(head.end(), pins.begin(), pins.end());
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  // The "-c" setting belongs to git itself, so it has to stand before the subcommand.
  const std::vector<std::string> lead = {"-c", "diff.suppressBlankEmpty=false"};
  auto led = [&](std::vector<std::string> rest) {
    std::vector<std::string> all = lead;
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
  };
  struct Case {
    std::string name;
    FileDiffRequest request;
    std::vector<std::string> arguments;
  };
  // With a parent the command is "diff" between the two commits; without one it is "diff-tree
  // --root" on the commit alone. Missing context becomes 3 and 250,000 is held down to 100,000. An
  // old path is added as a second path when it differs from the new one, which lets git pair the
  // two sides of a rename. The paths stand behind "--" and carry ":(literal)", so "-rf" is neither
  // an option nor a pattern.
  const std::vector<Case> cases = {
      {"renamed file, white-space changes ignored, default context",
       {commit, parent, "new/name.txt", "old name.txt", PatchWhitespace::IgnoreChanges,
        std::nullopt},
       led(with_pins({"diff", "--no-ext-diff", "--no-color", "-M", "-C", "--unified=3"},
                     {parent, commit, "--ignore-space-change", "--", ":(literal)new/name.txt",
                      ":(literal)old name.txt"}))},
      {"root commit",
       {commit, std::nullopt, "a.txt", std::nullopt, PatchWhitespace::Show, 0},
       led(with_pins({"diff-tree", "--root", "--no-commit-id", "-r", "-p", "--no-ext-diff",
                      "--no-color", "-M", "-C", "--unified=0"},
                     {commit, "--", ":(literal)a.txt"}))},
      {"context clamped, all white space ignored, old path equal to the path",
       {commit, parent, "-rf", "-rf", PatchWhitespace::IgnoreAll, 250'000},
       led(with_pins({"diff", "--no-ext-diff", "--no-color", "-M", "-C", "--unified=100000"},
                     {parent, commit, "--ignore-all-space", "--", ":(literal)-rf"}))},
  };
  for (const Case& c : cases) EXPECT_EQ(file_diff_arguments(c.request), c.arguments) << c.name;
}

TEST(DetectBinaryPatch, ReadsTheNoticeInTheHeaderOnly) {
  struct Case {
    std::string text;
    bool binary;
  };
  // Leading spaces before the notice are accepted, but the case and the space after "files" must
  // match. The last text has the same words in a context line of a hunk, where they are file
  // content and must not make the patch binary.
  const std::vector<Case> cases = {
      {"diff --git a/x b/x\nindex 1..2\nBinary files a/x and b/x differ\n", true},
      {"diff --git a/x b/x\n  Binary file x matches\r\n", true},
      {"diff --git a/x b/x\nGIT binary patch\nliteral 3\n", true},
      {"binary files a/x and b/x differ\n", false},
      {"Binary filesx\n", false},
      {"", false},
      {"--- a/t\n+++ b/t\n@@ -1 +1 @@\n Binary files here are text\n-a\n+b\n", false},
  };
  for (const Case& c : cases) EXPECT_EQ(detect_binary_patch(c.text), c.binary) << c.text;
}

class FilePatchWork : public testing::PatchRepositoryTest {
 protected:
  // Without a parent the query chooses one itself, the first parent in the case of a merge. The
  // generation is an arbitrary value that must come back unchanged in the result.
  Result<FilePatchResult> commit_patch(const std::string& commit, const std::string& file,
                                       std::optional<std::string> parent = std::nullopt,
                                       std::optional<std::string> old_path = std::nullopt) {
    CommitFilePatchRequest request;
    request.commit = commit;
    request.parent = std::move(parent);
    request.file_path = file;
    request.old_path = std::move(old_path);
    request.generation = 11;
    return query_commit_file_patch_work(CallContext(repo_), request);
  }
};

// The patch goes out without the blame of what it removes (git blame is never run for it);
// the removed lines' blame is read on request, at the parent, in the range the view asks.
TEST_F(FilePatchWork, ChangedFileHasNumberedLinesAndBothContentsAndItsBlameWaitsToBeAsked) {
  write("f.txt", numbered_lines(1, 30));
  std::string first = commit("first");
  std::string edited = numbered_lines(1, 30);
  // The search text includes the line feed, and 8 is its length with that byte, so exactly one
  // whole line is exchanged.
  edited.replace(edited.find("line 10\n"), 8, "ten\n");
  edited.replace(edited.find("line 20\n"), 8, "twenty\n");
  write("f.txt", edited);
  std::string second = commit("second");

  testing::FaultGit git(root_.path() / "fault-git");
  Result<FilePatchResult> result;
  {
    // While this variable lives, the query runs the recording git program. It ends with the block,
    // so the blame request further down no longer goes through it.
    testing::ScopedEnvironment configured("VELLUMARK_GIT", git.program().string());
    result = commit_patch(second, "f.txt");
  }
  ASSERT_TRUE(result) << result.error().text();
  std::vector<std::string> verbs = git.runs();
  // Without this check the count of zero blame runs would also pass if nothing had been recorded
  // at all.
  EXPECT_FALSE(verbs.empty());
  EXPECT_EQ(std::ranges::count(verbs, "blame"), 0) << ::testing::PrintToString(verbs);
  EXPECT_TRUE(result->patch.line_blame.empty());
  const FilePatch& patch = result->patch;
  EXPECT_EQ(result->generation, 11u);
  EXPECT_EQ(patch.commit, second);
  EXPECT_EQ(patch.parent, first);
  EXPECT_FALSE(patch.binary);
  EXPECT_FALSE(patch.truncated);
  // Contents keep their leading marker, so a removed line begins with "-".
  EXPECT_EQ(contents_of_kind(patch.lines, PatchLineKind::Deletion),
            (std::vector<std::string>{"-line 10", "-line 20"}));
  // The metadata lines in front of the hunk are "diff --git", "index", "---" and "+++", so index 2
  // is the old file's header.
  EXPECT_EQ(contents_of_kind(patch.lines, PatchLineKind::Metadata)[2], "--- a/f.txt");
  EXPECT_EQ(patch.old_content, numbered_lines(1, 30));
  EXPECT_EQ(patch.new_content, edited);
  EXPECT_FALSE(patch.content_truncated);
  std::uint64_t bytes = git_ok_printed(repo_, {"diff", first, second, "--", "f.txt"}).size();
  // The byte count is the size of git's raw diff output, not the length of the parsed contents.
  EXPECT_EQ(patch.byte_count, bytes);

  // The removed lines' page, asked as the blame column asks it: the parent, by old numbers.
  auto removed = query_line_blame_work(CallContext(repo_), {*patch.parent, "f.txt", 10, 20, 3});
  ASSERT_TRUE(removed) << removed.error().text();
  ASSERT_EQ(removed->lines.size(), 11u);
  EXPECT_EQ(removed->lines.front().line, 10u);
  EXPECT_EQ(removed->lines.front().commit, first);
  EXPECT_EQ(removed->lines.front().subject, "first");
  EXPECT_EQ(removed->lines.front().author_name, "Fixture Author");
  EXPECT_EQ(removed->lines.front().authored_at, 1704164645);
  EXPECT_EQ(removed->lines.back().line, 20u);
}

// With no parent to compare with, the patch shows the complete file as added, and the missing
// parent and old text stay empty instead of becoming empty strings.
TEST_F(FilePatchWork, RootCommitHasNoOldSide) {
  write("f.txt", "a\nb\n");
  std::string root = commit("root");
  auto result = commit_patch(root, "f.txt");
  ASSERT_TRUE(result) << result.error().text();
  EXPECT_EQ(result->patch.parent, std::nullopt);
  EXPECT_TRUE(result->patch.line_blame.empty());
  EXPECT_EQ(result->patch.old_content, std::nullopt);
  EXPECT_EQ(result->patch.new_content, "a\nb\n");
  EXPECT_EQ(contents_of_kind(result->patch.lines, PatchLineKind::Addition),
            (std::vector<std::string>{"+a", "+b"}));
  EXPECT_EQ(result->patch.lines.front().content, "diff --git a/f.txt b/f.txt");
}

TEST_F(FilePatchWork, MergeComparesWithTheChosenParent) {
  write("f.txt", "base\n");
  std::string base = commit("base");
  git_ok_printed(repo_, {"checkout", "-q", "-b", "side"});
  write("f.txt", "side\n");
  std::string side = commit("side");
  git_ok_printed(repo_, {"checkout", "-q", "-"});
  // This commit makes the two branches diverge. Without it the merge would fast-forward and there
  // would be no merge commit to ask about.
  write("g.txt", "main\n");
  std::string main_tip = commit("main");
  git_ok_printed(repo_, {"merge", "-q", "--no-edit", "side"});
  std::string merge = rev("HEAD");

  auto first = commit_patch(merge, "f.txt");
  ASSERT_TRUE(first) << first.error().text();
  EXPECT_EQ(first->patch.parent, main_tip);
  EXPECT_EQ(contents_of_kind(first->patch.lines, PatchLineKind::Addition),
            std::vector<std::string>{"+side"});
  auto second = commit_patch(merge, "f.txt", side);
  // The merge took the file from the side branch, so against that parent nothing changed. An empty
  // patch is still a success, and both contents are read all the same.
  ASSERT_TRUE(second) << second.error().text();
  EXPECT_EQ(second->patch.parent, side);
  EXPECT_EQ(second->patch.byte_count, 0u);
  EXPECT_TRUE(second->patch.lines.empty());
  EXPECT_EQ(second->patch.old_content, "side\n");
  EXPECT_EQ(second->patch.new_content, "side\n");
  // The base commit is an ancestor of the merge but not a parent. The empty string is refused too
  // and is not taken as "no parent chosen".
  for (std::string stranger : {base, std::string()}) {
    auto refused = commit_patch(merge, "f.txt", stranger);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), "Git failed: selected parent is not a parent of the commit");
  }
}

// The reply is one, byte for byte, whichever road reads the commit: by full id and by name,
// against either parent of a merge, at a rename, at the root, and at a commit git reads
// through a replacement.
TEST_F(FilePatchWork, EitherReadRoadGivesTheSameReply) {
  write("f.txt", numbered_lines(1, 40));
  std::string root = commit("root");
  git_ok_printed(repo_, {"checkout", "-q", "-b", "side"});
  std::string edited = numbered_lines(1, 40);
  edited.replace(edited.find("7\n"), 2, "seven\n");
  write("f.txt", edited);
  std::string side = commit("side");
  git_ok_printed(repo_, {"checkout", "-q", "-"});
  write("g.txt", "main\n");
  std::string main_tip = commit("main");
  git_ok_printed(repo_, {"merge", "-q", "--no-edit", "side"});
  std::string merge = rev("HEAD");
  git_ok_printed(repo_, {"mv", "f.txt", "moved.txt"});
  std::string renamed = commit("rename");

  struct Case {
    std::string commit;
    std::string file;
    std::optional<std::string> parent;
    std::optional<std::string> old_path;
  };
  // The rename commit is HEAD by now, so "HEAD~1" is the merge again, this time asked for by name
  // instead of by full id.
  const std::vector<Case> cases = {
      {merge, "f.txt", std::nullopt, std::nullopt}, {merge, "f.txt", side, std::nullopt},
      {merge, "f.txt", main_tip, std::nullopt},     {"HEAD~1", "f.txt", std::nullopt, std::nullopt},
      {root, "f.txt", std::nullopt, std::nullopt},  {renamed, "moved.txt", std::nullopt, "f.txt"},
      {side, "f.txt", std::nullopt, std::nullopt}};
  auto replies = [&] {
    std::vector<std::string> texts;
    for (const Case& read : cases) {
      auto result = commit_patch(read.commit, read.file, read.parent, read.old_path);
      // A failed read adds an empty text, and two roads that fail alike would then compare equal.
      // This check reports the failure itself.
      EXPECT_TRUE(result) << read.commit << ": " << result.error().text();
      texts.push_back(result ? encode_file_patch_result(*result).value() : std::string());
    }
    return texts;
  };
  // The variable must outlive the call to replies(), which is why both stand in the same scope.
  auto on_road = [&](const char* road) {
    testing::ScopedEnvironment chosen("VELLUMARK_READ_BACKEND", road);
    return replies();
  };
  EXPECT_EQ(on_road("libgit2"), on_road("cli"));
  // The side commit's parent is grafted onto the main tip.
  git_ok_printed(repo_, {"replace", "--graft", side, main_tip});
  // The graft gives the side commit another parent, so its reply has to name the main tip on both
  // roads. A road that ignored replacement objects would still name the root.
  EXPECT_EQ(on_road("libgit2"), on_road("cli"));
}

TEST_F(FilePatchWork, BinaryFileKeepsOnlyItsMetadataLines) {
  // The length is passed because the bytes begin with a NUL, where a plain C string would end.
  // That NUL is also what makes git treat the file as binary.
  write("blob.bin", std::string("\0\1\2old", 6));
  commit("one");
  write("blob.bin", std::string("\0\1\2new", 6));
  std::string two = commit("two");
  auto result = commit_patch(two, "blob.bin");
  ASSERT_TRUE(result) << result.error().text();
  const FilePatch& patch = result->patch;
  EXPECT_TRUE(patch.binary);
  ASSERT_FALSE(patch.lines.empty());
  for (const PatchLine& line : patch.lines) EXPECT_EQ(line.kind, PatchLineKind::Metadata);
  EXPECT_EQ(patch.lines.back().content, "Binary files a/blob.bin and b/blob.bin differ");
  EXPECT_TRUE(patch.line_blame.empty());
  // A binary file has no contents in the reply, but they count as left out and not as cut, so the
  // truncated flag stays false.
  EXPECT_EQ(patch.old_content, std::nullopt);
  EXPECT_EQ(patch.new_content, std::nullopt);
  EXPECT_FALSE(patch.content_truncated);
}

TEST_F(FilePatchWork, RenameReadsTheOldSideAtTheOldPath) {
  write("old name.txt", numbered_lines(1, 20));
  std::string one = commit("one");
  git_ok_printed(repo_, {"mv", "old name.txt", "new-name.txt"});
  std::string renamed = numbered_lines(1, 20);
  // One changed line out of 20 leaves the files similar enough for git to report a rename and not
  // a deletion with an addition.
  renamed.replace(renamed.find("line 5\n"), 7, "five\n");
  write("new-name.txt", renamed);
  std::string two = commit("two");
  auto result = commit_patch(two, "new-name.txt", std::nullopt, "old name.txt");
  ASSERT_TRUE(result) << result.error().text();
  const FilePatch& patch = result->patch;
  std::vector<std::string> metadata = contents_of_kind(patch.lines, PatchLineKind::Metadata);
  // Git can report the rename because the request names both paths; limited to the new path alone
  // it would see an added file.
  EXPECT_NE(std::find(metadata.begin(), metadata.end(), "rename from old name.txt"),
            metadata.end());
  EXPECT_EQ(patch.old_path, "old name.txt");
  EXPECT_EQ(patch.old_content, numbered_lines(1, 20));
  EXPECT_EQ(patch.new_content, renamed);
  // The old side's blame is asked at the old path.
  auto removed =
      query_line_blame_work(CallContext(repo_), {*patch.parent, "old name.txt", 5, 5, 1});
  ASSERT_TRUE(removed) << removed.error().text();
  ASSERT_EQ(removed->lines.size(), 1u);
  EXPECT_EQ(removed->lines[0].commit, one);
}

TEST_F(FilePatchWork, ModeChangeAndSubmoduleAreMetadataAndCommitLines) {
  write("run.sh", "echo\n");
  write("inner/readme", "inner\n");
  fs::path inner = repo_ / "inner";
  // With a repository of its own, the directory is recorded in the outer one as a link to a
  // commit, not as its files.
  git_ok_printed(inner, {"init", "-q"});
  git_ok_printed(inner, {"add", "-A"});
  git_ok_printed(inner, {"commit", "-q", "-m", "inner one"});
  std::string inner_one = git_ok_printed(inner, {"rev-parse", "HEAD"});
  inner_one.pop_back();
  git_ok_printed(repo_, {"add", "run.sh", "inner"});
  git_ok_printed(repo_, {"commit", "-q", "-m", "one"});
  // This sets the executable bit in the index alone. The commits here name their files and avoid
  // the commit() helper, because its "add -A" would stage the mode on disk again and undo the
  // change.
  git_ok_printed(repo_, {"update-index", "--chmod=+x", "run.sh"});
  write("inner/readme", "inner two\n");
  git_ok_printed(inner, {"commit", "-q", "-am", "inner two"});
  std::string inner_two = git_ok_printed(inner, {"rev-parse", "HEAD"});
  inner_two.pop_back();
  git_ok_printed(repo_, {"add", "inner"});
  git_ok_printed(repo_, {"commit", "-q", "-m", "two"});
  std::string two = rev("HEAD");
  // Whatever the user asks for submodules, the patch names the two commits.
  git_ok_printed(repo_, {"config", "diff.submodule", "log"});

  auto mode = commit_patch(two, "run.sh");
  ASSERT_TRUE(mode) << mode.error().text();
  std::vector<std::string> metadata = contents_of_kind(mode->patch.lines, PatchLineKind::Metadata);
  // A change of mode alone has no index line, no file headers and no hunk, so these three lines
  // are the complete patch. Both contents are still read and are equal.
  EXPECT_EQ(metadata, (std::vector<std::string>{"diff --git a/run.sh b/run.sh", "old mode 100644",
                                                "new mode 100755"}));
  EXPECT_EQ(mode->patch.old_content, "echo\n");
  EXPECT_EQ(mode->patch.new_content, "echo\n");

  auto submodule = commit_patch(two, "inner");
  ASSERT_TRUE(submodule) << submodule.error().text();
  EXPECT_EQ(contents_of_kind(submodule->patch.lines, PatchLineKind::Deletion),
            std::vector<std::string>{"-Subproject commit " + inner_one});
  EXPECT_EQ(contents_of_kind(submodule->patch.lines, PatchLineKind::Addition),
            std::vector<std::string>{"+Subproject commit " + inner_two});
  EXPECT_TRUE(submodule->patch.line_blame.empty());
  // A submodule entry points to a commit, so there is no file text to show on either side.
  EXPECT_EQ(submodule->patch.old_content, std::nullopt);
  EXPECT_EQ(submodule->patch.new_content, std::nullopt);
}

// The diff of an added file of n lines of the same length is the header plus n lines; the
// last line's length sets the total exactly.
TEST_F(FilePatchWork, DiffOutputIsParsedUpToTheCapAndTruncatedPastIt) {
  write("seed.txt", "seed\n");
  std::string base = commit("seed");
  // Makes a commit whose diff is exactly the given size. It commits 520 full lines, measures that
  // diff, goes back to the base and adds one last line that fills the rest. The total must be at
  // least two bytes more than the first measurement. The header keeps its length, since the new
  // count goes from 520 to 521 and still has three digits.
  auto added_with_total = [&](std::size_t total) {
    std::string body(1000, 'x');
    body += "\n";
    std::string content;
    for (int i = 0; i < 520; ++i) content += body;
    write("big.txt", content);
    std::string tip = commit("big");
    std::size_t size = git_ok_printed(repo_, {"diff", base, tip, "--", "big.txt"}).size();
    // The soft reset moves the branch and leaves the files in place, so the second commit replaces
    // the first and its parent is again the seed commit.
    git_ok_printed(repo_, {"reset", "-q", "--soft", base});
    content += std::string(total - size - 2, 'y') + "\n";  // "+", the text, "\n"
    write("big.txt", content);
    return commit("big exact");
  };
  std::string exact = added_with_total(kPatchTextCapBytes);
  auto at_cap = commit_patch(exact, "big.txt");
  ASSERT_TRUE(at_cap) << at_cap.error().text();
  EXPECT_EQ(at_cap->patch.byte_count, kPatchTextCapBytes);
  EXPECT_FALSE(at_cap->patch.truncated);
  // An added file has six lines before its text: "diff --git", "new file mode", "index", "---",
  // "+++" and the hunk header. After them come the 520 full lines and the one that fills up the
  // size.
  EXPECT_EQ(at_cap->patch.lines.size(), 6u + 521u);
  EXPECT_TRUE(at_cap->patch.new_content.has_value());

  // The hard reset removes the big file as well, so the second measurement starts from the same
  // state as the first.
  git_ok_printed(repo_, {"reset", "-q", "--hard", base});
  std::string over = added_with_total(kPatchTextCapBytes + 1);
  auto past_cap = commit_patch(over, "big.txt");
  ASSERT_TRUE(past_cap) << past_cap.error().text();
  EXPECT_TRUE(past_cap->patch.truncated);
  EXPECT_EQ(past_cap->patch.byte_count, kPatchTextCapBytes + 1);
  // Past the cap the reply has no lines at all instead of the first part of them. The contents are
  // left out too and, unlike those of a binary file, are marked as truncated.
  EXPECT_TRUE(past_cap->patch.lines.empty());
  EXPECT_TRUE(past_cap->patch.line_blame.empty());
  EXPECT_EQ(past_cap->patch.old_content, std::nullopt);
  EXPECT_EQ(past_cap->patch.new_content, std::nullopt);
  EXPECT_TRUE(past_cap->patch.content_truncated);
}

TEST_F(FilePatchWork, AHugeDiffIsCutOffAtOneBytePastTheCap) {
  write("seed.txt", "seed\n");
  commit("seed");
  std::string line(99, 'z');
  line += "\n";
  std::string content;
  content.reserve(40'000'000);
  while (content.size() < 40'000'000) content += line;
  write("huge.txt", content);
  std::string tip = commit("huge");
  auto result = commit_patch(tip, "huge.txt");
  ASSERT_TRUE(result) << result.error().text();
  EXPECT_TRUE(result->patch.truncated);
  // The diff is more than 40 million bytes long, but reading stops one byte past the cap. For a
  // truncated patch the count therefore means "more than the cap" and not the real size.
  EXPECT_EQ(result->patch.byte_count, kPatchTextCapBytes + 1);
}

// The user's configuration must not change what the patch says.
TEST_F(FilePatchWork, UserConfigurationDoesNotChangeThePatch) {
  // The empty line is there for diff.suppressBlankEmpty, which would make git write an empty
  // context line without its leading space.
  write("notes.txt", "alpha\n\nbeta\ngamma\n");
  commit("one");
  write("notes.txt", "alpha\n\nbeta\nGAMMA\n");
  std::string two = commit("two");
  auto plain = commit_patch(two, "notes.txt");
  ASSERT_TRUE(plain) << plain.error().text();

  // Each setting would change git's output if it were obeyed: other path prefixes, colour codes,
  // an external diff program or converted text. They are set together, so one patch has to
  // withstand all of them.
  for (std::vector<std::string> setting :
       std::vector<std::vector<std::string>>{{"diff.noprefix", "true"},
                                             {"diff.mnemonicPrefix", "true"},
                                             {"color.ui", "always"},
                                             {"color.diff", "always"},
                                             {"diff.suppressBlankEmpty", "true"},
                                             {"diff.external", "/bin/false"},
                                             {"diff.relative", "true"},
                                             {"log.showSignature", "true"},
                                             {"diff.shout.textconv", "tr a-z A-Z"}}) {
    git_ok_printed(repo_, {"config", setting[0], setting[1]});
  }
  // The textconv setting does nothing until an attribute assigns the "shout" driver to the file.
  testing::write_file(repo_ / ".git" / "info" / "attributes", "*.txt diff=shout\n");
  auto configured = commit_patch(two, "notes.txt");
  ASSERT_TRUE(configured) << configured.error().text();
  EXPECT_EQ(configured->patch.lines, plain->patch.lines);
  EXPECT_EQ(configured->patch.old_content, plain->patch.old_content);
  EXPECT_EQ(configured->patch.new_content, plain->patch.new_content);
  EXPECT_EQ(configured->patch.byte_count, plain->patch.byte_count);
  std::vector<std::string> context = contents_of_kind(plain->patch.lines, PatchLineKind::Context);
  // The middle entry is the empty line of the file, kept as a single space. Without that space the
  // parser would take it for metadata.
  EXPECT_EQ(context, (std::vector<std::string>{" alpha", " ", " beta"}));
  EXPECT_EQ(contents_of_kind(plain->patch.lines, PatchLineKind::Metadata).back(),
            "+++ b/notes.txt");
}

TEST_F(FilePatchWork, PathsAreLiteralAndNeverOptions) {
  write("-rf", "dash\n");
  write("star.txt", "star\n");
  std::string one = commit("one");
  auto dash = commit_patch(one, "-rf");
  ASSERT_TRUE(dash) << dash.error().text();
  EXPECT_EQ(contents_of_kind(dash->patch.lines, PatchLineKind::Addition),
            std::vector<std::string>{"+dash"});
  // Taken as a pattern this would match "star.txt". As a literal path it names no file, so the
  // patch is empty but not an error.
  auto glob = commit_patch(one, "*.txt");
  ASSERT_TRUE(glob) << glob.error().text();
  EXPECT_EQ(glob->patch.byte_count, 0u);
  // A revision that looks like an option has to fail instead of reaching git as one.
  auto option = commit_patch("--output=/tmp/x", "star.txt");
  ASSERT_FALSE(option);
  // The lengths are given so that the NUL becomes part of the strings. A command-line argument
  // ends at its first NUL, so git would see a shorter path than the one asked for; both the path
  // and the old path are refused for it.
  for (const auto& [file, old_path] :
       std::vector<std::pair<std::string, std::optional<std::string>>>{
           {std::string("star.txt\0x", 10), std::nullopt}, {"star.txt", std::string("-rf\0", 4)}}) {
    auto cut = commit_patch(one, file, std::nullopt, old_path);
    ASSERT_FALSE(cut);
    EXPECT_EQ(cut.error().text(), "Git failed: file path contains a NUL byte");
  }
}

TEST_F(FilePatchWork, WhiteSpaceModesAndContext) {
  write("w.txt", numbered_lines(1, 12));
  commit("one");
  std::string spaced = numbered_lines(1, 12);
  spaced.replace(spaced.find("line 6\n"), 7, "line   6\n");
  write("w.txt", spaced);
  std::string two = commit("two");
  auto with = [&](PatchWhitespace whitespace, std::optional<std::uint32_t> context) {
    CommitFilePatchRequest request{two,        std::nullopt, "w.txt", std::nullopt,
                                   whitespace, context,      0};
    auto result = query_commit_file_patch_work(CallContext(repo_), request);
    EXPECT_TRUE(result) << result.error().text();
    // A failure returns no lines, which the checks for an empty list below would accept, so the
    // expectation above has to report it.
    return result ? result->patch.lines : std::vector<PatchLine>{};
  };
  EXPECT_EQ(
      contents_of_kind(with(PatchWhitespace::Show, std::nullopt), PatchLineKind::Context).size(),
      6u);
  EXPECT_TRUE(contents_of_kind(with(PatchWhitespace::Show, 0), PatchLineKind::Context).empty());
  // The change only widens a space that was already there, so either mode leaves no difference.
  EXPECT_TRUE(
      contents_of_kind(with(PatchWhitespace::IgnoreChanges, std::nullopt), PatchLineKind::Deletion)
          .empty());
  EXPECT_TRUE(
      contents_of_kind(with(PatchWhitespace::IgnoreAll, std::nullopt), PatchLineKind::Addition)
          .empty());
}

TEST_F(FilePatchWork, ComparePatchTakesBaseAsTheOldSide) {
  write("c.txt", "one\ntwo\nthree\n");
  std::string base = commit("base");
  write("c.txt", "one\n2\nthree\n");
  commit("middle");
  write("c.txt", "one\n2\n3\n");
  std::string target = commit("target");
  // An annotated tag is an object of its own. The patch must name the commit it points to, as the
  // check of the parent below shows.
  git_ok_printed(repo_, {"tag", "-a", "-m", "annotated", "v1", base});

  CompareFilePatchRequest request{
      "v1", "HEAD", "c.txt", std::nullopt, PatchWhitespace::Show, std::nullopt, 4};
  auto result = query_compare_file_patch_work(CallContext(repo_), request);
  ASSERT_TRUE(result) << result.error().text();
  EXPECT_EQ(result->generation, 4u);
  EXPECT_EQ(result->patch.commit, target);
  EXPECT_EQ(result->patch.parent, base);
  // "two" was changed in the middle commit and "three" in the last one. Both are removed here
  // because the two end points are compared directly, without the steps between them.
  EXPECT_EQ(contents_of_kind(result->patch.lines, PatchLineKind::Deletion),
            (std::vector<std::string>{"-two", "-three"}));
  EXPECT_TRUE(result->patch.line_blame.empty());
  EXPECT_EQ(result->patch.old_content, "one\ntwo\nthree\n");
  EXPECT_EQ(result->patch.new_content, "one\n2\n3\n");

  // The request is used again with a base that doesn't exist, so the failure comes from the base
  // and not from the target or the path.
  request.base = "no-such-revision";
  auto unresolved = query_compare_file_patch_work(CallContext(repo_), request);
  ASSERT_FALSE(unresolved);
  EXPECT_EQ(unresolved.error().text(), "Git failed: could not resolve commit");
}

TEST(FilePatchEncoding, WritesEveryKeyInOrder) {
  FilePatchResult result;
  // The largest 64-bit value must be written as plain digits; passing through a floating-point
  // number would round it.
  result.generation = 18446744073709551615u;
  result.patch.commit = "c";
  result.patch.path = "p";
  result.patch.byte_count = 9;
  result.patch.lines = {
      {PatchLineKind::Hunk, "@@ -1 +1 @@", std::nullopt, std::nullopt, LineEnding::Lf},
      {PatchLineKind::Deletion, "-a", 1, std::nullopt, LineEnding::CrLf},
      {PatchLineKind::NoNewline, "\\ No newline at end of file", std::nullopt, std::nullopt,
       LineEnding::None}};
  result.patch.line_blame = {{1, 2, "id", "Ann", -5, "subject"}};
  result.patch.new_content = "b";
  auto text = encode_file_patch_result(result);
  ASSERT_TRUE(text);
  // The whole text is compared, so the order of the keys is part of the format. Missing values are
  // written as null and not left out, kinds and endings are names in camel case, the backslash of
  // the marker line is escaped, and a time before 1970 stays negative.
  EXPECT_EQ(
      *text,
      R"({"contractVersion":1,"generation":18446744073709551615,"patch":{"commit":"c","parent":null,"path":"p","oldPath":null,"binary":false,"truncated":false,"byteCount":9,"lines":[{"kind":"hunk","content":"@@ -1 +1 @@","oldLine":null,"newLine":null,"lineEnding":"lf"},{"kind":"deletion","content":"-a","oldLine":1,"newLine":null,"lineEnding":"crLf"},{"kind":"noNewline","content":"\\ No newline at end of file","oldLine":null,"newLine":null,"lineEnding":"none"}],"lineBlame":[{"line":1,"originalLine":2,"commit":"id","authorName":"Ann","authoredAt":-5,"subject":"subject"}],"oldContent":null,"newContent":"b","contentTruncated":false}})");
}

}  // namespace
}  // namespace vellumark
