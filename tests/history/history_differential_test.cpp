// Every history read against git's own answer, on repositories built with real git in the
// shapes that stress git's files: packs with and without a multi-pack-index (and a kept pack),
// alternates, a shallow clone, grafts, replace refs, SHA-256, odd dates and committer lines, a
// partial clone from a local remote, a split commit-graph with commits beyond it, and a gc
// between two pages. For each shape and both read roads: the whole history page by page
// (git's log, field for field), anchored pages, a search, the references with their ahead and
// behind counts, and every commit's line totals (git's numstat). The shapes are small, so
// that the test stays quick under the sanitizers.
#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "history/anchored_history.h"
#include "history/commit_index/commit_index_store.h"
#include "history/commit_search.h"
#include "history/history_cursor.h"
#include "history/history_open_walk.h"
#include "history/history_page_query.h"
#include "history_fixture.h"
#include "references/reference_listing.h"
#include "support/test_repository.h"
#include "working_tree/differential_harness.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::git_in;
using testing::git_text;
using testing::HistoryGraph;
using testing::lines_of;

using testing::git_step;
using testing::kBase;
using testing::LineTotals;

// Small enough that these histories need several pages, so cursors are resumed again and again. A
// shape must have more than 7 commits, because the roots are read from the first page's cursor.
constexpr std::uint64_t kDifferentialPage = 7;

