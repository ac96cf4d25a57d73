#pragma once

// The backend's own guard against two writers of one repository: the executes of the commit
// actions and undo and redo take the repository's write lock for their whole work, so two of
// them on one repository run one after another even when the interface sends them at once.
// Plans and reads never take it.

#include <filesystem>
#include <memory>
#include <mutex>

namespace vellumark {

class RepositoryWriteLock {
 public:
  // Waits until no other holder of this repository's lock is left.
  explicit RepositoryWriteLock(const std::filesystem::path& repository);
  RepositoryWriteLock(const RepositoryWriteLock&) = delete;
  RepositoryWriteLock& operator=(const RepositoryWriteLock&) = delete;

 private:
  std::shared_ptr<std::mutex> mutex_;
  std::unique_lock<std::mutex> held_;
};

}  // namespace vellumark
