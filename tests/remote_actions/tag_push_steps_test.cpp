/*
 * Checks the steps that lead up to a tag push: splitting ref arguments into batches, reading tag
 * names from a remote listing, finding recent local tags, then resolving, validating and selecting
 * those to send. The first two tests work on plain strings. The others share a fixture that builds
 * a real repository with two packed tags of a known date. Time is passed in as a clock, so the
 * edge of the recent window is tested to the second.
 */
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "remote_actions/tag_push_steps.h"
#include "remote_fixture.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::git_ok;
using Strings = std::vector<std::string>;

// Every fixture commit and annotated tag is dated 2024-01-02T03:04:05Z.
constexpr std::int64_t kFixtureTime = 1'704'164'645;

std::vector<std::size_t> batch_sizes(const Result<ArgumentBatches>& batches) {
  std::vector<std::size_t> sizes;
  for (const auto& batch : *batches) sizes.push_back(batch.size());
  return sizes;
}

TEST(TagArgumentBatches, CloseAtTheArgumentCountOrTheByteBudget) {
  struct Row {
    std::string what;
    std::size_t count;
    std::size_t length;
    std::vector<std::size_t> sizes;
  };
  // 1,000 arguments of 100 bytes fill 12 batches of 79, which is 948, and leave 52 for the last.
  // The rows agree with a cost of three extra bytes per argument and a budget of 8,192: 79 * 103 =
  // 8,137 fits, 80 * 103 = 8,240 does not.
  std::vector<std::size_t> of_79(12, 79);
  of_79.push_back(1'000 - 12 * 79);
  // At 20 bytes each the count closes the batch first. No arguments give no batches, rather than
  // one empty batch.
  const std::vector<Row> rows = {
      {"nothing", 0, 20, {}},
      {"short arguments stop at 128", 200, 20, {128, 72}},
      {"long arguments stop at the bytes", 1'000, 100, of_79},
      {"the longest argument fits alone", 1, 8'189, {1}},
      {"two of the longest take a batch each", 2, 8'189, {1, 1}},
  };
  for (const Row& row : rows) {
    Result<ArgumentBatches> batches =
        batch_tag_arguments(Strings(row.count, std::string(row.length, 'a')));
    ASSERT_TRUE(batches) << row.what;
    EXPECT_EQ(batch_sizes(batches), row.sizes) << row.what;
  }
  // One byte past the longest that fits alone refuses the whole call, although the first argument
  // would fit.
  Result<ArgumentBatches> too_long =
      batch_tag_arguments({"refs/tags/short", std::string(8'190, 'a')});
  ASSERT_FALSE(too_long);
  EXPECT_EQ(too_long.error().text(), "Git failed: A tag argument is too long to reconcile safely.");
}

TEST(RemoteTagNames, TakeTagRefsAndLeavePeeledAndOtherLinesOut) {
  const std::string listed =
      "1111111111111111111111111111111111111111\trefs/tags/v1\n"
      "2222222222222222222222222222222222222222\trefs/tags/v1^{}\n"
      "3333333333333333333333333333333333333333\trefs/heads/main\n"
      "4444444444444444444444444444444444444444\trefs/tags/release/2.0\r\n"
      "just-one-word\n"
      "\n";
  EXPECT_EQ(collect_remote_tag_names(listed), (std::set<std::string>{"release/2.0", "v1"}));
}

class RecentLocalTags : public testing::IsolatedGitLogTest {
 protected:
  // Packing removes the loose ref files, whose modification times would be the real time of the
  // run and would compete with the fixed creator dates.
  void SetUp() override {
    IsolatedGitLogTest::SetUp();
    fixture_.emplace(work_.path());
    git_ok(repo(), {"tag", "-a", "-m", "annotated", "annotated"});
    git_ok(repo(), {"tag", "light"});
    git_ok(repo(), {"pack-refs", "--all"});
  }
  fs::path repo() const { return fixture_->repo(); }

  Strings recent_at(std::int64_t now) {
    auto clock = [now] { return std::chrono::system_clock::time_point(std::chrono::seconds(now)); };
    Result<std::vector<RecentTag>> tags = list_recent_local_tags(repo(), clock);
    EXPECT_TRUE(tags) << tags.error().text();
    Strings names;
    for (const RecentTag& tag : *tags) names.push_back(tag.name);
    return names;
  }

  std::optional<testing::RemoteFixture> fixture_;
};

TEST_F(RecentLocalTags, CountTheLaterOfTheCreatorDateAndTheLooseRefFile) {
  // Packed, so only the creator dates count.
  EXPECT_EQ(recent_at(kFixtureTime + std::int64_t{59} * 60), (Strings{"annotated", "light"}));
  // The window includes its edge: a tag 3,600 seconds old is recent, one of 3,601 is not.
  EXPECT_EQ(recent_at(kFixtureTime + 3'600), (Strings{"annotated", "light"}));
  EXPECT_EQ(recent_at(kFixtureTime + 3'601), Strings{});

  // A year on, a loose ref written a minute ago makes an old tag recent.
  const std::int64_t year_on = kFixtureTime + std::int64_t{365} * 24 * 3'600;
  // The tagged commit is a year old by this clock, so only the time of the ref file can make the
  // tag recent. The two packed tags stay out.
  git_ok(repo(), {"tag", "rewritten", "main"});
  fs::path loose = repo() / ".git" / "refs" / "tags" / "rewritten";
  ASSERT_TRUE(fs::exists(loose));
  auto minute_ago = std::chrono::system_clock::time_point(std::chrono::seconds(year_on - 60));
  fs::last_write_time(loose, std::chrono::file_clock::from_sys(minute_ago));
  EXPECT_EQ(recent_at(year_on), Strings{"rewritten"});
}

TEST_F(RecentLocalTags, ATagGoneBeforeThePushIsRefusedByName) {
  // One missing name fails the whole request, though `light` resolves.
  Result<std::vector<TagPushTarget>> resolved = resolve_tag_push_targets(repo(), {"light", "gone"});
  ASSERT_FALSE(resolved);
  EXPECT_EQ(resolved.error().text(),
            "Git failed: Local tag `gone` changed or disappeared before pushing.");
  resolved = resolve_tag_push_targets(repo(), {"light"});
  ASSERT_TRUE(resolved) << resolved.error().text();
  EXPECT_EQ(resolved->front().object, fixture_->commit_of(repo(), "main"));
}

TEST_F(RecentLocalTags, TagNamesAreCheckedAsReferencesAndNeverAsOptions) {
  for (const std::string& name : Strings{"v1:path", "v1^{tree}", "-v1", "a..b", ""}) {
    Result<void> checked = check_tag_ref_name(repo(), name);
    ASSERT_FALSE(checked) << name;
    EXPECT_EQ(checked.error().text(), "Git failed: invalid tag name `" + name + "`");
  }
  EXPECT_TRUE(check_tag_ref_name(repo(), "release/1.0"));
}

// A remote with two push URLs: a tag one of them lacks, or holds at another object, is pushed.
TEST_F(RecentLocalTags, ATagIsSelectedWhenAnyPushUrlLacksIt) {
  const fs::path origin = fixture_->origin();
  const fs::path backup = fixture_->backup();
  // Once a push URL is set, git stops pushing to the fetch URL, so origin must be added too.
  git_ok(repo(), {"config", "--add", "remote.origin.pushurl", origin.string()});
  git_ok(repo(), {"config", "--add", "remote.origin.pushurl", backup.string()});
  git_ok(repo(), {"push", "-q", origin.string(), "refs/tags/light", "refs/tags/annotated"});
  git_ok(repo(), {"push", "-q", backup.string(), "refs/tags/annotated"});
  std::string annotated = fixture_->commit_of(repo(), "refs/tags/annotated");
  std::string commit = fixture_->commit_of(repo(), "main");
  // `light` is on origin alone, `annotated` on both and `nowhere` on neither. `nowhere` is no
  // local tag either, so the selection works from the names and objects it is given.
  std::vector<TagPushTarget> targets = {
      {"light", commit}, {"annotated", annotated}, {"nowhere", commit}};
  Result<std::vector<TagPushTarget>> selected = select_tags_to_push(repo(), "origin", targets);
  ASSERT_TRUE(selected) << selected.error().text();
  EXPECT_EQ(*selected, (std::vector<TagPushTarget>{{"light", commit}, {"nowhere", commit}}));

  // Held everywhere, but at another object: pushed too.
  std::vector<TagPushTarget> moved = {{"annotated", commit}};
  // Both push URLs hold the annotated tag's own object, while this target asks for the commit, so
  // the name matches and the id does not.
  selected = select_tags_to_push(repo(), "origin", moved);
  ASSERT_TRUE(selected) << selected.error().text();
  EXPECT_EQ(*selected, moved);
}

}  // namespace
}  // namespace vellumark