// Two lines that merge now and then, a few authors, a tag: about thirty commits.
HistoryGraph differential_two_lines(std::int64_t start = kBase) {
  HistoryGraph graph;
  int main = graph.chain(-1, 6, start, 60);
  int topic = main;
  // Dates rise within a round and into the next, so date order has no ties here: in round 3 main
  // is at start + 1180, topic at 1210 and the merge at 1220, and round 4 begins at 1240. The
  // rounds add 22 commits, two of them merges (rounds 3 and 7).
  for (std::int64_t i = 0; i < 10; ++i) {
    main = graph.add({main}, start + 1'000 + i * 60, fmt::format("main {}\n\nBody {}.\n", i, i),
                     i % 3 == 0 ? "Ana Lyst" : "Fixture Author");
    // topic never takes the merge as its parent, so it remains a line of its own, and its rounds 8
    // and 9 stay outside main.
    topic = graph.add({topic}, start + 1'030 + i * 60, fmt::format("topic {}\n", i), "Tom Pick");
    if (i % 4 == 3) main = graph.add({main, topic}, start + 1'040 + i * 60, "merge topic\n");
  }
  graph.ref("refs/heads/main", main);
  graph.ref("refs/heads/topic", topic);
  // The subtraction counts back in the order of adding, across both lines, and not along parents.
  // With consecutive numbers, main is round 9's commit, main - 3 the merge of round 7 and main - 5
  // the main commit of round 7, which leaves main two commits ahead of origin/main.
  graph.ref("refs/remotes/origin/main", main - 3);
  graph.ref("refs/tags/v1", main - 5);
  return graph;
}

void track_differential_origin(const fs::path& repo) {
  // The remote's path need not exist, since nothing fetches from it. The configuration only gives
  // main an upstream, whose tracking ref the graph has already written.
  git_step(repo, {"remote", "add", "origin", "/nonexistent/origin.git"});
  git_step(repo, {"config", "branch.main.remote", "origin"});
  git_step(repo, {"config", "branch.main.merge", "refs/heads/main"});
}

void write_differential_two_lines(const fs::path& repo) {
  fs::create_directories(repo);
  differential_two_lines().write(repo);
  track_differential_origin(repo);
}

// `count` empty commits on the topic branch, the checkout left on main.
void differential_commits_on_topic(const fs::path& repo, const std::string& message,
                                   int count = 3) {
  // The commits are empty, so their line totals are zero. Going back to main matters because HEAD
  // is itself something a history can start from.
  git_step(repo, {"checkout", "-q", "topic"});
  for (int i = 0; i < count; ++i) git_step(repo, {"commit", "-q", "--allow-empty", "-m", message});
  git_step(repo, {"checkout", "-q", "main"});
}

// A commit made as it stands on `parent`, its author and committer lines given.
std::string differential_raw_commit(const fs::path& repo, const std::string& parent,
                                    const std::string& author, const std::string& committer,
                                    const std::string& message) {
  // The parent's tree is reused, so the new commit changes no file. The file lies inside ".git" to
  // keep it out of the work tree, and the unnamed stream closes at the end of the statement,
  // before git reads the file.
  const fs::path object = repo / ".git" / "raw-commit";
  std::ofstream(object) << "tree " << git_text(repo, {"rev-parse", parent + "^{tree}"})
                        << "\nparent " << git_text(repo, {"rev-parse", parent}) << "\nauthor "
                        << author << "\ncommitter " << committer << "\n\n"
                        << message << "\n";
  // --literally skips git's format check, without which the malformed dates and names could be
  // refused.
  return git_text(repo, {"hash-object", "-t", "commit", "-w", "--literally", object.string()});
}

// A shape: built below a root folder, read at the folder it returns. `between_pages` runs
// after the first page, before the next (for a gc in the middle of paging).
struct DifferentialShape {
  // Becomes the test's name as well, so it must be unique and made of letters, digits and
  // underscores.
  std::string name;
  std::function<fs::path(const fs::path& root)> build;
  // Runs once for each backend on the same repository, so it has to bear being repeated.
  std::function<void(const fs::path& repo)> between_pages = {};
  // No blob is in the repository (a partial clone without a checkout): totals are unknown,
  // and git's numstat, which would fetch them, is not asked.
  bool blobs_with_remote = false;
};

const std::vector<DifferentialShape>& differential_shapes() {
  static const std::vector<DifferentialShape> table = {
      {"packs_kept_and_loose_without_multi_pack_index",
       [](const fs::path& root) {
         const fs::path repo = root / "repo";
         write_differential_two_lines(repo);
         differential_commits_on_topic(repo, "loose");
         // Without -a, repack gathers only the objects that are not yet in a pack, so earlier
         // packs stay beside the new one.
         git_step(repo, {"repack", "-q", "-d"});
         for (const auto& entry : fs::directory_iterator(repo / ".git" / "objects" / "pack"))
           if (entry.path().extension() == ".pack") {
             fs::path keep = entry.path();
             // A ".keep" file next to a pack tells git to leave that pack alone when it repacks;
             // its content does not matter.
             std::ofstream(keep.replace_extension(".keep")) << "kept\n";
           }
         // Made after the repack, so these commits stay loose and a walk has to read both loose
         // and packed objects.
         differential_commits_on_topic(repo, "after");
         return repo;
       }},
      {"packs_with_a_multi_pack_index",
       [](const fs::path& root) {
         const fs::path repo = root / "repo";
         write_differential_two_lines(repo);
         differential_commits_on_topic(repo, "packed");
         git_step(repo, {"repack", "-q", "-d"});
         // Has to follow the repack, or the index would not cover the pack just made.
         git_step(repo, {"multi-pack-index", "write"});
         return repo;
       }},
      {"alternates",
       [](const fs::path& root) {
         write_differential_two_lines(root / "source");
         const fs::path repo = root / "repo";
         // --shared copies no objects and points to the source's store instead. The commit added
         // next lies in the clone's own store, so one walk crosses from one store to the other.
         git_step(root, {"clone", "-q", "--shared", (root / "source").string(), repo.string()});
         git_step(repo, {"commit", "-q", "--allow-empty", "-m", "own commit"});
         return repo;
       }},
      {"shallow_clone",
       [](const fs::path& root) {
         write_differential_two_lines(root / "source");
         const fs::path repo = root / "repo";
         git_step(root,
                  {"-c", "protocol.file.allow=always", "clone", "-q", "--no-local", "--depth", "6",
                   "--no-single-branch", "file://" + (root / "source").string(), repo.string()});
         return repo;
       }},
      {"grafts",
       [](const fs::path& root) {
         const fs::path repo = root / "repo";
         write_differential_two_lines(repo);
         fs::create_directories(repo / ".git" / "info");
         // A line with one id cuts that commit off from its parents; further ids become its
         // parents. Here main~4, main's commit of round 6, becomes a root, and topic~2, topic's
         // commit of round 7, gets the merge of round 3 as its only parent, so rounds 4 to 6 of
         // topic drop out of the history.
         std::ofstream(repo / ".git" / "info" / "grafts")
             << git_text(repo, {"rev-parse", "main~4"}) << "\n"
             << git_text(repo, {"rev-parse", "topic~2"}) << " "
             << git_text(repo, {"rev-parse", "main~7"}) << "\n";
         return repo;
       }},
      {"replace_refs",
       [](const fs::path& root) {
         const fs::path repo = root / "repo";
         write_differential_two_lines(repo);
         // main's commit of round 7 keeps its id but shows the fields and parents of topic's
         // commit of round 8. That one is dated start + 1510, later than the merge at start + 1460
         // which is its child, so children must come first even against the dates.
         git_step(repo, {"replace", "main~3", "topic~1"});
         return repo;
       }},
      {"sha256",
       [](const fs::path& root) {
         const fs::path repo = root / "repo";
         fs::create_directories(repo);
         // The object format is fixed when a repository is created, so init has to come before the
         // graph is written. Ids then have 64 hex digits instead of 40.
         git_step(repo, {"init", "-q", "--object-format=sha256"});
         differential_two_lines().write(repo);
         track_differential_origin(repo);
         return repo;
       }},
      {"odd_dates_and_committer_lines",
       [](const fs::path& root) {
         const fs::path repo = root / "repo";
         write_differential_two_lines(repo);
         // In order: dates before 1970; a committer date beyond 64 bits; an author date beyond 64
         // bits with a ">" in the committer's name; a ">" in the author's name and a second one
         // after the committer's address; and 2^34 + 100 seconds, which 32 bits cannot hold.
         const std::vector<std::pair<std::string, std::string>> people = {
             {"A U Thor <a@example.invalid> -86400 +0000", "C <c@example.invalid> -86400 +0000"},
             {"A U Thor <a@example.invalid> 1700009000 +0000",
              "C <c@example.invalid> 99999999999999999999 +0000"},
             {"A U Thor <a@example.invalid> 99999999999999999999 +0000",
              "C>D <c@example.invalid> 1700009100 +0000"},
             {"A>U <a@example.invalid> 1700009200 +0000",
              "C <c@example.invalid>d> 1700009200 +0000"},
             {"A U Thor <a@example.invalid> 17179869284 +0000",
              "C <c@example.invalid> 17179869284 +0000"},
         };
         std::string parent = "topic";
         for (std::size_t i = 0; i < people.size(); ++i) {
           // Even entries sit on main and odd ones on the commit before them: odd-1 on odd-0,
           // odd-3 on odd-2, odd-4 on main again. So odd lines occur both at a tip and further
           // down.
           const std::string id =
               differential_raw_commit(repo, i % 2 == 0 ? "main" : parent, people[i].first,
                                       people[i].second, "odd " + std::to_string(i));
           // Each commit gets a branch of its own, which makes it reachable and brings it into the
           // log.
           git_step(repo, {"update-ref", "refs/heads/odd-" + std::to_string(i), id});
           parent = id;
         }
         git_step(repo, {"repack", "-q", "-a", "-d"});
         return repo;
       }},
      {"partial_clone_from_a_local_remote",
       [](const fs::path& root) {
         const fs::path source = root / "source";
         write_differential_two_lines(source);
         // Without this setting the source would not honour the filter, and the clone would
         // receive the blobs after all.
         git_step(source, {"config", "uploadpack.allowFilter", "true"});
         const fs::path repo = root / "repo";
         // --no-checkout is needed because filling the work tree would fetch the missing blobs.
         git_step(root, {"-c", "protocol.file.allow=always", "clone", "-q", "--no-local",
                         "--filter=blob:none", "--no-checkout", "file://" + source.string(),
                         repo.string()});
         return repo;
       },
       {},
       true},
      {"split_commit_graph_with_newer_commits",
       [](const fs::path& root) {
         const fs::path repo = root / "repo";
         write_differential_two_lines(repo);
         // The first layer holds the history so far. no-merge then forces a second layer for the
         // one new commit instead of joining the two, and the three commits after that are in no
         // layer.
         git_step(repo, {"commit-graph", "write", "--reachable", "--split"});
         differential_commits_on_topic(repo, "in the second layer", 1);
         git_step(repo, {"commit-graph", "write", "--reachable", "--split=no-merge"});
         differential_commits_on_topic(repo, "newer");
         return repo;
       }},
      {"gc_between_two_pages",
       [](const fs::path& root) {
         const fs::path repo = root / "repo";
         write_differential_two_lines(repo);
         return repo;
       },
       [](const fs::path& repo) {
         // gc moves loose objects into a new pack and can remove old packs, so files the first
         // page was read from may be gone when the second is asked for.
         git_step(repo, {"gc", "-q"});
       }},
  };
  return table;
}

std::string without_trailing_line_feeds(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// One commit of git's log.
struct DifferentialLogged {
  std::string id;
  // Ids separated by single blanks, as git's %P prints them; the comparison joins our parents the
  // same way.
  std::string parents;
  std::string author_name;
  std::string author_email;
  std::int64_t authored_at = 0;
  std::string subject;
  // The whole message including the subject (%B), not just the part below it.
  std::string body;
};

// git's date-order log of the roots, each commit's fields as git prints them.
std::vector<DifferentialLogged> differential_git_log(const fs::path& repo,
                                                     const std::vector<std::string>& roots) {
  // Seven fields, each closed by a NUL, because messages contain line feeds and could not be split
  // on them.
  std::vector<std::string> arguments = {"log", "--date-order",
                                        "--format=%H%x00%P%x00%an%x00%ae%x00%at%x00%s%x00%B%x00"};
  arguments.insert(arguments.end(), roots.begin(), roots.end());
  // Ends the revisions, so that a root's name cannot be taken for a path.
  arguments.push_back("--");
  const std::string out = git_in(repo, arguments).out;
  std::vector<std::string> fields;
  std::size_t start = 0;
  // git puts a line feed between commits, which lands at the front of the next id and is stripped
  // below. What follows the last NUL is no field and is dropped.
  for (std::size_t nul = out.find('\0'); nul != std::string::npos; nul = out.find('\0', start)) {
    std::string field = out.substr(start, nul - start);
    while (field.starts_with('\n')) field.erase(0, 1);
    fields.push_back(std::move(field));
    start = nul + 1;
  }
  std::vector<DifferentialLogged> commits;
  // Takes whole groups of seven only, so a cut-off last record is left out and shows up as a
  // different number of commits.
  for (std::size_t i = 0; i + 7 <= fields.size(); i += 7)
    commits.push_back({fields[i], fields[i + 1], fields[i + 2], fields[i + 3],
                       testing::git_shown_seconds(fields[i + 4]),
                       without_trailing_line_feeds(fields[i + 5]),
                       without_trailing_line_feeds(fields[i + 6])});
  return commits;
}

std::uint32_t differential_rev_list_count(const fs::path& repo,
                                          const std::vector<std::string>& range) {
  std::vector<std::string> arguments = {"rev-list", "--count"};
  arguments.insert(arguments.end(), range.begin(), range.end());
  return static_cast<std::uint32_t>(std::stoul(git_text(repo, arguments)));
}

// The bytes go in as unsigned char because tolower is undefined for negative values, which plain
// char may hold for bytes above 127.
std::string ascii_lowered(std::string text) {
  std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

class HistoryDifferential : public ::testing::TestWithParam<DifferentialShape> {
 protected:
  void SetUp() override {
    // The index goes to a folder of this test's own, so nothing left by another test can answer.
    set_commit_index_folder(index_folder_.path());
    set_objects_of_a_long_walk(0);  // a new index is read from the objects where it may be
    close_open_walks();
  }
  void TearDown() override {
    // Walks are closed first, while the index folder is still set; the temporary folders
    // themselves go only after TearDown, with the members.
    close_open_walks();
    set_commit_index_folder(std::nullopt);
    set_objects_of_a_long_walk(kObjectsOfALongWalk);
  }

  // The whole history page by page; the roots the pages walked.
  std::vector<HistoryCommit> all_pages(const fs::path& repo, const DifferentialShape& shape,
                                       std::vector<std::string>& roots) {
    std::vector<HistoryCommit> commits;
    std::optional<std::string> cursor;
    bool first = true;
    do {
      Result<CommitHistoryPage> page =
          query_history_page(CallContext(repo), "", cursor, kDifferentialPage, 1, {});
      // ASSERT cannot be used in a function that returns a value, so a failed page is recorded
      // here and ends the loop with what has been read.
      EXPECT_TRUE(page) << page.error().text();
      if (!page) break;
      for (HistoryCommit& commit : page->commits) commits.push_back(std::move(commit));
      cursor = page->next_cursor;
      // Only a first page with a successor has a cursor to read roots from. A history that fits on
      // one page leaves roots empty, which the caller treats as a failure.
      if (first && cursor) {
        auto read = read_history_cursor_text(*cursor);
        EXPECT_TRUE(read) << read.error();
        if (read)
          for (const HistoryRoot& root : read->roots) roots.push_back(root.full_name);
        if (shape.between_pages) shape.between_pages(repo);
      }
      first = false;
    } while (cursor);
    return commits;
  }

  void expect_history_is_gits(const fs::path& repo, const DifferentialShape& shape) {
    std::vector<std::string> roots;
    const std::vector<HistoryCommit> commits = all_pages(repo, shape, roots);
    ASSERT_FALSE(roots.empty()) << "more commits than a page";
    // git is given the very roots the pages walked, so both sides answer the same question.
    const std::vector<DifferentialLogged> log = differential_git_log(repo, roots);
    // Has to hold before the loop, which uses one index for both lists.
    ASSERT_EQ(commits.size(), log.size());
    std::vector<std::string> ids;
    for (std::size_t i = 0; i < log.size(); ++i) {
      SCOPED_TRACE("commit " + std::to_string(i) + " " + log[i].subject);
      const HistoryCommit& commit = commits[i];
      ids.push_back(log[i].id);
      EXPECT_EQ(commit.id, log[i].id);
      std::string parents;
      for (const std::string& parent : commit.parents)
        parents += (parents.empty() ? "" : " ") + parent;
      EXPECT_EQ(parents, log[i].parents);
      EXPECT_EQ(commit.author.name, log[i].author_name);
      EXPECT_EQ(commit.author.email, log[i].author_email);
      EXPECT_EQ(commit.author.time, log[i].authored_at);
      EXPECT_EQ(commit.subject, log[i].subject);
      EXPECT_EQ(commit.body, log[i].body);
    }
    // The checks below rely on matching lists. HasFailure looks at the whole test, so a failure
    // under the first backend also ends the second one's run here.
    if (HasFailure()) return;

    // Line totals: git's numstat.
    if (shape.blobs_with_remote) {
      for (const HistoryCommit& commit : commits)
        EXPECT_EQ((LineTotals{commit.additions, commit.deletions}), (LineTotals{0, 0}))
            << commit.subject;
    } else {
      const std::map<std::string, LineTotals> totals = testing::git_numstat_totals(repo, ids);
      for (const HistoryCommit& commit : commits) {
        // A commit that numstat does not mention is a failure, not a total of zero.
        auto found = totals.find(commit.id);
        ASSERT_NE(found, totals.end()) << commit.id;
        EXPECT_EQ((LineTotals{commit.additions, commit.deletions}), found->second)
            << commit.subject;
      }
    }

    // Anchored pages: the window of git's log around the target.
    for (std::size_t at : {std::size_t{0}, log.size() / 2, log.size() - 1}) {
      Result<CommitHistoryPage> anchored =
          query_anchored_history(CallContext(repo), "", log[at].id, 6, 1, {});
      ASSERT_TRUE(anchored) << anchored.error().text();
      const std::size_t start = at >= 2 ? at - 2 : 0;
      ASSERT_FALSE(anchored->commits.empty());
      for (std::size_t k = 0; k < anchored->commits.size(); ++k)
        EXPECT_EQ(anchored->commits[k].id, log[start + k].id) << "around " << at;
      EXPECT_EQ(anchored->commits.size(), std::min<std::size_t>(6, log.size() - start));
    }

    // A search: what git's log holds, in its order.
    for (const std::string text : {"topic", "ana lyst", "odd"}) {
      Result<CommitSearchResult> found = search_commits(CallContext(repo), "", text, false, 1, {});
      ASSERT_TRUE(found) << found.error().text();
      std::vector<std::string> expected;
      for (const DifferentialLogged& commit : log) {
        // The line feeds keep a match from running across two fields. The body is not among them,
        // so a text found only there must not count as a match.
        const std::string searched =
            ascii_lowered(commit.id + "\n" + commit.id.substr(0, 7) + "\n" + commit.subject + "\n" +
                          commit.author_name + "\n" + commit.author_email + "\n");
        if (searched.find(text) != std::string::npos) expected.push_back(commit.id);
      }
      EXPECT_EQ(found->matches, expected) << text;
    }
  }

  void expect_references_are_gits(const fs::path& repo) {
    RepositoryCache cache;
    Result<ReferenceQueryResult> listed = query_references(repo, cache, "");
    ASSERT_TRUE(listed) << listed.error().text();
    std::map<std::string, std::string> targets;
    for (const std::string& line :
         lines_of(git_in(repo, {"for-each-ref", "--format=%(refname) %(objectname) %(*objectname)",
                                "refs/heads", "refs/remotes", "refs/tags"})
                      .out)) {
      // The third field is empty unless the ref is an annotated tag, and reading by words then
      // leaves peeled empty.
      std::istringstream fields(line);
      std::string name;
      std::string target;
      std::string peeled;
      fields >> name >> target >> peeled;
      // A remote's HEAD only points to another ref and is not expected in our listing; clones have
      // one.
      if (name.ends_with("/HEAD")) continue;
      if (!peeled.empty()) target += " " + peeled;
      targets[name] = target;
    }
    std::map<std::string, std::string> ours;
    for (const ReferenceEntry& entry : listed->references) {
      ours[entry.full_name] =
          entry.target + (entry.peeled_target ? " " + *entry.peeled_target : std::string());
      if (!entry.upstream) continue;
      const std::string upstream = "refs/remotes/" + *entry.upstream;
      // An upstream may be configured without its tracking ref existing, and then there is nothing
      // to count against.
      if (git_in(repo, {"rev-parse", "--verify", "-q", upstream}).exit_status != 0) continue;
      // Ahead follows first parents only, so a merged branch counts as one commit; behind counts
      // each commit reachable from the upstream alone.
      EXPECT_EQ(entry.ahead, differential_rev_list_count(
                                 repo, {"--first-parent", upstream + ".." + entry.full_name}))
          << entry.full_name;
      EXPECT_EQ(entry.behind,
                differential_rev_list_count(repo, {entry.full_name + ".." + upstream}))
          << entry.full_name;
    }
    // Comparing whole maps reveals a ref too many as well as one missing or with another target.
    EXPECT_EQ(ours, targets);
  }

  testing::IsolatedGitEnvironment environment_;
  testing::TempDir root_;
  testing::TempDir index_folder_;
};

TEST_P(HistoryDifferential, EveryReadIsGitsAnswerOnBothRoads) {
  const DifferentialShape& shape = GetParam();
  const fs::path repo = shape.build(root_.path());
  // A shape that git could not build would make each later comparison fail for the wrong reason.
  if (HasFailure()) return;
  for (const char* backend : {"libgit2", "cli"}) {
    SCOPED_TRACE(backend);
    testing::ScopedVariable road("VELLUMARK_READ_BACKEND", backend);
    // Both backends read the same repository, so a walk left open by the first could otherwise
    // serve the second.
    close_open_walks();
    expect_history_is_gits(repo, shape);
    expect_references_are_gits(repo);
  }
}

// Found by googletest through the type's namespace, so it has to stay beside DifferentialShape;
// without it a failure would print the parameter as raw bytes.
void PrintTo(const DifferentialShape& shape, std::ostream* out) { *out << shape.name; }

INSTANTIATE_TEST_SUITE_P(Shapes, HistoryDifferential, ::testing::ValuesIn(differential_shapes()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace vellumark
