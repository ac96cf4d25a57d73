#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "context/app_config.h"
#include "context/asset_table.h"

namespace vellumark::context {

// The key a request path names: no trailing "/", percent-decoded, "index.html" when empty,
// always with one leading "/".
std::string asset_key_for_path(std::string_view request_path);

// Exact-key lookup; null when the table has no such file.
const AssetEntry* find_asset(const AssetTable& table, std::string_view key);

// The key, then the key with ".html", then with "/index.html", then "/index.html" (logging
// "Asset `{path}` not found; fallback to index.html"). Null only for a table without a main page.
const AssetEntry* resolve_asset(const AssetTable& table, std::string_view key,
                                const std::function<void(std::string_view)>& log);

std::expected<std::string, std::string> decompress_asset(const AssetEntry& entry);

// The Content-Type a file is served with, by its extension.
std::string_view asset_content_type(std::string_view key);

// The Content-Security-Policy header of a page (keys ending ".html"): the configured policy
// with the script hashes and the page's own hashes added to script-src. None for other files.
std::optional<std::string> asset_security_policy(const AppConfig& config, const AssetTable& table,
                                                 std::string_view key);

struct ServedAsset {
  std::string key;
  std::string content_type;
  std::optional<std::string> security_policy;
  std::string body;
};

// Everything one request of the application's own origin is answered with.
std::expected<ServedAsset, std::string> serve_asset(
    const AppConfig& config, const AssetTable& table, std::string_view request_path,
    const std::function<void(std::string_view)>& log);

}  // namespace vellumark::context
