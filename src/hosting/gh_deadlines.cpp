/*
 * Keeps one process-wide override in an atomic, so it can be set while other threads start gh
 * runs.
 */
#include "hosting/gh_deadlines.h"

#include <atomic>

namespace vellumark::hosting {
namespace {

// Zero stands for no override.
std::atomic<GhDuration::rep> overridden{0};

}  // namespace

GhDuration gh_deadline(GhDuration fixed) {
  GhDuration::rep value = overridden.load();
  return value > 0 ? GhDuration(value) : fixed;
}

void override_gh_deadlines(std::optional<GhDuration> deadline) {
  // At least 1, as a stored 0 means no override.
  overridden.store(deadline ? std::max<GhDuration::rep>(deadline->count(), 1) : 0);
}

}  // namespace vellumark::hosting
