#include "history/history_totals_cache.h"

#include <mutex>
#include <set>
#include <unordered_map>

#include "history/totals_by_commit.h"
#include "history/totals_store.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;

// 36 bytes a slot, a slot in four free: a quarter of a million commits stay under 20 MiB.
constexpr std::size_t kKeptCommits = 250'000;
// A repository whose pages touched more folders than this is not watched folder by folder.
constexpr std::size_t kWatchedFolders = 20'000;

}  // namespace

struct TotalsCacheSession::Repository {
  std::mutex lock;
  RepositoryStamp rules;
  std::set<std::string> folders;
  TotalsByCommit totals;
  // Whether the totals kept on disk were read in since the totals were last dropped, and the
  // rules they were read under (nothing where none can be kept on disk).
  bool read_from_store = false;
  std::optional<TotalsRules> store_rules;
};

namespace {

std::vector<fs::path> rule_files(const RepositoryLocation& location,
                                 const std::set<std::string>& folders) {
  // The index holds the ".gitattributes" git reads where the working tree lacks one.
  std::vector<fs::path> files = {location.inspected, location.git_directory / "index"};
  std::vector<fs::path> rules = diff_rule_files(location, folders);
  files.insert(files.end(), rules.begin(), rules.end());
  return files;
}

RepositoryStamp rules_stamp(const RepositoryLocation& location, RepositoryCache& cache,
                            const std::set<std::string>& folders,
                            std::chrono::system_clock::time_point read_started) {
  RepositoryStamp stamp;
  add_file_stamps(stamp, rule_files(location, folders), read_started);
  // A bare repository reads its attributes from HEAD's tree: any reference change counts.
  if (location.git_directory == location.inspected) {
    RepositoryStamp references = stamp_repository(location, cache);
    stamp.files.insert(stamp.files.end(), references.files.begin(), references.files.end());
    stamp.settled = stamp.settled && references.settled;
  }
  return stamp;
}

// Reads in the totals kept on disk under the rules as they are now. They hold, as checked
// against the files they were counted under, as the rules stand now: they are kept under the
// stamp of now, with what memory holds (which holds under it too).
void read_store(const RepositoryLocation& location, RepositoryCache& cache,
                TotalsCacheSession::Repository& repository) {
  const auto read_started = std::chrono::system_clock::now();
  repository.read_from_store = true;
  repository.store_rules = totals_rules_of(location);
  if (!repository.store_rules) return;
  StoredTotals stored = read_stored_totals(location, *repository.store_rules);
  if (stored.totals.empty()) return;
  std::set<std::string> watched = repository.folders;
  watched.insert(stored.folders.begin(), stored.folders.end());
  if (watched.size() > kWatchedFolders) return;
  RepositoryStamp stamp = rules_stamp(location, cache, watched, read_started);
  if (!stamp.settled) {
    repository.read_from_store = false;  // read again once the files settle
    return;
  }
  if (repository.totals.size() + stored.totals.size() > kKeptCommits) repository.totals.clear();
  for (const auto& [id, totals] : stored.totals) repository.totals.put(id, totals);
  repository.rules = std::move(stamp);
  repository.folders = std::move(watched);
}

}  // namespace

std::optional<TotalsCacheSession> TotalsCacheSession::open(const fs::path& path,
                                                           RepositoryCache& cache) {
  std::optional<RepositoryLocation> location = locate_repository(path);
  if (!location) return std::nullopt;
  std::shared_ptr<Repository> repository = cache.get<Repository>();
  std::set<std::string> folders;
  {
    std::lock_guard guard(repository->lock);
    folders = repository->folders;
  }
  RepositoryStamp now = rules_stamp(*location, cache, folders, std::chrono::system_clock::now());
  std::lock_guard guard(repository->lock);
  if (!(repository->rules == now) || repository->folders != folders) {
    repository->totals.clear();
    repository->folders.clear();
    repository->rules = RepositoryStamp{};
    repository->read_from_store = false;
  }
  if (!repository->read_from_store && totals_store_in_use())
    read_store(*location, cache, *repository);
  return TotalsCacheSession(std::move(*location), cache, std::move(repository));
}

std::optional<CountedTotals> TotalsCacheSession::find(const std::string& id) const {
  std::lock_guard guard(repository_->lock);
  return repository_->totals.find(id);
}

bool TotalsCacheSession::holds_any() const {
  std::lock_guard guard(repository_->lock);
  return repository_->totals.size() > 0;
}

void TotalsCacheSession::keep(const std::vector<std::pair<std::string, CountedTotals>>& counted,
                              const std::vector<std::string>& folders,
                              std::chrono::system_clock::time_point read_started) {
  std::set<std::string> watched;
  {
    std::lock_guard guard(repository_->lock);
    watched = repository_->folders;
  }
  watched.insert(folders.begin(), folders.end());
  if (watched.size() > kWatchedFolders) return;
  // Every watched file is stamped as of before the count: one that changed while it ran
  // leaves the stamp unsettled, and then nothing is kept.
  RepositoryStamp stamp = rules_stamp(location_, *cache_, watched, read_started);
  if (!stamp.settled) return;
  std::unordered_map<std::string_view, const FileStamp*> now;
  for (const FileStamp& file : stamp.files) now.emplace(file.path, &file);
  std::optional<TotalsRules> store_rules;
  {
    std::lock_guard guard(repository_->lock);
    // What is kept already was counted under the stored stamp: it stays only where every file
    // of that stamp is as it is now.
    bool rules_moved = false;
    for (const FileStamp& file : repository_->rules.files) {
      auto found = now.find(file.path);
      if (found == now.end() || !(*found->second == file)) {
        repository_->totals.clear();
        rules_moved = true;
        break;
      }
    }
    // The count ran under the rules of now, which the disk knows by another digest.
    if (rules_moved && repository_->read_from_store)
      repository_->store_rules = totals_rules_of(location_);
    repository_->rules = std::move(stamp);
    repository_->folders = std::move(watched);
    if (repository_->totals.size() + counted.size() > kKeptCommits) repository_->totals.clear();
    for (const auto& [id, totals] : counted) repository_->totals.put(id, totals);
    if (repository_->read_from_store) store_rules = repository_->store_rules;
  }
  if (store_rules) store_totals(location_, *store_rules, counted, folders);
}

}  // namespace vellumark
