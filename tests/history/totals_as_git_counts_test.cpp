// A history page's line totals are git's own counts on both roads, also where git reads a rule
// or an object its own way: a symbolic link under "-diff", "binary" or a diff driver (git counts
// its target as a line whatever the attributes say), and a commit whose tree is gone (git log
// still lists it; its totals are not counted, and the page still comes back).
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "history/history_open_walk.h"
#include "history/history_page_query.h"
#include "history_fixture.h"
#include "support/test_repository.h"
#include "working_tree/differential_harness.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::git_in;
using testing::git_step;
using testing::git_text;
using testing::lines_of;
using testing::write_file;

using testing::LineTotals;

class TotalsAsGitCounts : public ::testing::TestWithParam<const char*> {
 protected:
  TotalsAsGitCounts() : backend_("VELLUMARK_READ_BACKEND", GetParam()) {}
  void SetUp() override { close_open_walks(); }
  void TearDown() override { close_open_walks(); }

  void git(const std::vector<std::string>& arguments) { git_step(repo(), arguments); }
  void commit(const std::string& message) {
    git({"add", "-A"});
    git({"commit", "-q", "--allow-empty", "-m", message});
  }
  // The repository read: git reads the attributes of the work tree as they are now.
  fs::path repo() const { return repository_; }
  void use_repository(const fs::path& repository) {
    repository_ = repository;
    fs::create_directories(repository_);
    git({"init", "-q"});
  }

  // Every page of the history, checked against git: the log's commits, and each one's totals
  // git's numstat where git can count it, 0 and 0 where it cannot.
  void expect_gits_totals(const std::vector<std::string>& uncountable = {}) {
    std::vector<HistoryCommit> commits;
    std::optional<std::string> cursor;
    do {
      Result<CommitHistoryPage> page =
          query_history_page(CallContext(repo()), "", cursor, 3, 1, {});
      ASSERT_TRUE(page) << page.error().text();
      for (HistoryCommit& commit : page->commits) commits.push_back(std::move(commit));
      cursor = page->next_cursor;
    } while (cursor);
    const std::vector<std::string> ids = testing::commit_ids(commits);
    ASSERT_EQ(ids, testing::git_log_ids(repo(), {"--branches"}));
    std::vector<std::string> countable;
    for (const std::string& id : ids)
      if (std::ranges::find(uncountable, id) == uncountable.end()) countable.push_back(id);
    std::map<std::string, LineTotals> expected = testing::git_numstat_totals(repo(), countable);
    for (const HistoryCommit& commit : commits) {
      const LineTotals shown{commit.additions, commit.deletions};
      const LineTotals wanted =
          expected.contains(commit.id) ? expected[commit.id] : LineTotals{0, 0};
      EXPECT_EQ(shown, wanted) << commit.subject;
    }
  }

  testing::IsolatedGitEnvironment environment_;
  testing::ScopedVariable backend_;
  testing::TempDir work_;
  fs::path repository_ = work_.path();
};

INSTANTIATE_TEST_SUITE_P(ReadBackends, TotalsAsGitCounts, ::testing::Values("cli", "libgit2"));

// git reads the diff attribute of regular files alone: a link's target is one line of text.
TEST_P(TotalsAsGitCounts, ALinkUnderAttributesCountsItsTargetAsGitDoes) {
  struct Row {
    std::string attributes;
    std::string configuration;  // a diff driver's "textconv", or nothing
  };
  const std::vector<Row> rows = {
      {"* -diff\n", ""},     {"link* binary\n", ""}, {"* diff=shown\n", "cat"},
      {"*.txt -diff\n", ""}, {"link diff\n", ""},
  };
  for (std::size_t r = 0; r < rows.size(); ++r) {
    SCOPED_TRACE(rows[r].attributes);
    close_open_walks();
    use_repository(work_.path() / std::to_string(r));
    write_file(repo() / "file.txt", "one\ntwo\n");
    write_file(repo() / ".gitattributes", rows[r].attributes);
    if (!rows[r].configuration.empty())
      git({"config", "diff.shown.textconv", rows[r].configuration});
    commit("base under the rule");
    fs::create_symlink("file.txt", repo() / "link");
    write_file(repo() / "plain.txt", "a\nb\nc\n");
    commit("add a link and a file");
    fs::remove(repo() / "link");
    fs::create_symlink("a/much/longer/target", repo() / "link");
    write_file(repo() / "plain.txt", "a\nB\nc\n");
    commit("retarget the link, change the file");
    fs::remove(repo() / "link");
    commit("remove the link");
    expect_gits_totals();
  }
}

// A branch naming a commit whose tree is gone: git log lists it, and so does every page, the
// commit's totals not counted.
TEST_P(TotalsAsGitCounts, ACommitWhoseTreeIsGoneLeavesItsTotalsUncounted) {
  use_repository(work_.path() / "repo");
  write_file(repo() / "file.txt", "one\n");
  commit("base");
  write_file(repo() / "file.txt", "one\ntwo\n");
  commit("second");
  const std::string parent = git_text(repo(), {"rev-parse", "HEAD"});
  const fs::path object = repo() / ".git" / "object";
  std::ofstream(object) << "tree " << std::string(40, 'e') << "\nparent " << parent
                        << "\nauthor A <a@example.invalid> 1700000000 +0000\n"
                        << "committer C <c@example.invalid> 1700000000 +0000\n\ndamaged\n";
  const std::string damaged =
      git_text(repo(), {"hash-object", "-t", "commit", "-w", "--literally", object.string()});
  git({"update-ref", "refs/heads/damaged", damaged});
  git({"checkout", "-q", "-b", "later"});
  write_file(repo() / "later.txt", "x\ny\nz\n");
  commit("later");
  expect_gits_totals({damaged});
}

}  // namespace
}  // namespace vellumark
