// Commits whose people and dates git reads in ways of its own: a ">" in a committer's name or
// e-mail, a date before 1970 (which git prints no time for and walks as the newest), dates
// past 64 bits or past what a commit-graph keeps. Every history read answers as git does on
// both roads: the times git's walk reads, the order of its log, pages, anchored pages,
// search, details and a kept commit index that learns of a commit-graph later.
#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "history/anchored_history.h"
#include "history/commit_index/commit_index_store.h"
#include "history/commit_index/whole_history_read.h"
#include "history/commit_search.h"
#include "history/history_open_walk.h"
#include "history/history_page_query.h"
#include "history/inspection/commit_details.h"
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

// One commit made as it stands, on the base commit.
struct PeopleLinesCommit {
  std::string branch;
  std::string author;     // "NAME <EMAIL> DATE ZONE"
  std::string committer;  // the same
};

const std::vector<PeopleLinesCommit>& people_lines_commits() {
  static const std::vector<PeopleLinesCommit> table = {
      {"plain", "A U Thor <a@example.invalid> 1700000100 +0000",
       "C O Mitter <c@example.invalid> 1700000100 +0000"},
      // git reads the date after the first ">" of the line (newer releases after the last).
      {"gt-in-committer-name", "A U Thor <a@example.invalid> 1700000200 +0000",
       "C>O <c@example.invalid> 1700000200 +0000"},
      {"gt-in-committer-email", "A U Thor <a@example.invalid> 1700000300 +0000",
       "C O Mitter <c@example.invalid>x> 1700000300 +0000"},
      {"gt-after-the-date", "A U Thor <a@example.invalid> 1700000400 +0000",
       "C O Mitter <c@example.invalid> 1700000400 +0000 >"},
      {"gt-in-author-name", "A>U <a@example.invalid> 1700000500 +0000",
       "C O Mitter <c@example.invalid> 1700000500 +0000"},
      // git prints no time for these and walks them as the newest there is.
      {"before-1970", "A U Thor <a@example.invalid> -86400 +0000",
       "C O Mitter <c@example.invalid> -86400 +0000"},
      {"twenty-digit-committer", "A U Thor <a@example.invalid> 1700000600 +0000",
       "C O Mitter <c@example.invalid> 99999999999999999999 +0000"},
      {"twenty-digit-author", "A U Thor <a@example.invalid> 99999999999999999999 +0000",
       "C O Mitter <c@example.invalid> 1700000700 +0000"},
      // A commit-graph keeps 34 bits of a time: with one, git walks this as dated 100.
      {"past-34-bits", "A U Thor <a@example.invalid> 17179869284 +0000",
       "C O Mitter <c@example.invalid> 17179869284 +0000"},
      {"leading-zeros", "A U Thor <a@example.invalid> 0001700000800 +0000",
       "C O Mitter <c@example.invalid> 0001700000800 +0000"},
      {"no-blank-before-the-date", "A U Thor <a@example.invalid> 1700000900 +0000",
       "C O Mitter <c@example.invalid>1700000900 +0000"},
  };
  return table;
}

std::vector<std::string> odd_commit_fields(const std::string& line, char separator) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string field; std::getline(in, field, separator);) fields.push_back(field);
  return fields;
}

class OddCommits : public ::testing::TestWithParam<const char*> {
 protected:
  OddCommits() : backend_("VELLUMARK_READ_BACKEND", GetParam()) {}

