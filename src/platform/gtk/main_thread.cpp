/*
 * Queues jobs on GLib's default main context as heap-allocated functions, each run once and then
 * freed by its source.
 */
#include "platform/gtk/main_thread.h"

#include <glib.h>

#include <thread>

namespace vellumark::platform::gtk {
namespace {

// Until mark_main_thread runs, this id matches no thread, so on_main_thread is false everywhere.
std::thread::id& main_thread_id() {
  static std::thread::id id;
  return id;
}

gboolean run_posted(gpointer data) {
  auto* job = static_cast<std::function<void()>*>(data);
  (*job)();
  return G_SOURCE_REMOVE;
}

// Runs whenever the source is destroyed, even if the job never ran.
void free_posted(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void mark_main_thread() { main_thread_id() = std::this_thread::get_id(); }

bool on_main_thread() { return std::this_thread::get_id() == main_thread_id(); }

void post_to_main(std::function<void()> job) {
  // Default priority keeps jobs from waiting behind other sources, as the lower idle priority
  // would.
  g_idle_add_full(G_PRIORITY_DEFAULT, run_posted, new std::function<void()>(std::move(job)),
                  free_posted);
}

void post_to_main_after(std::chrono::milliseconds delay, std::function<void()> job) {
  g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()), run_posted,
                     new std::function<void()>(std::move(job)), free_posted);
}

}  // namespace vellumark::platform::gtk
