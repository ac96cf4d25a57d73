#include "history_actions/repository_write_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "history_actions/repository_key.h"
#include "platform/unique_fd.h"
#include "text/unicode_space.h"

namespace vellumark {

// The flock of one common git directory, shared by every holder of this process: flock
// belongs to an open file, so a second open in the same process would wait on the first.
struct SharedWriteFile {
  std::mutex lock;
  std::size_t holders = 0;
  platform::UniqueFd fd;
};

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

RepositoryWriteLock::RepositoryWriteLock(const std::filesystem::path& repository)
    : mutex_(repository_mutex(normalize_repository_key(repository))), held_(*mutex_) {
  std::optional<std::filesystem::path> folder = write_lock_folder(repository);
  // Outside a repository there is nothing to guard; the action refuses on its own.
  if (!folder) return;
  file_ = shared_write_file(normalize_repository_key(*folder));
  std::lock_guard guard(file_->lock);
  if (file_->holders++ > 0) return;
  std::filesystem::path path = *folder / "vellumark-write.lock";
  file_->fd.reset(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  // A folder that cannot hold the file (read-only) cannot be written by the action either.
  if (!file_->fd.valid()) return;
  while (::flock(file_->fd.get(), LOCK_EX) != 0 && errno == EINTR) {
  }
}

RepositoryWriteLock::~RepositoryWriteLock() {
  if (!file_) return;
  std::lock_guard guard(file_->lock);
  // Closing the file ends the flock.
  if (--file_->holders == 0) file_->fd.reset();
}

}  // namespace vellumark
