/*
 * Lets one thread ask a git operation running on another to stop. Registering hands the operation
 * a shared atomic flag and keeps a second reference in a mutex-guarded map; cancelling finds the
 * flag there and sets it, and unregistering drops the map's reference only.
 */
#include "git_command/git_operation_registry.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "git_command/operation_log.h"

namespace vellumark {
namespace {

struct Registry {
  std::mutex lock;
  std::map<std::pair<std::string, std::uint64_t>, CancellationFlag> flags;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

}  // namespace

CancellationFlag register_git_operation(const std::filesystem::path& path, std::uint64_t id) {
  auto flag = std::make_shared<std::atomic<bool>>(false);
  Registry& r = registry();
  std::lock_guard guard(r.lock);
  // Registering the same path and id again replaces the flag, after which the earlier one can no
  // longer be reached from here.
  r.flags[{repository_text(path), id}] = flag;
  return flag;
}

void unregister_git_operation(const std::filesystem::path& path, std::uint64_t id) {
  Registry& r = registry();
  std::lock_guard guard(r.lock);
  // Erasing a key that is absent does nothing, so a second call is harmless.
  r.flags.erase({repository_text(path), id});
}

bool cancel_registered_git_operation(const std::filesystem::path& path, std::uint64_t id) {
  CancellationFlag flag;
  {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    auto found = r.flags.find({repository_text(path), id});
    if (found == r.flags.end()) return false;
    // The copy keeps the flag alive after the lock is released, even if the operation unregisters
    // before the store below.
    flag = found->second;
  }
  flag->store(true);
  return true;
}

bool cancel_git_operations_for_path(const std::filesystem::path& path) {
  std::vector<CancellationFlag> found;
  {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    // The map is ordered by path text and id, but this compares every entry and collects the
    // matches, whatever their ids.
    std::string text = repository_text(path);
    for (const auto& [key, flag] : r.flags) {
      if (key.first == text) found.push_back(flag);
    }
  }
  for (const CancellationFlag& flag : found) flag->store(true);
  return !found.empty();
}

}  // namespace vellumark
