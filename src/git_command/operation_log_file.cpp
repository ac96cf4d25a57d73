/*
 * Turns a list of logged git operations into the JSON text of the log file and reads such text
 * back. Writing streams each entry through the record description shared with the interface;
 * reading goes through log_decoder, which hands each list element to entry_decoder. The two
 * directions name their keys separately, so a renamed or added field has to change in
 * entry_decoder and in record_description together.
 */
#include "git_command/operation_log_file.h"

#include "errors/try.h"
#include "git_command/operation_log_records.h"
#include "records/json_writer.h"
#include "records/record_reader.h"

namespace vellumark {
namespace {

// Every value written is text or a number, so the writer cannot fail.
std::string finished(records::JsonWriter&& writer) { return std::move(writer).finish().value(); }

const records::RecordDecoder<GitOperationLogEntry>& entry_decoder() {
  // Built on the first call and kept for the life of the process, so the returned reference stays
  // valid.
  static const records::RecordDecoder<GitOperationLogEntry> decoder{
      "GitOperationLogEntry",
      {"id", "repositoryPath", "command", "succeeded", "output", "finishedAt", "automatic",
       "completed"},
      [](records::RecordReader& reader) -> records::Decoded<GitOperationLogEntry> {
        GitOperationLogEntry entry;
        entry.id = VM_TRY(reader.u64("id"));
        entry.repository_path = VM_TRY(reader.string("repositoryPath"));
        entry.command = VM_TRY(reader.string("command"));
        entry.succeeded = VM_TRY(reader.boolean("succeeded"));
        entry.output = VM_TRY(reader.string("output"));
        entry.finished_at = VM_TRY(reader.u64("finishedAt"));
        entry.automatic = VM_TRY(reader.member_or("automatic", false, records::decode_boolean));
        // An entry without this key counts as completed, although a newly made
        // GitOperationLogEntry starts with false.
        entry.completed = VM_TRY(reader.member_or("completed", true, records::decode_boolean));
        return entry;
      }};
  return decoder;
}

const records::RecordDecoder<PersistedOperationLog>& log_decoder() {
  static const records::RecordDecoder<PersistedOperationLog> decoder{
      "PersistedOperationLog",
      {"version", "entries"},
      [](records::RecordReader& reader) -> records::Decoded<PersistedOperationLog> {
        PersistedOperationLog log;
        // Text without a version reads as 0, which tells it apart from the 1 that
        // serialize_operation_log writes.
        log.version = VM_TRY(reader.member_or("version", std::uint32_t{0}, records::decode_u32));
        // A missing list gives an empty log, not a failure.
        log.entries = VM_TRY(reader.member_or(
            "entries", std::vector<GitOperationLogEntry>{}, [](const records::JsonNode& node) {
              return records::decode_list(node, records::record_decoding(entry_decoder()));
            }));
        return log;
      }};
  return decoder;
}

}  // namespace

std::string serialize_operation_log(const std::vector<GitOperationLogEntry>& entries) {
  records::JsonWriter writer(records::JsonWriter::Style::Pretty);
  writer.begin_object();
  writer.key("version");
  writer.u64(1);
  writer.key("entries");
  writer.begin_array();
  // The keys and their order come from record_description in operation_log_records.h, so that
  // include is needed although nothing here names it.
  for (const GitOperationLogEntry& entry : entries) records::write_value(writer, entry);
  writer.end_array();
  writer.end_object();
  return finished(std::move(writer));
}

std::expected<PersistedOperationLog, std::string> parse_operation_log(std::string_view text) {
  return records::read_record_from_text(text, log_decoder());
}

}  // namespace vellumark
