#pragma once

#include <cstddef>
#include <filesystem>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <utility>

namespace vellumark {

// What one repository keeps between calls: one value of each kind an area asks for, made on
// first use and shared by every call and background worker that holds the entry. A kind guards
// its own contents; the entry's lock covers only finding or making it, so that the areas' caches
// of one repository never wait for each other.
class RepositoryCache {
 public:
  template <class Kept>
  std::shared_ptr<Kept> get() {
    std::lock_guard guard(lock_);
    std::shared_ptr<void>& slot = slots_[std::type_index(typeid(Kept))];
    if (!slot) slot = std::make_shared<Kept>();
    return std::static_pointer_cast<Kept>(slot);
  }

 private:
  std::mutex lock_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> slots_;
};

// The caches of the repositories the program reads, by the repository path as a call names it.
// Beyond `kKeptRepositories` the one used longest ago leaves first; a call or worker that still
// holds its entry keeps it until it lets go.
class RepositoryCaches {
 public:
  // An entry per open tab and a few more.
  static constexpr std::size_t kKeptRepositories = 64;

  std::shared_ptr<RepositoryCache> of(const std::filesystem::path& repository) {
    std::lock_guard guard(lock_);
    const std::string& key = repository.native();
    if (auto found = index_.find(key); found != index_.end()) {
      order_.splice(order_.begin(), order_, found->second);
      return found->second->second;
    }
    order_.emplace_front(key, std::make_shared<RepositoryCache>());
    index_.emplace(key, order_.begin());
    if (order_.size() > kKeptRepositories) {
      index_.erase(order_.back().first);
      order_.pop_back();
    }
    return order_.front().second;
  }

 private:
  using Entry = std::pair<std::string, std::shared_ptr<RepositoryCache>>;
  std::mutex lock_;
  std::list<Entry> order_;
  std::unordered_map<std::string, std::list<Entry>::iterator> index_;
};

}  // namespace vellumark
