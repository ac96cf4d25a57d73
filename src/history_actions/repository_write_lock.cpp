#include "history_actions/repository_write_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "errors/try.h"
#include "history_actions/repository_key.h"
#include "platform/unique_fd.h"
#include "text/unicode_space.h"

namespace vellumark {

// The flock of one common git directory, shared by every holder of this process: flock
// belongs to an open file, so a second open in the same process would wait on the first.
struct SharedWriteFile {
  // Held only while the first holder waits for the flock.
  std::timed_mutex lock;
  std::size_t holders = 0;
  platform::UniqueFd fd;

  Result<void> take(const std::filesystem::path& file,
                    std::chrono::steady_clock::time_point deadline);
  void give_back();
};

namespace {

// One mutex per repository key, kept for the process's life (a few per opened repository).
std::shared_ptr<std::timed_mutex> repository_mutex(const std::string& key) {
  static std::mutex table_lock;
  static std::map<std::string, std::shared_ptr<std::timed_mutex>, std::less<>> table;
  std::lock_guard guard(table_lock);
  auto& slot = table[key];
  if (!slot) slot = std::make_shared<std::timed_mutex>();
  return slot;
}

std::shared_ptr<SharedWriteFile> shared_write_file(const std::string& folder) {
  static std::mutex table_lock;
  static std::map<std::string, std::shared_ptr<SharedWriteFile>, std::less<>> table;
  std::lock_guard guard(table_lock);
  auto& slot = table[folder];
  if (!slot) slot = std::make_shared<SharedWriteFile>();
  return slot;
}

// The first line of a small file of git's, trimmed; none when it cannot be read.
std::optional<std::string> git_file_line(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  if (!in || !std::getline(in, line)) return std::nullopt;
  return std::string(trim_unicode_space(line));
}

std::filesystem::path path_against(const std::filesystem::path& base, const std::string& path) {
  std::filesystem::path named(path);
  return named.is_absolute() ? named : base / named;
}

bool is_git_directory(const std::filesystem::path& folder) {
  std::error_code error;
  return std::filesystem::is_regular_file(folder / "HEAD", error) &&
         (std::filesystem::is_directory(folder / "objects", error) ||
          std::filesystem::is_regular_file(folder / "commondir", error));
}

std::filesystem::path common_of(const std::filesystem::path& git_directory) {
  if (auto common = git_file_line(git_directory / "commondir")) {
    return path_against(git_directory, *common);
  }
  return git_directory;
}

}  // namespace

std::optional<std::filesystem::path> write_lock_folder(const std::filesystem::path& repository) {
  std::error_code error;
  std::filesystem::path folder = std::filesystem::absolute(repository, error);
  if (error) return std::nullopt;
  for (; !folder.empty(); folder = folder.parent_path()) {
    std::filesystem::path dot_git = folder / ".git";
    if (std::filesystem::is_directory(dot_git, error)) return common_of(dot_git);
    if (std::filesystem::is_regular_file(dot_git, error)) {
      auto line = git_file_line(dot_git);
      if (!line || !line->starts_with("gitdir:")) return std::nullopt;
      return common_of(path_against(folder, std::string(trim_unicode_space(line->substr(7)))));
    }
    if (is_git_directory(folder)) return common_of(folder);
    if (folder == folder.parent_path()) break;
  }
  return std::nullopt;
}

Result<void> SharedWriteFile::take(const std::filesystem::path& file,
                                   std::chrono::steady_clock::time_point deadline) {
  std::unique_lock guard(lock, deadline);
  if (!guard) return std::unexpected(AppError::refused(std::string(kWriterInAnotherProcess)));
  if (holders > 0) {
    ++holders;
    return {};
  }
  fd.reset(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  // A folder that cannot hold the file (read-only) cannot be written by the action either, and
  // a file system without flock guards nothing: the action goes on and meets what it meets.
  while (fd.valid() && ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) break;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      fd.reset();
      return std::unexpected(AppError::refused(std::string(kWriterInAnotherProcess)));
    }
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
        std::chrono::milliseconds(20), deadline - now));
  }
  ++holders;
  return {};
}

void SharedWriteFile::give_back() {
  std::lock_guard guard(lock);
  // Closing the file ends the flock.
  if (--holders == 0) fd.reset();
}

Result<RepositoryWriteLock> RepositoryWriteLock::acquire(const std::filesystem::path& repository,
                                                         std::chrono::steady_clock::duration wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  RepositoryWriteLock lock;
  lock.mutex_ = repository_mutex(normalize_repository_key(repository));
  lock.held_ = std::unique_lock(*lock.mutex_, deadline);
  if (!lock.held_) return std::unexpected(AppError::refused(std::string(kWriterInThisProcess)));
  std::optional<std::filesystem::path> folder = write_lock_folder(repository);
  // Outside a repository there is nothing to guard; the action refuses on its own.
  if (!folder) return lock;
  std::shared_ptr<SharedWriteFile> file = shared_write_file(normalize_repository_key(*folder));
  VM_TRY(file->take(*folder / "vellumark-write.lock", deadline));
  lock.file_ = std::move(file);
  return lock;
}

RepositoryWriteLock::~RepositoryWriteLock() {
  if (file_) file_->give_back();
}

}  // namespace vellumark
