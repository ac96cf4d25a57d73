/*
 * Checks which tags found only on remotes are listed and what their entries contain. Local entries
 * and a map of remote copies go into remote_only_tag_entries, which returns one entry for each tag
 * name that no local tag has. The helpers build the smallest inputs for this, in memory.
 */
#include "references/remote_only_tags.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vellumark {
namespace {

// Each local tag sits at "aaa", so a test can give the remote copy an equal or a different commit.
ReferenceEntry local_tag(const std::string& name) {
  ReferenceEntry entry;
  entry.full_name = "refs/tags/" + name;
  entry.display_name = name;
  entry.kind = ReferenceKind::tag;
  entry.target = "aaa";
  return entry;
}

// Name and email are filled only along with a date, so a copy without one carries no metadata at
// all.
RemoteTagRecord copy(const std::string& remote, const std::string& target,
                     std::optional<std::int64_t> date = std::nullopt) {
  return RemoteTagRecord{remote, target, date,
                         date ? std::optional<std::string>("Ann") : std::nullopt,
                         date ? std::optional<std::string>("ann@x") : std::nullopt};
}

TEST(RemoteOnlyTags, OnlyTagsNoLocalTagNamesAreListedSortedAndHeldByEveryRemote) {
  // The kind is left at its default and not set to tag, so this entry must not hide the remote v9.
  ReferenceEntry branch;
  branch.full_name = "refs/heads/v9";
  branch.display_name = "v9";
  RemoteTagsMap remote_tags{
      {"v1", {copy("origin", "aaa")}},
      {"v3", {copy("upstream", "ccc", 30), copy("origin", "ddd", 40), copy("upstream", "ccc", 30)}},
      {"v2", {copy("upstream", "bbb", 20)}},
      {"v9", {copy("origin", "eee")}},
      {"empty", {}},
  };
  std::vector<ReferenceEntry> entries =
      remote_only_tag_entries({local_tag("v1"), branch}, remote_tags);
  // Five names go in: v1 is local and "empty" has no copy to describe, which leaves three, in name
  // order although the map lists v3 before v2.
  ASSERT_EQ(entries.size(), 3u);
  // A branch of the same name does not hide a tag; a local tag does.
  EXPECT_EQ(entries[0].display_name, "v2");
  EXPECT_EQ(entries[1].display_name, "v3");
  EXPECT_EQ(entries[2].display_name, "v9");

  const ReferenceEntry& v3 = entries[1];
  EXPECT_EQ(v3.full_name, "refs/tags/v3");
  EXPECT_EQ(v3.kind, ReferenceKind::tag);
  EXPECT_FALSE(v3.local);
  // Upstream holds v3 twice in the map but is named once, in the order of first appearance.
  EXPECT_EQ(v3.remote_names, (std::vector<std::string>{"upstream", "origin"}));
  // Origin's copy names the commit and the date, wherever it stands among the remotes.
  EXPECT_EQ(v3.target, "ddd");
  EXPECT_EQ(v3.tag_created_at, 40);
  EXPECT_EQ(v3.tag_author_name, "Ann");
  // A remote copy gives a single commit, which becomes the target, so nothing is left to peel.
  EXPECT_FALSE(v3.peeled_target.has_value());

  const ReferenceEntry& v2 = entries[0];
  EXPECT_EQ(v2.target, "bbb");
  EXPECT_EQ(v2.remote_names, (std::vector<std::string>{"upstream"}));
  // The only copy of v9 has no date, and none is made up for it.
  EXPECT_FALSE(entries[2].tag_created_at.has_value());
}

// The name alone decides: the local v1 is at "aaa" and the remote one at "zzz", yet it is not
// listed.
TEST(RemoteOnlyTags, NothingWhenEveryRemoteTagIsLocal) {
  EXPECT_TRUE(
      remote_only_tag_entries({local_tag("v1")}, {{"v1", {copy("origin", "zzz")}}}).empty());
  EXPECT_TRUE(remote_only_tag_entries({}, {}).empty());
}

}  // namespace
}  // namespace vellumark
