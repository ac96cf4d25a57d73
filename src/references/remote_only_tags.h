#pragma once

// Tags that only a remote has: the remote-tag cache knows them, the repository does not. The
// sidebar lists them so that they can be removed from the remotes that hold them.

#include <vector>

#include "references/reference_entry.h"
#include "references/reference_git_reader.h"

namespace vellumark {

// One entry per tag name of `remote_tags` that no tag of `references` has: not local, held by
// every remote that advertises the name (in the cache's order), pointing where origin's copy
// points (else the first remote's) and dated by that copy. Sorted by name.
std::vector<ReferenceEntry> remote_only_tag_entries(const std::vector<ReferenceEntry>& references,
                                                    const RemoteTagsMap& remote_tags);

}  // namespace vellumark
