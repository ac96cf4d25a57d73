#pragma once

// The JSON form of a stash, described once for the one writer and the interface's types.

#include <expected>
#include <string>
#include <vector>

#include "records/json_writer.h"
#include "records/record_fields.h"
#include "stashes/stash_entry.h"

namespace vellumark {

constexpr auto record_description(records::Tag<StashEntry>) {
  using E = StashEntry;
  return records::describe<E>(
      "StashEntry", records::field("reference", &E::reference),
      records::field("commit", &E::commit), records::field("baseCommit", &E::base_commit),
      records::field("graphBaseCommit", &E::graph_base_commit),
      records::field("message", &E::message), records::field("createdAt", &E::created_at));
}

inline std::expected<std::string, std::string> serialize_stash_list(
    const std::vector<StashEntry>& stashes) {
  return records::encode(stashes);
}

}  // namespace vellumark
