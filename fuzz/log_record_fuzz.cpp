// Reads arbitrary bytes as the history's "git log" records (seven NUL-ended fields each), then
// lays out the lanes of the commits read, as a history page does.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "history/history_lanes.h"
#include "history/history_record_read.h"
#include "text/utf8.h"

namespace {

using namespace vellumark;

// References on the first commits read, so that the second read and the lanes see labels.
CommitDecorations decorations_for(const std::vector<HistoryCommit>& commits) {
  static const char* const kNames[] = {"main", "origin/main", "feature/x", "v1.0"};
  static const ReferenceKind kKinds[] = {ReferenceKind::branch, ReferenceKind::remote,
                                         ReferenceKind::branch, ReferenceKind::tag};
  CommitDecorations decorations;
  for (std::size_t i = 0; i < commits.size() && i < 4; ++i) {
    CommitReference reference;
    reference.kind = kKinds[i];
    reference.name = kNames[i];
    reference.local = reference.kind != ReferenceKind::remote;
    decorations[commits[i].id].push_back(std::move(reference));
  }
  return decorations;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = fuzz::input_text(data, size);
  auto plain = parse_commit_history_records(text, {});
  if (!plain) return 0;
  fuzz::check(plain->size() * kHistoryRecordFieldCount <= fuzz::count_byte(text, '\0') + 1);
  for (const HistoryCommit& commit : *plain) {
    fuzz::check(text::is_valid_utf8(commit.id) && text::is_valid_utf8(commit.body));
    fuzz::check(commit.short_id.size() <= 7);
  }

  auto decorated = parse_commit_history_records(text, decorations_for(*plain));
  fuzz::check(decorated && decorated->size() == plain->size());
  LaneState state;
  assign_history_lanes(*decorated, state, 0);
  for (const HistoryCommit& commit : *decorated) {
    fuzz::check(commit.lane < commit.lane_count);
    fuzz::check(commit.parent_lanes.size() <= commit.parents.size());
  }
  return 0;
}
