/*
 * Answers requests for the interface's pages from the embedded, compressed asset table.
 * serve_asset turns the request path into a key, resolves it to an entry with fallbacks,
 * decompresses the body, and derives the content type and policy from the entry found. The table
 * is only read, and its entries must be sorted by key for the lookup to work.
 */
#include "context/asset_server.h"

#include <algorithm>

#include <brotli/decode.h>
#include <fmt/format.h>

namespace vellumark::context {
namespace {

// The value of a hex digit in either case, or -1 for another character, which percent_decoded
// takes as a sign to keep the "%" literally.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%XX" becomes its byte; a "%" without two hex digits stays as it is.
std::string percent_decoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text: "%41" has size 3, so 0 + 2 < 3 passes and gives "A",
    // while "%4" is copied unchanged.
    if (text[i] == '%' && i + 2 < text.size()) {
      int high = hex_value(text[i + 1]);
      int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace

std::string asset_key_for_path(std::string_view request_path) {
  // One slash goes, and before decoding, so an encoded "%2F" at the end survives. "/docs/" becomes
  // "/docs", and "/" becomes empty and then "/index.html".
  if (request_path.ends_with('/')) request_path.remove_suffix(1);
  std::string path = percent_decoded(request_path);
  if (path.starts_with('/')) path.erase(0, 1);
  if (path.empty()) path = "index.html";
  return "/" + path;
}

// A binary search by byte order, which an unsorted table would break. lower_bound gives the first
// key not less than the wanted one, so equality still has to be checked.
const AssetEntry* find_asset(const AssetTable& table, std::string_view key) {
  auto entry = std::lower_bound(table.entries.begin(), table.entries.end(), key,
                                [](const AssetEntry& e, std::string_view k) { return e.key < k; });
  if (entry == table.entries.end() || entry->key != key) return nullptr;
  return &*entry;
}

const AssetEntry* resolve_asset(const AssetTable& table, std::string_view key,
                                const std::function<void(std::string_view)>& log) {
  if (const AssetEntry* entry = find_asset(table, key)) return entry;
  std::string with_html = std::string(key) + ".html";
  if (const AssetEntry* entry = find_asset(table, with_html)) return entry;
  std::string with_index = std::string(key) + "/index.html";
  if (const AssetEntry* entry = find_asset(table, with_index)) return entry;
  // The key must not be empty here, or substr(1) throws; asset_key_for_path ensures a leading
  // slash.
  if (log) log(fmt::format("Asset `{}` not found; fallback to index.html", key.substr(1)));
  return find_asset(table, "/index.html");
}

std::expected<std::string, std::string> decompress_asset(const AssetEntry& entry) {
  std::string plain(entry.plain_size, '\0');
  // Holds the buffer's capacity going in and the bytes written coming out. A longer stream fails
  // to decode, and a shorter one is caught by the size comparison.
  std::size_t size = plain.size();
  BrotliDecoderResult result = BrotliDecoderDecompress(
      entry.compressed.size(), reinterpret_cast<const std::uint8_t*>(entry.compressed.data()),
      &size, reinterpret_cast<std::uint8_t*>(plain.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || size != entry.plain_size) {
    return std::unexpected(
        fmt::format("the embedded asset {} could not be decompressed", entry.key));
  }
  return plain;
}

std::string_view asset_content_type(std::string_view key) {
  struct Kind {
    std::string_view extension;
    std::string_view type;
  };
  static constexpr Kind kKinds[] = {
      {".html", "text/html"},        {".js", "text/javascript"},    {".mjs", "text/javascript"},
      {".css", "text/css"},          {".json", "application/json"}, {".txt", "text/plain"},
      {".png", "image/png"},         {".svg", "image/svg+xml"},     {".ico", "image/x-icon"},
      {".ttf", "font/ttf"},          {".woff", "font/woff"},        {".woff2", "font/woff2"},
      {".wasm", "application/wasm"}, {".map", "application/json"},
  };
  // The order of the kinds does not matter, as no listed extension is a suffix of another.
  // Matching is case-sensitive, so "/LOGO.PNG" gets the fallback type.
  for (const Kind& kind : kKinds) {
    if (key.ends_with(kind.extension)) return kind.type;
  }
  return "application/octet-stream";
}

std::optional<std::string> asset_security_policy(const AppConfig& config, const AssetTable& table,
                                                 std::string_view key) {
  if (!key.ends_with(".html")) return std::nullopt;
  // A copy, so one page's hashes never reach the shared configuration or another page's policy.
  std::vector<CspDirective> directives = config.content_security_policy;
  for (CspDirective& directive : directives) {
    if (directive.name != "script-src") continue;
    if (std::find(config.unmodifiable_csp_directives.begin(),
                  config.unmodifiable_csp_directives.end(),
                  directive.name) != config.unmodifiable_csp_directives.end()) {
      continue;
    }
    // Each page admits the hashes of all script files, but only its own inline scripts.
    for (std::string_view hash : table.script_hashes) directive.sources.emplace_back(hash);
    for (const PageScriptHashes& page : table.page_hashes) {
      if (page.page != key) continue;
      for (std::string_view hash : page.hashes) directive.sources.emplace_back(hash);
    }
  }
  return csp_text(directives);
}

std::expected<ServedAsset, std::string> serve_asset(
    const AppConfig& config, const AssetTable& table, std::string_view request_path,
    const std::function<void(std::string_view)>& log) {
  std::string key = asset_key_for_path(request_path);
  const AssetEntry* entry = resolve_asset(table, key, log);
  if (entry == nullptr) return std::unexpected("the interface has no main page");
  auto body = decompress_asset(*entry);
  if (!body) return std::unexpected(body.error());
  // Uses the entry's key, not the requested one: "/about" may resolve to "/about.html", and only
  // that key yields the HTML type and a policy.
  return ServedAsset{std::string(entry->key), std::string(asset_content_type(entry->key)),
                     asset_security_policy(config, table, entry->key), std::move(*body)};
}

}  // namespace vellumark::context
