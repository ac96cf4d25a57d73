#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "records/json_writer.h"
#include "repository/repository_snapshot.h"
#include "working_tree/working_tree_status_entry.h"

namespace vellumark {

struct WorkingTreeStatus {
  std::uint32_t contract_version = 1;
  std::uint64_t generation = 0;
  RepositorySnapshot repository;
  std::vector<WorkingTreeStatusEntry> entries;
};

void write_working_tree_status_entry(records::JsonWriter& writer,
                                     const WorkingTreeStatusEntry& entry);
// The entries alone, as a JSON list: what both status readers are compared by.
std::expected<std::string, std::string> encode_working_tree_status_entries(
    const std::vector<WorkingTreeStatusEntry>& entries);
std::expected<std::string, std::string> encode_working_tree_status(const WorkingTreeStatus& status);

}  // namespace vellumark
