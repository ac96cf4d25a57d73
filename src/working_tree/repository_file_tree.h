#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "errors/app_error.h"
#include "repository/repository_snapshot.h"
#include "working_tree/working_tree_status_entry.h"

namespace vellumark {

enum class FileTreeEntryState { Clean, Modified, Added, Ignored, Deleted };

std::string_view file_tree_entry_state_text(FileTreeEntryState state);

struct FileTreeEntry {
  std::string path;
  FileTreeEntryState state = FileTreeEntryState::Clean;
  bool operator==(const FileTreeEntry&) const = default;
};

struct RepositoryFileTree {
  std::uint32_t contract_version = 1;
  std::uint64_t generation = 0;
  RepositorySnapshot repository;
  std::vector<FileTreeEntry> entries;  // ascending by the paths' bytes
};

// The state a status entry gives its path in the file tree.
FileTreeEntryState file_tree_state_of(const WorkingTreeStatusEntry& entry);

// Tracked, ignored and changed files, each once, merged from git's listings and its status.
Result<RepositoryFileTree> query_repository_file_tree_work(const std::string& path,
                                                           std::uint64_t generation);

}  // namespace vellumark