  void SetUp() override {
    set_commit_index_folder(index_folder_.path());
    set_objects_of_a_long_walk(0);  // every new index read from the objects side by side
    close_open_walks();
    git({"init", "-q"});
    testing::write_file(repo() / "file.txt", "base\n");
    git({"add", "file.txt"});
    git({"commit", "-q", "-m", "base"});
    const std::string tree = git_text(repo(), {"rev-parse", "HEAD^{tree}"});
    const std::string base = git_text(repo(), {"rev-parse", "HEAD"});
    for (const PeopleLinesCommit& odd : people_lines_commits()) {
      std::ofstream(scratch_.path() / "object")
          << "tree " << tree << "\nparent " << base << "\nauthor " << odd.author << "\ncommitter "
          << odd.committer << "\n\nodd " << odd.branch << "\n";
      const std::string id = git_text(repo(), {"hash-object", "-t", "commit", "-w", "--literally",
                                               (scratch_.path() / "object").string()});
      git({"update-ref", "refs/heads/" + odd.branch, id});
      ids_[odd.branch] = id;
    }
    // Packed, as the read of a whole history finds them, but for one left loose.
    git({"repack", "-q", "-a", "-d"});
    git({"commit", "-q", "--allow-empty", "-m", "loose on top"});
  }
  void TearDown() override {
    close_open_walks();
    set_commit_index_folder(std::nullopt);
    set_objects_of_a_long_walk(kObjectsOfALongWalk);
  }

  void git(const std::vector<std::string>& arguments) { git_step(repo(), arguments); }
  fs::path repo() const { return work_.path(); }

  // The branches in the order the history sorts its roots: names without "/", byte order.
  std::vector<std::string> branches() const {
    std::vector<std::string> names = {"refs/heads/main"};
    for (const auto& [branch, id] : ids_) names.push_back("refs/heads/" + branch);
    std::ranges::sort(names);
    return names;
  }
  // git's log of every branch: id, author name, e-mail, time as shown, subject.
  std::vector<std::vector<std::string>> git_log() const {
    std::vector<std::string> arguments = {"log", "--date-order",
                                          "--format=%H%x1f%an%x1f%ae%x1f%at%x1f%s"};
    for (const std::string& branch : branches()) arguments.push_back(branch);
    arguments.push_back("--");
    std::vector<std::vector<std::string>> records;
    for (const std::string& line : lines_of(git_in(repo(), arguments).out))
      records.push_back(odd_commit_fields(line, '\x1f'));
    return records;
  }
  std::vector<std::string> git_ids() const {
    std::vector<std::string> ids;
    for (const auto& record : git_log()) ids.push_back(record[0]);
    return ids;
  }
  std::vector<HistoryCommit> all_pages(std::uint64_t limit) const {
    std::vector<HistoryCommit> commits;
    std::optional<std::string> cursor;
    do {
      Result<CommitHistoryPage> page =
          query_history_page(CallContext(repo()), "", cursor, limit, 1, {});
      EXPECT_TRUE(page) << page.error().text();
      if (!page) break;
      for (HistoryCommit& commit : page->commits) commits.push_back(std::move(commit));
      cursor = page->next_cursor;
    } while (cursor);
    return commits;
  }
  void expect_pages_are_gits_log(const std::string& when) {
    const std::vector<std::vector<std::string>> log = git_log();
    const std::vector<HistoryCommit> commits = all_pages(4);
    ASSERT_EQ(commits.size(), log.size()) << when;
    for (std::size_t i = 0; i < log.size(); ++i) {
      EXPECT_EQ(commits[i].id, log[i][0]) << when << " at " << i;
      EXPECT_EQ(commits[i].author.name, log[i][1]) << when << " " << log[i][4];
      EXPECT_EQ(commits[i].author.email, log[i][2]) << when << " " << log[i][4];
      EXPECT_EQ(commits[i].author.time,
                testing::git_shown_seconds(log[i].size() > 3 ? log[i][3] : ""))
          << when << " " << log[i][4];
      EXPECT_EQ(commits[i].subject, log[i].size() > 4 ? log[i][4] : "") << when;
    }
  }

  testing::IsolatedGitEnvironment environment_;
  testing::ScopedVariable backend_;
  testing::TempDir work_;
  testing::TempDir scratch_;
  testing::TempDir index_folder_;
  std::map<std::string, std::string> ids_;
};

INSTANTIATE_TEST_SUITE_P(ReadBackends, OddCommits, ::testing::Values("cli", "libgit2"));

