#pragma once

// Whether bytes stored as a blob would have a given id: proves that a file still begins or ends
// with its index version without inflating that version.

#include <string_view>

#include <git2.h>

namespace vellumark::libgit2 {

bool bytes_have_blob_id(std::string_view bytes, const git_oid& id);

}  // namespace vellumark::libgit2
