/*
 * Builds repositories on disk, reads their references once through git and once through libgit2,
 * and requires the same answer from both or a stated refusal from the library. Table rows carry a
 * builder and the expected refusal; the parameterized tests run the builder in a temporary
 * directory, encode both results as JSON and compare the text, with git's answer as the reference.
 * The same scheme covers the full listing and the tags used for decorations. Further tests check
 * which reader is chosen and logged, how kept tag objects are reused, and the ahead and behind
 * counts against git rev-list. Builders report trouble through test assertions, so a test has to
 * look for failures before it reads.
 */
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "diagnostics/diagnostics_log.h"
#include "references/divergence_histories.h"
#include "references/library/reference_library_reader.h"
#include "references/library/tag_object_facts.h"
#include "references/reference_backend_choice.h"
#include "references/reference_git_reader.h"
#include "references/reference_records.h"
#include "repository/repository_test_support.h"
#include "support/temp_dir.h"
#include "support/test_repository.h"
#include "working_tree/differential_harness.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::DifferentialRow;
using testing::RoadAnswer;

using testing::git_step;

std::string rev(const fs::path& repo, const std::string& revision) {
  // git ends the id with a newline, which would spoil the object paths that callers cut out of it.
  std::string out = testing::git_in(repo, {"rev-parse", revision}).out;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// The commits change no files, hence --allow-empty; the counter goes into the message, so "base "
// with 3 gives base 0, base 1 and base 2.
void commits(const fs::path& repo, const std::string& prefix, int count) {
  for (int i = 0; i < count; ++i)
    git_step(repo, {"commit", "-q", "--allow-empty", "-m", prefix + std::to_string(i)});
}

void track(const fs::path& repo, const std::string& branch, const std::string& upstream,
           const std::string& remote = "origin") {
  // The settings are written directly because git branch --set-upstream-to insists on an existing
  // upstream, and some rows need one that is missing. A remote of "." makes the upstream a local
  // branch.
  git_step(repo, {"config", "branch." + branch + ".remote", remote});
  git_step(repo, {"config", "branch." + branch + ".merge", "refs/heads/" + upstream});
}

// Branches level with, ahead of, behind and diverged from their upstreams, one through a merge,
// remote-tracking branches with a symbolic HEAD, an annotated and a lightweight tag, names
// beyond ASCII, and a stash (which the listing leaves out).
fs::path rich_repository(const fs::path& root, const std::string& object_format = "sha1") {
  fs::path repo = root / "repo";
  fs::create_directories(repo);
  git_step(repo, {"init", "-q", "--object-format=" + object_format});
  // main is base 0, base 1 and base 2, so main~2 is the root commit. The later steps name main, so
  // the first branch has to be called that.
  commits(repo, "base ", 3);
  // Nothing is fetched from this address. Adding the remote sets up the fetch refspec that maps
  // refs/heads/main to refs/remotes/origin/main, and the tracking references are then written by
  // hand.
  git_step(repo, {"remote", "add", "origin", "/nonexistent/origin.git"});
  git_step(repo, {"update-ref", "refs/remotes/origin/main", "HEAD"});
  git_step(repo, {"symbolic-ref", "refs/remotes/origin/HEAD", "refs/remotes/origin/main"});
  track(repo, "main", "main");
  git_step(repo, {"switch", "-q", "-c", "ahead"});
  // Two commits on top of main, which is also where origin/main stands: 2 ahead, 0 behind.
  commits(repo, "ahead ", 2);
  track(repo, "ahead", "main");
  // Forks at base 1 and adds three commits. Its upstream forks at base 0, adds two and merges
  // main, so this branch ends 3 ahead and 4 behind: base 2, both of theirs and the merge.
  git_step(repo, {"switch", "-q", "-c", "diverged", "main~1"});
  commits(repo, "mine ", 3);
  git_step(repo, {"switch", "-q", "-c", "upstream-side", "main~2"});
  commits(repo, "theirs ", 2);
  git_step(repo, {"merge", "-q", "--no-ff", "-m", "merge", "main"});
  git_step(repo, {"update-ref", "refs/remotes/origin/theirs", "HEAD"});
  // git does not delete the branch that is checked out, so leave it first. -D is needed because
  // its commits are not merged into diverged; origin/theirs keeps them reachable.
  git_step(repo, {"switch", "-q", "diverged"});
  git_step(repo, {"branch", "-q", "-D", "upstream-side"});
  track(repo, "diverged", "theirs");
  // Stands on the root commit, so it is 0 ahead and 2 behind origin/main.
  git_step(repo, {"branch", "-q", "behind", "main~2"});
  track(repo, "behind", "main");
  git_step(repo, {"branch", "-q", "fönß/ünïcode", "main"});
  git_step(repo, {"tag", "light", "main~1"});
  git_step(repo, {"tag", "-a", "-m", "annotated", "v2", "main"});
  git_step(repo, {"switch", "-q", "main"});
  // The file is not tracked, so without --include-untracked there would be nothing to stash and no
  // refs/stash to leave out.
  testing::write_file(repo / "stashed.txt", "x\n");
  git_step(repo, {"stash", "push", "-q", "--include-untracked"});
  return repo;
}

using Change = std::function<void(const fs::path&)>;

// Makes a row from the rich repository plus one change; a null change leaves it as built. No
// refusal means that the library must answer just as git does, otherwise the text is the error it
// must give.
DifferentialRow row(std::string name, const Change& change, std::optional<std::string> refusal) {
  return {std::move(name),
          [change](const fs::path& root) {
            // Runs when the test calls the builder, not when the table is made, so each test gets
            // its own repository.
            fs::path repo = rich_repository(root);
            if (change) change(repo);
            return repo;
          },
          std::move(refusal)};
}

// A history of tracked pairs, with git's commit-graph in the given form.
DifferentialRow divergence_row(std::string name,
                               void (*history)(const fs::path&, testing::GraphFile),
                               testing::GraphFile file) {
  // These rows expect no refusal, so the library must answer even where the commit-graph is cut in
  // half.
  return {std::move(name),
          [history, file](const fs::path& root) {
            history(root / "repo", file);
            return root / "repo";
          },
          std::nullopt};
}

// A refusal whose text is libgit2's own: any text will do.
const std::string kAnyRefusal = "(libgit2's own text)";

// The names become test name suffixes, so they must be unique and hold only letters, digits and
// underscores.
const std::vector<DifferentialRow>& rows() {
  static const std::vector<DifferentialRow> table = {
      row("level_ahead_behind_diverged_and_tags", nullptr, std::nullopt),
      {"no_references",
       [](const fs::path& root) {
         fs::create_directories(root / "repo");
         // Without a commit HEAD points to a branch that does not exist yet; both roads must still
         // succeed and agree.
         git_step(root / "repo", {"init", "-q"});
         return root / "repo";
       },
       std::nullopt},
      row(
          "shallow",
          [](const fs::path& repo) {
            // git treats a commit listed here as having no parents, so base 1 would hide base 0
            // and change the counts.
            testing::write_file(repo / ".git" / "shallow", rev(repo, "main~1") + "\n");
          },
          "Shallow/grafted traversal requires CLI"),
      row(
          "grafts",
          [](const fs::path& repo) {
            // A graft line that holds a commit id and no parents cuts the history at that commit,
            // here at the tip of main.
            fs::create_directories(repo / ".git" / "info");
            testing::write_file(repo / ".git" / "info" / "grafts", rev(repo, "main") + "\n");
          },
          "Shallow/grafted traversal requires CLI"),
      row(
          "replace_ref",
          [](const fs::path& repo) {
            // Makes git read the tip of ahead wherever main~1 is asked for, through a reference
            // under refs/replace.
            git_step(repo, {"replace", "main~1", "ahead"});
          },
          "Replacement objects require CLI traversal"),
      // This libgit2 cannot open such a repository at all; its own text is the refusal.
      {"sha256", [](const fs::path& root) { return rich_repository(root, "sha256"); }, kAnyRefusal},
      row(
          "branch_and_tag_both_v1",
          [](const fs::path& repo) {
            // The short name v1 now fits two references, and they point to different commits.
            git_step(repo, {"branch", "-q", "v1", "main"});
            git_step(repo, {"tag", "v1", "main~1"});
          },
          "Ambiguous short reference names require CLI"),
      row(
          "branch_named_tags_x",
          [](const fs::path& repo) {
            // The branch's short name tags/x could also be read as refs/tags/x. It is refused
            // although no tag x exists.
            git_step(repo, {"branch", "-q", "tags/x"});
          },
          "Ambiguous short reference names require CLI"),
      row(
          "carriage_return_in_an_author",
          [](const fs::path& repo) {
            // The commit goes on a branch of its own, so main and the counts of the other branches
            // stay as they were. The carriage return sits inside the name because git trims such
            // characters at its ends.
            git_step(repo, {"switch", "-q", "-c", "odd"});
            git_step(repo,
                     {"-c", "user.name=Odd\rName", "commit", "-q", "--allow-empty", "-m", "odd"});
            git_step(repo, {"switch", "-q", "main"});
          },
          "Unsupported reference metadata encoding"),
      row(
          "nested_tag",
          [](const fs::path& repo) {
            // outer points to the tag object v2, which points to the commit, so one step of
            // peeling does not reach the commit.
            git_step(repo, {"tag", "-a", "-m", "outer", "outer", "v2"});
          },
          "Nested tag peeling requires CLI semantics"),
      row(
          "gone_upstream", [](const fs::path& repo) { track(repo, "behind", "deleted"); },
          kAnyRefusal),
      // Several branches on one remote, its fetch refspec mapping into another namespace.
      row(
          "fetch_refspec_into_another_namespace",
          [](const fs::path& repo) {
            // The default refspec of the new remote is overwritten, so its trunk is found at
            // refs/remotes/elsewhere/trunk and not under mirror. With trunk at base 1, ahead is 3
            // ahead and behind is 1 behind.
            git_step(repo, {"remote", "add", "mirror", "/nonexistent/mirror.git"});
            git_step(repo,
                     {"config", "remote.mirror.fetch", "+refs/heads/*:refs/remotes/elsewhere/*"});
            git_step(repo, {"update-ref", "refs/remotes/elsewhere/trunk", "main~1"});
            track(repo, "ahead", "trunk", "mirror");
            track(repo, "behind", "trunk", "mirror");
          },
          std::nullopt),
      row(
          "local_branch_as_upstream",
          [](const fs::path& repo) {
            // With "." the merge name is used as it stands and no refspec applies. behind ends 4
            // behind ahead, and the second branch 1 ahead of and 3 behind diverged.
            track(repo, "behind", "ahead", ".");
            track(repo, "fönß/ünïcode", "diverged", ".");
          },
          std::nullopt),
      row(
          "remote_without_merge",
          [](const fs::path& repo) {
            // A remote without a merge name gives no upstream, which is an ordinary state and not
            // a refusal.
            git_step(repo, {"config", "branch.fönß/ünïcode.remote", "origin"});
          },
          std::nullopt),
      // The failed lookup of a remote is kept for the next branch naming it.
      row(
          "unknown_remote",
          [](const fs::path& repo) {
            track(repo, "ahead", "main", "nowhere");
            track(repo, "behind", "main", "nowhere");
          },
          kAnyRefusal),
      // Ahead and behind where the sides meet in several places, the clock went backwards, or
      // thousands of commits apart; read from the objects, a commit-graph, or both.
      divergence_row("criss_cross_merges", testing::criss_cross_history, testing::GraphFile::none),
      divergence_row("criss_cross_merges_commit_graph", testing::criss_cross_history,
                     testing::GraphFile::whole),
      divergence_row("criss_cross_merges_layered_graph_and_newer_commits",
                     testing::criss_cross_history, testing::GraphFile::layered_then_newer),
      divergence_row("clock_skew_and_octopus_merges", testing::clock_skew_history,
                     testing::GraphFile::none),
      divergence_row("clock_skew_commit_graph", testing::clock_skew_history,
                     testing::GraphFile::whole),
      divergence_row("clock_skew_layered_graph_and_newer_commits", testing::clock_skew_history,
                     testing::GraphFile::layered_then_newer),
      divergence_row("criss_cross_merges_truncated_commit_graph", testing::criss_cross_history,
                     testing::GraphFile::truncated),
      divergence_row("thousands_apart", testing::thousands_apart_history, testing::GraphFile::none),
      divergence_row("thousands_apart_commit_graph", testing::thousands_apart_history,
                     testing::GraphFile::whole),
      divergence_row("dates_years_before_their_parents", testing::skewed_dates_history,
                     testing::GraphFile::none),
      divergence_row("dates_years_before_their_parents_commit_graph", testing::skewed_dates_history,
                     testing::GraphFile::whole),
      divergence_row("dates_years_before_their_parents_layered_graph",
                     testing::skewed_dates_history, testing::GraphFile::layered_then_newer),
      row(
          "no_fetch_refspec_maps_the_merge",
          [](const fs::path& repo) {
            git_step(repo, {"config", "branch.behind.merge", "refs/tags/v2"});
          },
          kAnyRefusal),
  };
  return table;
}

// Comparing the JSON text covers every encoded field and the order of the entries in one check. An
// error keeps its payload, so refusals can be compared as plain text.
RoadAnswer encoded(const Result<std::vector<ReferenceEntry>>& read) {
  if (!read) return std::unexpected(read.error().payload());
  auto json = records::encode(*read);
  if (!json) return std::unexpected(json.error());
  return *json;
}

// No remote is asked for its tags: both roads get the same empty answer.
RemoteTagsMap no_remote_tags(const fs::path&) { return {}; }

// Members are built in this order and destroyed in reverse, so the isolated environment is in
// place before the directory exists and until it is gone.
class ReferenceRoads : public ::testing::TestWithParam<DifferentialRow> {
 protected:
  testing::IsolatedGitEnvironment environment_;
  testing::TempDir root_;
};

TEST_P(ReferenceRoads, AnswerTheSameOrTheLibraryRefusesAndGitAnswers) {
  const DifferentialRow& row = GetParam();
  testing::TempDir data;
  init_app_diagnostics(data.path(), true);
  const auto log = app_diagnostics_log_path();
  ASSERT_TRUE(log.has_value());
  // Reads the log anew at each call, since the count is taken before and after the choice.
  auto records = [&] { return testing::diagnostics_records(*log, "reference_read_backend"); };

  fs::path repository = row.build(root_.path());
  // An ASSERT inside a builder returns from that helper only, so without this check the test would
  // go on with a half-built repository.
  if (HasFailure()) return;
  RoadAnswer through_git = encoded(read_references_with_git(repository, no_remote_tags));
  // git must answer every row, including those the library refuses, because the fallback depends
  // on it.
  ASSERT_TRUE(through_git.has_value()) << through_git.error();
  RoadAnswer through_library = encoded(read_references_with_libgit2(repository, no_remote_tags));
  if (!row.refusal) {
    ASSERT_TRUE(through_library.has_value()) << through_library.error();
    EXPECT_EQ(*through_library, *through_git);
  } else {
    ASSERT_FALSE(through_library.has_value()) << "expected a refusal";
    if (*row.refusal != kAnyRefusal) {
      EXPECT_EQ(through_library.error(), *row.refusal);
    }
  }

  // Counted after both direct reads, so the one new record can only come from the choice below.
  const std::size_t before = records().size();
  RoadAnswer chosen = encoded(choose_reference_read_backend(repository, no_remote_tags));
  ASSERT_TRUE(chosen.has_value()) << chosen.error();
  // Whichever road was taken, the caller must see git's answer.
  EXPECT_EQ(*chosen, *through_git);
  ASSERT_EQ(records().size(), before + 1);
  const std::string road = row.refusal ? "cli_fallback" : "libgit2";
  // The search stops at elapsed_ms= because the time differs from run to run.
  EXPECT_NE(records().back().find(" reference_read_backend backend=" + road + " elapsed_ms="),
            std::string::npos)
      << records().back();
}

INSTANTIATE_TEST_SUITE_P(Rows, ReferenceRoads, ::testing::ValuesIn(rows()),
                         [](const auto& info) { return info.param.name; });

// Tags as decorations read them: packed (peeled by packed-refs, or by a packed-refs without
// peeled lines) and loose, lightweight and annotated, of commits, a tree and a blob.
fs::path tagged_repository(const fs::path& root) {
  fs::path repo = rich_repository(root);
  // Order decides where a tag lives: pack-refs moves those that exist so far, light and v2 among
  // them, into packed-refs, and the tags made after it stay loose.
  git_step(repo, {"tag", "light-packed", "main~2"});
  git_step(repo, {"tag", "-a", "-m", "packed", "annotated-packed", "main~1"});
  git_step(repo, {"pack-refs", "--all"});
  git_step(repo, {"tag", "light-loose", "ahead"});
  git_step(repo, {"tag", "-a", "-m", "loose", "annotated-loose", "diverged"});
  git_step(repo, {"tag", "-a", "-m", "of a tree", "tree-tag", "main^{tree}"});
  testing::write_file(repo / "blob.txt", "a blob\n");
  // -w stores the blob, without which the tag would have no object to name. The output is cut to
  // the 40 digits of a SHA-1 id, which drops the newline.
  git_step(repo, {"tag", "light-blob",
                  testing::git_in(repo, {"hash-object", "-w", "blob.txt"}).out.substr(0, 40)});
  return repo;
}

// The tag lines of packed-refs, as an older git wrote them: without the peeled objects.
void drop_peeled_lines(const fs::path& repo) {
  std::istringstream lines(testing::read_file(repo / ".git" / "packed-refs"));
  std::string kept;
  // Lines starting with ^ hold the peeled ids. The # header goes too, because it declares the file
  // peeled and a reader could then take a missing ^ line to mean that the reference is no
  // annotated tag.
  for (std::string line; std::getline(lines, line);)
    if (!line.starts_with("^") && !line.starts_with("#")) kept += line + "\n";
  testing::write_file(repo / ".git" / "packed-refs", kept);
}

const std::vector<DifferentialRow>& decoration_rows() {
  static const std::vector<DifferentialRow> table = {
      {"packed_and_loose_tags_of_commits_a_tree_and_a_blob", tagged_repository, std::nullopt},
      {"packed_refs_without_peeled_lines",
       [](const fs::path& root) {
         fs::path repo = tagged_repository(root);
         drop_peeled_lines(repo);
         return repo;
       },
       std::nullopt},
      {"loose_tag_of_a_tag",
       [](const fs::path& root) {
         fs::path repo = tagged_repository(root);
         git_step(repo, {"tag", "-a", "-m", "outer", "outer", "annotated-loose"});
         return repo;
       },
       "Nested tag peeling requires CLI semantics"},
  };
  return table;
}

// Without the people and dates, which decorations do not show and git's road reads for heads.
RoadAnswer encoded(const Result<DecorationReferences>& read) {
  if (!read) return std::unexpected(read.error().payload());
  // Copied because the result is const and the fields below are cleared before encoding.
  std::vector<ReferenceEntry> references = read->references;
  for (ReferenceEntry& entry : references) {
    entry.tag_created_at = entry.head_authored_at = std::nullopt;
    entry.tag_author_name = entry.tag_author_email = std::nullopt;
    entry.head_author_name = entry.head_author_email = std::nullopt;
  }
  // Naming the list's Result type sends the call to the overload for plain listings instead of
  // back to this one.
  return encoded(Result<std::vector<ReferenceEntry>>(std::move(references)));
}

// Each test starts with an empty kept_ and hands the same one to both library readings, so the
// second can draw on what the first stored.
class DecorationRoads : public ::testing::TestWithParam<DifferentialRow> {
 protected:
  testing::IsolatedGitEnvironment environment_;
  KeptTagObjects kept_;
  testing::TempDir root_;
};

// Both roads decorate with the same tags; read twice, the library answers the same from what it
// kept of the tags' objects.
TEST_P(DecorationRoads, AnswerTheSameOrTheLibraryRefuses) {
  const DifferentialRow& row = GetParam();
  fs::path repository = row.build(root_.path());
  if (HasFailure()) return;
  ShownTagPeels peels;
  RoadAnswer through_git =
      encoded(read_decoration_references_with_git(repository, peels, no_remote_tags));
  ASSERT_TRUE(through_git.has_value()) << through_git.error();
  // A refusal must come back on the second reading as well, so a refused reading may not leave
  // behind anything that lets the next one pass.
  for (int reading = 0; reading < 2; ++reading) {
    RoadAnswer through_library =
        encoded(read_decoration_references_with_libgit2(repository, kept_, no_remote_tags));
    if (row.refusal) {
      ASSERT_FALSE(through_library.has_value()) << "expected a refusal";
      EXPECT_EQ(through_library.error(), *row.refusal);
    } else {
      ASSERT_TRUE(through_library.has_value()) << through_library.error();
      EXPECT_EQ(*through_library, *through_git) << "reading " << reading;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, DecorationRoads, ::testing::ValuesIn(decoration_rows()),
                         [](const auto& info) { return info.param.name; });

// A loose tag's object is read once: damaged after, it still decorates from what was read, while
// it is there; forgotten, it is read again and refuses.
TEST(DecorationTagObjects, AreReadOnceWhileTheyAreThere) {
  testing::IsolatedGitEnvironment environment;
  testing::TempDir root;
  KeptTagObjects kept;
  fs::path repository = tagged_repository(root.path());
  RoadAnswer first =
      encoded(read_decoration_references_with_libgit2(repository, kept, no_remote_tags));
  ASSERT_TRUE(first.has_value()) << first.error();

  // A loose object lies in a directory named after the first two digits of its id, in a file named
  // after the rest.
  const std::string id = rev(repository, "refs/tags/annotated-loose");
  const fs::path object = repository / ".git" / "objects" / id.substr(0, 2) / id.substr(2);
  // Proves that the object is loose; were it in a pack, the damage below would hit nothing that is
  // read.
  ASSERT_TRUE(fs::exists(object));
  // git writes loose objects read-only, so the file has to be made writable before it is
  // overwritten.
  fs::permissions(object, fs::perms::owner_write, fs::perm_options::add);
  testing::write_file(object, "not an object");
  RoadAnswer again =
      encoded(read_decoration_references_with_libgit2(repository, kept, no_remote_tags));
  ASSERT_TRUE(again.has_value()) << again.error();
  EXPECT_EQ(*again, *first);

  // Nothing is kept here, so the damaged file is really read. This shows that the reading above
  // succeeded because of what was kept.
  KeptTagObjects forgotten;
  EXPECT_FALSE(
      read_decoration_references_with_libgit2(repository, forgotten, no_remote_tags).has_value());

  // Kept, but gone: refused as a reading of it would be.
  testing::TempDir other;
  // A fresh repository, since the object in the first one is already damaged. The first reading
  // fills the store and the object is removed only afterwards.
  fs::path second = tagged_repository(other.path());
  KeptTagObjects kept_of_second;
  ASSERT_TRUE(
      read_decoration_references_with_libgit2(second, kept_of_second, no_remote_tags).has_value());
  const std::string loose = rev(second, "refs/tags/annotated-loose");
  fs::remove(second / ".git" / "objects" / loose.substr(0, 2) / loose.substr(2));
  Result<DecorationReferences> gone =
      read_decoration_references_with_libgit2(second, kept_of_second, no_remote_tags);
  ASSERT_FALSE(gone.has_value());
  EXPECT_EQ(gone.error().payload(), "Missing reference target");
}

// The count git's rev-list gives for a range.
std::uint32_t rev_list_count(const fs::path& repo, const std::vector<std::string>& range) {
  // The range may also bring options such as --first-parent, which is why it is a list.
  std::vector<std::string> arguments = {"rev-list", "--count"};
  arguments.insert(arguments.end(), range.begin(), range.end());
  testing::ProgramResult counted = testing::git_in(repo, arguments);
  // EXPECT rather than ASSERT, because ASSERT can be used only in functions that return void.
  EXPECT_EQ(counted.exit_status, 0) << counted.err;
  return static_cast<std::uint32_t>(std::stoul(counted.out));
}

class AheadBehindCounts : public ::testing::TestWithParam<testing::GraphFile> {
 protected:
  testing::IsolatedGitEnvironment environment_;
  testing::TempDir root_;
};

// A branch whose history holds a commit dated decades before its parent: each road counts
// ahead and behind as git's rev-list does, with the commit-graph in every form and without.
TEST_P(AheadBehindCounts, AreRevListCountsOnBothRoads) {
  const fs::path repo = root_.path() / "repo";
  testing::skewed_dates_history(repo, GetParam());
  if (HasFailure()) return;
  using Road = Result<std::vector<ReferenceEntry>> (*)(const fs::path&, const RemoteTagLookup&);
  const std::vector<std::pair<std::string, Road>> roads = {
      {"git", [](const fs::path& r,
                 const RemoteTagLookup& tags) { return read_references_with_git(r, tags); }},
      {"libgit2", [](const fs::path& r, const RemoteTagLookup& tags) {
         return read_references_with_libgit2(r, tags);
       }}};
  for (const auto& [name, road] : roads) {
    Result<std::vector<ReferenceEntry>> read = road(repo, no_remote_tags);
    ASSERT_TRUE(read) << name << ": " << read.error().text();
    int tracked = 0;
    for (const ReferenceEntry& entry : *read) {
      // Remote-tracking references, tags and branches without an upstream carry no counts to
      // compare.
      if (entry.kind != ReferenceKind::branch || !entry.upstream) continue;
      ++tracked;
      const std::string branch = entry.full_name;
      // entry.upstream is the short form, such as origin/main, and gets its prefix back so that
      // rev-list cannot take it for another reference.
      const std::string upstream = "refs/remotes/" + *entry.upstream;
      const std::string ahead_range = fmt::format("{}..{}", upstream, branch);
      const std::string behind_range = fmt::format("{}..{}", branch, upstream);
      // Ahead follows first parents only, so commits brought in by a merge are not counted one by
      // one; behind counts every commit the branch lacks.
      EXPECT_EQ(entry.ahead, rev_list_count(repo, {"--first-parent", ahead_range}))
          << name << " " << branch;
      EXPECT_EQ(entry.behind, rev_list_count(repo, {behind_range})) << name << " " << branch;
      if (branch == "refs/heads/main") {
        // Worked out by hand from the history: the branch and the commit dated 1970 are missing
        // from the upstream, and the upstream's own tip is missing from the branch. A mistake
        // shared with rev-list would show here.
        EXPECT_EQ(entry.ahead, 2u) << name;
        EXPECT_EQ(entry.behind, 1u) << name;
      }
    }
    // The history has three tracked pairs: main, older and under. Without this count, a road that
    // returned no upstreams would pass the loop unchecked.
    EXPECT_EQ(tracked, 3) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(GraphFiles, AheadBehindCounts,
                         ::testing::Values(testing::GraphFile::none, testing::GraphFile::whole,
                                           testing::GraphFile::layered_then_newer),
                         [](const auto& info) {
                           // layered_then_newer takes the default name. Another form added to the
                           // values would get the same name, and test names must not repeat.
                           switch (info.param) {
                             case testing::GraphFile::none:
                               return std::string("no_commit_graph");
                             case testing::GraphFile::whole:
                               return std::string("commit_graph");
                             default:
                               return std::string("layered_commit_graph");
                           }
                         });

// A git the user configured makes git the reader: the library is not tried, no record.
TEST(ReferenceRoadChoice, AConfiguredGitReadsThroughGitAlone) {
  testing::IsolatedGitEnvironment environment;
  testing::TempDir root;
  testing::TempDir data;
  init_app_diagnostics(data.path(), true);
  const auto log = app_diagnostics_log_path();
  ASSERT_TRUE(log.has_value());
  fs::path repository = rich_repository(root.path());
  // Set after the repository is built, and in force until the test ends, so it applies to the
  // choice and to both direct reads below.
  testing::ScopedVariable configured("VELLUMARK_GIT", "/usr/bin/git");
  const std::size_t before = testing::diagnostics_records(*log, "reference_read_backend").size();
  RoadAnswer chosen = encoded(choose_reference_read_backend(repository, no_remote_tags));
  ASSERT_TRUE(chosen.has_value()) << chosen.error();
  EXPECT_EQ(*chosen, encoded(read_references_with_git(repository, no_remote_tags)));
  // The count is unchanged, so reading through a configured git is not logged as a fallback.
  EXPECT_EQ(testing::diagnostics_records(*log, "reference_read_backend").size(), before);
  // The library's reader itself refuses while the variable is set, even when it is called
  // directly.
  EXPECT_FALSE(read_references_with_libgit2(repository, no_remote_tags).has_value());
}

}  // namespace
}  // namespace vellumark
