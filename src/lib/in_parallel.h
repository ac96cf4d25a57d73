#pragma once

#include <algorithm>
#include <cstddef>
#include <expected>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace vellumark {

// Runs `work(worker, first, last)` over `count` items split into contiguous shares, one thread
// per share: at most `most_workers` of them and never more than the machine has cores. The
// answer (an expected-like outcome) is the first failed share's in item order, else success.
template <typename Work>
auto in_parallel(std::size_t count, unsigned most_workers, Work&& work)
    -> decltype(work(std::size_t{}, std::size_t{}, std::size_t{})) {
  using Outcome = decltype(work(std::size_t{}, std::size_t{}, std::size_t{}));
  unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  std::size_t workers = std::min<std::size_t>({cores, most_workers, count});
  if (workers <= 1) return count == 0 ? Outcome() : work(0, 0, count);
  std::vector<Outcome> outcomes(workers);
  std::vector<std::thread> threads;
  threads.reserve(workers);
  for (std::size_t w = 0; w < workers; ++w) {
    std::size_t first = count * w / workers;
    std::size_t last = count * (w + 1) / workers;
    try {
      threads.emplace_back([&, w, first, last] { outcomes[w] = work(w, first, last); });
    } catch (const std::system_error&) {
      outcomes[w] = work(w, first, last);  // no thread to be had: here, then
    }
  }
  for (std::thread& thread : threads) thread.join();
  for (Outcome& outcome : outcomes)
    if (!outcome) return std::move(outcome);
  return Outcome();
}

// `answer(i)` for every i below `count`, side by side as above: all the answers in item order,
// or the first failure. Each share writes slots of its own (never the bits of one vector<bool>).
template <typename Answer>
auto answers_in_parallel(std::size_t count, unsigned most_workers, Answer&& answer)
    -> std::expected<std::vector<typename decltype(answer(std::size_t{}))::value_type>,
                     typename decltype(answer(std::size_t{}))::error_type> {
  using One = decltype(answer(std::size_t{}));
  using Value = typename One::value_type;
  using Error = typename One::error_type;
  std::vector<std::optional<Value>> slots(count);
  auto shared = in_parallel(
      count, most_workers,
      [&](std::size_t, std::size_t first, std::size_t last) -> std::expected<void, Error> {
        for (std::size_t i = first; i < last; ++i) {
          One one = answer(i);
          if (!one) return std::unexpected(std::move(one.error()));
          slots[i].emplace(std::move(*one));
        }
        return {};
      });
  if (!shared) return std::unexpected(std::move(shared.error()));
  std::vector<Value> answers;
  answers.reserve(count);
  for (std::optional<Value>& slot : slots) answers.push_back(std::move(*slot));
  return answers;
}

}  // namespace vellumark
