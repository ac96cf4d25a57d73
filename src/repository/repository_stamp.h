#pragma once

// What a repository's reads depend on that git changes on disk (HEAD, the index, packed-refs,
// the loose references, configuration), summed up so that a cached answer can be checked
// against the repository as it is now with a few stat calls and no git run.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "lib/bounded_cache.h"
#include "lib/repository_caches.h"

struct stat;

namespace vellumark {

// Where git keeps the state of the repository at a path, found the way git finds it when the
// path is the top of a working tree or a bare repository. Nothing for any other path (a
// subfolder, a path git reaches through variables of its own): those are read afresh.
struct RepositoryLocation {
  std::filesystem::path inspected;
  std::filesystem::path git_directory;
  std::filesystem::path common_directory;
};
std::optional<RepositoryLocation> locate_repository(const std::filesystem::path& path);

// What stat says of one file or folder, enough to tell that it changed; `exists` false for a
// missing one.
struct FileStat {
  bool exists = false;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::uint32_t mode = 0;
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;
  bool operator==(const FileStat&) const = default;
};

// The fields of one stat(2) answer.
FileStat file_stat_of(const struct ::stat& info);

// One file or folder, by its path, as stat saw it.
struct FileStamp : FileStat {
  std::string path;
  bool operator==(const FileStamp&) const = default;
};

struct RepositoryStamp {
  std::vector<FileStamp> files;
  // False when some file changed so recently that a change within the same tick of the file
  // system's clock could leave its stamp as it is: such a stamp proves nothing and is not kept.
  bool settled = true;
  bool operator==(const RepositoryStamp& other) const { return files == other.files; }
};

// The stamp of the repository now: its folders and state files, every folder of its loose
// references, and the user's and the system's configuration and attributes files. The folders
// of the reference trees are listed again only when one of them changed since the listing
// the repository's `cache` keeps.
RepositoryStamp stamp_repository(const RepositoryLocation& location, RepositoryCache& cache);

// Stamps of the given files, added to `stamp` (for readers that depend on more files). They
// count as settled only when older than `read_started` by the settle time: files stamped after
// a read began must not have changed while it ran.
void add_file_stamps(
    RepositoryStamp& stamp, const std::vector<std::filesystem::path>& files,
    std::chrono::system_clock::time_point read_started = std::chrono::system_clock::now());

// Whether one file changed at these times counts as settled when stamped at `taken`, by the
// rule add_file_stamps applies.
bool file_times_settled(std::int64_t modified_ns, std::int64_t changed_ns,
                        std::chrono::system_clock::time_point taken);

// An entry by what it is: a folder by which folder it is (its times move with every file git
// writes in it), any other entry in full. Added to `stamp`.
void add_place_stamp(RepositoryStamp& stamp, const std::filesystem::path& entry);

// The user's and the system's configuration and attributes files, where git looks for them.
std::vector<std::filesystem::path> user_git_files();

// What git reads the rules of a diff from besides the files compared: the repository's and the
// user's configuration and attributes files, and the ".gitattributes" of these folders of the
// working tree ("" for its top).
std::vector<std::filesystem::path> diff_rule_files(const RepositoryLocation& location,
                                                   const std::set<std::string>& folders);

// How long after its last change a file counts as settled. Tests shorten it.
void set_stamp_settle_time(std::chrono::nanoseconds settle);

// Answers kept per repository and key, each with the stamp taken before it was read; an
// answer is given out only while the repository's stamp is still the same.
template <typename Value>
class StampedCache {
 public:
  StampedCache(std::size_t capacity, std::size_t budget) : entries_(capacity, budget) {}

  std::shared_ptr<const Value> find(const std::string& key, const RepositoryStamp& stamp) {
    std::shared_ptr<const Entry> entry = entries_.find(key);
    if (!entry || !(entry->stamp == stamp)) return nullptr;
    return entry->value;
  }

  // Kept only under a settled stamp.
  void store(const std::string& key, RepositoryStamp stamp, std::shared_ptr<const Value> value,
             std::size_t weight = 1) {
    if (!stamp.settled) return;
    entries_.store(key, std::make_shared<const Entry>(Entry{std::move(stamp), std::move(value)}),
                   weight);
  }

  void clear() { entries_.clear(); }

 private:
  struct Entry {
    RepositoryStamp stamp;
    std::shared_ptr<const Value> value;
  };
  BoundedCache<std::string, Entry> entries_;
};

}  // namespace vellumark
