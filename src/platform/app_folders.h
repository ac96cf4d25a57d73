#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace vellumark::platform {

inline constexpr const char* kAppIdentifier = "com.vellumark.desktop";

// "$XDG_DATA_HOME/com.vellumark.desktop", or "~/.local/share/com.vellumark.desktop".
std::expected<std::filesystem::path, std::string> default_app_data_dir();
// "$XDG_CACHE_HOME/com.vellumark.desktop", or "~/.cache/com.vellumark.desktop".
std::expected<std::filesystem::path, std::string> default_app_cache_dir();
// Resources lie beside the executable, or in "../share/vellumark" for an installed build.
std::expected<std::filesystem::path, std::string> default_resource_dir();

}  // namespace vellumark::platform
