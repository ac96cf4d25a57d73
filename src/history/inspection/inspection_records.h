/*
 * Pairs each JSON field name with a pointer to the member that holds its value, as compile-time
 * descriptions that the generic records code can work from. The descriptions are overloads told
 * apart by their Tag parameter alone. The two functions at the end hand a whole record to that
 * generic code, so a field is added or renamed in its description and not in a writer.
 */
#pragma once

// The JSON forms of the commit inspection records, each described once.

#include <expected>
#include <string>

#include "history/inspection/changed_file.h"
#include "history/inspection/commit_details.h"
#include "records/json_writer.h"
#include "records/record_fields.h"

namespace vellumark {

// The tag carries no data and needs no name; its type selects this overload.
constexpr auto record_description(records::Tag<ChangedFile>) {
  using F = ChangedFile;
  return records::describe<F>(
      "ChangedFile", records::field("path", &F::path), records::field("oldPath", &F::old_path),
      records::field("status", &F::status), records::field("additions", &F::additions),
      records::field("deletions", &F::deletions), records::field("binary", &F::binary),
      records::field("submodule", &F::submodule), records::field("oldMode", &F::old_mode),
      records::field("newMode", &F::new_mode), records::field("modeChanged", &F::mode_changed));
}

constexpr auto record_description(records::Tag<CommitSignature>) {
  using S = CommitSignature;
  return records::describe<S>("CommitSignature", records::field("status", &S::status),
                              records::field("signer", &S::signer), records::field("key", &S::key));
}

// Most entries map one name to one member. The author and committer are instead passed as whole
// nested members to helpers, which supply the entries for them.
constexpr auto record_description(records::Tag<CommitDetails>) {
  using D = CommitDetails;
  return records::describe<D>(
      "CommitDetails", records::field("id", &D::id), records::field("shortId", &D::short_id),
      records::field("parents", &D::parents), records::field("comparedParent", &D::compared_parent),
      author_fields(&D::author), committer_fields(&D::committer),
      records::field("subject", &D::subject), records::field("body", &D::body),
      records::field("notes", &D::notes), records::field("signature", &D::signature),
      records::field("files", &D::files), records::field("additions", &D::additions),
      records::field("deletions", &D::deletions));
}

// The contract version and generation are plain fields of the record here, listed beside the
// nested commit.
constexpr auto record_description(records::Tag<CommitDetailsResult>) {
  using R = CommitDetailsResult;
  return records::describe<R>(
      "CommitDetailsResult", records::field("contractVersion", &R::contract_version),
      records::field("generation", &R::generation), records::field("commit", &R::commit));
}

// Written in place (the tests compare the two readers' files by it).
inline void write_changed_file(records::JsonWriter& writer, const ChangedFile& file) {
  // Writes into the caller's writer, so the object lands wherever that writer stands, whereas
  // encode below returns a finished text or an error.
  records::write_value(writer, file);
}

// The whole reply of a details command.
inline std::expected<std::string, std::string> encode_commit_details_result(
    const CommitDetailsResult& result) {
  return records::encode(result);
}

}  // namespace vellumark
