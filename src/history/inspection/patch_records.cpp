/*
 * Turns file patches and blame lines into JSON text, one key and value at a time. The two encode
 * functions open a versioned result with the contract version and the generation, add their own
 * keys, close the object and take the finished text, or an error, from the writer. A patch nests
 * its lines and blame lines as arrays, and one blame writer serves both kinds of answer. The keys
 * follow the names and order of the record descriptions in patch_records.h, so a change to a
 * record's fields has to be made in both places.
 */
#include "history/inspection/patch_records.h"

#include "records/versioned_result.h"
namespace vellumark {

void write_patch_line(records::JsonWriter& writer, const PatchLine& line) {
  writer.begin_object();
  writer.key("kind");
  // The enum description in the header is built with this same name function, so the text written
  // and the text described stay the same.
  writer.string(patch_line_kind_name(line.kind));
  writer.key("content");
  writer.string(line.content);
  writer.key("oldLine");
  writer.optional_u64(line.old_line);
  writer.key("newLine");
  writer.optional_u64(line.new_line);
  writer.key("lineEnding");
  writer.string(line_ending_name(line.line_ending));
  writer.end_object();
}

void write_blame_line(records::JsonWriter& writer, const BlameLine& line) {
  writer.begin_object();
  writer.key("line");
  writer.u64(line.line);
  writer.key("originalLine");
  writer.u64(line.original_line);
  writer.key("commit");
  writer.string(line.commit);
  writer.key("authorName");
  writer.string(line.author_name);
  writer.key("authoredAt");
  writer.i64(line.authored_at);
  writer.key("subject");
  writer.string(line.subject);
  writer.end_object();
}

void write_file_patch(records::JsonWriter& writer, const FilePatch& patch) {
  writer.begin_object();
  writer.key("commit");
  writer.string(patch.commit);
  writer.key("parent");
  writer.optional_string(patch.parent);
  writer.key("path");
  writer.string(patch.path);
  writer.key("oldPath");
  writer.optional_string(patch.old_path);
  writer.key("binary");
  writer.boolean(patch.binary);
  writer.key("truncated");
  writer.boolean(patch.truncated);
  writer.key("byteCount");
  writer.u64(patch.byte_count);
  writer.key("lines");
  writer.array_of(patch.lines, write_patch_line);
  writer.key("lineBlame");
  writer.array_of(patch.line_blame, write_blame_line);
  writer.key("oldContent");
  writer.optional_string(patch.old_content);
  writer.key("newContent");
  writer.optional_string(patch.new_content);
  writer.key("contentTruncated");
  writer.boolean(patch.content_truncated);
  writer.end_object();
}

std::expected<std::string, std::string> encode_file_patch_result(const FilePatchResult& result) {
  records::JsonWriter writer;
  records::begin_versioned_result(writer, result.contract_version, result.generation);
  writer.key("patch");
  write_file_patch(writer, result.patch);
  writer.end_object();
  return std::move(writer).finish();
}

std::expected<std::string, std::string> encode_line_blame_result(const LineBlameResult& result) {
  records::JsonWriter writer;
  records::begin_versioned_result(writer, result.contract_version, result.generation);
  writer.key("revision");
  writer.string(result.revision);
  writer.key("path");
  writer.string(result.path);
  writer.key("lines");
  writer.array_of(result.lines, write_blame_line);
  // Closes the object that begin_versioned_result opened, which is why no begin_object stands in
  // this function.
  writer.end_object();
  return std::move(writer).finish();
}

}  // namespace vellumark
