/*
 * Pairs each ReflogEntry member with its JSON key and hands whole lists of entries to the shared
 * encoder.
 */
#pragma once

// The JSON form of a lost commit's reflog entry, described once.

#include <expected>
#include <string>
#include <vector>

#include "records/json_writer.h"
#include "records/record_fields.h"
#include "reflog/lost_commits.h"

namespace vellumark {

// The keys are spelled out apart from the members, so renaming short_commit leaves "shortCommit"
// in the JSON as it is.
constexpr auto record_description(records::Tag<ReflogEntry>) {
  using E = ReflogEntry;
  return records::describe<E>(
      "ReflogEntry", records::field("selector", &E::selector), records::field("commit", &E::commit),
      records::field("shortCommit", &E::short_commit), records::field("message", &E::message),
      records::field("createdAt", &E::created_at));
}

// An encoding error goes to the caller unchanged.
inline std::expected<std::string, std::string> serialize_reflog_list(
    const std::vector<ReflogEntry>& entries) {
  return records::encode(entries);
}

}  // namespace vellumark
