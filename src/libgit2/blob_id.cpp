#include "libgit2/blob_id.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>

namespace vellumark::libgit2 {
namespace {

using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

// Fetched once: an implicit fetch on every digest costs more than hashing a small file.
const EVP_MD* sha1() {
  static EVP_MD* const fetched = EVP_MD_fetch(nullptr, "SHA1", nullptr);
  return fetched;
}

}  // namespace

bool bytes_have_blob_id(std::string_view bytes, const git_oid& id) {
  std::string header = "blob " + std::to_string(bytes.size());
  header.push_back('\0');
  DigestContext context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  if (sha1() && context && EVP_DigestInit_ex(context.get(), sha1(), nullptr) == 1 &&
      EVP_DigestUpdate(context.get(), header.data(), header.size()) == 1 &&
      EVP_DigestUpdate(context.get(), bytes.data(), bytes.size()) == 1 &&
      EVP_DigestFinal_ex(context.get(), digest.data(), &length) == 1 && length == GIT_OID_RAWSZ)
    return std::equal(digest.begin(), digest.begin() + GIT_OID_RAWSZ, std::begin(id.id));
  // Without OpenSSL's digest, libgit2's own.
  git_oid hashed;
  return git_odb_hash(&hashed, bytes.data(), bytes.size(), GIT_OBJECT_BLOB) == 0 &&
         git_oid_equal(&hashed, &id) != 0;
}

}  // namespace vellumark::libgit2
