// Reads spread over ranges of ids still hand their items on in walk order, whatever the
// number of ranges, readers, the batch size and which ids the reads answer; no more reads run
// at once than the readers allowed; a failed read or hand-on ends the whole.
#include "history/range_reads.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace vellumark {
namespace {

// Ids whose first bytes wander over the whole range, as hashes do.
std::vector<std::string> walk_ids(std::size_t count) {
  std::vector<std::string> ids;
  for (std::size_t i = 0; i < count; ++i) {
    char text[41];
    // Two hex digits and 38 decimal digits make the 40 characters of an id, and text has room for
    // the closing null. For i = 3 the first byte is (111 + 1) % 256 = 112, written 70. The decimal
    // part keeps ids unique and holds i.
    std::snprintf(text, sizeof text, "%02zx%038zu", (i * 37 + i / 3) % 256, i);
    ids.emplace_back(text);
  }
  return ids;
}

// Walks the ids through the reads.
Result<void> walk(RangeReads<std::string>& reads, const std::vector<std::string>& ids) {
  return reads.run([&](const RangeReads<std::string>::IdSink& take) -> Result<void> {
    for (const std::string& id : ids) VM_TRY(take(id));
    return {};
  });
}

struct ReadsRun {
  std::vector<std::string> handed;
  Result<void> result;
  std::size_t largest_read = 0;
  std::size_t most_at_once = 0;
};

// An answered id comes back as an item with "!" appended, so the callback that names an item's id
// has to cut the last character again. Where fails is given, it sees the whole batch and can turn
// the read into an error.
ReadsRun run_reads(const std::vector<std::string>& ids, RangeReadShape shape,
                   const std::function<bool(const std::string&)>& answers,
                   const std::function<bool(const std::vector<std::string>&)>& fails = {}) {
  ReadsRun run;
  std::atomic<std::size_t> largest{0};
  std::atomic<std::size_t> running{0};
  std::atomic<std::size_t> most{0};
  RangeReads<std::string> reads(
      shape,
      [&](const ListedIds& listed) -> Result<std::vector<std::string>> {
        const std::size_t now = ++running;
        // A failed exchange loads the newer peak into seen. A successful one leaves seen
        // unchanged, so another round follows, whose exchange fails, loads the peak and ends the
        // loop. A plain store could overwrite a higher peak set by another thread.
        for (std::size_t seen = most.load(); now > seen;) most.compare_exchange_weak(seen, now);
        // Long enough for the other ranges' reads to start beside this one where they may.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        --running;
        std::vector<std::string> batch;
        for (std::string_view id : listed.ids()) batch.emplace_back(id);
        for (std::size_t seen = largest.load(); batch.size() > seen;)
          largest.compare_exchange_weak(seen, batch.size());
        // Tested before the answer is built, so a failing read yields nothing of its batch, not
        // even the ids ahead of the one that made it fail.
        if (fails && fails(batch)) return std::unexpected(AppError::git_failed("read failed"));
        std::vector<std::string> kept;
        for (const std::string& id : batch)
          if (answers(id)) kept.push_back(id + "!");
        return kept;
      },
      [](const std::string& item) { return std::string_view(item).substr(0, item.size() - 1); },
      [&](std::string&& item) -> Result<void> {
        run.handed.push_back(std::move(item));
        return {};
      });
  run.result = walk(reads, ids);
  run.largest_read = largest.load();
  run.most_at_once = most.load();
  return run;
}

TEST(RangeReads, ItemsComeInWalkOrderForEveryShape) {
  struct Case {
    std::size_t ids;
    RangeReadShape shape;
    int keep_every;  // 0 keeps none
  };
  // A shape reads as ranges, batch, readers: {8, 16, 2} is 8 ranges in batches of 16 with 2 reads
  // at once.
  const Case cases[] = {
      {0, {4, 8}, 1},
      {1, {4, 8}, 1},
      {1000, {1, 1000}, 1},
      {1000, {3, 7}, 1},
      {1000, {8, 1}, 1},
      {1000, {8, 64}, 3},
      {1000, {5, 16}, 0},
      {2048, {256, 4}, 2},
      {999, {7, 5000}, 1},
      // More ranges than reads at once.
      {1000, {8, 16, 2}, 1},
      {3000, {32, 8, 3}, 2},
      {500, {16, 4, 1}, 1},
      {2048, {256, 4, 5}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.ids) + " ids, " + std::to_string(c.shape.ranges) + " ranges, " +
                 std::to_string(c.shape.readers) + " readers, batches of " +
                 std::to_string(c.shape.batch) + ", keep every " + std::to_string(c.keep_every));
    std::vector<std::string> ids = walk_ids(c.ids);
    std::vector<std::string> expected;
    // The index is read back from the id's decimal part. With keep_every 3, indexes 0, 3, 6 and so
    // on stay, 334 of 1000. Zero is tested first because it cannot be a divisor.
    for (std::size_t i = 0; i < ids.size(); ++i)
      if (c.keep_every != 0 && std::stoull(ids[i].substr(2)) % c.keep_every == 0)
        expected.push_back(ids[i] + "!");
    ReadsRun run = run_reads(ids, c.shape, [&](const std::string& id) {
      return c.keep_every != 0 && std::stoull(id.substr(2)) % c.keep_every == 0;
    });
    ASSERT_TRUE(run.result) << run.result.error().text();
    EXPECT_EQ(run.handed, expected);
    // One read may hold more ids than a batch, up to twice the batch times the ranges: {3, 7}
    // allows 7 * 2 * 3 = 42.
    EXPECT_LE(run.largest_read, std::max<std::size_t>(c.shape.batch, 1) * 2 * c.shape.ranges);
    EXPECT_LE(run.most_at_once, c.shape.readers == 0 ? c.shape.ranges : c.shape.readers);
  }
}

