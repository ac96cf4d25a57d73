/*
 * Hashes the directory's path with libsodium and spells the digest in hexadecimal.
 */
#include "history/repository_cache_name.h"

#include <array>
#include <system_error>

#include "history/commit_index/sodium_ready.h"

namespace vellumark {

std::string repository_cache_name(const std::filesystem::path& common_directory) {
  std::error_code error;
  // Parts of the path that do not exist are accepted here.
  std::filesystem::path canonical = std::filesystem::weakly_canonical(common_directory, error);
  const std::string key = (error ? common_directory : canonical).string();
  std::array<unsigned char, 16> hash{};
  ready_sodium();
  crypto_generichash(hash.data(), hash.size(), reinterpret_cast<const unsigned char*>(key.data()),
                     key.size(), nullptr, 0);
  // Two digits for each of 16 bytes, plus the terminating zero: 33.
  std::array<char, 33> hex{};
  sodium_bin2hex(hex.data(), hex.size(), hash.data(), hash.size());
  return hex.data();
}

}  // namespace vellumark
