// generate-asset-table DIST_DIR OUTPUT_CPP
//
// Turns the interface's build output into the embedded asset table: every file brotli-
// compressed (identical files share one copy), the hash source of every script, and the hashes
// of each page's inline scripts. Runs at build time only.
//
// Compression at brotli's highest quality is most of the time this takes, and a new clone builds
// the same interface bytes again: each compressed file is kept in a cache folder outside the
// checkout by the digest of what it holds (VELLUMARK_ASSET_CACHE, else ~/.cache/vellumark-assets),
// and the files not found there are compressed side by side.
#include <sched.h>
#include <sodium.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <brotli/decode.h>
#include <brotli/encode.h>

namespace fs = std::filesystem;

namespace {

struct File {
  std::string key;
  std::string plain;
  std::size_t blob = 0;
};

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Empty where brotli fails, which a file of the interface never makes it do.
std::optional<std::string> compress(const std::string& plain) {
  std::string out(BrotliEncoderMaxCompressedSize(plain.size()) + 64, '\0');
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                             plain.size(), reinterpret_cast<const std::uint8_t*>(plain.data()),
                             &size, reinterpret_cast<std::uint8_t*>(out.data()))) {
    return std::nullopt;
  }
  out.resize(size);
  return out;
}

std::string hex_digest(std::string_view text) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  char hex[crypto_hash_sha256_BYTES * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return hex;
}

// Where compressed files are kept between builds; empty where no home is known.
fs::path cache_folder() {
  if (const char* set = std::getenv("VELLUMARK_ASSET_CACHE"); set != nullptr && *set != '\0')
    return set;
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache != nullptr && *cache == '/')
    return fs::path(cache) / "vellumark-assets";
  if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/')
    return fs::path(home) / ".cache/vellumark-assets";
  return {};
}

// The name of a file's compressed form: its digest and the encoder's version and settings, so
// another brotli never reads a form it did not write.
fs::path cached_name(const fs::path& folder, const std::string& plain) {
  return folder / (hex_digest(plain) + "-" + std::to_string(BrotliEncoderVersion()) + "-q" +
                   std::to_string(BROTLI_MAX_QUALITY) + "-w" +
                   std::to_string(BROTLI_DEFAULT_WINDOW) + ".br");
}

// A kept form counts only if it gives back exactly the file: a truncated or foreign file in the
// cache folder is compressed again.
bool decompresses_to(const std::string& compressed, const std::string& plain) {
  std::string out(plain.size(), '\0');
  std::size_t size = out.size();
  return BrotliDecoderDecompress(
             compressed.size(), reinterpret_cast<const std::uint8_t*>(compressed.data()), &size,
             reinterpret_cast<std::uint8_t*>(out.data())) == BROTLI_DECODER_RESULT_SUCCESS &&
         size == plain.size() && out == plain;
}

// Written under a name of this process's own, then renamed, so a build beside this one never
// reads half a file. A cache that cannot be written only costs the next build time.
void keep(const fs::path& name, const std::string& compressed) {
  std::error_code error;
  fs::create_directories(name.parent_path(), error);
  fs::path partial = name;
  partial += "." + std::to_string(::getpid()) + ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << compressed;
    if (!out.flush()) {
      fs::remove(partial, error);
      return;
    }
  }
  fs::rename(partial, name, error);
  if (error) fs::remove(partial, error);
}

// Forms not used for a month go, so the folder holds about the interfaces built lately; a form
// read again is touched.
constexpr auto kUnusedFor = std::chrono::hours(24 * 30);

void forget_unused(const fs::path& folder) {
  std::error_code error;
  auto oldest = fs::file_time_type::clock::now() - kUnusedFor;
  for (const auto& item : fs::directory_iterator(folder, error)) {
    auto written = item.last_write_time(error);
    if (!error && written < oldest) fs::remove(item.path(), error);
  }
}

// The compressed form of every file: from the cache where it is there and sound, else compressed
// now, as many at once as there are cores. Empty where brotli failed.
std::optional<std::vector<std::string>> compress_all(
    const std::vector<const std::string*>& plains) {
  fs::path folder = cache_folder();
  std::vector<std::string> compressed(plains.size());
  std::vector<std::size_t> missing;
  for (std::size_t i = 0; i < plains.size(); ++i) {
    if (!folder.empty()) {
      std::string kept = read_all(cached_name(folder, *plains[i]));
      if (!kept.empty() && decompresses_to(kept, *plains[i])) {
        std::error_code error;
        fs::last_write_time(cached_name(folder, *plains[i]), fs::file_time_type::clock::now(),
                            error);
        compressed[i] = std::move(kept);
        continue;
      }
    }
    missing.push_back(i);
  }
  // The cores this process may run on (a build pinned to two gets two), not the machine's.
  cpu_set_t allowed;
  std::size_t workers = 1;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
    workers = std::max(1, CPU_COUNT(&allowed));
  std::atomic<std::size_t> next = 0;
  std::atomic<bool> failed = false;
  std::vector<std::future<void>> running;
  for (std::size_t w = 0; w < std::min(workers, missing.size()); ++w) {
    running.push_back(std::async(std::launch::async, [&] {
      for (std::size_t k = next++; k < missing.size(); k = next++) {
        std::size_t i = missing[k];
        std::optional<std::string> form = compress(*plains[i]);
        if (!form) {
          failed = true;
          continue;
        }
        compressed[i] = std::move(*form);
        if (!folder.empty()) keep(cached_name(folder, *plains[i]), compressed[i]);
      }
    }));
  }
  for (auto& worker : running) worker.get();
  if (failed) return std::nullopt;
  if (!folder.empty()) forget_unused(folder);
  return compressed;
}

