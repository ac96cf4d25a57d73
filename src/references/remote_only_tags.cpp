/*
 * Collects the local tag names into a set, then turns each cached name outside it into an entry
 * whose target, date and author come from one chosen record, while its remote names come from all
 * of them.
 */
#include "references/remote_only_tags.h"

#include <algorithm>
#include <string>
#include <unordered_set>

namespace vellumark {
namespace {

// The list must not be empty: without an origin record the first one is returned, as a reference
// into the caller's list.
const RemoteTagRecord& preferred_copy(const std::vector<RemoteTagRecord>& records) {
  auto origin = std::ranges::find(records, std::string("origin"), &RemoteTagRecord::remote);
  return origin != records.end() ? *origin : records.front();
}

}  // namespace

std::vector<ReferenceEntry> remote_only_tag_entries(const std::vector<ReferenceEntry>& references,
                                                    const RemoteTagsMap& remote_tags) {
  std::unordered_set<std::string> local;
  for (const ReferenceEntry& entry : references)
    if (entry.kind == ReferenceKind::tag) local.insert(entry.display_name);
  std::vector<ReferenceEntry> entries;
  for (const auto& [name, records] : remote_tags) {
    // An empty record list has to be skipped before preferred_copy, which would call front() on
    // it.
    if (records.empty() || local.contains(name)) continue;
    const RemoteTagRecord& copy = preferred_copy(records);
    ReferenceEntry entry;
    entry.full_name = "refs/tags/" + name;
    entry.display_name = name;
    entry.kind = ReferenceKind::tag;
    entry.target = copy.target;
    entry.local = false;
    // A remote recorded twice is named once: origin, backup, origin gives origin, backup.
    for (const RemoteTagRecord& record : records)
      if (std::ranges::find(entry.remote_names, record.remote) == entry.remote_names.end())
        entry.remote_names.push_back(record.remote);
    entry.tag_created_at = copy.date;
    entry.tag_author_name = copy.author_name;
    entry.tag_author_email = copy.author_email;
    entries.push_back(std::move(entry));
  }
  std::ranges::sort(entries, {}, &ReferenceEntry::display_name);
  return entries;
}

}  // namespace vellumark
