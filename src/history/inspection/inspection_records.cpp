/*
 * Writes a commit's details as JSON by streaming keys and values into one shared writer.
 * encode_commit_details_result opens the reply, write_commit_details fills in the commit, and that
 * in turn calls write_commit_signature and passes write_changed_file to the array writer for the
 * file list. Every key call must be followed at once by exactly one value, and each begin_object
 * needs its end_object. The order of the calls is the order of the fields.
 */
#include "history/inspection/inspection_records.h"

#include "records/versioned_result.h"
namespace vellumark {

// The two line counts are optional: the libgit2 reader leaves them unset for a binary file, so an
// absent count means "not counted", which differs from 0.
void write_changed_file(records::JsonWriter& writer, const ChangedFile& file) {
  writer.begin_object();
  writer.key("path");
  writer.string(file.path);
  writer.key("oldPath");
  writer.optional_string(file.old_path);
  writer.key("status");
  writer.string(file.status);
  writer.key("additions");
  writer.optional_u64(file.additions);
  writer.key("deletions");
  writer.optional_u64(file.deletions);
  writer.key("binary");
  writer.boolean(file.binary);
  writer.key("submodule");
  writer.boolean(file.submodule);
  writer.key("oldMode");
  writer.string(file.old_mode);
  writer.key("newMode");
  writer.string(file.new_mode);
  writer.key("modeChanged");
  writer.boolean(file.mode_changed);
  writer.end_object();
}

void write_commit_signature(records::JsonWriter& writer, const CommitSignature& signature) {
  writer.begin_object();
  writer.key("status");
  writer.string(signature.status);
  writer.key("signer");
  writer.optional_string(signature.signer);
  writer.key("key");
  writer.optional_string(signature.key);
  writer.end_object();
}

void write_commit_details(records::JsonWriter& writer, const CommitDetails& details) {
  writer.begin_object();
  writer.key("id");
  writer.string(details.id);
  writer.key("shortId");
  writer.string(details.short_id);
  writer.key("parents");
  writer.string_list(details.parents);
  writer.key("comparedParent");
  writer.optional_string(details.compared_parent);
  writer.key("authorName");
  writer.string(details.author_name);
  writer.key("authorEmail");
  writer.string(details.author_email);
  writer.key("authoredAt");
  writer.i64(details.authored_at);
  writer.key("committerName");
  writer.string(details.committer_name);
  writer.key("committerEmail");
  writer.string(details.committer_email);
  writer.key("committedAt");
  writer.i64(details.committed_at);
  writer.key("subject");
  writer.string(details.subject);
  writer.key("body");
  writer.string(details.body);
  writer.key("notes");
  writer.optional_string(details.notes);
  writer.key("signature");
  // The signature writer opens and closes its own object, which is the value of the key just
  // written; nothing may be written between the two calls.
  write_commit_signature(writer, details.signature);
  writer.key("files");
  writer.array_of(details.files, write_changed_file);
  writer.key("additions");
  writer.u64(details.additions);
  writer.key("deletions");
  writer.u64(details.deletions);
  writer.end_object();
}

std::expected<std::string, std::string> encode_commit_details_result(
    const CommitDetailsResult& result) {
  records::JsonWriter writer;
  // This leaves the reply's object open, so that the commit can be added as one more field; the
  // end_object below closes it.
  records::begin_versioned_result(writer, result.contract_version, result.generation);
  writer.key("commit");
  write_commit_details(writer, result.commit);
  writer.end_object();
  return std::move(writer).finish();
}

}  // namespace vellumark
