#pragma once

// Whether bytes stored as a blob would have a given id, computed with OpenSSL's SHA-1: twice
// as fast as libgit2's collision-detecting hash, which matters when every changed file of a
// status is hashed, and a forged collision could at most mislead a line count.

#include <string_view>

#include <git2.h>

namespace vellumark::libgit2 {

bool bytes_have_blob_id(std::string_view bytes, const git_oid& id);

}  // namespace vellumark::libgit2
