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
//
// A writer waits a bounded time and then refuses, saying who is busy: a change that hangs in
// another window never leaves this one waiting without a word.

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "errors/app_error.h"

namespace vellumark {

struct SharedWriteFile;

// Longer than a local change takes, short enough that a waiting window does not look hung.
inline constexpr std::chrono::steady_clock::duration kRepositoryWriteWait = std::chrono::minutes(1);

inline constexpr std::string_view kWriterInThisProcess =
    "another change to this repository is still running; try again when it has finished";
inline constexpr std::string_view kWriterInAnotherProcess =
    "another Vellumark is changing this repository; try again when it has finished";

class RepositoryWriteLock {
 public:
  // Waits until no other holder of this repository's lock is left, in this process or another;
  // past `wait` it refuses with kWriterInThisProcess or kWriterInAnotherProcess.
  static Result<RepositoryWriteLock> acquire(
      const std::filesystem::path& repository,
      std::chrono::steady_clock::duration wait = kRepositoryWriteWait);
  RepositoryWriteLock(RepositoryWriteLock&&) noexcept = default;
  RepositoryWriteLock& operator=(RepositoryWriteLock&&) = delete;
  RepositoryWriteLock(const RepositoryWriteLock&) = delete;
  RepositoryWriteLock& operator=(const RepositoryWriteLock&) = delete;
  ~RepositoryWriteLock();

 private:
  RepositoryWriteLock() = default;

  std::shared_ptr<std::timed_mutex> mutex_;
  std::unique_lock<std::timed_mutex> held_;
  std::shared_ptr<SharedWriteFile> file_;
};

// The common git directory the lock file of a path lies in, found the way git finds it (the
// path or a folder above it holds ".git", a folder or a "gitdir:" file, or is a git directory
// itself; a linked worktree's "commondir" leads to the main one); none outside a repository.
std::optional<std::filesystem::path> write_lock_folder(const std::filesystem::path& repository);

}  // namespace vellumark
