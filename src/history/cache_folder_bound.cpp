/*
 * Measures each repository folder in the store, sorts them by newest write and removes whole
 * folders from the oldest on until the total fits. Only files directly inside a folder are
 * measured. Filesystem errors are not reported: a store that cannot be opened yields no folders.
 */
#include "history/cache_folder_bound.h"

#include <algorithm>
#include <system_error>
#include <vector>

namespace vellumark {
namespace {

namespace fs = std::filesystem;

// The newest write in a repository's folder, and the bytes it holds.
struct FolderUse {
  fs::path folder;
  fs::file_time_type newest{};
  std::uintmax_t bytes = 0;
};

}  // namespace

void keep_cache_within_bytes(const fs::path& store, const fs::path& kept, std::uintmax_t most) {
  std::vector<FolderUse> uses;
  std::uintmax_t total = 0;
  std::error_code error;
  for (const fs::directory_entry& repository : fs::directory_iterator(store, error)) {
    std::error_code entry_error;
    if (!repository.is_directory(entry_error)) continue;
    FolderUse use{repository.path()};
    for (const fs::directory_entry& file : fs::directory_iterator(repository.path(), entry_error)) {
      std::error_code file_error;
      std::uintmax_t size = file.file_size(file_error);
      if (file_error) continue;
      use.bytes += size;
      use.newest = std::max(use.newest, file.last_write_time(file_error));
    }
    total += use.bytes;
    uses.push_back(std::move(use));
  }
  std::ranges::sort(uses,
                    [](const FolderUse& a, const FolderUse& b) { return a.newest < b.newest; });
  for (const FolderUse& use : uses) {
    // Folders of 40, 30 and 50 bytes under a bound of 100 lose only the oldest, leaving 80.
    if (total <= most) break;
    // Paths are compared as written, so `kept` must be spelled as the iteration spells it. Its
    // bytes still count.
    if (use.folder == kept) continue;
    std::error_code remove_error;
    fs::remove_all(use.folder, remove_error);
    total -= use.bytes;
  }
}

}  // namespace vellumark
