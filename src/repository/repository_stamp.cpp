#include "repository/repository_stamp.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <fstream>
#include <map>
#include <mutex>
#include <string_view>
#include <system_error>

#include "platform/process_environment.h"
#include "repository/printed_values.h"

extern char** environ;

namespace vellumark {
namespace {

namespace fs = std::filesystem;

// A tick of the kernel's file clock is a few milliseconds; this is well past it.
constexpr std::chrono::nanoseconds kDefaultSettleTime = std::chrono::milliseconds(100);
// File systems that keep whole seconds (or two) need a wider margin.
constexpr std::chrono::nanoseconds kCoarseSettleTime = std::chrono::seconds(3);

std::atomic<std::int64_t> settle_time_ns{kDefaultSettleTime.count()};

// Variables that change nothing a local read sees. Any other GIT_* variable may move the
// repository, its index, its objects or its configuration, so nothing is cached under it.
bool harmless_git_variable(std::string_view name) {
  static constexpr std::array<std::string_view, 16> kPrefixes = {
      "GIT_PAGER",   "GIT_OPTIONAL_LOCKS", "GIT_TERMINAL_PROMPT", "GIT_SSL_",
      "GIT_SSH",     "GIT_ASKPASS",        "GIT_EDITOR",          "GIT_SEQUENCE_EDITOR",
      "GIT_TRACE",   "GIT_HTTP_",          "GIT_PROXY_",          "GIT_CURL_",
      "GIT_AUTHOR_", "GIT_COMMITTER_",     "GIT_MERGE_VERBOSITY", "GIT_REDACT_COOKIES"};
  return std::ranges::any_of(kPrefixes,
                             [&](std::string_view prefix) { return name.starts_with(prefix); });
}

bool environment_moves_reads() {
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string_view variable(*entry);
    std::string_view name = variable.substr(0, variable.find('='));
    if (name.starts_with("GIT_") && !harmless_git_variable(name)) return true;
  }
  return false;
}

bool folder_exists(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

bool file_exists(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

// The first line of a small file, without its line end; nothing when it cannot be read.
std::optional<std::string> first_line(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

FileStamp stamp_of(const fs::path& path) {
  FileStamp stamp;
  stamp.path = path.native();
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) static_cast<FileStat&>(stamp) = file_stat_of(info);
  return stamp;
}

}  // namespace

std::vector<fs::path> diff_rule_files(const RepositoryLocation& location,
                                      const std::set<std::string>& folders) {
  const fs::path& git = location.git_directory;
  const fs::path& common = location.common_directory;
  std::vector<fs::path> files = {git / "config.worktree", git / "info" / "attributes",
                                 common / "config", common / "info" / "attributes"};
  std::vector<fs::path> user = user_git_files();
  files.insert(files.end(), user.begin(), user.end());
  for (const std::string& folder : folders)
    files.push_back(folder.empty() ? location.inspected / ".gitattributes"
                                   : location.inspected / folder / ".gitattributes");
  return files;
}

std::vector<fs::path> user_git_files() {
  std::vector<fs::path> files;
  std::optional<std::string> home = platform::process_environment_value("HOME");
  std::optional<std::string> xdg = platform::process_environment_value("XDG_CONFIG_HOME");
  std::optional<fs::path> config_home;
  if (xdg && !xdg->empty())
    config_home = fs::path(*xdg);
  else if (home)
    config_home = fs::path(*home) / ".config";
  if (config_home) {
    files.push_back(*config_home / "git" / "config");
    files.push_back(*config_home / "git" / "attributes");
  }
  if (home) files.push_back(fs::path(*home) / ".gitconfig");
  files.push_back("/etc/gitconfig");
  files.push_back("/etc/gitattributes");
  return files;
}

namespace {

bool whole_seconds(std::int64_t modified_ns, std::int64_t changed_ns) {
  return modified_ns % 1'000'000'000 == 0 && changed_ns % 1'000'000'000 == 0;
}

// How far before `taken` a change must lie to count as settled.
std::int64_t settled_before(std::chrono::system_clock::time_point taken, bool coarse_clock) {
  std::int64_t margin = settle_time_ns.load(std::memory_order_relaxed);
  if (coarse_clock) margin = std::max<std::int64_t>(margin, kCoarseSettleTime.count());
  return std::chrono::duration_cast<std::chrono::nanoseconds>(taken.time_since_epoch()).count() -
         margin;
}

void settle(RepositoryStamp& stamp, std::chrono::system_clock::time_point taken) {
  bool coarse = true;
  for (const FileStamp& file : stamp.files)
    if (file.exists) coarse &= whole_seconds(file.modified_ns, file.changed_ns);
  const std::int64_t limit = settled_before(taken, coarse);
  stamp.settled = std::ranges::all_of(stamp.files, [&](const FileStamp& file) {
    return !file.exists || (file.modified_ns < limit && file.changed_ns < limit);
  });
}

// The folders of a reference tree as last listed, each with its stamp from just before it was
// listed. A folder's times move whenever an entry is added to it, removed or renamed, so while
// every stamp stands the tree has the same folders: listing it again would read the name of
// every loose reference (a thousand tags, say) where this costs a stat a folder.
struct FolderListing {
  std::vector<fs::path> folders;  // in a fixed order
  std::vector<FileStamp> stamps;  // in the order listed
};

// A repository's reference trees, its own and (a worktree's) the common one, by their root:
// more only where its git folder moved.
struct KeptFolderListings {
  static constexpr std::size_t kKept = 4;
  std::mutex lock;
  std::map<fs::path, FolderListing> kept;
};

std::optional<FolderListing> kept_listing(KeptFolderListings& listings, const fs::path& root) {
  std::lock_guard guard(listings.lock);
  auto found = listings.kept.find(root);
  if (found == listings.kept.end()) return std::nullopt;
  return found->second;
}

bool listing_stands(const FolderListing& listing) {
  return std::ranges::all_of(listing.stamps,
                             [](const FileStamp& kept) { return stamp_of(kept.path) == kept; });
}

// Each folder is stamped before it is read, so a change made while the tree is listed moves a
// stamp the listing holds.
FolderListing list_folders(const fs::path& root) {
  FolderListing listing;
  std::vector<fs::path> waiting{root};
  while (!waiting.empty()) {
    fs::path folder = std::move(waiting.back());
    waiting.pop_back();
    listing.stamps.push_back(stamp_of(folder));
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
      if (it->is_directory(error)) waiting.push_back(it->path());
    listing.folders.push_back(std::move(folder));
  }
  std::ranges::sort(listing.folders);
  return listing;
}

// Every folder below `root` (itself included), in a fixed order. A loose reference is written
// by renaming a lock file into its folder, which moves that folder's times.
void add_folders_below(const fs::path& root, KeptFolderListings& listings,
                       std::vector<fs::path>& folders) {
  if (!folder_exists(root)) {
    folders.push_back(root);
    return;
  }
  std::optional<FolderListing> listing = kept_listing(listings, root);
  if (!listing || !listing_stands(*listing)) {
    const auto taken = std::chrono::system_clock::now();
    listing = list_folders(root);
    // A folder changed within a tick of its stamp could change again unseen: not kept.
    RepositoryStamp listed{listing->stamps};
    settle(listed, taken);
    std::lock_guard guard(listings.lock);
    if (listings.kept.size() >= KeptFolderListings::kKept) listings.kept.clear();
    if (listed.settled)
      listings.kept[root] = *listing;
    else
      listings.kept.erase(root);
  }
  folders.insert(folders.end(), listing->folders.begin(), listing->folders.end());
}

}  // namespace

std::optional<RepositoryLocation> locate_repository(const fs::path& path) {
  if (environment_moves_reads()) return std::nullopt;
  RepositoryLocation location{path, {}, {}};
  fs::path dot_git = path / ".git";
  if (folder_exists(dot_git)) {
    location.git_directory = dot_git;
  } else if (file_exists(dot_git)) {
    std::optional<std::string> line = first_line(dot_git);
    constexpr std::string_view kPrefix = "gitdir: ";
    if (!line || !line->starts_with(kPrefix)) return std::nullopt;
    location.git_directory = against(path, line->substr(kPrefix.size()));
  } else if (fs::exists(path / "HEAD") && folder_exists(path / "objects") &&
             folder_exists(path / "refs")) {
    location.git_directory = path;
  } else {
    return std::nullopt;
  }
  if (!fs::exists(location.git_directory / "HEAD")) return std::nullopt;
  location.common_directory = location.git_directory;
  if (std::optional<std::string> common = first_line(location.git_directory / "commondir"))
    location.common_directory = against(location.git_directory, *common);
  return location;
}

RepositoryStamp stamp_repository(const RepositoryLocation& location, RepositoryCache& cache) {
  const fs::path& git = location.git_directory;
  const fs::path& common = location.common_directory;
  std::vector<fs::path> files = {location.inspected,
                                 location.inspected / ".git",
                                 git,
                                 git / "HEAD",
                                 git / "index",
                                 git / "config.worktree",
                                 git / "commondir",
                                 git / "info" / "attributes",
                                 common,
                                 common / "packed-refs",
                                 common / "config",
                                 common / "shallow",
                                 common / "info" / "grafts",
                                 common / "info" / "attributes",
                                 common / "reftable",
                                 common / "reftable" / "tables.list"};
  std::shared_ptr<KeptFolderListings> listings = cache.get<KeptFolderListings>();
  add_folders_below(common / "refs", *listings, files);
  if (git != common) add_folders_below(git / "refs", *listings, files);
  std::vector<fs::path> user = user_git_files();
  files.insert(files.end(), user.begin(), user.end());

  RepositoryStamp stamp;
  add_file_stamps(stamp, files);
  return stamp;
}

FileStat file_stat_of(const struct ::stat& info) {
  FileStat stat;
  stat.exists = true;
  stat.device = info.st_dev;
  stat.inode = info.st_ino;
  stat.size = static_cast<std::uint64_t>(info.st_size);
  stat.mode = info.st_mode;
  stat.modified_ns =
      static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
  stat.changed_ns =
      static_cast<std::int64_t>(info.st_ctim.tv_sec) * 1'000'000'000 + info.st_ctim.tv_nsec;
  return stat;
}

bool file_times_settled(std::int64_t modified_ns, std::int64_t changed_ns,
                        std::chrono::system_clock::time_point taken) {
  const std::int64_t limit = settled_before(taken, whole_seconds(modified_ns, changed_ns));
  return modified_ns < limit && changed_ns < limit;
}

void add_file_stamps(RepositoryStamp& stamp, const std::vector<fs::path>& files,
                     std::chrono::system_clock::time_point taken) {
  stamp.files.reserve(stamp.files.size() + files.size());
  for (const fs::path& file : files) stamp.files.push_back(stamp_of(file));
  bool was_settled = stamp.settled;
  settle(stamp, taken);
  stamp.settled = stamp.settled && was_settled;
}

void add_place_stamp(RepositoryStamp& stamp, const fs::path& entry) {
  FileStamp place = stamp_of(entry);
  if (!S_ISDIR(place.mode)) {
    add_file_stamps(stamp, {entry});
    return;
  }
  place.size = 0;
  place.modified_ns = 0;
  place.changed_ns = 0;
  stamp.files.push_back(std::move(place));
}

void set_stamp_settle_time(std::chrono::nanoseconds settle) {
  settle_time_ns.store(settle.count(), std::memory_order_relaxed);
}

}  // namespace vellumark
