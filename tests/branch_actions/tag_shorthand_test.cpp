/*
 * Checks how a tag shorthand such as "v~next" turns into a concrete version tag. The text around
 * the marker gives a prefix and a suffix, existing tags of that shape give the latest version, and
 * the commit messages since then decide which number goes up. Most tests build a history of empty
 * commits and resolve a shorthand in it; others call the parsing, comparing and bumping functions
 * directly with tables of values.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "branch_actions/actions/tag_shorthand.h"
#include "branch_fixture.h"

namespace vellumark {
namespace {

using testing::git_ok;

class TagShorthand : public testing::BranchActionsTest {
 protected:
  // A fresh history: one root commit, then the messages, each its own commit.
  void history(const std::vector<std::string>& messages) {
    for (const std::string& message : messages) {
      git_ok(repo(), {"commit", "-q", "--allow-empty", "-m", message});
    }
  }
  // Gives the resolved name or the error text as one string, so both can be compared in the same
  // way.
  std::string resolve(const std::string& input, const std::string& target = "HEAD") {
    auto resolved = resolve_tag_shorthand_work(repo(), input, target);
    return resolved ? resolved->resolved : resolved.error().text();
  }
  // An orphan branch has no parents, so earlier commits and tags are out of its reach. It gets a
  // root commit at once, since HEAD would not resolve without one.
  void orphan(const std::string& name) {
    git_ok(repo(), {"switch", "-q", "--orphan", name});
    git_ok(repo(), {"commit", "-q", "--allow-empty", "-m", "chore: root"});
  }
};

TEST_F(TagShorthand, TheNextVersionFollowsTheMessagesSinceTheLastTag) {
  git_ok(repo(), {"tag", "v1.2.3"});
  EXPECT_EQ(resolve("v~next"), "v1.2.4") << "no commits since the tag";
  history({"fix: a", "feat: b"});
  // The strongest message wins: "fix" asks for a patch and "feat" for a minor step, so 1.2.3
  // becomes 1.3.0 and the patch number returns to 0.
  EXPECT_EQ(resolve("v~next"), "v1.3.0");
  EXPECT_EQ(resolve("v~+"), "v1.3.0");
  EXPECT_EQ(resolve("v\xcb\x9c+"), "v1.3.0");
  history({"fix!: c"});
  EXPECT_EQ(resolve("v~next"), "v2.0.0");
  // Messages are read from the target backwards, so the breaking commit at HEAD does not count
  // here.
  EXPECT_EQ(resolve("v~next", "HEAD~1"), "v1.3.0");
  // Starting at HEAD~1 leaves "fix!: c" out, so the major step can come from nothing but the
  // BREAKING CHANGE paragraph.
  git_ok(repo(), {"switch", "-q", "-c", "breaking", "HEAD~1"});
  history({"chore: d\n\nBREAKING CHANGE: gone"});
  EXPECT_EQ(resolve("v~next"), "v2.0.0");
  // Without a marker the name comes back as it is and changed is false. The target is still looked
  // up, so an unknown one is an error even then.
  auto plain = resolve_tag_shorthand_work(repo(), "v1.4.0", "HEAD").value();
  EXPECT_EQ(plain.resolved, "v1.4.0");
  EXPECT_FALSE(plain.changed);
  EXPECT_NE(resolve("v1.4.0", "nothing").find("Git failed: "), std::string::npos);
}

TEST_F(TagShorthand, WithoutATagTheWholeHistoryCounts) {
  struct Row {
    std::vector<std::string> messages;
    std::string resolved;
  };
  // Counting starts from 0.0.0. In the last row the breaking commit is older than the fix, and it
  // still decides.
  const std::vector<Row> rows = {
      {{"fix: a"}, "v0.0.1"},
      {{"fix: a", "feat: b"}, "v0.1.0"},
      {{"feat!: b", "fix: a"}, "v1.0.0"},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // A new root for each row keeps the messages of the rows before it out of the count.
    orphan("history-" + std::to_string(i));
    history(rows[i].messages);
    EXPECT_EQ(resolve("v~next"), rows[i].resolved) << i;
  }
}

TEST_F(TagShorthand, PreReleasesMoveWhateverTheCommitsSay) {
  git_ok(repo(), {"tag", "v1.2.3"});
  history({"feat!: big"});
  git_ok(repo(), {"tag", "v1.3.0-rc.1"});
  history({"feat!: bigger"});
  // 1.3.0-rc.1 is above 1.2.3, so it is the starting point. Despite the breaking commit after it,
  // the next one is rc.2 and not 2.0.0.
  EXPECT_EQ(resolve("v~next"), "v1.3.0-rc.2");
  struct Row {
    std::string pre;
    std::string next;
  };
  // The part after the last dot goes up by one if it is a number, and otherwise ".1" is added.
  // "rc1" is not a pure number, and the part after the dot in "rc." is empty. The largest 64-bit
  // value cannot go up and stays as it is.
  for (const Row& row : std::vector<Row>{{"rc.9", "rc.10"},
                                         {"beta", "beta.1"},
                                         {"rc1", "rc1.1"},
                                         {"1", "2"},
                                         {"rc.", "rc..1"},
                                         {"x.18446744073709551615", "x.18446744073709551615"}}) {
    EXPECT_EQ(next_tag_version({row.pre, 1, 2, 3}, VersionBump::Major).pre_release, row.next);
  }
}

TEST_F(TagShorthand, VersionsOrderAsSemanticVersionsDo) {
  // Ascending order, compared pair by pair. beta.2 is below beta.11 because numbers compare as
  // numbers, alpha.1 is below alpha.beta because numbers rank below words, and a pre-release is
  // below its release.
  const std::vector<std::string> ordered = {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta",
                                            "1.0.0-beta",  "1.0.0-beta.2",  "1.0.0-beta.11",
                                            "1.0.0-rc.1",  "1.0.0"};
  TagShorthandTemplate bare{"", ""};
  for (std::size_t i = 0; i + 1 < ordered.size(); ++i) {
    auto lower = parse_versioned_tag_name(bare, ordered[i]).value().version;
    auto higher = parse_versioned_tag_name(bare, ordered[i + 1]).value().version;
    EXPECT_LT(compare_versions(lower, higher), 0) << ordered[i];
    EXPECT_GT(compare_versions(higher, lower), 0) << ordered[i];
  }
  TagShorthandTemplate v{"v", ""};
  // A version needs exactly three numbers; an empty pre-release or a build part makes the name no
  // version at all.
  for (const std::string ignored : {"v1.2", "v1.2.3.4", "v1.2.3-", "v1.x.3", "v1.2.3+build"}) {
    EXPECT_FALSE(parse_versioned_tag_name(v, ignored)) << ignored;
  }
  // Outer blanks are dropped, but the name keeps its leading zero while the parsed number is 1.
  auto spaced = parse_versioned_tag_name(v, "  v01.2.3 ").value();
  EXPECT_EQ(spaced.name, "v01.2.3");
  EXPECT_EQ(spaced.version, (SemanticVersion{std::nullopt, 1, 2, 3}));
  // The "~+" further left is no marker here and stays in the prefix.
  auto split = split_tag_shorthand("a~+b~next").value();
  EXPECT_EQ(split, (TagShorthandTemplate{"a~+b", ""}));
}

TEST_F(TagShorthand, AScopedPrefixCountsOnlyItsScope) {
  git_ok(repo(), {"tag", "api/1.4.0"});
  git_ok(repo(), {"tag", "web/2.0.0"});
  TagShorthandTemplate api{"api/", ""};
  struct Row {
    std::string message;
    VersionBump bump;
  };
  // A message for another scope, or with an empty or unclosed one, gives just a patch step, even
  // when marked as breaking. Messages without a scope count for every prefix.
  for (const Row& row : std::vector<Row>{{"feat(api): x", VersionBump::Minor},
                                         {"feat(web): x", VersionBump::Patch},
                                         {"feat: x", VersionBump::Minor},
                                         {"fix(web)!: x", VersionBump::Patch},
                                         {"fix(api)!: x", VersionBump::Major},
                                         {"feat!: x", VersionBump::Major},
                                         {"feat(): x", VersionBump::Patch},
                                         {"feat(api: x", VersionBump::Patch},
                                         {"no colon", VersionBump::Patch}}) {
    EXPECT_EQ(message_bump(row.message, api), row.bump) << row.message;
  }
  history({"feat(web): x"});
  EXPECT_EQ(resolve("api/~next"), "api/1.4.1");
  history({"feat(api): y"});
  // No tag was made in between, so this starts from api/1.4.0 again: one minor step gives 1.5.0.
  // web/2.0.0 has another prefix and plays no part.
  EXPECT_EQ(resolve("api/~next"), "api/1.5.0");
}

TEST_F(TagShorthand, SuffixesAndInvalidNames) {
  git_ok(repo(), {"tag", "v1.2.3-hotfix"});
  git_ok(repo(), {"tag", "v9.0.0"});
  history({"fix: a"});
  // v9.0.0 lacks the suffix, so it is passed over. As the suffix belongs to the shorthand,
  // "hotfix" is not counted up like a pre-release.
  EXPECT_EQ(resolve("v~next-hotfix"), "v1.2.4-hotfix");
  // No tag has this prefix, so the version is 0.0.1. The finished name is what gets checked, and
  // its space makes it invalid.
  EXPECT_EQ(resolve("my tag~next"), "Git failed: invalid tag name `my tag0.0.1`");
}

}  // namespace
}  // namespace vellumark
