#include "history_actions/repository_write_lock.h"

#include <map>
#include <string>

#include "history_actions/repository_key.h"

namespace vellumark {
namespace {

// One mutex per repository key, kept for the process's life (a few per opened repository).
std::shared_ptr<std::mutex> repository_mutex(const std::string& key) {
  static std::mutex table_lock;
  static std::map<std::string, std::shared_ptr<std::mutex>, std::less<>> table;
  std::lock_guard guard(table_lock);
  auto& slot = table[key];
  if (!slot) slot = std::make_shared<std::mutex>();
  return slot;
}

}  // namespace

RepositoryWriteLock::RepositoryWriteLock(const std::filesystem::path& repository)
    : mutex_(repository_mutex(normalize_repository_key(repository))), held_(*mutex_) {}

}  // namespace vellumark
