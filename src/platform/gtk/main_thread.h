#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <type_traits>

namespace vellumark::platform::gtk {

// GTK and WebKit are touched only on the main thread, the one that runs the event loop.
void mark_main_thread();
bool on_main_thread();

// Runs the job on the main thread in a later turn of the event loop.
void post_to_main(std::function<void()> job);

// Runs the job on the main thread once `delay` has passed; never when the event loop has ended.
void post_to_main_after(std::chrono::milliseconds delay, std::function<void()> job);

// Runs the job on the main thread and waits for its result (at once when already there).
template <typename F>
auto run_on_main(F&& job) -> std::invoke_result_t<F> {
  using Result = std::invoke_result_t<F>;
  if (on_main_thread()) return job();
  auto task = std::make_shared<std::packaged_task<Result()>>(std::forward<F>(job));
  std::future<Result> result = task->get_future();
  post_to_main([task] { (*task)(); });
  return result.get();
}

}  // namespace vellumark::platform::gtk
