#pragma once

// Reads of a long walk's commits by id, spread over a few readers by range of id.
//
// A git that looks ids up maps every page of the pack index they fall in: for a history of a
// few million objects that is a hundred megabytes and more in each reader, whatever the
// number of ids. A reader given the ids of one range of first bytes maps only that range's
// slice of the index. With more ranges than readers at once, the readers running together map
// only a share of it: a few megabytes each rather than the whole index between them. Each
// range has at most one read running; its next batch starts as soon as its last one ends and
// a reader is free, and what the reads answer is handed on in walk order.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "errors/app_error.h"
#include "history/listed_ids.h"
#include "lib/run_beside.h"
#include "text/ascii_case.h"

namespace vellumark {

// The range (0 to `ranges` - 1) an id's first byte falls in; 0 for text that is no id.
inline std::size_t id_range(std::string_view id, std::size_t ranges) {
  if (id.size() < 2) return 0;
  const int high = text::ascii_hex_value(id[0]);
  const int low = text::ascii_hex_value(id[1]);
  if (high < 0 || low < 0) return 0;
  const int first_byte = high * 16 + low;
  return static_cast<std::size_t>(first_byte) * ranges / 256;
}

struct RangeReadShape {
  std::size_t ranges;       // ranges of first bytes, a read at most running in each
  std::size_t batch;        // ids a read takes
  std::size_t readers = 0;  // reads at most at once; 0 for one a range
};

// `walk` hands each id of the walk, in order, to the function it is given. `read` answers
// items for some of a batch's ids (in the batch's order, one an id at most, each telling its
// id by `id_of`); it runs on threads of its own. The items go to `hand_on` in walk order, on
// the walking thread.
template <typename Item>
class RangeReads {
 public:
  using IdSink = std::function<Result<void>(std::string_view id)>;
  using Walk = std::function<Result<void>(const IdSink& take)>;
  using Read = std::function<Result<std::vector<Item>>(const ListedIds& ids)>;
  using IdOf = std::function<std::string_view(const Item&)>;
  using HandOn = std::function<Result<void>(Item&&)>;

  RangeReads(RangeReadShape shape, Read read, IdOf id_of, HandOn hand_on)
      : shape_{std::max<std::size_t>(shape.ranges, 1), std::max<std::size_t>(shape.batch, 1),
               shape.readers == 0 ? std::max<std::size_t>(shape.ranges, 1) : shape.readers},
        read_(std::move(read)),
        id_of_(std::move(id_of)),
        hand_on_(std::move(hand_on)),
        ranges_(shape_.ranges) {}

  Result<void> run(const Walk& walk) {
    VM_TRY(walk([&](std::string_view id) -> Result<void> {
      std::size_t range = id_range(id, shape_.ranges);
      Range& its = ranges_[range];
      if (!its.pending.add(id))
        return std::unexpected(AppError::git_failed("unexpected commit history output"));
      walked_.push_back(static_cast<std::uint16_t>(range));
      if (!its.busy && its.pending.size() >= shape_.batch) start(range);
      // Ids walked but not yet handed on are held; past a few batches a range, the walk waits
      // for the reads.
      while (walked_.size() >= 2 * shape_.ranges * shape_.batch) VM_TRY(wait_for_reads());
      return {};
    }));
    walk_ended_ = true;
    for (std::size_t range = 0; range < ranges_.size(); ++range)
      if (!ranges_[range].busy && !ranges_[range].pending.empty()) start(range);
    while (!walked_.empty()) VM_TRY(wait_for_reads());
    return {};
  }

 private:
  struct Range {
    ListedIds pending;                               // walked, not yet given to a read
    std::size_t sent = 0;                            // ids of the range given to reads so far
    std::size_t read = 0;                            // of them, those whose reads have ended
    std::size_t settled = 0;                         // of them, those handed on or answered nothing
    bool busy = false;                               // a read running, or waiting for a reader
    std::deque<std::pair<std::size_t, Item>> ready;  // by place among the range's ids
  };
  struct Answer {
    std::size_t range;
    std::size_t ids;
    Result<std::vector<std::pair<std::size_t, Item>>> items;
  };

