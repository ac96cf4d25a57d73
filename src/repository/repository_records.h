#pragma once

#include <expected>
#include <string>

#include "records/json_writer.h"
#include "repository/read_backend.h"
#include "repository/repository_snapshot.h"

namespace vellumark {

// The one form of a snapshot wherever a record carries it.
void write_repository_snapshot(records::JsonWriter& writer, const RepositorySnapshot& snapshot);
// A snapshot as a whole reply; fails for a path that is not UTF-8.
std::expected<std::string, std::string> encode_repository_snapshot(
    const RepositorySnapshot& snapshot);
std::expected<std::string, std::string> encode_read_backend_status(const ReadBackendStatus& status);

}  // namespace vellumark
