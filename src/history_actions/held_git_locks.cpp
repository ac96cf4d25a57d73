/*
 * Collects lock files in two ways: a few folders of the worktree's own git folder are listed
 * whole, while in the common folder just two locks are looked up by name. The result is a moment's
 * view, since a running git can take or release a lock meanwhile.
 */
#include "history_actions/held_git_locks.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace vellumark {
namespace {

void add_locks_in(const std::filesystem::path& folder, std::vector<std::string>& locks) {
  std::error_code error;
  // A folder that is missing sets the error and ends the loop with nothing added.
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    // The application's own files ("vellumark-write.lock", held by a writer of ours) are no
    // lock of git's.
    const std::string name = it->path().filename().string();
    if (it->path().extension() == ".lock" && !name.starts_with("vellumark") &&
        !it->is_directory(error)) {
      locks.push_back(it->path().string());
    }
  }
}

void add_lock_of(const std::filesystem::path& file, std::vector<std::string>& locks) {
  std::filesystem::path lock = file;
  // Appended, not put in place of an extension: "v1.2" gives "v1.2.lock".
  lock += ".lock";
  std::error_code error;
  if (std::filesystem::exists(lock, error)) locks.push_back(lock.string());
}

}  // namespace

std::vector<std::string> list_held_git_locks(const RepositorySnapshot& snapshot) {
  const std::filesystem::path git_directory = snapshot.git_directory;
  const std::filesystem::path common = snapshot.git_common_directory;
  std::vector<std::string> locks;
  for (const char* folder : {"", "rebase-merge", "rebase-apply", "sequencer"}) {
    add_locks_in(git_directory / folder, locks);
  }
  add_lock_of(common / "packed-refs", locks);
  if (const auto* branch = std::get_if<BranchHead>(&snapshot.head)) {
    add_lock_of(common / "refs" / "heads" / branch->name, locks);
  }
  // Where both folders are the same, packed-refs.lock is found twice; unique drops equal
  // neighbours, hence the sort.
  std::ranges::sort(locks);
  locks.erase(std::unique(locks.begin(), locks.end()), locks.end());
  return locks;
}

}  // namespace vellumark
