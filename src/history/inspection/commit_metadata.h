#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "errors/app_error.h"

namespace vellumark {

inline constexpr std::size_t kCommitMetadataFieldCount = 14;

// The raw fields of one commit metadata record, in the order of the format git is given:
// id, short id, parents, author name, e-mail, time, committer name, e-mail, time, subject,
// signature verdict, signer, key, body.
using CommitMetadataFields = std::array<std::string_view, kCommitMetadataFieldCount>;

// git's metadata record of one commit: fourteen NUL-separated fields, the body last.
// Under a gpg.format git rejects, git refuses every log command, so the record is then
// built from the commit object with the three signature fields empty.
// Where the library may read and finds the commit without a signature header, git runs
// without the signature program pins: no program is started for an unsigned commit.
Result<std::string> read_commit_metadata(const std::filesystem::path& repository,
                                         std::string_view commit, bool library_allowed = false);

// Whether the commit a full id names carries a signature header, as the library reads it; a
// refusal for anything the library cannot answer as git would.
Result<bool> commit_header_names_signature_library(const std::filesystem::path& repository,
                                                   std::string_view commit);

// The first thirteen NULs separate; later NULs stay in the body.
Result<CommitMetadataFields> split_commit_metadata(std::string_view raw);

// The parent to compare against: the requested one when it is byte for byte a parent,
// otherwise the first parent; none for a root commit.
Result<std::optional<std::string>> select_commit_parent(
    const std::vector<std::string>& parents, const std::optional<std::string>& requested);

// A field decoded; none when that leaves it empty.
std::optional<std::string> optional_text(std::string_view field);

// An optional sign and decimal digits, as `git_signed_seconds` reads them (0 where git prints
// no date, or one past 64 bits).
Result<std::int64_t> parse_commit_timestamp(std::string_view field);

// The people, times and messages of a record, decoded.
struct CommitMetadata {
  std::string id;
  std::string short_id;
  std::vector<std::string> parents;
  std::string author_name;
  std::string author_email;
  std::int64_t authored_at = 0;
  std::string committer_name;
  std::string committer_email;
  std::int64_t committed_at = 0;
  std::string subject;
  std::string signature_status;
  std::optional<std::string> signer;
  std::optional<std::string> signing_key;
  std::string body;
};

Result<CommitMetadata> decode_commit_metadata(const CommitMetadataFields& fields);

}  // namespace vellumark