// "'sha256-" + base64 of the digest + "'".
std::string hash_source(std::string_view text) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  char encoded[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(encoded, sizeof encoded, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return "'sha256-" + std::string(encoded) + "'";
}

// The contents of every <script> element without a src attribute.
std::vector<std::string> inline_scripts(const std::string& page) {
  static const std::regex script(R"(<script\b([^>]*)>([\s\S]*?)</script\s*>)", std::regex::icase);
  static const std::regex src(R"(\bsrc\s*=)", std::regex::icase);
  std::vector<std::string> scripts;
  for (auto it = std::sregex_iterator(page.begin(), page.end(), script);
       it != std::sregex_iterator(); ++it) {
    if (std::regex_search((*it)[1].str(), src)) continue;
    scripts.push_back((*it)[2].str());
  }
  return scripts;
}

std::string cpp_string_literal(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size() * 4 + bytes.size() / 20 + 8);
  out += '"';
  static const char* hex = "0123456789abcdef";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0 && i % 32 == 0) out += "\"\n    \"";
    auto byte = static_cast<unsigned char>(bytes[i]);
    out += "\\x";
    out += hex[byte >> 4];
    out += hex[byte & 15];
  }
  out += '"';
  return out;
}

std::string cpp_quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: generate-asset-table DIST_DIR OUTPUT_CPP\n");
    return 2;
  }
  if (sodium_init() < 0) return 1;
  fs::path dist = argv[1];
  std::vector<File> files;
  for (const auto& item : fs::recursive_directory_iterator(dist)) {
    if (!item.is_regular_file()) continue;
    std::string key = "/" + fs::relative(item.path(), dist).generic_string();
    files.push_back({key, read_all(item.path())});
  }
  std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.key < b.key; });
  if (files.empty()) {
    std::fprintf(stderr, "generate-asset-table: %s holds no files\n", argv[1]);
    return 1;
  }

  std::vector<const std::string*> blob_plains;
  std::map<std::string, std::size_t> blob_of_plain;
  std::vector<std::string> script_hashes;
  std::map<std::string, std::vector<std::string>> page_hashes;
  for (File& file : files) {
    auto known = blob_of_plain.find(file.plain);
    if (known == blob_of_plain.end()) {
      known = blob_of_plain.emplace(file.plain, blob_plains.size()).first;
      blob_plains.push_back(&file.plain);
    }
    file.blob = known->second;
    if (file.key.ends_with(".js") || file.key.ends_with(".mjs")) {
      script_hashes.push_back(hash_source(file.plain));
    }
    if (file.key.ends_with(".html")) {
      auto& hashes = page_hashes[file.key];
      for (const std::string& script : inline_scripts(file.plain)) {
        hashes.push_back(hash_source(script));
      }
    }
  }
  std::sort(script_hashes.begin(), script_hashes.end());
  std::optional<std::vector<std::string>> compressed = compress_all(blob_plains);
  if (!compressed) {
    std::fprintf(stderr, "generate-asset-table: brotli compression failed\n");
    return 1;
  }
  const std::vector<std::string>& blobs = *compressed;

  std::ostringstream out;
  out << "// Generated by generate-asset-table from the interface's build output. Do not edit.\n"
      << "#include \"context/asset_table.h\"\n\n"
      << "namespace vellumark::context {\nnamespace {\n\n"
      << "using namespace std::string_view_literals;\n\n";
  for (std::size_t i = 0; i < blobs.size(); ++i) {
    out << "constexpr std::string_view kBlob" << i << " =\n    " << cpp_string_literal(blobs[i])
        << "sv;\n\n";
  }
  out << "constexpr AssetEntry kEntries[] = {\n";
  for (const File& file : files) {
    out << "    {" << cpp_quoted(file.key) << "sv, kBlob" << file.blob << ", " << file.plain.size()
        << "},\n";
  }
  out << "};\n\n";
  out << "constexpr std::string_view kScriptHashes[] = {\n";
  for (const std::string& hash : script_hashes) out << "    " << cpp_quoted(hash) << "sv,\n";
  if (script_hashes.empty()) out << "    \"\"sv,\n";
  out << "};\n\n";
  std::size_t page_index = 0;
  for (const auto& [page, hashes] : page_hashes) {
    out << "constexpr std::string_view kPage" << page_index++ << "Hashes[] = {";
    for (const std::string& hash : hashes) out << cpp_quoted(hash) << "sv, ";
    out << "\"\"sv};\n";
  }
  out << "\nconstexpr PageScriptHashes kPageHashes[] = {\n";
  page_index = 0;
  for (const auto& [page, hashes] : page_hashes) {
    out << "    {" << cpp_quoted(page) << "sv, std::span<const std::string_view>(kPage"
        << page_index++ << "Hashes, " << hashes.size() << ")},\n";
  }
  out << "};\n\n}  // namespace\n\n"
      << "const AssetTable& embedded_assets() {\n"
      << "  static const AssetTable table{kEntries, std::span<const "
         "std::string_view>(kScriptHashes, "
      << script_hashes.size() << "), kPageHashes};\n"
      << "  return table;\n}\n\n}  // namespace vellumark::context\n";

  std::ofstream(argv[2], std::ios::binary) << out.str();
  return 0;
}
