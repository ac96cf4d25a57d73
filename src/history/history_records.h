#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "history/history_commit.h"
#include "records/json_writer.h"
#include "repository/repository_snapshot.h"

namespace vellumark {

// One page of the commit history, with the cursor text of the next page when more follow.
struct CommitHistoryPage {
  std::uint32_t contract_version = 1;
  std::uint64_t generation = 0;
  RepositorySnapshot repository;
  std::vector<HistoryCommit> commits;
  std::optional<std::string> next_cursor;
};

// The ids of the commits that match a search text.
struct CommitSearchResult {
  std::uint32_t contract_version = 1;
  std::uint64_t generation = 0;
  RepositorySnapshot repository;
  std::vector<std::string> matches;
};

void write_commit_reference(records::JsonWriter& writer, const CommitReference& reference);
void write_history_commit(records::JsonWriter& writer, const HistoryCommit& commit);
void write_history_root(records::JsonWriter& writer, const HistoryRoot& root);

// Whole replies; they fail only for a path that is not UTF-8.
std::expected<std::string, std::string> encode_commit_history_page(const CommitHistoryPage& page);
std::expected<std::string, std::string> encode_commit_search_result(
    const CommitSearchResult& result);

}  // namespace vellumark
