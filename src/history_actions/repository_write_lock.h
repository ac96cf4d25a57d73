#pragma once

// The backend's own guard against two writers of one repository: the executes of the commit
// actions and undo and redo take the repository's write lock for their whole work, so two of
// them on one repository run one after another even when the interface sends them at once.
// Plans and reads never take it.
//
// The lock holds across processes too (a second window, the developer tool): while any thread
// of this process holds a write lock of a repository, the process holds an advisory lock
// (flock) on "vellumark-write.lock" in the repository's common git directory, which every
// worktree of it shares. A writer of another process waits for it, then checks its plan's
// expected values as usual.

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

namespace vellumark {

struct SharedWriteFile;

class RepositoryWriteLock {
 public:
  // Waits until no other holder of this repository's lock is left, in this process or another.
  explicit RepositoryWriteLock(const std::filesystem::path& repository);
  ~RepositoryWriteLock();
  RepositoryWriteLock(const RepositoryWriteLock&) = delete;
  RepositoryWriteLock& operator=(const RepositoryWriteLock&) = delete;

 private:
  std::shared_ptr<std::mutex> mutex_;
  std::unique_lock<std::mutex> held_;
  std::shared_ptr<SharedWriteFile> file_;
};

// The common git directory the lock file of a path lies in, found the way git finds it (the
// path or a folder above it holds ".git", a folder or a "gitdir:" file, or is a git directory
// itself; a linked worktree's "commondir" leads to the main one); none outside a repository.
std::optional<std::filesystem::path> write_lock_folder(const std::filesystem::path& repository);

}  // namespace vellumark
