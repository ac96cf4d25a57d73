#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace vellumark {

// One git invocation in the operation log.
struct GitOperationLogEntry {
  std::uint64_t id = 0;
  std::string repository_path;
  std::string command;
  bool succeeded = false;
  std::string output;
  std::uint64_t finished_at = 0;  // milliseconds since 1970 (UTC)
  bool automatic = false;
  bool completed = false;

  bool operator==(const GitOperationLogEntry&) const = default;
};

// The file form of the log, "git-operation-log.json".
struct PersistedOperationLog {
  std::uint32_t version = 0;
  std::vector<GitOperationLogEntry> entries;
};

// The pretty two-space form with version 1, keys in their fixed order, no final line feed.
std::string serialize_operation_log(const std::vector<GitOperationLogEntry>& entries);

// Reads the file's text: object or array forms, "automatic" false and "completed" true when
// missing, no key twice, nothing but blanks after the value. A failure is the reader's
// message with its line and column.
std::expected<PersistedOperationLog, std::string> parse_operation_log(std::string_view text);

}  // namespace vellumark
