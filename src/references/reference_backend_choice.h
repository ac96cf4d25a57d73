#pragma once

// Which reader serves a reference listing: libgit2 when the read backend says so, with one
// "reference_read_backend" diagnostics record naming the road that answered and its time, and
// git's for-each-ref otherwise or after libgit2 refused (the refusal's reason is dropped).

#include <filesystem>
#include <vector>

#include "errors/app_error.h"
#include "references/reference_entry.h"
#include "references/reference_git_reader.h"

namespace vellumark {

// Every reference in listing order; git's error when git answers and fails.
Result<std::vector<ReferenceEntry>> choose_reference_read_backend(
    const std::filesystem::path& repository, const RemoteTagLookup& remote_tags = {});

}  // namespace vellumark
