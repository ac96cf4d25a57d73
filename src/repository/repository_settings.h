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

// No file: the defaults. An unreadable file is set aside as ".corrupt" with a diagnostics
// record, and the defaults are used, so a damaged file never locks the user out.
Result<RepositorySettings> load_repository_settings(const RepositorySettingsStore& store);
// Written atomically; a failure leaves the old file as it was.
Result<void> save_repository_settings(const RepositorySettingsStore& store,
                                      const RepositorySettings& settings);

// Equal as paths: component by component, so repeated or trailing separators do not matter.
bool same_path(std::string_view left, std::string_view right);

// Moves the path to the front of the recent list (no duplicates, at most 12 entries).
void push_recent_path(std::vector<std::string>& recent, const std::string& path);

// The repository just opened becomes the newest recent entry and the active tab; saved.
Result<RepositorySettings> remember_opened_repository(const RepositorySettingsStore& store,
                                                      const std::string& repository_path);

}  // namespace vellumark
