#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "errors/app_error.h"
#include "lib/app_state.h"
#include "state_files/state_file_lock.h"

namespace vellumark {

inline constexpr std::size_t kRecentRepositoryLimit = 12;

// The contents of "repositories.json". Paths are raw bytes.
struct RepositorySettings {
  std::uint32_t version = 2;
  std::optional<std::string> last_repository;
  std::vector<std::string> recent_paths;
  std::vector<std::string> open_paths;
  std::optional<std::string> active_repository;
  bool operator==(const RepositorySettings&) const = default;
};

std::expected<RepositorySettings, std::string> parse_repository_settings(std::string_view text);
// The pretty form of the file; fails for a path that is not UTF-8.
std::expected<std::string, std::string> serialize_repository_settings(
    const RepositorySettings& settings);

// No file: the defaults. A file that cannot be read or parsed (a folder in its place too) is
// set aside as ".corrupt" (or a later ".corrupt-{time}") with a diagnostics record, and the
// defaults are used, so a damaged file never locks the user out. Read without waiting for
// writers; only setting a file aside takes its lock.
Result<RepositorySettings> load_repository_settings(const RepositorySettingsStore& store);
// Written atomically under the file's lock; a failure leaves the old file as it was.
Result<void> save_repository_settings(const RepositorySettingsStore& store,
                                      const RepositorySettings& settings);

// "repositories.json" under its lock for one read-modify-write, so that processes sharing the
// data folder never lose each other's changes: lock, load, change, save, in that order.
class LockedRepositorySettings {
 public:
  static Result<LockedRepositorySettings> lock(const RepositorySettingsStore& store);
  // What the file holds now, set aside and the defaults when it cannot be read.
  Result<RepositorySettings> load() const;
  Result<void> save(const RepositorySettings& settings) const;

 private:
  explicit LockedRepositorySettings(StateFileLock lock) : lock_(std::move(lock)) {}
  StateFileLock lock_;
};

// Equal as paths: component by component, so repeated or trailing separators do not matter.
bool same_path(std::string_view left, std::string_view right);

// Moves the path to the front of the recent list (no duplicates, at most 12 entries).
void push_recent_path(std::vector<std::string>& recent, const std::string& path);

// The repository just opened becomes the newest recent entry and the active tab; saved.
Result<RepositorySettings> remember_opened_repository(const RepositorySettingsStore& store,
                                                      const std::string& repository_path);

}  // namespace vellumark
