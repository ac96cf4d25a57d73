/*
 * Tests how a repository's branches, remote-tracking branches and tags are read through real git,
 * filtered by a query and counted against their upstreams. The fixture builds a small history in a
 * temporary repository with fixed dates, keeps each commit's id under a label, and the tests
 * compare readings with those ids and dates. GoogleTest builds a new fixture object per test, so a
 * test may move references or change configuration freely. SetUp's order matters: a label must be
 * recorded before a reference can be placed on it, and commits land on whatever is checked out.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "git_command/git_runner.h"
#include "references/reference_git_reader.h"
#include "references/reference_listing.h"
#include "references/reference_records.h"
#include "references/shown_tag_peels.h"
#include "repository/repository_test_support.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::ScopedVariable;
using testing::TempDir;

// git in the fixture with a date and identity of the caller's choosing; the dates go to that
// child only.
testing::ProgramResult git_at(const fs::path& repo, const std::string& date,
                              const std::vector<std::string>& arguments,
                              const std::string& name = "Fixture Author") {
  // The identity and the initial branch name are given as options because HOME points at an empty
  // folder during these tests, so no user configuration supplies them.
  std::vector<std::string> argv = {"/usr/bin/git",
                                   "-C",
                                   repo.string(),
                                   "-c",
                                   "user.name=" + name,
                                   "-c",
                                   "user.email=<" + name + "@example.invalid>",
                                   "-c",
                                   "init.defaultBranch=main"};
  // The caller's arguments come last but still ahead of any subcommand's end of options, so they
  // may start with a further "-c key=value" before the subcommand, as the decoration test does.
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  testing::ProgramOptions options;
  // The "@" form is seconds since the epoch, so the timestamps the tests expect are the same
  // numbers: "@1700000300 +0000" is read back as 1700000300.
  options.environment["GIT_AUTHOR_DATE"] = date;
  options.environment["GIT_COMMITTER_DATE"] = date;
  return testing::run_program(argv, options);
}

// The history is c1, c2, c3 on main; s1, s2 on side, starting from c1; and m on merged, with c3 as
// first parent and s2 as second. Seen from c1, m therefore adds three commits along first parents
// (m, c3, c2) and five in all (also s2, s1). The expected counts below rest on this shape.
class GitReferenceListing : public ::testing::Test {
 protected:
  void SetUp() override {
    git("init", {"init", "-q"});
    commit("c1", "@1700000100 +0000");
    commit("c2", "@1700000200 +0000");
    commit("c3", "@1700000300 +0000", "Zoë Ünïcode");
    // Starting from a commit id rather than a branch name leaves side without an upstream, which
    // the upstream test relies on.
    git("side", {"checkout", "-q", "-b", "side", id("c1")});
    commit("s1", "@1700000400 +0000");
    commit("s2", "@1700000500 +0000");
    // The merge gets a branch of its own so that main stays at c3. Being on c3 when merging makes
    // c3 the first parent, which decides the first-parent counts.
    git("merged", {"checkout", "-q", "-b", "merged", id("c3")});
    git_at(repo(), "@1700000600 +0000", {"merge", "-q", "--no-ff", "-m", "m", "side"});
    ids_["m"] = rev("HEAD");
    // Leaves main checked out, so commits made inside a test advance main.
    git("back", {"checkout", "-q", "main"});

    // Nothing is fetched, so the path need not exist. The remote's configuration is still needed:
    // its fetch rule is how git maps an upstream such as refs/heads/main on origin to
    // refs/remotes/origin/main.
    git("remote", {"remote", "add", "origin", "/nonexistent/origin.git"});
    update_ref("refs/remotes/origin/main", "c1");
    update_ref("refs/remotes/origin/later", "c3");
    update_ref("refs/remotes/origin/withmerge", "m");
    update_ref("refs/remotes/origin/even", "c2");
    update_ref("refs/remotes/origin/fönß", "c2");
    // A symbolic reference that the listing must leave out; it would otherwise repeat origin/main.
    git("origin head", {"symbolic-ref", "refs/remotes/origin/HEAD", "refs/remotes/origin/main"});

    branch("behind", "c1", "origin/later");
    branch("old", "c1", "origin/withmerge");
    branch("even", "c2", "origin/even");
    // No refs/remotes/origin/deleted is ever created, so this upstream is configured but gone.
    branch("orphaned", "c2", "origin/deleted");
    branch("fönß/ünïcode", "c2", "");
    track("main", "origin/main");
    track("merged", "origin/main");
    branch("stacked", "c1", "");
    // A remote of "." means the repository itself, so the upstream of stacked is the local branch
    // main, not a remote-tracking branch.
    git("stacked remote", {"config", "branch.stacked.remote", "."});
    git("stacked merge", {"config", "branch.stacked.merge", "refs/heads/main"});

    git("light", {"tag", "v1-light", id("c2")});
    git_at(repo(), "@1700000900 +0000", {"tag", "-a", "-m", "two", "v2", id("c3")}, "Tag Person");
    // The tag shares its name with the branch side, so neither can be shown as plain "side"; they
    // are expected as heads/side and tags/side.
    git("same name", {"tag", "side", id("s2")});
  }

  // ASSERT_EQ needs a function returning void and leaves only this helper; a caller carries on
  // after a failure, with the failure recorded and labelled by what.
  void git(const std::string& what, const std::vector<std::string>& arguments) {
    auto result = git_at(repo(), "@1700000000 +0000", arguments);
    ASSERT_EQ(result.exit_status, 0) << what << ": " << result.err;
  }
  void commit(const std::string& label, const std::string& date,
              const std::string& author = "Fixture Author") {
    auto result = git_at(repo(), date, {"commit", "-q", "--allow-empty", "-m", label}, author);
    ASSERT_EQ(result.exit_status, 0) << result.err;
    ids_[label] = rev("HEAD");
  }
  // Strips the line end git prints, so the result compares equal to an id. An annotated tag gives
  // the id of the tag object, not of the commit it points to. The date plays no part, since
  // rev-parse writes nothing.
  std::string rev(const std::string& revision) {
    auto result = git_at(repo(), "@0 +0000", {"rev-parse", revision});
    std::string text = result.out;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }
  // Throws std::out_of_range for a label not yet recorded, so a mistyped label cannot pass as an
  // empty id.
  std::string id(const std::string& label) { return ids_.at(label); }
  void update_ref(const std::string& name, const std::string& label) {
    git(name, {"update-ref", name, id(label)});
  }
  void branch(const std::string& name, const std::string& label, const std::string& upstream) {
    git(name, {"branch", "-q", name, id(label)});
    if (!upstream.empty()) track(name, upstream);
  }
  // Written as configuration, so an upstream whose tracking branch is gone can be set too.
  void track(const std::string& name, const std::string& upstream) {
    // Split at the first slash: "origin/main" becomes remote "origin" and merge "refs/heads/main".
    // The upstream must hold a slash, and the remote's name must not.
    std::size_t slash = upstream.find('/');
    git(name, {"config", "branch." + name + ".remote", upstream.substr(0, slash)});
    git(name, {"config", "branch." + name + ".merge", "refs/heads/" + upstream.substr(slash + 1)});
  }

  const fs::path& repo() const { return work_.path(); }

  // The pointers lead into the given vector, which must outlive their use and not be resized
  // meanwhile. The map itself may be a temporary.
  std::map<std::string, const ReferenceEntry*> by_full_name(
      const std::vector<ReferenceEntry>& references) {
    std::map<std::string, const ReferenceEntry*> found;
    for (const ReferenceEntry& entry : references) found[entry.full_name] = &entry;
    return found;
  }

  testing::WithoutGitVariables no_git_variables_;
  // Declared before the two variables below because their initializers read its path, and members
  // are initialized in declaration order.
  TempDir home_;
  ScopedVariable home_variable_{"HOME", home_.path().string()};
  ScopedVariable config_variable_{"XDG_CONFIG_HOME", (home_.path() / ".config").string()};
  TempDir work_;
  // Commit ids by label, filled by commit() and, for the merge, by SetUp.
  std::map<std::string, std::string> ids_;
  // What the readings keep of the repository between them, as the application's would.
  RepositoryCache cache_;
};

// Decorations work tag names out where nothing else answers to them, and take git's where
// something does: a branch, a stash, a file of the repository's folder, a remote-tracking branch
// or remote, a reference under another namespace or another tag.
TEST_F(GitReferenceListing, DecorationsShortenTagNamesAsGitDoes) {
  // Gives the tag "stash" something to collide with. The symbolic reference after it does so for
  // "mirror", because git also resolves a bare remote name through that remote's HEAD.
  update_ref("refs/stash", "c1");
  git("mirror head", {"symbolic-ref", "refs/remotes/mirror/HEAD", "refs/remotes/origin/main"});
  for (const std::string name : {"HEAD", "config", "stash", "origin/main", "mirror", "heads/main",
                                 "tags/v2", "remotes/origin/main", "a/b/c", "plain"})
    update_ref("refs/tags/" + name, "c1");
  // git's own short names are the expected answer. The setting is forced on because it makes git
  // avoid every ambiguity: without it, the tag side would be shortened to "side" although a branch
  // has that name.
  std::map<std::string, std::string> gits;
  std::istringstream lines(git_at(repo(), "@0 +0000",
                                  {"-c", "core.warnAmbiguousRefs=true", "for-each-ref",
                                   "--format=%(refname) %(refname:short)", "refs/tags"})
                               .out);
  // Reference names cannot contain a space, so the first one separates the full name from the
  // short one.
  for (std::string line; std::getline(lines, line);)
    gits[line.substr(0, line.find(' '))] = line.substr(line.find(' ') + 1);
  // Ten tags from the loop and three from SetUp: v1-light, v2 and side.
  ASSERT_EQ(gits.size(), 13u);
  // Guards the comparison at the end: one name that must stay long and one that may be short show
  // that git's answers really contain both cases.
  EXPECT_EQ(gits["refs/tags/HEAD"], "tags/HEAD") << "the fixture collides as meant";
  EXPECT_EQ(gits["refs/tags/plain"], "plain");

  ShownTagPeels kept;
  auto read = read_decoration_references_with_git(repo(), kept,
                                                  [](const fs::path&) { return RemoteTagsMap{}; });
  ASSERT_TRUE(read) << read.error().text();
  std::map<std::string, std::string> shortened;
  for (const ReferenceEntry& entry : read->references)
    if (entry.kind == ReferenceKind::tag) shortened[entry.full_name] = entry.display_name;
  EXPECT_EQ(shortened, gits);
}

// After a change that moved no tag, decorations take what show-ref told before and do not run
// it; once a tag moves, it runs again. Each reading answers as one that kept nothing.
TEST_F(GitReferenceListing, DecorationsRunShowRefAgainOnlyOnceATagMoved) {
  auto no_remote_tags = [](const fs::path&) { return RemoteTagsMap{}; };
  // Held by pointer so that fresh() can swap in an empty store, while read(), which captures by
  // reference, goes on with whichever store is current.
  auto kept = std::make_unique<ShownTagPeels>();
  // Counts only the git runs started during the reading, so the commands that change the fixture
  // do not matter. The references are encoded to one string, so two readings can be compared
  // whole.
  auto read = [&](std::uint64_t& runs) {
    const std::uint64_t before = git_runs_started();
    auto answer = read_decoration_references_with_git(repo(), *kept, no_remote_tags);
    runs = git_runs_started() - before;
    EXPECT_TRUE(answer) << answer.error().text();
    return answer ? records::encode(answer->references).value_or("") : std::string();
  };
  // Gives the answer and run count of a reading that kept nothing. It leaves the new store filled,
  // so the next read() starts from the state at this moment.
  auto fresh = [&](std::uint64_t& runs) {
    kept = std::make_unique<ShownTagPeels>();
    return read(runs);
  };
  git("annotated loose tag", {"tag", "-a", "-m", "loose", "v3-loose", id("s1")});
  std::uint64_t fresh_runs = 0;
  std::uint64_t runs = 0;
  const std::string first = fresh(fresh_runs);
  EXPECT_EQ(read(runs), first);
  EXPECT_EQ(runs, fresh_runs - 1) << "nothing moved: show-ref does not run";

  commit("c4", "@1700000700 +0000");
  EXPECT_EQ(read(runs), fresh(fresh_runs));
  EXPECT_EQ(runs, fresh_runs - 1) << "a commit moved no tag";

  struct Move {
    const char* what;
    std::vector<std::string> arguments;
  };
  for (const Move& move :
       {Move{"a tag moved", {"tag", "-f", "-a", "-m", "moved", "v3-loose", id("c2")}},
        Move{"a tag added", {"tag", "-a", "-m", "new", "v4", id("c1")}},
        Move{"a tag deleted", {"tag", "-d", "v2"}}}) {
    SCOPED_TRACE(move.what);
    git(move.what, move.arguments);
    // Taken before the comparison on purpose. The order in which EXPECT_EQ evaluates its arguments
    // is not fixed, and fresh() running first would fill a new store, after which this reading
    // would have no moved tag to notice.
    const std::string after = read(runs);
    // Compared with the count from the previous fresh reading; the next line renews it.
    EXPECT_EQ(runs, fresh_runs) << "show-ref runs again";
    EXPECT_EQ(after, fresh(fresh_runs));
  }
}

TEST_F(GitReferenceListing, ListsEveryKindInOrderWithoutSymbolicRemotes) {
  auto references = read_repository_references(repo(), cache_);
  ASSERT_TRUE(references) << references.error().text();
  std::vector<std::string> names;
  for (const ReferenceEntry& entry : *references) names.push_back(entry.display_name);
  // Branches come first, then remotes, then tags, each group sorted by display name rather than
  // full name: heads/side stands between fönß/ünïcode and main, where refs/heads/side would have
  // followed orphaned.
  EXPECT_EQ(names, (std::vector<std::string>{"behind", "even", "fönß/ünïcode", "heads/side", "main",
                                             "merged", "old", "orphaned", "stacked", "origin/even",
                                             "origin/fönß", "origin/later", "origin/main",
                                             "origin/withmerge", "tags/side", "v1-light", "v2"}));
}

TEST_F(GitReferenceListing, UpstreamsAndFirstParentCounts) {
  auto references = read_repository_references(repo(), cache_);
  ASSERT_TRUE(references) << references.error().text();
  auto found = by_full_name(*references);
  struct Row {
    std::string full_name;
    std::optional<std::string> upstream;
    std::uint32_t ahead;
    std::uint32_t behind;
  };
  // A gone upstream keeps its name with both counts at zero, while a branch without one has no
  // name at all. Old shows that behind counts all parents: from c1 to m it is 5, where first
  // parents alone would give 3.
  for (const Row& row : {
           Row{"refs/heads/main", "origin/main", 2, 0},
           // Ahead follows first parents (m, c3, c2); behind would count every parent.
           Row{"refs/heads/merged", "origin/main", 3, 0},
           Row{"refs/heads/behind", "origin/later", 0, 2},
           Row{"refs/heads/old", "origin/withmerge", 0, 5},
           Row{"refs/heads/even", "origin/even", 0, 0},
           Row{"refs/heads/orphaned", "origin/deleted", 0, 0},
           Row{"refs/heads/stacked", "main", 0, 2},
           Row{"refs/heads/side", std::nullopt, 0, 0},
           Row{"refs/heads/fönß/ünïcode", std::nullopt, 0, 0},
       }) {
    // Stops before the lookup below, since operator[] would insert a null pointer for a missing
    // name and the next line would dereference it.
    ASSERT_TRUE(found.contains(row.full_name)) << row.full_name;
    const ReferenceEntry& entry = *found[row.full_name];
    EXPECT_EQ(entry.kind, ReferenceKind::branch);
    EXPECT_TRUE(entry.local);
    EXPECT_EQ(entry.upstream, row.upstream) << row.full_name;
    EXPECT_EQ(entry.ahead, row.ahead) << row.full_name;
    EXPECT_EQ(entry.behind, row.behind) << row.full_name;
  }
  const ReferenceEntry& main = *found["refs/heads/main"];
  EXPECT_EQ(main.target, id("c3"));
  EXPECT_EQ(main.head_authored_at, 1700000300);
  EXPECT_EQ(main.head_author_name, "Zoë Ünïcode");
  // The address was configured in angle brackets and is expected without them.
  EXPECT_EQ(main.head_author_email, "Zoë Ünïcode@example.invalid");
  // Fails if any of the three is set: a branch must leave the tag fields empty.
  EXPECT_FALSE(main.peeled_target || main.tag_created_at || main.tag_author_name);
}

TEST_F(GitReferenceListing, RemoteTrackingBranchesCarryTheirTipAuthor) {
  auto references = read_repository_references(repo(), cache_);
  ASSERT_TRUE(references) << references.error().text();
  auto found = by_full_name(*references);
  EXPECT_FALSE(found.contains("refs/remotes/origin/HEAD"));
  const ReferenceEntry& remote = *found.at("refs/remotes/origin/fönß");
  EXPECT_EQ(remote.kind, ReferenceKind::remote);
  EXPECT_FALSE(remote.local);
  EXPECT_EQ(remote.target, id("c2"));
  EXPECT_FALSE(remote.upstream);
  EXPECT_EQ(remote.head_authored_at, 1700000200);
  EXPECT_EQ(remote.head_author_name, "Fixture Author");
  EXPECT_EQ(remote.head_author_email, "Fixture Author@example.invalid");
}

TEST_F(GitReferenceListing, AnnotatedAndLightweightTags) {
  auto references = read_repository_references(repo(), cache_);
  ASSERT_TRUE(references) << references.error().text();
  auto found = by_full_name(*references);
  const ReferenceEntry& annotated = *found.at("refs/tags/v2");
  // For an annotated tag the target is the tag object, and the commit behind it is in
  // peeled_target. Date and author are those of the tagging, 1700000900 by Tag Person, not those
  // of c3.
  EXPECT_EQ(annotated.target, rev("refs/tags/v2"));
  EXPECT_NE(annotated.target, id("c3"));
  EXPECT_EQ(annotated.peeled_target, id("c3"));
  EXPECT_EQ(annotated.tag_created_at, 1700000900);
  EXPECT_EQ(annotated.tag_author_name, "Tag Person");
  EXPECT_EQ(annotated.tag_author_email, "Tag Person@example.invalid");
  EXPECT_FALSE(annotated.head_authored_at || annotated.head_author_name);

  // A lightweight tag has no object of its own, so there is nothing to peel, and its creation date
  // and author are taken from the commit c2.
  const ReferenceEntry& light = *found.at("refs/tags/v1-light");
  EXPECT_EQ(light.target, id("c2"));
  EXPECT_FALSE(light.peeled_target);
  EXPECT_EQ(light.tag_created_at, 1700000200);
  EXPECT_EQ(light.tag_author_name, "Fixture Author");
  EXPECT_TRUE(light.remote_names.empty());
}

TEST_F(GitReferenceListing, RemoteTagsAreAskedForOnlyWhenThereAreTags) {
  int lookups = 0;
  RemoteTagLookup lookup = [&](const fs::path&) {
    ++lookups;
    RemoteTagsMap tags;
    // Two remotes hold v2. The first has a date but no author, the second has both, so the
    // expectations can tell which one was used.
    tags["v2"] = {{"origin", id("c3"), 42, std::nullopt, std::nullopt},
                  {"fork", id("c3"), 43, "Fork", "f@x"}};
    return tags;
  };
  auto references = read_references_with_git(repo(), lookup);
  ASSERT_TRUE(references) << references.error().text();
  EXPECT_EQ(lookups, 1);
  const ReferenceEntry& annotated = *by_full_name(*references).at("refs/tags/v2");
  EXPECT_EQ(annotated.remote_names, (std::vector<std::string>{"origin", "fork"}));
  // The first remote's details replace the local ones as a set: 42 instead of 1700000900, and no
  // author, neither the local Tag Person nor the "Fork" of the second remote.
  EXPECT_EQ(annotated.tag_created_at, 42);
  EXPECT_FALSE(annotated.tag_author_name);

  // With no tags in the repository the lookup must not be called, so the counter stays at 1.
  TempDir empty;
  ASSERT_EQ(git_at(empty.path(), "@0 +0000", {"init", "-q"}).exit_status, 0);
  auto none = read_references_with_git(empty.path(), lookup);
  ASSERT_TRUE(none) << none.error().text();
  EXPECT_TRUE(none->empty());
  EXPECT_EQ(lookups, 1);
}

TEST_F(GitReferenceListing, TheUsersConfigurationDoesNotChangeTheAnswer) {
  auto before = read_repository_references(repo(), cache_);
  ASSERT_TRUE(before) << before.error().text();
  // Settings that alter what git prints. Two examples: color.ui can put colour codes into the
  // output, and core.warnAmbiguousRefs turned off would let git shorten refs/tags/side to "side".
  for (const auto& [key, value] :
       std::vector<std::pair<std::string, std::string>>{{"color.ui", "always"},
                                                        {"log.showSignature", "true"},
                                                        {"core.warnAmbiguousRefs", "false"},
                                                        {"diff.noprefix", "true"},
                                                        {"core.quotePath", "true"}}) {
    git(key, {"config", key, value});
  }
  // HOME points here, so git reads this as the user's own configuration, next to the repository's
  // settings above.
  testing::write_file(home_.path() / ".gitconfig", "[color]\n\tui = always\n");
  auto after = read_repository_references(repo(), cache_);
  ASSERT_TRUE(after) << after.error().text();
  // Wrapped as query results only to get JSON, which compares the lists in one step.
  ReferenceQueryResult first;
  first.references = *before;
  ReferenceQueryResult second;
  second.references = *after;
  EXPECT_EQ(reference_query_result_to_json(first), reference_query_result_to_json(second));
}

TEST_F(GitReferenceListing, AnIdentityHoldingTheSeparatorFailsWithTheFixedText) {
  // The commit lands on main, so the branch reading is the one that meets the name. The escape
  // ends before "n", which is no hexadecimal digit; a following letter from a to f would have been
  // taken into it.
  git_at(repo(), "@1700001000 +0000", {"commit", "-q", "--allow-empty", "-m", "odd"},
         "odd\x1fname");
  auto branches = read_repository_references(repo(), cache_);
  ASSERT_FALSE(branches);
  EXPECT_EQ(branches.error().kind(), AppErrorKind::GitFailed);
  EXPECT_EQ(branches.error().payload(), "unexpected branch reference output");

  // Must come before the reset, while HEAD still names the odd commit. Afterwards main is back on
  // c3, so the branches read well and the failure comes from the remote-tracking reference.
  git("reset", {"update-ref", "refs/remotes/origin/odd", "HEAD"});
  git("reset", {"reset", "-q", "--hard", id("c3")});
  auto remotes = read_repository_references(repo(), cache_);
  ASSERT_FALSE(remotes);
  EXPECT_EQ(remotes.error().payload(), "unexpected remote reference output");
}

TEST_F(GitReferenceListing, QueryKeepsTheFullCountsAndLocalBranchNames) {
  // Nothing matches, yet the total stays at 17 (nine branches, five remote-tracking branches,
  // three tags) and the branch names stay complete. The three words yield two parsed terms and one
  // diagnostic, and the query still succeeds.
  auto result = query_references(repo(), cache_, "tag:v at:nowhere /[/");
  ASSERT_TRUE(result) << result.error().text();
  EXPECT_EQ(result->query, "tag:v at:nowhere /[/");
  EXPECT_EQ(result->total_references, 17u);
  EXPECT_EQ(result->matched_references, 0u);
  EXPECT_TRUE(result->references.empty());
  EXPECT_EQ(result->local_branch_names.size(), 9u);
  EXPECT_EQ(result->local_branch_names.front(), "behind");
  ASSERT_EQ(result->parsed_terms.size(), 2u);
  ASSERT_EQ(result->diagnostics.size(), 1u);

  // Matches v1-light and v2 but not tags/side.
  auto tags = query_references(repo(), cache_, "tag:v");
  ASSERT_TRUE(tags);
  EXPECT_EQ(tags->matched_references, 2u);
  EXPECT_EQ(tags->references[0].display_name, "v1-light");

  // Stacked is absent because its upstream is the local main, and side because it has none.
  // Orphaned stays, as its configured upstream still names origin.
  auto at_origin = query_references(repo(), cache_, "at:origin -at:remote");
  ASSERT_TRUE(at_origin);
  std::vector<std::string> names;
  for (const ReferenceEntry& entry : at_origin->references) names.push_back(entry.display_name);
  // The tracked remotes stay; the untracked ones are hidden by the negated location.
  EXPECT_EQ(names, (std::vector<std::string>{"behind", "even", "main", "merged", "old", "orphaned",
                                             "origin/even", "origin/later", "origin/main",
                                             "origin/withmerge"}));
}

TEST_F(GitReferenceListing, CountsRunThroughRevList) {
  // Options and range go in as one string. The same range gives 3 along first parents and 5 with
  // both sides of the merge.
  auto first_parent = count_revisions(repo(), "--first-parent " + id("c1") + ".." + id("m"));
  ASSERT_TRUE(first_parent) << first_parent.error().text();
  EXPECT_EQ(*first_parent, 3u);
  auto all = count_revisions(repo(), id("c1") + ".." + id("m"));
  ASSERT_TRUE(all) << all.error().text();
  EXPECT_EQ(*all, 5u);
  auto unknown = count_revisions(repo(), "no-such-branch..HEAD");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().kind(), AppErrorKind::GitFailed);
  EXPECT_FALSE(unknown.error().payload().empty());
}

TEST_F(GitReferenceListing, ARepositoryWithoutReferencesAnswersEmptyLists) {
  TempDir empty;
  // HEAD names main here, but without a commit that branch does not exist yet, so even a query for
  // "main" finds nothing and still succeeds.
  ASSERT_EQ(git_at(empty.path(), "@0 +0000", {"init", "-q"}).exit_status, 0);
  auto result = query_references(empty.path(), cache_, "main");
  ASSERT_TRUE(result) << result.error().text();
  EXPECT_EQ(result->total_references, 0u);
  EXPECT_EQ(result->matched_references, 0u);
  EXPECT_TRUE(result->local_branch_names.empty());
  EXPECT_TRUE(result->references.empty());
  EXPECT_EQ(result->parsed_terms.size(), 1u);
}

TEST_F(GitReferenceListing, TheCommandWorkInspectsFirst) {
  fs::create_directories(repo() / "sub" / "folder");
  // Starting two folders below the top must still find the repository, and an empty query matches
  // all 17 references.
  auto from_inside = query_repository_references_work(CallContext(repo() / "sub" / "folder"), "");
  ASSERT_TRUE(from_inside) << from_inside.error().text();
  EXPECT_EQ(from_inside->matched_references, 17u);

  // An existing folder outside a repository and a path that does not exist are told apart by the
  // kind of error.
  TempDir plain;
  auto refused = query_repository_references_work(CallContext(plain.path()), "");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), AppErrorKind::NotARepository);
  auto missing = query_repository_references_work(CallContext(plain.path() / "gone"), "");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), AppErrorKind::RepositoryNotFound);
}

}  // namespace
}  // namespace vellumark
