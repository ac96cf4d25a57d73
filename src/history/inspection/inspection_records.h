#pragma once

#include <expected>
#include <string>

#include "history/inspection/changed_file.h"
#include "history/inspection/commit_details.h"
#include "records/json_writer.h"

namespace vellumark {

// Written in place, members in their fixed order.
void write_changed_file(records::JsonWriter& writer, const ChangedFile& file);
void write_commit_signature(records::JsonWriter& writer, const CommitSignature& signature);
void write_commit_details(records::JsonWriter& writer, const CommitDetails& details);

// The whole reply of a details command.
std::expected<std::string, std::string> encode_commit_details_result(
    const CommitDetailsResult& result);

}  // namespace vellumark
