#pragma once

#include <cstdint>

#include <expected>
#include <string>

#include "libgit2/read_backend.h"
#include "records/json_writer.h"
#include "repository/repository_creation.h"
#include "repository/repository_session.h"
#include "repository/repository_snapshot.h"

namespace vellumark {

// The one form of a snapshot wherever a record carries it.
void write_repository_snapshot(records::JsonWriter& writer, const RepositorySnapshot& snapshot);

// Opens the object of a repository command's result and writes the members every such result
// begins with: "contractVersion", "generation" and "repository".
void begin_repository_result(records::JsonWriter& writer, std::uint64_t contract_version,
                             std::uint64_t generation, const RepositorySnapshot& repository);
// A snapshot as a whole reply; fails for a path that is not UTF-8.
std::expected<std::string, std::string> encode_repository_snapshot(
    const RepositorySnapshot& snapshot);
std::expected<std::string, std::string> encode_opened_repository_state(
    const OpenedRepositoryState& state);
std::expected<std::string, std::string> encode_repository_bootstrap_state(
    const RepositoryBootstrapState& state);
std::expected<std::string, std::string> encode_repository_action_result(
    const RepositoryActionResult& result);
std::expected<std::string, std::string> encode_recent_repositories(
    const std::vector<RecentRepository>& entries);
std::expected<std::string, std::string> encode_read_backend_status(const ReadBackendStatus& status);

}  // namespace vellumark
