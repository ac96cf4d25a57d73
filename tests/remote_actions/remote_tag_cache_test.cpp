#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "remote_actions/remote_tag_cache.h"
#include "support/temp_dir.h"

namespace vellumark {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

RemoteTagListing listing_with(const std::string& tag, const std::string& target) {
  RemoteTagListing listing;
  listing[tag].push_back(
      RemoteTagRecord{"origin", target, std::nullopt, std::nullopt, std::nullopt});
  return listing;
}

// A cache on a clock the test moves, whose refreshes are only recorded: the test stores for
// them when it wants.
class RemoteTagCacheTest : public ::testing::Test {
 protected:
  struct Started {
    fs::path path;
    fs::path key;
    RemoteTagRefreshToken token;
  };

  RemoteTagCache cache_{
      [this] { return now_; },
      [this](const fs::path& path, const fs::path& key, RemoteTagRefreshToken token) {
        started_.push_back({path, key, std::move(token)});
        return starts_succeed_;
      }};
  std::chrono::steady_clock::time_point now_{};
  std::vector<Started> started_;
  bool starts_succeed_ = true;
  testing::TempDir repo_;
};

TEST_F(RemoteTagCacheTest, TheFirstLookupStartsOneRefreshAndItsStoreIsServed) {
  EXPECT_TRUE(cache_.lookup(repo_.path()).empty());
  EXPECT_TRUE(cache_.lookup(repo_.path()).empty()) << "pending: nothing new starts";
  ASSERT_EQ(started_.size(), 1u);
  EXPECT_EQ(started_[0].path, repo_.path());
  EXPECT_EQ(started_[0].key, fs::canonical(repo_.path()));

  EXPECT_TRUE(cache_.store(repo_.path(), started_[0].token, listing_with("v1", "aaa")));
  EXPECT_FALSE(cache_.store(repo_.path(), started_[0].token, listing_with("v2", "bbb")))
      << "a marker is good for one store";
  RemoteTagListing served = cache_.lookup(repo_.path());
  ASSERT_EQ(served.size(), 1u);
  EXPECT_EQ(served.at("v1")[0].target, "aaa");
  EXPECT_EQ(started_.size(), 1u);
}

TEST_F(RemoteTagCacheTest, AnEntryIsReusedFor600Seconds) {
  cache_.lookup(repo_.path());
  ASSERT_TRUE(cache_.store(repo_.path(), started_.back().token, listing_with("v1", "aaa")));
  now_ += 599s;
  EXPECT_EQ(cache_.lookup(repo_.path()).count("v1"), 1u);
  EXPECT_EQ(started_.size(), 1u);
  now_ += 1s;
  EXPECT_EQ(cache_.lookup(repo_.path()).count("v1"), 1u) << "the old listing until the new one";
  EXPECT_EQ(started_.size(), 2u);
}

TEST_F(RemoteTagCacheTest, InvalidationAbandonsThePendingRefreshAndStartsAnotherAtOnce) {
  cache_.lookup(repo_.path());
  ASSERT_TRUE(cache_.store(repo_.path(), started_.back().token, listing_with("v1", "aaa")));
  now_ += 5s;
  cache_.invalidate(repo_.path());
  EXPECT_EQ(cache_.lookup(repo_.path()).count("v1"), 1u);
  ASSERT_EQ(started_.size(), 2u) << "stale at once";

  RemoteTagRefreshToken abandoned = started_.back().token;
  cache_.invalidate(repo_.path());
  EXPECT_FALSE(cache_.store(repo_.path(), abandoned, listing_with("late", "ccc")));
  EXPECT_EQ(cache_.lookup(repo_.path()).count("late"), 0u);
  EXPECT_EQ(started_.size(), 3u);
}

TEST_F(RemoteTagCacheTest, AFailedListingKeepsTheOldOneAndCountsAsARefresh) {
  cache_.lookup(repo_.path());
  ASSERT_TRUE(cache_.store(repo_.path(), started_.back().token, listing_with("v1", "aaa")));
  now_ += 600s;
  cache_.lookup(repo_.path());
  ASSERT_EQ(started_.size(), 2u);
  EXPECT_FALSE(cache_.store(repo_.path(), started_.back().token, std::nullopt));
  EXPECT_EQ(cache_.lookup(repo_.path()).count("v1"), 1u);
  now_ += 599s;
  cache_.lookup(repo_.path());
  EXPECT_EQ(started_.size(), 2u) << "the next refresh waits another 600 seconds";
}

TEST_F(RemoteTagCacheTest, ARefreshThatCannotStartDoesNotLeaveTheEntryPending) {
  starts_succeed_ = false;
  cache_.lookup(repo_.path());
  starts_succeed_ = true;
  cache_.lookup(repo_.path());
  EXPECT_EQ(started_.size(), 1u) << "counts as refreshed now";
  cache_.invalidate(repo_.path());
  cache_.lookup(repo_.path());
  EXPECT_EQ(started_.size(), 2u) << "not pending: an invalidation makes it stale";
}

TEST_F(RemoteTagCacheTest, SpellingsOfOnePathShareAnEntryAndUnknownPathsAreLeftAlone) {
  fs::create_directories(repo_.path() / "sub");
  fs::create_symlink(repo_.path(), repo_.path() / "sub" / "link");
  cache_.invalidate(repo_.path());  // no entry: nothing to do
  cache_.lookup(repo_.path() / "sub" / ".." / ".");
  ASSERT_EQ(started_.size(), 1u);
  ASSERT_TRUE(
      cache_.store(repo_.path() / "sub" / "link", started_[0].token, listing_with("v1", "aaa")));
  EXPECT_EQ(cache_.lookup(repo_.path()).count("v1"), 1u);
  EXPECT_EQ(started_.size(), 1u);

  fs::path missing = repo_.path() / "gone";
  EXPECT_EQ(remote_tag_cache_key(missing), missing) << "kept as given";
  cache_.lookup(missing);
  EXPECT_EQ(started_.back().key, missing);
}

}  // namespace
}  // namespace vellumark
