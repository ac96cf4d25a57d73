#include "git_command/porcelain_fallback.h"

#include <atomic>

#include "git_command/tool_search_path.h"

namespace vellumark {
namespace {

// Zero while v2 is in use; once a git refused v2, the tool configuration generation of that
// read plus one, so that a later generation forgets it.
std::atomic<std::uint64_t> fallback{0};

}  // namespace

bool porcelain_v1_fallback_holds_for(std::uint64_t generation) {
  return fallback.load(std::memory_order_relaxed) == generation + 1;
}

bool porcelain_v1_fallback_active() {
  return porcelain_v1_fallback_holds_for(tool_configuration_generation());
}

void note_porcelain_v1_fallback(std::uint64_t generation) {
  fallback.store(generation + 1, std::memory_order_relaxed);
}

void reset_porcelain_v1_fallback() { fallback.store(0, std::memory_order_relaxed); }

}  // namespace vellumark
