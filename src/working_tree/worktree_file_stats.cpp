#include "working_tree/worktree_file_stats.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <expected>
#include <string_view>

#include "lib/in_parallel.h"
#include "platform/unique_fd.h"

namespace vellumark {
namespace {

using platform::UniqueFd;

constexpr std::size_t kMostStatWorkers = 8;
constexpr std::size_t kLeastPerStatWorker = 256;

FileStat stat_in(int folder, const char* name) {
  struct stat info {};
  if (folder < 0 || ::fstatat(folder, name, &info, 0) != 0) return {};
  return file_stat_of(info);
}

// One thread's share: a run of neighbouring paths, so that the files of a folder are looked up
// through one descriptor of it.
void stat_share(int root, std::span<const std::string* const> paths, std::span<StatOfFile> out,
                std::chrono::system_clock::time_point read_started) {
  std::string folder_name;
  UniqueFd folder;
  bool folder_open = false;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (!paths[i]) continue;
    const std::string& path = *paths[i];
    const std::size_t slash = path.rfind('/');
    int at = root;
    const char* name = path.c_str();
    // A folder (a nested repository is listed as "name/") is looked up from the top.
    if (slash != std::string::npos && slash > 0 && slash + 1 < path.size() && path.front() != '/') {
      const std::string_view wanted(path.data(), slash);
      if (!folder_open || wanted != folder_name) {
        // A folder is opened for the second of its files: a lone file is looked up whole.
        const std::string* next = i + 1 < paths.size() ? paths[i + 1] : nullptr;
        const bool shared =
            next && next->rfind('/') == slash && std::string_view(*next).starts_with(wanted);
        if (shared) {
          folder_name.assign(wanted);
          folder.reset(::openat(root, folder_name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        }
        folder_open = shared;
      }
      if (folder_open) {
        at = folder.get();  // -1 where the folder is gone: then so is the file
        name = path.c_str() + slash + 1;
      }
    }
    out[i].stat = stat_in(at, name);
    out[i].settled =
        !out[i].stat.exists ||
        file_times_settled(out[i].stat.modified_ns, out[i].stat.changed_ns, read_started);
  }
}

}  // namespace

std::vector<StatOfFile> stat_worktree_files(const std::filesystem::path& root,
                                            std::span<const std::string* const> paths,
                                            std::chrono::system_clock::time_point read_started) {
  std::vector<StatOfFile> stats(paths.size());
  UniqueFd top(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!top.valid()) return stats;  // nothing settled, so nothing is kept by these
  const auto most_workers = static_cast<unsigned>(
      std::clamp<std::size_t>(paths.size() / kLeastPerStatWorker, 1, kMostStatWorkers));
  (void)in_parallel(
      paths.size(), most_workers,
      [&](std::size_t, std::size_t first, std::size_t last) -> std::expected<void, int> {
        stat_share(top.get(), paths.subspan(first, last - first),
                   std::span<StatOfFile>(stats).subspan(first, last - first), read_started);
        return {};
      });
  return stats;
}

std::vector<StatOfFile> stat_worktree_files(const std::filesystem::path& root,
                                            std::span<const std::string> paths,
                                            std::chrono::system_clock::time_point read_started) {
  std::vector<const std::string*> asked;
  asked.reserve(paths.size());
  for (const std::string& path : paths) asked.push_back(&path);
  return stat_worktree_files(root, asked, read_started);
}

}  // namespace vellumark
