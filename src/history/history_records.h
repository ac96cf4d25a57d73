/*
 * Declares the two result records of the history and describes them, together with commits,
 * references and roots, as lists that pair a JSON key with a member pointer. The descriptions are
 * overloads told apart by their Tag argument, so generic record code can find the right one from
 * the type alone. The inline writers at the end pass a single commit or root to that generic code.
 */
#pragma once

// The JSON forms of the history records, each described once.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "history/history_commit.h"
#include "records/json_writer.h"
#include "records/record_fields.h"
#include "references/reference_records.h"
#include "repository/repository_records.h"
#include "repository/repository_snapshot.h"

namespace vellumark {

// One page of the commit history, with the cursor text of the next page when more follow.
struct CommitHistoryPage {
  std::uint32_t contract_version = 1;
  std::uint64_t generation = 0;
  RepositorySnapshot repository;
  std::vector<HistoryCommit> commits;
  // Empty on the last page; a reader continues only while there is a text here.
  std::optional<std::string> next_cursor;
};

// The ids of the commits that match a search text.
struct CommitSearchResult {
  std::uint32_t contract_version = 1;
  std::uint64_t generation = 0;
  RepositorySnapshot repository;
  std::vector<std::string> matches;
};

// The JSON key is a separate string from the member name, so renaming remote_names in C++ leaves
// "remoteNames" as it is, while editing the string changes the format.
constexpr auto record_description(records::Tag<CommitReference>) {
  using R = CommitReference;
  return records::describe<R>(
      "CommitReference", records::field("kind", &R::kind), records::field("name", &R::name),
      records::field("local", &R::local), records::field("remoteNames", &R::remote_names),
      records::field("upstream", &R::upstream), records::field("ahead", &R::ahead),
      records::field("behind", &R::behind));
}

// The author is a nested struct in C++, and author_fields supplies its part of the description
// between body and parents instead of a plain field entry.
constexpr auto record_description(records::Tag<HistoryCommit>) {
  using C = HistoryCommit;
  return records::describe<C>(
      "HistoryCommit", records::field("id", &C::id), records::field("shortId", &C::short_id),
      records::field("subject", &C::subject), records::field("body", &C::body),
      author_fields(&C::author), records::field("parents", &C::parents),
      records::field("references", &C::references), records::field("lane", &C::lane),
      records::field("parentLanes", &C::parent_lanes),
      records::field("passingLanes", &C::passing_lanes),
      records::field("laneCount", &C::lane_count), records::field("additions", &C::additions),
      records::field("deletions", &C::deletions));
}

constexpr auto record_description(records::Tag<HistoryRoot>) {
  return records::describe<HistoryRoot>("HistoryRoot",
                                        records::field("fullName", &HistoryRoot::full_name),
                                        records::field("target", &HistoryRoot::target));
}

// The repository and the commits are records themselves, so this description relies on theirs and
// lists just the page's own members.
constexpr auto record_description(records::Tag<CommitHistoryPage>) {
  using P = CommitHistoryPage;
  return records::describe<P>(
      "CommitHistoryPage", records::field("contractVersion", &P::contract_version),
      records::field("generation", &P::generation), records::field("repository", &P::repository),
      records::field("commits", &P::commits), records::field("nextCursor", &P::next_cursor));
}

// Starts with the same three fields as a history page; the matches are bare ids, not whole
// commits.
constexpr auto record_description(records::Tag<CommitSearchResult>) {
  using R = CommitSearchResult;
  return records::describe<R>(
      "CommitSearchResult", records::field("contractVersion", &R::contract_version),
      records::field("generation", &R::generation), records::field("repository", &R::repository),
      records::field("matches", &R::matches));
}

// Written in place inside another record (the cursor, the tests' comparisons).
inline void write_history_commit(records::JsonWriter& writer, const HistoryCommit& commit) {
  records::write_value(writer, commit);
}
inline void write_history_root(records::JsonWriter& writer, const HistoryRoot& root) {
  records::write_value(writer, root);
}

}  // namespace vellumark
