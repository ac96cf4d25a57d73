/*
 * Builds small repositories with HistoryGraph and checks the history pages read from them against
 * git's own log, against lists worked out from commit numbers, or against a second read under
 * other conditions. The shared fixture gives a test its own home and work folders; page() reads
 * one page, pages_in() follows next_cursor to the end, and ids_of() flattens the pages for
 * comparison. Most tests run once for each backend, those on LibraryHistoryPageRead for libgit2
 * alone. The long-walk threshold and the diagnostics log outlast a single test, so tests set the
 * first back and count the second's records from where they began.
 */
#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "diagnostics/diagnostics_log.h"
#include "git_command/git_test_support.h"
#include "history/anchored_history.h"
#include "history/commit_index/commit_index_store.h"
#include "history/history_call_opening.h"
#include "history/history_cursor.h"
#include "history/history_filter.h"
#include "history/history_open_walk.h"
#include "history/history_page_query.h"
#include "history/history_record_read.h"
#include "history/library/history_read_candidate.h"
#include "history_fixture.h"
#include "references/reference_listing.h"
#include "support/fault_git.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::git_in;
using testing::git_log_ids;
using testing::HistoryGraph;
using testing::kBase;
using testing::ScopedVariable;
using testing::TempDir;

// Every history test runs with its own configuration folders and both read backends.
class HistoryPageQuery : public ::testing::TestWithParam<const char*> {
 protected:
  HistoryPageQuery()
      : home_variable_("HOME", home_.path().string()),
        config_variable_("XDG_CONFIG_HOME", (home_.path() / ".config").string()),
        backend_variable_("VELLUMARK_READ_BACKEND", std::string(GetParam())) {}

  Result<CommitHistoryPage> page(const std::string& query, const std::optional<std::string>& cursor,
                                 std::optional<std::uint64_t> limit,
                                 std::vector<std::string> pinned = {}) {
    // The 7 is an arbitrary generation number; the page has to hand it back, which the paging
    // tests check.
    return query_history_page(CallContext(repo()), query, cursor, limit, 7, pinned);
  }

  // All pages of a walk, chained through their cursors.
  static std::vector<CommitHistoryPage> pages_in(const fs::path& folder, const std::string& query,
                                                 std::optional<std::uint64_t> limit) {
    std::vector<CommitHistoryPage> pages;
    std::optional<std::string> cursor;
    do {
      auto next = query_history_page(CallContext(folder), query, cursor, limit, 7, {});
      EXPECT_TRUE(next) << next.error().text();
      if (!next) break;
      // The cursor is copied out before the page is moved into the list. A failed page ends the
      // loop with the pages read so far, and the cap of 10'000 pages ends it when a faulty cursor
      // keeps promising more.
      cursor = next->next_cursor;
      pages.push_back(std::move(*next));
    } while (cursor && pages.size() < 10'000);
    return pages;
  }
  std::vector<CommitHistoryPage> all_pages(const std::string& query,
                                           std::optional<std::uint64_t> limit) {
    return pages_in(repo(), query, limit);
  }

  static std::vector<std::string> ids_of(const std::vector<CommitHistoryPage>& pages) {
    std::vector<std::string> ids;
    for (const CommitHistoryPage& page : pages)
      for (const HistoryCommit& commit : page.commits) ids.push_back(commit.id);
    return ids;
  }

  fs::path repo() const { return work_.path(); }

  // The order of these members matters: the constructor reads home_.path() for the variables
  // below, so home_ has to be built before them. On the way out the variables go first, while the
  // folder they name still exists.
  testing::WithoutGitVariables no_git_variables_;
  TempDir home_;
  TempDir work_;
  ScopedVariable home_variable_;
  ScopedVariable config_variable_;
  ScopedVariable backend_variable_;
};

INSTANTIATE_TEST_SUITE_P(ReadBackends, HistoryPageQuery, ::testing::Values("cli", "libgit2"));

// Two interleaved lines of 300 and 150 commits.
HistoryGraph two_lines_of_450() {
  HistoryGraph graph;
  int main = graph.chain(-1, 100, kBase, 10);
  // topic forks from the hundredth commit. Its commits are dated 5 seconds after main's of the
  // same round (main +1000, topic +1005, main +1010), so the two lines alternate in date order for
  // 150 rounds and main's last 50 commits stand alone at the top.
  int topic = main;
  // The message of round 7 is written as two literals because a hex escape takes in each hex digit
  // that follows: without the break, the "e" would be read as part of \x9f.
  for (int i = 0; i < 200; ++i) {
    // One message and one author outside ASCII, to see that the output encoding stays UTF-8.
    main = i == 7 ? graph.add({main}, kBase + 1000 + std::int64_t{i} * 10,
                              "Gr\xc3\xbc\xc3\x9f"
                              "e\n",
                              "J\xc3\xb6rg")
                  : graph.add({main}, kBase + 1000 + std::int64_t{i} * 10);
    if (i < 150) topic = graph.add({topic}, kBase + 1005 + std::int64_t{i} * 10);
  }
  graph.ref("refs/heads/main", main);
  graph.ref("refs/heads/topic", topic);
  return graph;
}

TEST_P(HistoryPageQuery, PagesConcatenateToTheDateOrderedLog) {
  HistoryGraph graph = two_lines_of_450();
  graph.write(repo());
  std::vector<CommitHistoryPage> pages = all_pages("", std::nullopt);
  // 100 shared commits, 200 on main and 150 on topic make 450: two pages of the default size, 200,
  // and a rest of 50.
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0].commits.size(), 200u);
  EXPECT_EQ(pages[1].commits.size(), 200u);
  EXPECT_EQ(pages[2].commits.size(), 50u);
  EXPECT_TRUE(pages[0].next_cursor);
  EXPECT_FALSE(pages[2].next_cursor);
  for (const CommitHistoryPage& page : pages) {
    EXPECT_EQ(page.generation, 7u);
    EXPECT_EQ(page.contract_version, 1u);
  }
  EXPECT_EQ(ids_of(pages), git_log_ids(repo(), {"refs/heads/main", "refs/heads/topic"}));
  auto cursor = read_history_cursor_text(*pages[0].next_cursor);
  ASSERT_TRUE(cursor) << cursor.error();
  // The offset counts the commits already handed out, and the cursor also carries both branches as
  // roots, by which a later call can tell whether it still belongs to the same walk.
  EXPECT_EQ(cursor->offset, 200u);
  EXPECT_EQ(cursor->roots.size(), 2u);
}