TEST(RangeReads, AFailedReadEndsTheWalkWithItsError) {
  std::vector<std::string> ids = walk_ids(500);
  ReadsRun run = run_reads(
      ids, {4, 10}, [](const std::string&) { return true; },
      [&](const std::vector<std::string>& batch) {
        return std::find(batch.begin(), batch.end(), ids[321]) != batch.end();
      });
  ASSERT_FALSE(run.result);
  EXPECT_EQ(run.result.error().text(), "Git failed: read failed");
  // Items 0 to 320 precede the failing id in the walk, so 321 is the most that can be handed on in
  // order; fewer passes too.
  EXPECT_LE(run.handed.size(), 321u);
}

TEST(RangeReads, AFailedHandOnOrAnUnaskedItemEndsTheWalk) {
  std::vector<std::string> ids = walk_ids(300);
  std::size_t handed = 0;
  RangeReads<std::string> stopping(
      {3, 4},
      [](const ListedIds& batch) -> Result<std::vector<std::string>> {
        std::vector<std::string_view> ids = batch.ids();
        return std::vector<std::string>(ids.begin(), ids.end());
      },
      [](const std::string& id) { return std::string_view(id); },
      [&](std::string&&) -> Result<void> {
        // Compared with == so that a further call would succeed and raise the count: ending at
        // exactly 50 shows that no item followed the failure.
        if (++handed == 50) return std::unexpected(AppError::git_failed("consumer stopped"));
        return {};
      });
  Result<void> stopped = walk(stopping, ids);
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().text(), "Git failed: consumer stopped");
  EXPECT_EQ(handed, 50u);

  auto stray_reads = [] {
    return RangeReads<std::string>(
        {3, 4},
        [](const ListedIds& batch) -> Result<std::vector<std::string>> {
          std::vector<std::string> answered;
          for (std::string_view id : batch.ids()) answered.emplace_back(id);
          // One item beyond the ids asked for, placed last so that the answer is right up to that
          // point.
          answered.push_back("not asked");
          return answered;
        },
        [](const std::string& id) { return std::string_view(id); },
        [](std::string&&) -> Result<void> { return {}; });
  };
  RangeReads<std::string> stray = stray_reads();
  Result<void> refused = walk(stray, ids);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "Git failed: unexpected commit history output");

  RangeReads<std::string> fresh = stray_reads();
  Result<void> not_an_id = walk(fresh, {"-all"});
  ASSERT_FALSE(not_an_id);
  EXPECT_EQ(not_an_id.error().text(), "Git failed: unexpected commit history output");
}

// The expected values agree with first byte * ranges / 256, rounded down: 1f gives 31 * 8 / 256 =
// 0, 20 gives 1, and FF over 3 ranges gives 2. Text without two leading hex digits falls in range
// 0.
TEST(RangeReads, IdsFallInRangesByTheirFirstByte) {
  EXPECT_EQ(id_range("00ff", 8), 0u);
  EXPECT_EQ(id_range("1f00", 8), 0u);
  EXPECT_EQ(id_range("20", 8), 1u);
  EXPECT_EQ(id_range("ff", 8), 7u);
  EXPECT_EQ(id_range("FF", 3), 2u);
  EXPECT_EQ(id_range("zz", 8), 0u);
  EXPECT_EQ(id_range("f", 8), 0u);
}

}  // namespace
}  // namespace vellumark
