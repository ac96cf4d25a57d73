/*
 * Runs root selection against a real git repository built anew for each test. The fixture writes a
 * small commit graph, and its helpers pass a filter text through query_references and then hand
 * the matches to collect_history_roots, with one RepositoryCache shared by both steps. Tests
 * compare the resulting names and commit ids, including their order. Two tests go around the
 * helpers, to use an empty repository or hand-made matches.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "history/history_roots.h"
#include "history_fixture.h"
#include "references/reference_listing.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::git_in;
using testing::git_text;
using testing::HistoryGraph;
using testing::ScopedVariable;
using testing::TempDir;

// Commit times are offsets from this fixed number of seconds, so the graph does not depend on the
// clock.
constexpr std::int64_t kRootsBase = 1'710'000'000;

class HistoryRoots : public ::testing::Test {
 protected:
  // home_ is declared before the two variables and so exists when they read its path; on teardown
  // they are destroyed before the directory is. Pointing HOME and XDG_CONFIG_HOME there keeps the
  // developer's own git configuration out of the tests.
  HistoryRoots()
      : home_variable_("HOME", home_.path().string()),
        config_variable_("XDG_CONFIG_HOME", (home_.path() / ".config").string()) {}

  // main and feature/x (Bob's), origin/main and origin/topic, the tag release, and one commit
  // that no reference points at.
  void SetUp() override {
    // The ints that add and chain return are handed back as parents and reference targets. main,
    // feature, topic and loose all fork from base, so work on one is not in the history of
    // another.
    HistoryGraph graph;
    int base = graph.chain(-1, 3, kRootsBase);
    int main = graph.add({base}, kRootsBase + 10, "main work\n", "Alice");
    main = graph.chain(main, 1, kRootsBase + 11);
    int feature = graph.add({base}, kRootsBase + 20, "feature work\n", "Bob");
    int topic = graph.add({base}, kRootsBase + 30);
    int loose = graph.add({base}, kRootsBase + 40);
    // This reference exists only so that rev-parse can tell the commit's id. It is deleted below,
    // and the commit object stays in the repository, where a test can still check it out by id.
    graph.ref("refs/fixture/loose", loose);
    graph.ref("refs/heads/main", main);
    graph.ref("refs/heads/feature/x", feature);
    graph.ref("refs/remotes/origin/main", main);
    graph.ref("refs/remotes/origin/topic", topic);
    graph.ref("refs/tags/release", base);
    graph.write(repo());
    loose_id_ = git_text(repo(), {"rev-parse", "refs/fixture/loose"});
    ASSERT_EQ(git_in(repo(), {"update-ref", "-d", "refs/fixture/loose"}).exit_status, 0);
  }

  // Runs the two steps in the order they need: the matches of the first are input to the second.
  // An error from either is returned as it is.
  Result<std::vector<HistoryRoot>> roots(const std::string& query,
                                         std::vector<std::string> pinned = {}) {
    auto matched = query_references(repo(), cache_, query);
    if (!matched) return std::unexpected(matched.error());
    return collect_history_roots(repo(), cache_, query, matched->references, pinned);
  }
  // Returns names only, for tests that do not care about ids. A failure is recorded with EXPECT,
  // as ASSERT cannot be used in a function that returns a value, and the list is then empty.
  std::vector<std::string> names(const std::string& query, std::vector<std::string> pinned = {}) {
    auto found = roots(query, std::move(pinned));
    EXPECT_TRUE(found) << found.error().text();
    std::vector<std::string> out;
    if (found)
      for (const HistoryRoot& root : *found) out.push_back(root.full_name);
    return out;
  }
  std::string id_of(const std::string& revision) {
    return git_text(repo(), {"rev-parse", revision});
  }
  fs::path repo() const { return work_.path(); }

  testing::WithoutGitVariables no_git_variables_;
  TempDir home_;
  TempDir work_;
  // What the readings keep of the repository between them, as the application's would.
  RepositoryCache cache_;
  ScopedVariable home_variable_;
  ScopedVariable config_variable_;
  std::string loose_id_;
};

TEST_F(HistoryRoots, EmptyFilterTakesBranchesUnshadowedRemotesAndADetachedHead) {
  // Detaching at a commit without a reference makes HEAD the only root that can lead to it.
  ASSERT_EQ(git_in(repo(), {"checkout", "-q", "--detach", loose_id_}).exit_status, 0);
  auto found = roots("");
  ASSERT_TRUE(found) << found.error().text();
  // origin/main is left out because a local main exists, while origin/topic has no local twin and
  // stays. The tag is no root here. HEAD leads, then come main and topic, and feature/x follows
  // because of its slash.
  EXPECT_EQ(*found, (std::vector<HistoryRoot>{{"HEAD", loose_id_},
                                              {"refs/heads/main", id_of("main")},
                                              {"refs/remotes/origin/topic", id_of("origin/topic")},
                                              {"refs/heads/feature/x", id_of("feature/x")}}));
  // Blanks count as an empty filter for HEAD.
  EXPECT_EQ(names(" \t"), names(""));
  // Once HEAD is attached to a branch it is no root of its own. The cache is the one used while
  // HEAD was detached, so a remembered HEAD would show up as an extra root.
  ASSERT_EQ(git_in(repo(), {"checkout", "-q", "main"}).exit_status, 0);
  EXPECT_EQ(names(""), (std::vector<std::string>{"refs/heads/main", "refs/remotes/origin/topic",
                                                 "refs/heads/feature/x"}));
}

TEST_F(HistoryRoots, AnUnbornHeadAddsNoRoot) {
  TempDir empty;
  // After a bare init, HEAD names a branch that has no commit yet. That must give an empty list
  // and not an error.
  ASSERT_EQ(git_in(empty.path(), {"init", "-q"}).exit_status, 0);
  auto matched = query_references(empty.path(), cache_, "");
  ASSERT_TRUE(matched) << matched.error().text();
  auto found = collect_history_roots(empty.path(), cache_, "", matched->references, {});
  ASSERT_TRUE(found) << found.error().text();
  EXPECT_TRUE(found->empty());
}

TEST_F(HistoryRoots, FilterTextsSelectTheirRoots) {
  EXPECT_EQ(names("tag:release"), std::vector<std::string>{"refs/tags/release"});
  // A sha word alone lets every reference through, tags included, and adds no HEAD.
  EXPECT_EQ(names("sha:1234"),
            (std::vector<std::string>{"refs/heads/main", "refs/remotes/origin/topic",
                                      "refs/heads/feature/x", "refs/tags/release"}));
  // Asking for a remote brings back origin/main even though a local main exists. Only its presence
  // is checked, so other roots may come along.
  for (const std::string query : {"remote:origin", "at:origin"}) {
    std::vector<std::string> selected = names(query);
    EXPECT_NE(std::ranges::find(selected, "refs/remotes/origin/main"), selected.end()) << query;
  }
  // A filter that matches nothing succeeds with no roots; it does not fall back to the branches.
  EXPECT_TRUE(names("no-reference-is-called-this").empty());
}

TEST_F(HistoryRoots, FocusedWordsAndPinnedBranchesSelectReferences) {
  // main does not match the word "feature" and is there only because it is pinned. It comes first
  // by the sort order.
  EXPECT_EQ(names("~feature", {"main"}),
            (std::vector<std::string>{"refs/heads/main", "refs/heads/feature/x"}));
  // Bob's commit sits off the trunk on feature/x only.
  EXPECT_EQ(names("~author:bob"), std::vector<std::string>{"refs/heads/feature/x"});
  // Alice's commits are only on the trunk, so the trunk branches qualify.
  std::vector<std::string> alice = names("~author:alice");
  // Alice's commit was made on main after the fork, so feature/x does not contain it. The test
  // checks one branch in and one out and leaves the rest open.
  EXPECT_NE(std::ranges::find(alice, "refs/heads/main"), alice.end());
  EXPECT_EQ(std::ranges::find(alice, "refs/heads/feature/x"), alice.end());
}

TEST_F(HistoryRoots, PlainModeTakesTheMatchedReferencesAsGiven) {
  ReferenceEntry main;
  main.full_name = "refs/heads/main";
  main.display_name = "main";
  main.target = id_of("main");
  ReferenceEntry tag;
  tag.full_name = "refs/tags/release";
  tag.display_name = "release";
  tag.kind = ReferenceKind::tag;
  // This id is made up, so the root's correct id can come only from peeled_target.
  tag.target = std::string(40, 'e');
  tag.peeled_target = id_of("release");
  std::vector<ReferenceEntry> matched = {tag, main, main};
  // Duplicates collapse; a tag is no root unless the text asks for tags.
  auto plain = collect_history_roots(repo(), cache_, "main", matched, {});
  ASSERT_TRUE(plain) << plain.error().text();
  // Three matches give two roots, sorted again since the tag was passed first. The tag's root
  // carries the commit it peels to.
  EXPECT_EQ(*plain, (std::vector<HistoryRoot>{{"refs/heads/main", id_of("main")},
                                              {"refs/tags/release", id_of("release")}}));
  // The same matches with a branch filter lose the tag, so the filter text is applied here too and
  // not just when references are queried.
  auto branches_only = collect_history_roots(repo(), cache_, "branch:main", matched, {});
  ASSERT_TRUE(branches_only) << branches_only.error().text();
  EXPECT_EQ(*branches_only, (std::vector<HistoryRoot>{{"refs/heads/main", id_of("main")}}));
}

TEST_F(HistoryRoots, AuthorMeWithoutAnIdentityFails) {
  // "me" needs a configured identity, and the temporary HOME offers none. The failure has to reach
  // the caller, because an empty list would look like a filter without matches.
  auto found = roots("~author:me");
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error().kind(), AppErrorKind::GitFailed);
}

}  // namespace
}  // namespace vellumark
