#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace vellumark {

// The advisory lock of one state file, held on its sibling "{name}.lock" for a whole
// read-modify-write, so that processes sharing the data folder never lose each other's changes.
// It is a write lock on the first byte of the lock file, owned by the open file (not by the
// process), so two threads or two processes that each acquire it exclude each other and a
// process that dies lets go of it. Not flock(): the operation log locks ranges of ids in the
// same file, and where flock() is carried out as a lock of the whole file (NFS) those ranges
// would block it. The lock file is created (with missing folders) and left in
// place. A thread must not acquire the lock of a file it already holds: it would wait for itself.
class StateFileLock {
 public:
  // Waits for the lock, the lock file opened as open_state_lock_file does.
  static std::expected<StateFileLock, std::string> acquire(const std::filesystem::path& file);

  StateFileLock(StateFileLock&& other) noexcept;
  StateFileLock& operator=(StateFileLock&&) = delete;
  StateFileLock(const StateFileLock&) = delete;
  ~StateFileLock();

  // The state file this lock guards.
  const std::filesystem::path& file() const { return file_; }

 private:
  StateFileLock(std::filesystem::path file, int fd) : file_(std::move(file)), fd_(fd) {}

  std::filesystem::path file_;
  int fd_ = -1;
};

// The lock file beside a state file: "{name}.lock".
std::filesystem::path state_lock_path(const std::filesystem::path& file);

// The lock file of a state file opened for reading and writing, created (with missing folders)
// when it is not there. Whatever else stands at its name (a folder, a link, a pipe) is set aside
// like an unreadable state file, with a diagnostics record, and a lock file takes its place: a
// blocked lock must not stop every command that needs the file. A failure names the file when
// its folder cannot be made, else the lock file, with both reasons when the blocker could not be
// set aside.
std::expected<int, std::string> open_state_lock_file(const std::filesystem::path& file);

// "{path}: {what went wrong}", with the path shown as UTF-8: the form of every state file error.
std::string state_file_error(const std::filesystem::path& path, std::string_view what);

}  // namespace vellumark
