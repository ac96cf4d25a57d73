#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace vellumark::context {

// One file of the interface as the build stored it: its path below the front-end folder
// ("/index.html") and its bytes compressed with brotli.
struct AssetEntry {
  std::string_view key;
  std::string_view compressed;
  std::size_t plain_size = 0;
};

struct PageScriptHashes {
  std::string_view page;                     // "/index.html"
  std::span<const std::string_view> hashes;  // its inline scripts, "'sha256-...'"
};

// The interface as the build embedded it: the files sorted by key, the hash source of every
// script file (sorted, one per file), and each page's inline script hashes.
struct AssetTable {
  std::span<const AssetEntry> entries;
  std::span<const std::string_view> script_hashes;
  std::span<const PageScriptHashes> page_hashes;
};

// The table generated from the interface's build output.
const AssetTable& embedded_assets();

}  // namespace vellumark::context
