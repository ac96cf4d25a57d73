/*
 * Checks how revision text becomes commit ids, using small repositories built by the tests. A pair
 * of names is resolved to two commits, a single name to a commit with its parents, and the helpers
 * that cut up a batch-check answer are tested on plain text. A commit and its parents can be read
 * by git alone or by either road, and the tests require the same answer or error from both.
 */
#include "history/inspection/commit_resolution.h"

#include <cctype>
#include <optional>
#include <utility>
#include <vector>

#include "history/inspection/inspection_fixture.h"

namespace vellumark {
namespace {

using testing::InspectionFixture;

class CommitResolution : public InspectionFixture {
 public:
  // A root, then "side" and "main" each one commit on from it, and side merged into main.
  struct MergeHistory {
    std::string root, side, main_tip, merge;
  };
  MergeHistory merge_history() {
    MergeHistory made;
    made.root = commit("root", {{"a.txt", "a\n"}});
    git({"checkout", "-q", "-b", "side"});
    made.side = commit("side", {{"b.txt", "b\n"}});
    // Going back to main first makes the next commit a child of root instead of side, so the two
    // branches diverge.
    git({"checkout", "-q", "main"});
    made.main_tip = commit("main", {{"c.txt", "c\n"}});
    // The merge runs on main, so its parents are main_tip and then side, the order in which the
    // tests compare them.
    git({"merge", "-q", "--no-ff", "-m", "merge", "side"});
    made.merge = head();
    return made;
  }
};

TEST_F(CommitResolution, PairPeelsTagsAndBranchesToCommits) {
  std::string root = commit("root", {{"a.txt", "a\n"}});
  std::string second = commit("second", {{"a.txt", "b\n"}});
  // An annotated tag is an object with its own id, so getting root back shows that the tag was
  // followed to its commit.
  git({"tag", "-a", "-m", "annotated", "v1", root});
  git({"branch", "side", root});
  auto pair = resolve_commit_pair(repo(), "v1", "main");
  ASSERT_TRUE(pair) << pair.error().text();
  EXPECT_EQ(*pair, (CommitPair{root, second}));
  auto branch = resolve_commit_pair(repo(), "side", root.substr(0, 10));
  ASSERT_TRUE(branch) << branch.error().text();
  EXPECT_EQ(*branch, (CommitPair{root, root}));
}

TEST_F(CommitResolution, PairRefusesWhatNamesNoCommit) {
  commit("root", {{"a.txt", "a\n"}});
  std::string tree = rev_parse("HEAD^{tree}");
  // The tree id names a real object that leads to no commit. A batch check reads one name per
  // line, so a line feed inside a name would be taken as an extra request.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"nothing-here", "HEAD"}, {"HEAD", "nothing-here"}, {"", "HEAD"},      {tree, "HEAD"},
      {"HEAD\nHEAD", "HEAD"},   {"HEAD", "HEAD\rx"},      {"--all", "HEAD"},
  };
  for (const auto& [first, second] : cases) {
    auto pair = resolve_commit_pair(repo(), first, second);
    ASSERT_FALSE(pair) << first << " / " << second;
    EXPECT_EQ(pair.error().text(), "Git failed: could not resolve commit") << first;
    EXPECT_EQ(pair.error().git_failure(), GitFailure::Refused) << first;
  }
}

TEST(BatchCheckLine, MissingEmptyAndMissingAnswersFail) {
  // Git saying no such commit declines the request; git saying nothing is a fault.
  const std::vector<std::pair<std::optional<std::string_view>, GitFailure>> cases = {
      {std::nullopt, GitFailure::Unclassified},
      {"", GitFailure::Unclassified},
      {"nope^{commit} missing", GitFailure::Refused},
  };
  for (const auto& [line, failure] : cases) {
    auto id = commit_id_from_batch_check_line(line);
    ASSERT_FALSE(id);
    EXPECT_EQ(id.error().payload(), "could not resolve commit");
    EXPECT_EQ(id.error().git_failure(), failure) << line.value_or("(no line)");
  }
  EXPECT_EQ(commit_id_from_batch_check_line("abc123").value(), "abc123");
}

TEST(BatchCheckAnswer, LinesLoseTheirLineFeedAndOneCarriageReturn) {
  // The second argument caps the number of lines, so "more" is left out, and "def" loses one of
  // its two carriage returns. The cap adds no padding: two empty lines with a cap of five stay
  // two.
  EXPECT_EQ(answer_lines("abc\r\ndef\r\r\nmore\n", 2),
            (std::vector<std::string_view>{"abc", "def\r"}));
  EXPECT_EQ(answer_lines("only", 2), (std::vector<std::string_view>{"only"}));
  EXPECT_EQ(answer_lines("\n\n", 5), (std::vector<std::string_view>{"", ""}));
  EXPECT_TRUE(answer_lines("", 2).empty());
}

TEST_F(CommitResolution, CommitAndParentsOfRootAndMerge) {
  auto [root, side, main_tip, merge] = merge_history();

  auto of_root = read_commit_and_parents(repo(), root);
  ASSERT_TRUE(of_root) << of_root.error().text();
  EXPECT_EQ(*of_root, (CommitWithParents{root, {}}));
  auto of_merge = read_commit_and_parents(repo(), "HEAD");
  ASSERT_TRUE(of_merge) << of_merge.error().text();
  EXPECT_EQ(*of_merge, (CommitWithParents{merge, {main_tip, side}}));
}

// The same answer, or the same failure, whichever road reads it.
void expect_roads_agree(const std::filesystem::path& repository, const std::string& revision) {
  auto by_git = read_commit_and_parents(repository, revision, false);
  auto either = read_commit_and_parents(repository, revision, true);
  // This must hold before the branch below reads a value or an error from both. A failed assertion
  // here returns only from this helper, so a calling loop goes on to the next revision.
  ASSERT_EQ(either.has_value(), by_git.has_value()) << revision;
  if (by_git)
    EXPECT_EQ(*either, *by_git) << revision;
  else
    EXPECT_EQ(either.error().text(), by_git.error().text()) << revision;
}

TEST_F(CommitResolution, CommitAndParentsAgreeOnBothRoadsAndAFullIdStartsNoGit) {
  auto [root, side, main_tip, merge] = merge_history();
  git({"tag", "-a", "-m", "annotated", "v1", merge});
  // rev-parse gives the id of the tag object, so this is a full id that is not a commit's own.
  std::string tag = rev_parse("v1");
  std::string upper = merge;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The list mixes full ids of commits, a tag and a tree with upper-case and shortened ids, ref
  // names and names of nothing, since the roads must agree on failures as well as on answers.
  for (const std::string& revision :
       {root, merge, tag, upper, merge.substr(0, 12), std::string("HEAD"), std::string("side"),
        std::string(40, '0'), rev_parse("HEAD^{tree}"), std::string("no-such-revision")})
    expect_roads_agree(repo(), revision);

  std::uint64_t before = git_runs_started();
  auto stored = read_commit_and_parents(repo(), merge, true);
  ASSERT_TRUE(stored) << stored.error().text();
  EXPECT_EQ(*stored, (CommitWithParents{merge, {main_tip, side}}));
  EXPECT_EQ(git_runs_started(), before);

  // A replaced commit keeps its id and shows its replacement's parents, as git reads it.
  git({"replace", "--graft", side, main_tip});
  // side was made on top of root, so main_tip as its parent can come only from the replacement.
  expect_roads_agree(repo(), side);
  EXPECT_EQ(read_commit_and_parents(repo(), side, true).value().parents,
            (std::vector<std::string>{main_tip}));
}

TEST_F(CommitResolution, CommitAndParentsIgnoreSignatureDisplayAndRefuseOptions) {
  std::string root = commit("root", {{"a.txt", "a\n"}});
  // Both settings can add text to what git log prints, which must not end up in the id that is
  // read.
  configure("log.showSignature", "true");
  configure("color.ui", "always");
  auto read = read_commit_and_parents(repo(), "HEAD");
  ASSERT_TRUE(read) << read.error().text();
  EXPECT_EQ(read->id, root);

  auto option = read_commit_and_parents(repo(), "--output=/tmp/x");
  ASSERT_FALSE(option);
  EXPECT_EQ(option.error().kind(), AppErrorKind::GitFailed);
  auto unknown = read_commit_and_parents(repo(), "no-such-revision");
  ASSERT_FALSE(unknown);
  EXPECT_NE(unknown.error().payload().find("no-such-revision"), std::string::npos)
      << unknown.error().payload();
}

TEST_F(CommitResolution, PlainRunsSayWhatAFailureMeans) {
  commit("root");
  // HEAD has no note, so git fails, and that is given as a success without a value rather than as
  // an error.
  auto optional = run_git_optional_stdout(repository_run(repo(), {"notes", "show", "HEAD"}));
  ASSERT_TRUE(optional);
  EXPECT_FALSE(optional->has_value());
  auto text =
      run_git_optional_stdout(repository_run(repo(), {"rev-parse", "--abbrev-ref", "HEAD"}));
  ASSERT_TRUE(text);
  EXPECT_EQ(text->value_or(""), "main");

  // A failing run whose standard error is only blanks gives an empty text.
  auto blank = run_git_read(
      repository_run(repo(), {"-c", "alias.blank=!printf ' \\n\\n' >&2; exit 1", "blank"}));
  // The leading ! makes git run the alias in a shell, which writes a space and two line feeds to
  // standard error and exits with 1.
  ASSERT_FALSE(blank);
  EXPECT_EQ(blank.error().text(), "Git failed: ");
  auto raw = run_git_read(repository_run(repo(), {"cat-file", "-p", "HEAD"}));
  ASSERT_TRUE(raw) << raw.error().text();
  EXPECT_TRUE(raw->stdout_bytes.starts_with("tree ")) << raw->stdout_bytes;
}

}  // namespace
}  // namespace vellumark