// A first page that waits for a walk of the whole history has its totals counted beside the
// walk, for the commits newest by date. Here the clocks of a branch run behind, so that those
// are not all the commits the page shows, and some it shows were not among them.
TEST_P(HistoryPageQuery, TotalsCountedAheadOfAFirstPageChangeNothingItShows) {
  HistoryGraph graph;
  int main = graph.chain(-1, 30, kBase, 10);
  // topic's twelve commits are dated long before the commits they build on. By date alone they
  // come last of the 53, but a child is shown before its parents, so the walk puts them right
  // after the merge, at places 12 to 23, ahead of the 30 commits main began with.
  int topic = graph.chain(main, 12, kBase - 5'000, 7);
  int late = graph.chain(main, 6, kBase + 2'000, 3);
  main = graph.add({main, topic}, kBase + 400);
  main = graph.chain(main, 4, kBase + 500, 10);
  graph.ref("refs/heads/main", main);
  graph.ref("refs/heads/topic", topic);
  graph.ref("refs/heads/late", late);
  graph.ref("refs/tags/old", 3);
  graph.write(repo());
  // Open walks are closed first so that the first page is read anew and not continued from what
  // the previous read left behind.
  auto read_afresh = [&] {
    close_open_walks();
    return all_pages("", 8);
  };
  const std::vector<CommitHistoryPage> walked = read_afresh();
  // A failed ASSERT in here leaves the lambda and not the test, so the variants that follow are
  // still compared. The page sizes are checked before the commits are indexed, which keeps p and c
  // within both lists.
  auto expect_as_walked = [&](const std::vector<CommitHistoryPage>& pages, const char* how) {
    ASSERT_EQ(pages.size(), walked.size()) << how;
    for (std::size_t p = 0; p < walked.size(); ++p) {
      ASSERT_EQ(pages[p].commits.size(), walked[p].commits.size()) << how << " " << p;
      for (std::size_t c = 0; c < walked[p].commits.size(); ++c) {
        const HistoryCommit& commit = pages[p].commits[c];
        EXPECT_EQ(commit.id, walked[p].commits[c].id) << how << " " << p << " " << c;
        EXPECT_EQ(commit.additions, walked[p].commits[c].additions) << how << " " << commit.id;
        EXPECT_EQ(commit.deletions, walked[p].commits[c].deletions) << how << " " << commit.id;
      }
    }
  };
  // The baseline above was read under the normal threshold. At 0 even these 53 commits count as a
  // long walk, and the next line makes sure of it; otherwise the comparison would hold two reads
  // of the same kind against each other.
  set_objects_of_a_long_walk(0);
  ASSERT_TRUE(first_page_walks_whole_history(repo()));
  expect_as_walked(read_afresh(), "counted ahead");
  // On the git road the runs of the count ahead are its own (the page walks with git log and
  // counts after it): each failing, or slow, leaves the page to count what it shows.
  if (std::string(GetParam()) == "cli") {
    TempDir folder;
    testing::FaultGit fault(folder.path());
    testing::ScopedEnvironment configured("VELLUMARK_GIT", fault.program().string());
    for (const char* verb : {"rev-list", "show"}) {
      fault.clear_faults();
      fault.fail(verb, 1);
      expect_as_walked(read_afresh(), verb);
      // Equal pages alone would not prove much: they would also come out equal if the count ahead
      // had not run and the fault had not been met. The recorded runs show that the verb was
      // started.
      std::vector<std::string> runs = fault.runs();
      EXPECT_NE(std::ranges::count(runs, std::string(verb)), 0) << verb;  // it was counted ahead
    }
    fault.clear_faults();
    fault.delay("rev-list", 1, 0.5);
    expect_as_walked(read_afresh(), "slow");
  }
  // The threshold is not tied to the fixture, so it is set back by hand for the tests that run
  // after this one.
  set_objects_of_a_long_walk(kObjectsOfALongWalk);
}

TEST_P(HistoryPageQuery, PageSizeComesFromTheLimit) {
  HistoryGraph graph;
  // 520 commits are more than the largest page of 500, so each case below leaves some over and has
  // to offer a cursor. A limit of 0 is raised to 1, and 501 and 10'000 are lowered to 500.
  graph.ref("refs/heads/main", graph.chain(-1, 520, kBase));
  graph.write(repo());
  struct Case {
    std::optional<std::uint64_t> limit;
    std::size_t size;
  };
  for (Case c : {Case{std::nullopt, 200}, Case{0, 1}, Case{1, 1}, Case{499, 499}, Case{500, 500},
                 Case{501, 500}, Case{10'000, 500}}) {
    auto first = page("", std::nullopt, c.limit);
    ASSERT_TRUE(first) << first.error().text();
    EXPECT_EQ(first->commits.size(), c.size) << c.limit.value_or(999999);
    EXPECT_TRUE(first->next_cursor);
  }
}

TEST_P(HistoryPageQuery, TheLastPageHasNoCursor) {
  HistoryGraph graph;
  graph.ref("refs/heads/main", graph.chain(-1, 5, kBase));
  graph.write(repo());
  // Five commits fill a page of five exactly. A full page is therefore no sign that more follows;
  // the reader has to know whether a sixth commit exists before it offers a cursor.
  auto exact = page("", std::nullopt, 5);
  ASSERT_TRUE(exact) << exact.error().text();
  EXPECT_EQ(exact->commits.size(), 5u);
  EXPECT_FALSE(exact->next_cursor);

  auto shorter = page("", std::nullopt, 6);
  ASSERT_TRUE(shorter);
  EXPECT_EQ(shorter->commits.size(), 5u);
  EXPECT_FALSE(shorter->next_cursor);

  // A limit of 4 leaves one commit over. The second page holds just that one, and having no
  // parents shows it to be the root, so nothing was skipped or repeated at the cut.
  auto one_more = page("", std::nullopt, 4);
  ASSERT_TRUE(one_more);
  ASSERT_EQ(one_more->commits.size(), 4u);
  ASSERT_TRUE(one_more->next_cursor);
  auto last = page("", one_more->next_cursor, 4);
  ASSERT_TRUE(last) << last.error().text();
  ASSERT_EQ(last->commits.size(), 1u);
  EXPECT_FALSE(last->next_cursor);
  EXPECT_TRUE(last->commits[0].parents.empty());
  EXPECT_EQ(last->generation, 7u);
}

TEST_P(HistoryPageQuery, ACursorBeyondTheEndGivesAnEmptyLastPage) {
  HistoryGraph graph;
  graph.ref("refs/heads/main", graph.chain(-1, 3, kBase));
  graph.write(repo());
  auto first = page("", std::nullopt, 1);
  ASSERT_TRUE(first && first->next_cursor);
  // A real cursor is edited, not written by hand, so its roots still match the repository and
  // nothing but the offset is out of the ordinary. With three commits, offset 3 is the first one
  // past the end.
  nlohmann::ordered_json cursor = nlohmann::ordered_json::parse(*first->next_cursor);
  // Past git's own int range too, where a wrapped --skip would start again at the top.
  for (std::uint64_t offset :
       {std::uint64_t{3}, std::uint64_t{1'000'000}, std::uint64_t{2'147'483'648},
        std::uint64_t{4'294'967'296}, std::numeric_limits<std::uint64_t>::max()}) {
    cursor["offset"] = offset;
    for (const std::string filter_query : {"", "msg:commit"}) {
      // The cursor has to name the query it is used with, or it would be refused as belonging to
      // another walk before its offset mattered.
      cursor["query"] = filter_query;
      auto beyond = page(filter_query, cursor.dump(), 1);
      ASSERT_TRUE(beyond) << beyond.error().text();
      EXPECT_TRUE(beyond->commits.empty()) << offset << " " << filter_query;
      EXPECT_FALSE(beyond->next_cursor);
    }
  }
}

TEST_P(HistoryPageQuery, ACursorOfAnotherWalkIsRefused) {
  HistoryGraph graph;
  graph.ref("refs/heads/main", graph.chain(-1, 6, kBase));
  graph.write(repo());
  auto first = page("", std::nullopt, 2);
  ASSERT_TRUE(first && first->next_cursor);
  const std::string changed = "commit history changed; reload from the first page";

  // The query is part of what a cursor stands for: a single blank is already a different query
  // from the one that the first page was read with.
  auto other_query = page(" ", first->next_cursor, 2);
  ASSERT_FALSE(other_query);
  EXPECT_EQ(other_query.error().payload(), changed);

  // The new branch sits on a commit the walk already had, so the list of commits stays the same
  // and just the set of roots grows. That is enough to refuse the cursor; once the branch is gone
  // the same cursor works again, so a refusal does not use it up.
  ASSERT_EQ(git_in(repo(), {"branch", "topic", "HEAD~1"}).exit_status, 0);
  auto new_root = page("", first->next_cursor, 2);
  ASSERT_FALSE(new_root);
  EXPECT_EQ(new_root.error().payload(), changed);
  ASSERT_EQ(git_in(repo(), {"branch", "-D", "topic"}).exit_status, 0);
  EXPECT_TRUE(page("", first->next_cursor, 2));

  // Here the set of names stays the same and main's commit changes, so a cursor is bound to the
  // commits of its roots as well as to their names.
  ASSERT_EQ(git_in(repo(), {"commit", "-q", "--allow-empty", "-m", "moved"}).exit_status, 0);
  auto moved = page("", first->next_cursor, 2);
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error().kind(), AppErrorKind::GitFailed);
  EXPECT_EQ(moved.error().payload(), changed);

  // Text that cannot be read as a cursor gets a message of its own, apart from the one for a
  // cursor that was good once and has gone stale.
  for (std::string invalid : {"", "nope", "{}", "[1,2]"}) {
    auto refused = page("", invalid, 2);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().payload(), "commit history cursor is invalid") << invalid;
  }
}

TEST_P(HistoryPageQuery, AQueryWithoutRootsGivesAnEmptyPage) {
  HistoryGraph graph;
  graph.ref("refs/heads/main", graph.chain(-1, 3, kBase));
  graph.write(repo());
  // The query's bare word matches no reference, which leaves nothing to walk. That counts as an
  // answer without commits and not as an error.
  auto none = page("no-such-branch-anywhere", std::nullopt, std::nullopt);
  ASSERT_TRUE(none) << none.error().text();
  EXPECT_TRUE(none->commits.empty());
  EXPECT_FALSE(none->next_cursor);
}

TEST_P(HistoryPageQuery, CommitsCarryTheirReferences) {
  HistoryGraph graph;
  int tip = graph.chain(-1, 3, kBase);
  graph.ref("refs/heads/main", tip);
  graph.ref("refs/heads/beta", tip);
  graph.ref("refs/heads/alpha", tip);
  graph.write(repo());
  ASSERT_EQ(git_in(repo(), {"tag", "-a", "-m", "note", "v1", "HEAD~1"}).exit_status, 0);
  auto first = page("", std::nullopt, std::nullopt);
  ASSERT_TRUE(first) << first.error().text();
  ASSERT_EQ(first->commits.size(), 3u);
  std::vector<std::string> names;
  for (const CommitReference& reference : first->commits[0].references)
    names.push_back(reference.name);
  // Three references on one commit come back sorted by name, though the graph was given main
  // first.
  EXPECT_EQ(names, (std::vector<std::string>{"alpha", "beta", "main"}));
  // The tag is annotated, so its reference points to a tag object. It still has to appear on the
  // commit that object leads to, HEAD~1.
  ASSERT_EQ(first->commits[1].references.size(), 1u);
  EXPECT_EQ(first->commits[1].references[0].kind, ReferenceKind::tag);
  EXPECT_EQ(first->commits[1].references[0].name, "v1");
  EXPECT_TRUE(first->commits[2].references.empty());
}

// Which references sit on each commit of a page, by name, newest commit first.
std::vector<std::vector<std::string>> reference_names(const CommitHistoryPage& page) {
  std::vector<std::vector<std::string>> names;
  for (const HistoryCommit& commit : page.commits) {
    // Each commit gets a list even when it has no references, so a position in the result is a
    // position on the page.
    names.emplace_back();
    for (const CommitReference& reference : commit.references)
      names.back().push_back(reference.name);
  }
  return names;
}

// A page without a filter, from the top or around a commit, takes tags' peeled commits from
// packed-refs where it can; they must sit where their objects say, whatever packed-refs claims.
TEST_P(HistoryPageQuery, TagsSitWhereTheirObjectsSayHoweverTheyAreStored) {
  HistoryGraph graph;
  graph.ref("refs/heads/main", graph.chain(-1, 4, kBase));
  graph.write(repo());
  ASSERT_EQ(git_in(repo(), {"tag", "-a", "-m", "note", "annotated", "HEAD~1"}).exit_status, 0);
  ASSERT_EQ(git_in(repo(), {"tag", "light", "HEAD~2"}).exit_status, 0);
  const std::string tip = git_in(repo(), {"rev-parse", "HEAD"}).out.substr(0, 40);
  auto pack = [&] { ASSERT_EQ(git_in(repo(), {"pack-refs", "--all"}).exit_status, 0); };
  // A tag of a tag peels to the commit in packed-refs, once in the listing.
  auto nested = [&] {
    ASSERT_EQ(git_in(repo(), {"tag", "-a", "-m", "outer", "nested", "annotated"}).exit_status, 0);
    pack();
  };
  // packed-refs claims the annotated tag peels to the tip.
  auto forged = [&] {
    pack();
    std::string packed = testing::read_file(repo() / ".git" / "packed-refs");
    // In packed-refs a line starting with ^ holds the commit that the tag on the line above peels
    // to. The search matches the tag's name together with that mark, and the 40 digits behind it
    // are replaced by the tip's id, which keeps the file well formed.
    std::size_t line = packed.find(" refs/tags/annotated\n^");
    ASSERT_NE(line, std::string::npos) << packed;
    packed.replace(line + std::string_view(" refs/tags/annotated\n^").size(), 40, tip);
    testing::write_file(repo() / ".git" / "packed-refs", packed);
  };
  // "nested" is missing here on purpose. The listing peels it once and arrives at the annotated
  // tag, not at a commit, so it sits on no row even though packed-refs names a commit for it. If
  // the forged line were believed, "annotated" would move up beside "main".
  const std::vector<std::vector<std::string>> expected = {{"main"}, {"annotated"}, {"light"}, {}};
  struct Case {
    const char* name;
    std::function<void()> store;
  };
  for (const Case& stored :
       {Case{"loose", [] {}}, Case{"packed", pack}, Case{"a tag of a tag, packed", nested},
        Case{"a forged peeled line", forged}}) {
    // The cases share one repository and build on each other: the later ones start from references
    // that are already packed, and the forged case still has the nested tag. Their order is part
    // of the test.
    stored.store();
    auto first = page("", std::nullopt, std::nullopt);
    ASSERT_TRUE(first) << stored.name << ": " << first.error().text();
    EXPECT_EQ(reference_names(*first), expected) << stored.name;
    // The history has four commits, so a page around HEAD~2 shows the same four rows as the first
    // page and can be held against the same list.
    auto anchored = query_anchored_history(CallContext(repo()), "", "HEAD~2", std::nullopt, 7, {});
    ASSERT_TRUE(anchored) << stored.name << ": " << anchored.error().text();
    EXPECT_EQ(reference_names(*anchored), expected) << stored.name << ", anchored";
  }
}

TEST_P(HistoryPageQuery, FilteredPagesChainToTheFilteredLog) {
  HistoryGraph graph;
  int tip = -1;
  for (int i = 0; i < 330; ++i)
    tip = graph.add(tip < 0 ? std::vector<int>{} : std::vector<int>{tip}, kBase + i,
                    i % 3 == 0 ? "Keep this one\n" : "drop\n");
  graph.ref("refs/heads/main", tip);
  graph.write(repo());
  std::vector<std::string> expected;
  std::vector<std::string> all = git_log_ids(repo(), {"refs/heads/main"});
  // The log is newest first while the graph numbers its commits from the oldest, so entry i is
  // commit 329 - i. The first one kept is entry 2, commit 327, and 330 / 3 gives the 110 expected.
  for (std::size_t i = 0; i < all.size(); ++i)
    if ((all.size() - 1 - i) % 3 == 0) expected.push_back(all[i]);
  ASSERT_EQ(expected.size(), 110u);
  // 110 matches make 37 pages of at most 3, three pages of at most 40, or a single one. The query
  // is in lower case and the messages begin with a capital, so the match has to ignore case.
  for (std::uint64_t limit : {3u, 40u, 200u}) {
    std::vector<CommitHistoryPage> pages = all_pages("msg:keep", limit);
    EXPECT_EQ(ids_of(pages), expected) << limit;
  }
}

TEST_P(HistoryPageQuery, FilteredPageReadsReportTheNextRawOffset) {
  HistoryGraph graph;
  int tip = -1;
  for (int i = 0; i < 150; ++i)
    tip = graph.add(tip < 0 ? std::vector<int>{} : std::vector<int>{tip}, kBase + i,
                    i % 3 == 2 ? "keep\n" : "drop\n");
  graph.ref("refs/heads/main", tip);
  graph.write(repo());
  std::vector<HistoryRoot> roots = {
      {"refs/heads/main", testing::git_text(repo(), {"rev-parse", "main"})}};
  struct Case {
    const char* query;
    std::uint64_t offset;
    std::uint64_t wanted;
    std::size_t commits;
    // Counted in commits walked, not in commits kept. When the wanted number is found, it is the
    // place of the last one returned: 5 commits from offset 10 end at 14, and 3 keepers from 0 end
    // at 6. A caller that asks for one commit more than it shows can start its next page there.
    std::uint64_t next_offset;
  };
  // Newest first, the keepers stand at raw offsets 0, 3, 6, ...
  const std::vector<Case> cases = {
      {"", 0, 201, 150, 150},       {"", 10, 5, 5, 14},
      {"", 149, 3, 1, 150},         {"", 400, 3, 0, 400},
      {"msg:keep", 0, 3, 3, 6},     {"msg:keep", 1, 2, 2, 6},
      {"msg:keep", 0, 60, 50, 150}, {"msg:nothing-has-this", 0, 3, 0, 150},
  };
  // When the walk runs out first, the next offset is the end of the history: 60 keepers are
  // wanted, 50 exist, and it comes to 150. An offset already past the end, 400, comes back as it
  // was.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.query) + " @" + std::to_string(c.offset));
    auto filter = compile_history_filter(repo(), c.query);
    ASSERT_TRUE(filter) << filter.error().text();
    auto read = read_filtered_history_page(CallContext(repo()), roots, c.offset, c.wanted, {},
                                           *filter, nullptr);
    ASSERT_TRUE(read) << read.error().text();
    EXPECT_EQ(read->commits.size(), c.commits);
    EXPECT_EQ(read->next_offset, c.next_offset);
  }
  // Without roots there is nothing to walk, so the offset of 12 comes back unchanged instead of
  // falling to 0.
  auto no_roots =
      read_filtered_history_page(CallContext(repo()), {}, 12, 3, {}, HistoryFilter{}, nullptr);
  ASSERT_TRUE(no_roots);
  EXPECT_TRUE(no_roots->commits.empty());
  EXPECT_EQ(no_roots->next_offset, 12u);
}

TEST_P(HistoryPageQuery, AFailingLogEndsTheRead) {
  HistoryGraph graph;
  graph.ref("refs/heads/main", graph.chain(-1, 2, kBase));
  graph.write(repo());
  // The id has the right form, but the repository has no such reference. The error has to carry
  // git's complaint with the name in it, so that a reader can tell which root failed.
  std::vector<HistoryRoot> roots = {{"refs/heads/gone", std::string(40, 'a')}};
  auto read = read_cli_history_records(repo(), roots, 0, 5, {});
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().kind(), AppErrorKind::GitFailed);
  EXPECT_NE(read.error().payload().find("refs/heads/gone"), std::string::npos)
      << read.error().payload();
  // A root that looks like an option is a revision name to git, never an option.
  auto option = read_cli_history_records(repo(), {{{"--all", std::string(40, 'a')}}}, 0, 5, {});
  ASSERT_FALSE(option);
}

TEST_P(HistoryPageQuery, UserConfigurationAndAFileNamedHeadChangeNothing) {
  HistoryGraph graph = two_lines_of_450();
  graph.write(repo());
  // A signed tip: with log.showSignature a plain git log would print the verdict among the
  // records.
  fs::path key = home_.path() / "signing-key";
  ASSERT_EQ(testing::run_program(
                {"/usr/bin/ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", key.string()})
                .exit_status,
            0);
  // The signing settings are given to this one command through -c, so no configuration is left
  // behind that could colour the plain answers read first.
  ASSERT_EQ(
      git_in(repo(), {"-c", "gpg.format=ssh", "-c", "user.signingkey=" + key.string() + ".pub",
                      "commit", "-q", "-S", "--allow-empty", "-m", "signed"})
          .exit_status,
      0);
  // A detached HEAD makes "HEAD" itself a root.
  ASSERT_EQ(git_in(repo(), {"checkout", "-q", "--detach", "main~3"}).exit_status, 0);
  // Turns each page into two texts, its commits as JSON and its cursor, so that one comparison
  // covers the fields that are written out as well as the paging.
  auto answers = [&] {
    std::vector<std::string> out;
    for (const std::string query : {"", "msg:commit", "main"}) {
      for (const CommitHistoryPage& page : all_pages(query, 170)) {
        records::JsonWriter writer;
        writer.begin_array();
        for (const HistoryCommit& commit : page.commits) write_history_commit(writer, commit);
        writer.end_array();
        out.push_back(*std::move(writer).finish());
        out.push_back(page.next_cursor.value_or("null"));
      }
    }
    return out;
  };
  std::vector<std::string> plain = answers();
  // One page for each of the three queries would make six texts. More than six shows that at least
  // one walk was chained through a cursor.
  ASSERT_GT(plain.size(), 6u);
  // These settings change what git log prints by default: colour codes, relative dates, full
  // reference names, and another output encoding, in which the ö and ü of the graph would be
  // single bytes and no longer UTF-8.
  testing::write_file(home_.path() / ".gitconfig",
                      "[log]\n\tshowSignature = true\n\tdecorate = full\n\tdate = relative\n"
                      "[color]\n\tui = always\n[diff]\n\tnoprefix = true\n"
                      "[i18n]\n\tlogOutputEncoding = ISO-8859-1\n");
  // Git calls an argument ambiguous when it names both a revision and a file, unless the command
  // line says which is meant. The detached HEAD and main are both such names now.
  testing::write_file(repo() / "HEAD", "a file named like the revision\n");
  testing::write_file(repo() / "main", "and one named like the branch\n");
  EXPECT_EQ(answers(), plain);
}

TEST_P(HistoryPageQuery, RecordsWhichReaderServedEachCall) {
  // Static, so that the folder outlives this test: the log set up in it belongs to the whole
  // process and not to the fixture.
  static TempDir data;
  init_app_diagnostics(data.path(), true);
  auto log = app_diagnostics_log_path();
  ASSERT_TRUE(log);
  auto count = [&](const std::string& kind) {
    return testing::diagnostics_records(*log, kind).size();
  };
  HistoryGraph graph;
  graph.ref("refs/heads/main", graph.chain(-1, 4, kBase));
  graph.write(repo());
  // Other tests in the same process may have written records already, so the checks look at how
  // far the counts grow and not at their totals.
  std::size_t choices = count("history_read_backend");
  std::size_t reads = count("history_records_read_backend");
  for (int call = 0; call < 2; ++call) ASSERT_TRUE(page("", std::nullopt, 2));
  // With the cli backend there is no choice to record and neither count moves. With libgit2 the
  // two calls add two records of each kind.
  if (std::string(GetParam()) == "cli") {
    EXPECT_EQ(count("history_read_backend"), choices);
    EXPECT_EQ(count("history_records_read_backend"), reads);
  } else {
    EXPECT_EQ(count("history_read_backend"), choices + 2);
    std::vector<std::string> lines =
        testing::diagnostics_records(*log, "history_records_read_backend");
    ASSERT_EQ(lines.size(), reads + 2);
    EXPECT_NE(lines.back().find(" history_records_read_backend backend=libgit2 order_backend="),
              std::string::npos)
        << lines.back();
    EXPECT_NE(lines.back().find(" elapsed_ms="), std::string::npos) << lines.back();
  }
}

// Only the library road refuses pages.
class LibraryHistoryPageRead : public HistoryPageQuery {};
// A derived fixture is a suite of its own, so just the tests written on it run here and those of
// HistoryPageQuery are not repeated.
INSTANTIATE_TEST_SUITE_P(LibraryBackend, LibraryHistoryPageRead, ::testing::Values("libgit2"));

// A page reads the objects of the tags it shows, not of every tag: one whose object is gone
// leaves the pages it is not on as they were.
TEST_P(LibraryHistoryPageRead, ATagIsReadOnlyByThePageThatShowsIt) {
  HistoryGraph graph;
  graph.ref("refs/heads/main", graph.chain(-1, 4, kBase));
  graph.write(repo());
  ASSERT_EQ(git_in(repo(), {"tag", "-a", "-m", "near", "near", "HEAD~1"}).exit_status, 0);
  ASSERT_EQ(git_in(repo(), {"tag", "-a", "-m", "far", "far", "HEAD~3"}).exit_status, 0);
  // Packing has to come before the removal below, because git reads the tag object to write its
  // peeled commit. It packs references, not objects, so the tag object stays a loose file that can
  // be deleted.
  ASSERT_EQ(git_in(repo(), {"pack-refs", "--all"}).exit_status, 0);
  const std::string far = testing::git_text(repo(), {"rev-parse", "far"});
  // The id is the tag object's and not the commit's. A loose object lies in a folder named by the
  // first two digits of its id, under the remaining ones. "far" sits on the root commit, which a
  // page of two out of four does not reach.
  fs::remove(repo() / ".git" / "objects" / far.substr(0, 2) / far.substr(2));
  auto first = page("", std::nullopt, 2);
  ASSERT_TRUE(first) << first.error().text();
  EXPECT_EQ(reference_names(*first), (std::vector<std::vector<std::string>>{{"main"}, {"near"}}));
}

TEST_P(LibraryHistoryPageRead, ARefusedPageIsReadThroughGitAndRecorded) {
  static TempDir data;
  init_app_diagnostics(data.path(), true);
  auto log = app_diagnostics_log_path();
  ASSERT_TRUE(log);
  HistoryGraph graph;
  graph.ref("refs/heads/main", graph.chain(-1, 4, kBase));
  graph.write(repo());
  std::vector<HistoryRoot> roots = {
      {"refs/heads/main", testing::git_text(repo(), {"rev-parse", "main"})}};
  // The root moves after it was read, which the library reader refuses to serve.
  ASSERT_EQ(git_in(repo(), {"commit", "-q", "--allow-empty", "-m", "moved"}).exit_status, 0);
  auto candidate = open_libgit2_history_candidate(repo());
  ASSERT_TRUE(candidate) << candidate.error().text();
  std::size_t before = testing::diagnostics_records(*log, "history_records_read_backend").size();
  auto read = read_history_records(CallContext(repo()), roots, 0, 10, {}, &*candidate);
  // The refusal stays hidden from the caller: the read succeeds with the same commits that git
  // gives, and the diagnostics record is what tells the fallback apart.
  ASSERT_TRUE(read) << read.error().text();
  auto through_git = read_cli_history_records(repo(), roots, 0, 10, {});
  ASSERT_TRUE(through_git);
  ASSERT_EQ(read->size(), through_git->size());
  for (std::size_t i = 0; i < read->size(); ++i) EXPECT_EQ((*read)[i].id, (*through_git)[i].id);
  std::vector<std::string> lines =
      testing::diagnostics_records(*log, "history_records_read_backend");
  // One call leaves one record, that of the reader that served it in the end; the refused attempt
  // does not add a second.
  ASSERT_EQ(lines.size(), before + 1);
  EXPECT_NE(lines.back().find(" backend=cli_fallback order_backend=cli_log elapsed_ms="),
            std::string::npos)
      << lines.back();
}

// The lane fields of one commit, as one long page or as chained short pages give them.
struct LaneRow {
  std::string id;
  std::uint64_t lane;
  std::vector<std::uint64_t> parent_lanes;
  std::vector<std::uint64_t> passing_lanes;
  std::uint64_t lane_count;
  // Compares the fields in turn, the lists element by element, so a lane that moves anywhere in a
  // row makes the rows differ.
  bool operator==(const LaneRow&) const = default;
};

// Lets the test library print a row in readable form when two layouts differ. It finds this
// operator because it stands in the same namespace as LaneRow.
std::ostream& operator<<(std::ostream& out, const LaneRow& row) {
  out << row.id.substr(0, 7) << " lane " << row.lane << " parents";
  for (auto lane : row.parent_lanes) out << ' ' << lane;
  out << " passing";
  for (auto lane : row.passing_lanes) out << ' ' << lane;
  return out << " count " << row.lane_count;
}

struct LaneGraph {
  const char* name;
  HistoryGraph (*build)();
  // Used by the graphs that name no queries of their own. The second one shows commit 1 without
  // its parent, commit 0, so lanes are also laid out where a parent is not on the page.
  std::vector<std::string> queries = {"", "msg:commit 1"};
};

HistoryGraph linear_graph() {
  HistoryGraph graph;
  graph.ref("refs/heads/main", graph.chain(-1, 30, kBase));
  return graph;
}

HistoryGraph merges_graph() {
  HistoryGraph graph;
  int main = graph.chain(-1, 3, kBase);
  for (int round = 0; round < 4; ++round) {
    // Round 0 dates topic at +100, +102 and +104, main at +101 and the merge at +150. Main's
    // commit thus falls between topic's, and both lanes are open at once before each merge.
    std::int64_t t = kBase + std::int64_t{100} * (round + 1);
    int topic = graph.chain(main, 3, t, 2);
    main = graph.add({main}, t + 1);
    main = graph.add({main, topic}, t + 50);
  }
  graph.ref("refs/heads/main", main);
  return graph;
}

HistoryGraph octopus_graph() {
  HistoryGraph graph;
  int base = graph.chain(-1, 2, kBase);
  int a = graph.chain(base, 2, kBase + 10);
  int b = graph.chain(base, 3, kBase + 11);
  int c = graph.chain(base, 1, kBase + 12);
  // A merge of four parents, one of which, base, is also where the other three lines start. Its
  // direct edge to base has to run past the commits of a, b and c.
  int merge = graph.add({base, a, b, c}, kBase + 100);
  graph.ref("refs/heads/main", graph.chain(merge, 2, kBase + 101));
  // Continues from b, so b's tip has two children, the merge and the side branch, and is reached
  // from both.
  graph.ref("refs/heads/side", graph.chain(b, 2, kBase + 50));
  return graph;
}

HistoryGraph shared_parent_graph() {
  HistoryGraph graph;
  // The three tips that follow have this commit as their parent, so three lanes run into one at
  // the same row.
  int base = graph.chain(-1, 4, kBase);
  graph.ref("refs/heads/main", graph.add({base}, kBase + 10));
  graph.ref("refs/heads/left", graph.add({base}, kBase + 11));
  graph.ref("refs/heads/right", graph.add({base}, kBase + 12));
  return graph;
}

HistoryGraph parallel_graph() {
  HistoryGraph graph;
  int base = graph.chain(-1, 2, kBase);
  std::vector<int> tips(4, base);
  // The lines take turns second by second: round 0 is dated +10 to +13, round 1 +14 to +17. Four
  // lanes therefore stay open for 48 commits, and a page cut among them has to carry them over.
  for (int i = 0; i < 12; ++i)
    for (int line = 0; line < 4; ++line)
      tips[line] = graph.add({tips[line]}, kBase + 10 + std::int64_t{i} * 4 + line);
  graph.ref("refs/heads/main", graph.add({tips[0], tips[1]}, kBase + 500));
  graph.ref("refs/heads/feature/two", tips[2]);
  graph.ref("refs/heads/feature/three", tips[3]);
  return graph;
}

HistoryGraph trunk_labels_graph() {
  HistoryGraph graph;
  int base = graph.chain(-1, 3, kBase);
  int main = graph.chain(base, 6, kBase + 10, 3);
  int master = graph.chain(base, 5, kBase + 11, 3);
  int develop = graph.chain(base, 7, kBase + 12, 3);
  graph.ref("refs/heads/main", main);
  graph.ref("refs/heads/master", master);
  graph.ref("refs/heads/develop", develop);
  // The remote branches run ahead of the local ones, so the newest commits of a line carry just
  // the remote name and the local name turns up further down, possibly on a later page.
  graph.ref("refs/remotes/origin/main", graph.chain(main, 2, kBase + 100));
  graph.ref("refs/remotes/upstream/develop", graph.chain(develop, 3, kBase + 101));
  graph.ref("refs/remotes/origin/topic", graph.chain(master, 2, kBase + 102));
  return graph;
}

TEST_P(HistoryPageQuery, ChainedPagesLayOutTheSameLanesAsOnePage) {
  const std::vector<LaneGraph> graphs = {
      {"linear", linear_graph},
      {"merges", merges_graph},
      {"octopus", octopus_graph},
      {"shared parent", shared_parent_graph},
      {"long parallel", parallel_graph},
      {"trunk labels", trunk_labels_graph, {"", "remote:origin", "msg:commit 1", "-msg:commit 2"}},
  };
  for (const LaneGraph& fixture : graphs) {
    SCOPED_TRACE(fixture.name);
    TempDir folder;
    fixture.build().write(folder.path());
    auto rows_of = [](const std::vector<CommitHistoryPage>& pages) {
      std::vector<LaneRow> rows;
      for (const CommitHistoryPage& page : pages)
        for (const HistoryCommit& c : page.commits)
          rows.push_back({c.id, c.lane, c.parent_lanes, c.passing_lanes, c.lane_count});
      return rows;
    };
    for (const std::string& query : fixture.queries) {
      SCOPED_TRACE(query);
      // 500 is the largest page and the biggest of these graphs has 51 commits, so this is the
      // layout made in one go. An empty result would make the comparisons below pass without
      // testing anything, hence the check that follows.
      std::vector<LaneRow> whole = rows_of(pages_in(folder.path(), query, 500));
      ASSERT_FALSE(whole.empty());
      // With one commit to a page the lanes have to survive a cut after each row. 3 and 7 put the
      // cuts in other places, so rows within a page are compared as well as rows across two.
      for (std::uint64_t k : {1u, 3u, 7u}) {
        SCOPED_TRACE(k);
        EXPECT_EQ(rows_of(pages_in(folder.path(), query, k)), whole);
      }
    }
  }
}

}  // namespace
}  // namespace vellumark
