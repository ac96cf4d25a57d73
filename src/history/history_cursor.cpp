/*
 * Turns the paging state of a history listing into JSON text and back, so that the next call can
 * go on where a page ended. `next_history_cursor_text` packs the query, roots, offset and lane
 * layout, and `resume_history_cursor` unpacks them and accepts them only for the same query and
 * roots. The writer and the decoders name the same keys, and a key changed on one side has to
 * change on the other.
 */
#include "history/history_cursor.h"

#include <algorithm>

#include "history/history_records.h"
#include "records/json_writer.h"
#include "records/record_reader.h"

namespace vellumark {
namespace {

// Built on the first call and shared afterwards. Its keys have to be those `write_history_root`
// writes, or a cursor with roots could not be read back.
const records::RecordDecoder<HistoryRoot>& root_decoder() {
  static const records::RecordDecoder<HistoryRoot> decoder{
      "HistoryRoot",
      {"fullName", "target"},
      [](records::RecordReader& reader) -> records::Decoded<HistoryRoot> {
        HistoryRoot root;
        root.full_name = VM_TRY(reader.string("fullName"));
        root.target = VM_TRY(reader.string("target"));
        return root;
      }};
  return decoder;
}

// A null element becomes an empty optional instead of being dropped, because the lists are indexed
// by lane slot: ["x", null, "y"] has to stay three slots long.
records::Decoded<std::vector<std::optional<std::string>>> decode_optional_string_list(
    const records::JsonNode& node) {
  return records::decode_list(node, records::nullable(records::decode_string));
}

records::Decoded<std::vector<std::uint64_t>> decode_u64_list(const records::JsonNode& node) {
  return records::decode_list(node, records::decode_u64);
}

const records::RecordDecoder<HistoryCursor>& cursor_decoder() {
  static const records::RecordDecoder<HistoryCursor> decoder{
      "HistoryCursor",
      {"query", "roots", "offset", "lanes", "laneBranchLabels", "laneBranchReusableAt"},
      [](records::RecordReader& reader) -> records::Decoded<HistoryCursor> {
        HistoryCursor cursor;
        cursor.query = VM_TRY(reader.string("query"));
        cursor.roots = VM_TRY(reader.record_list("roots", root_decoder()));
        cursor.offset = VM_TRY(reader.u64("offset"));
        cursor.lane_state.lanes = VM_TRY(reader.member("lanes", decode_optional_string_list));
        // The lanes are required, but these two lists fall back to empty ones, so a text without
        // them still decodes.
        cursor.lane_state.labels =
            VM_TRY(reader.member_or("laneBranchLabels", std::vector<std::optional<std::string>>{},
                                    decode_optional_string_list));
        cursor.lane_state.reusable_at = VM_TRY(reader.member_or(
            "laneBranchReusableAt", std::vector<std::uint64_t>{}, decode_u64_list));
        return cursor;
      }};
  return decoder;
}

// Each empty slot is written too, so that the slots after it keep their index.
void write_optional_string_list(records::JsonWriter& writer,
                                const std::vector<std::optional<std::string>>& values) {
  writer.begin_array();
  for (const std::optional<std::string>& value : values) writer.optional_string(value);
  writer.end_array();
}

}  // namespace

std::expected<std::string, std::string> write_history_cursor_text(const HistoryCursor& cursor) {
  records::JsonWriter writer;
  writer.begin_object();
  writer.key("query");
  writer.string(cursor.query);
  writer.key("roots");
  writer.begin_array();
  for (const HistoryRoot& root : cursor.roots) write_history_root(writer, root);
  writer.end_array();
  writer.key("offset");
  writer.u64(cursor.offset);
  writer.key("lanes");
  write_optional_string_list(writer, cursor.lane_state.lanes);
  writer.key("laneBranchLabels");
  write_optional_string_list(writer, cursor.lane_state.labels);
  writer.key("laneBranchReusableAt");
  writer.begin_array();
  for (std::uint64_t row : cursor.lane_state.reusable_at) writer.u64(row);
  writer.end_array();
  writer.end_object();
  // The writing calls above return no error to check; a failure comes out here, in place of the
  // text.
  return std::move(writer).finish();
}

std::expected<HistoryCursor, std::string> read_history_cursor_text(std::string_view text) {
  return records::read_record_from_text(text, cursor_decoder());
}

// The two failures differ: a text that cannot be decoded is refused as invalid, while a readable
// cursor of another query or other roots is stale, and its message asks for a reload from the
// first page.
Result<HistoryCursor> resume_history_cursor(const std::optional<std::string>& cursor_text,
                                            const std::string& query,
                                            std::span<const HistoryRoot> roots) {
  if (!cursor_text) {
    // The first page starts at offset 0 with no lanes, the defaults of the record.
    HistoryCursor fresh;
    fresh.query = query;
    fresh.roots.assign(roots.begin(), roots.end());
    return fresh;
  }
  std::expected<HistoryCursor, std::string> cursor = read_history_cursor_text(*cursor_text);
  if (!cursor) return std::unexpected(AppError::refused(std::string(kHistoryCursorInvalid)));
  // An offset means something only within the walk it was counted in. If a branch moved since the
  // last page, its root has another target, the lists differ, and row 200 could be another commit
  // now. The same roots in another order are stale too.
  if (cursor->query != query || !std::ranges::equal(cursor->roots, roots))
    return std::unexpected(AppError::stale(std::string(kHistoryChanged)));
  return std::move(*cursor);
}

// The query and roots have to be the ones the next call will arrive with, since
// `resume_history_cursor` compares them exactly. The lane state has to belong to `next_offset`, as
// both are restored together.
Result<std::string> next_history_cursor_text(const std::string& query,
                                             std::span<const HistoryRoot> roots,
                                             std::uint64_t next_offset,
                                             const LaneState& lane_state) {
  HistoryCursor cursor;
  cursor.query = query;
  cursor.roots.assign(roots.begin(), roots.end());
  cursor.offset = next_offset;
  cursor.lane_state = lane_state;
  std::expected<std::string, std::string> text = write_history_cursor_text(cursor);
  if (!text) return std::unexpected(AppError::git_failed(std::move(text.error())));
  return std::move(*text);
}

}  // namespace vellumark