// The read of a whole history from the packs dates each commit as git's own walk does.
TEST_P(OddCommits, TheWholeHistoryReadDatesEachCommitAsGitsWalk) {
  std::vector<CommitIndexId> roots;
  for (const std::string& branch : branches())
    roots.push_back(*parse_commit_index_id(git_text(repo(), {"rev-parse", branch})));
  std::optional<IndexedCommits> read =
      read_whole_history(repo(), repo() / ".git" / "objects", roots);
  ASSERT_TRUE(read);
  std::map<std::string, std::string> ours;
  for (std::size_t i = 0; i < read->ids.size(); ++i)
    ours[commit_index_id_text(read->ids[i])] = std::to_string(read->times[i]);
  std::vector<std::string> arguments = {"rev-list", "--timestamp"};
  for (const std::string& branch : branches()) arguments.push_back(branch);
  const std::vector<std::string> listed = lines_of(git_in(repo(), arguments).out);
  ASSERT_EQ(listed.size(), ours.size());
  for (const std::string& line : listed) {
    const std::vector<std::string> fields = odd_commit_fields(line, ' ');
    ASSERT_EQ(fields.size(), 2u) << line;
    EXPECT_EQ(ours[fields[1]], fields[0]) << fields[1];
  }
}

// Pages, anchored pages and search: git's log, in git's order, and an index kept for the
// next walk, which notices a commit-graph written after it.
TEST_P(OddCommits, HistoryReadsAnswerAsGitsLog) {
  auto expect_reads_are_gits = [&](const std::string& when) {
    SCOPED_TRACE(when);
    close_open_walks();
    expect_pages_are_gits_log(when);
    const std::vector<std::string> ids = git_ids();
    for (const auto& [branch, id] : ids_) {
      Result<CommitHistoryPage> anchored =
          query_anchored_history(CallContext(repo()), "", id, 3, 1, {});
      ASSERT_TRUE(anchored) << branch << ": " << anchored.error().text();
      const auto at = std::ranges::find(ids, id) - ids.begin();
      const std::size_t start = at >= 1 ? static_cast<std::size_t>(at) - 1 : 0;
      ASSERT_FALSE(anchored->commits.empty());
      for (std::size_t k = 0; k < anchored->commits.size(); ++k)
        EXPECT_EQ(anchored->commits[k].id, ids[start + k]) << branch;
    }
    Result<CommitSearchResult> found = search_commits(CallContext(repo()), "", "odd", false, 1, {});
    ASSERT_TRUE(found) << found.error().text();
    std::vector<std::string> expected;
    for (const auto& record : git_log())
      if (record.size() > 4 && record[4].find("odd") != std::string::npos)
        expected.push_back(record[0]);
    EXPECT_EQ(found->matches, expected);
  };
  expect_reads_are_gits("without a commit-graph");
  EXPECT_TRUE(commit_index_may_serve(repo())) << "a 20-digit date keeps no index from serving";
  // A commit-graph written later: git now walks the commits it holds by the graph's times.
  git({"commit-graph", "write", "--reachable"});
  expect_reads_are_gits("with a commit-graph written later");
  git({"commit", "-q", "--allow-empty", "-m", "beyond the graph"});
  expect_reads_are_gits("with a commit beyond the graph");
}

// Each commit's details carry the times git prints, 0 where it prints none or more than 64
// bits hold.
TEST_P(OddCommits, DetailsCarryTheTimesGitShows) {
  for (const auto& [branch, id] : ids_) {
    Result<CommitDetailsResult> details =
        load_commit_details(CallContext(repo()), id, std::nullopt, 1);
    ASSERT_TRUE(details) << branch << ": " << details.error().text();
    const std::vector<std::string> shown = odd_commit_fields(
        git_text(repo(), {"show", "-s", "--format=%at%x1f%ct%x1f%an%x1f%cn", id}), '\x1f');
    ASSERT_EQ(shown.size(), 4u) << branch;
    EXPECT_EQ(details->commit.author.time, testing::git_shown_seconds(shown[0])) << branch;
    EXPECT_EQ(details->commit.committer.time, testing::git_shown_seconds(shown[1])) << branch;
    EXPECT_EQ(details->commit.author.name, shown[2]) << branch;
    EXPECT_EQ(details->commit.committer.name, shown[3]) << branch;
  }
}

}  // namespace
}  // namespace vellumark