  // The items of a read placed among the range's ids, the first of the batch being `first`.
  Result<std::vector<std::pair<std::size_t, Item>>> placed(const ListedIds& batch,
                                                           std::size_t first) const {
    std::vector<Item> items = VM_TRY(read_(batch));
    std::vector<std::string_view> ids = batch.ids();
    std::vector<std::pair<std::size_t, Item>> placed;
    placed.reserve(items.size());
    for (std::size_t i = 0; i < ids.size() && placed.size() < items.size(); ++i)
      if (id_of_(items[placed.size()]) == ids[i])
        placed.emplace_back(first + i, std::move(items[placed.size()]));
    if (placed.size() != items.size())
      return std::unexpected(AppError::git_failed("unexpected commit history output"));
    return placed;
  }

  // Marks the range busy and starts its read, or queues it while every reader is taken.
  void start(std::size_t range) {
    ranges_[range].busy = true;
    if (running_ >= shape_.readers) {
      waiting_.push_back(range);
      return;
    }
    launch(range);
  }

  // Starts queued reads while readers are free, the range the oldest walked id waits for first.
  void launch_waiting() {
    while (running_ < shape_.readers && !waiting_.empty()) {
      const std::size_t oldest = walked_.empty() ? 0 : walked_.front();
      auto next = std::find(waiting_.begin(), waiting_.end(), oldest);
      if (next == waiting_.end()) next = waiting_.begin();
      const std::size_t range = *next;
      waiting_.erase(next);
      launch(range);
    }
  }

  void launch(std::size_t range) {
    Range& its = ranges_[range];
    ++running_;
    ListedIds ids = std::exchange(its.pending, {});
    const std::size_t first = std::exchange(its.sent, its.sent + ids.size());
    std::future<void> read = start_beside([this, range, first, ids = std::move(ids)] {
      auto items = placed(ids, first);
      std::lock_guard lock(mutex_);
      answers_.push_back({range, ids.size(), std::move(items)});
      answered_.notify_one();
    });
    // Where no thread could be had, the read runs here and now: nothing else would run it.
    if (read.wait_for(std::chrono::seconds(0)) == std::future_status::deferred)
      read.get();
    else
      reads_.push_back(std::move(read));
  }

  // Hands on what the ended reads allow; if that is nothing, waits for a read to end.
  Result<void> wait_for_reads() {
    if (VM_TRY(hand_on_ready())) return {};
    // The oldest id waits for its range's read: start one if the range held back a short batch.
    if (!ranges_[walked_.front()].busy) start(walked_.front());
    std::vector<Answer> answers;
    {
      std::unique_lock lock(mutex_);
      answered_.wait(lock, [&] { return !answers_.empty(); });
      answers.swap(answers_);
    }
    running_ -= answers.size();
    for (Answer& answer : answers) {
      Range& its = ranges_[answer.range];
      if (!answer.items) return std::unexpected(std::move(answer.items).error());
      for (auto& item : *answer.items) its.ready.push_back(std::move(item));
      its.read += answer.ids;
      its.busy = false;
      if (!its.pending.empty() && (walk_ended_ || its.pending.size() >= shape_.batch))
        start(answer.range);
    }
    launch_waiting();
    std::erase_if(reads_, [](std::future<void>& read) {
      return read.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    VM_TRY(hand_on_ready());
    return {};
  }

  // True when at least one walked id was settled.
  Result<bool> hand_on_ready() {
    bool any = false;
    while (!walked_.empty()) {
      Range& its = ranges_[walked_.front()];
      if (its.settled >= its.read) break;
      if (!its.ready.empty() && its.ready.front().first == its.settled) {
        VM_TRY(hand_on_(std::move(its.ready.front().second)));
        its.ready.pop_front();
      }
      ++its.settled;
      walked_.pop_front();
      any = true;
    }
    return any;
  }

  RangeReadShape shape_;
  Read read_;
  IdOf id_of_;
  HandOn hand_on_;
  std::vector<Range> ranges_;
  std::deque<std::uint16_t> walked_;  // the range of each id walked and not yet settled
  std::deque<std::size_t> waiting_;   // busy ranges whose reads wait for a reader, in turn
  std::size_t running_ = 0;           // reads started and not yet answered
  bool walk_ended_ = false;
  std::mutex mutex_;
  std::condition_variable answered_;
  std::vector<Answer> answers_;
  // Last, so that they are waited for before anything a read touches goes.
  std::vector<std::future<void>> reads_;
};

}  // namespace vellumark
