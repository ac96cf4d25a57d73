/*
 * Keeps the result of read_tool_version per path for the life of the process and reuses it while
 * the file's identity stays the same. cached_tool_version looks up, reads on a miss and stores;
 * remember_tool_version only fills a gap, and forget_cached_tool_versions empties the map. One
 * mutex guards the map and is not held while a tool runs.
 */
#include "tool_compatibility/version_line_cache.h"

#include <sys/stat.h>

#include <map>
#include <mutex>
#include <tuple>

#include "git_command/tool_version.h"

namespace vellumark {
namespace {

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t modified_seconds = 0;
  // Tells apart two writes of equal size within one second.
  std::int64_t modified_nanoseconds = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The line can be an error, so a failed read is also reused until the file changes or the cache is
// cleared.
struct Remembered {
  FileIdentity identity;
  std::expected<std::string, std::string> line;
};

struct VersionLines {
  std::mutex lock;
  std::map<std::string, Remembered, std::less<>> lines;
};

VersionLines& version_lines() {
  static VersionLines cache;
  return cache;
}

std::optional<FileIdentity> identity_of(const std::string& path) {
  // stat follows links, so a link turned to another file counts as a change.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return FileIdentity{info.st_dev, info.st_ino, info.st_size, info.st_mtim.tv_sec,
                      info.st_mtim.tv_nsec};
}

}  // namespace

std::expected<std::string, std::string> cached_tool_version(const std::string& executable,
                                                            std::chrono::milliseconds limit) {
  std::optional<FileIdentity> identity = identity_of(executable);
  if (!identity) return read_tool_version(executable, limit);
  VersionLines& cache = version_lines();
  {
    std::lock_guard guard(cache.lock);
    auto held = cache.lines.find(executable);
    if (held != cache.lines.end() && held->second.identity == *identity) return held->second.line;
  }
  // Read unlocked: a slow executable delays only its own caller.
  auto line = read_tool_version(executable, limit);
  // A file changed while it was read is not remembered under the identity seen before.
  if (identity_of(executable) == identity) {
    // Two callers can miss together and both read; the later one overwrites the entry.
    std::lock_guard guard(cache.lock);
    cache.lines.insert_or_assign(executable, Remembered{*identity, line});
  }
  return line;
}

void remember_tool_version(const std::string& executable, const std::string& line) {
  std::optional<FileIdentity> identity = identity_of(executable);
  if (!identity) return;
  VersionLines& cache = version_lines();
  std::lock_guard guard(cache.lock);
  cache.lines.try_emplace(executable, Remembered{*identity, line});
}

void forget_cached_tool_versions() {
  VersionLines& cache = version_lines();
  std::lock_guard guard(cache.lock);
  cache.lines.clear();
}

}  // namespace vellumark
