/*
 * Hashes the bytes as a blob object and compares the result with the id; a hashing failure counts
 * as no match.
 */
#include "libgit2/blob_id.h"

namespace vellumark::libgit2 {

bool bytes_have_blob_id(std::string_view bytes, const git_oid& id) {
  git_oid hashed;
  return git_odb_hash(&hashed, bytes.data(), bytes.size(), GIT_OBJECT_BLOB) == 0 &&
         git_oid_equal(&hashed, &id) != 0;
}

}  // namespace vellumark::libgit2
