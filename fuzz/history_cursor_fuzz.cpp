// Reads arbitrary bytes as a history cursor (the interface hands it back for the next page):
// a cursor read must write back as text that reads to the same cursor, and its lane state and
// offset must carry a page's lane layout as the page query uses them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "history/history_cursor.h"
#include "history/history_lanes.h"

namespace {

using namespace vellumark;

HistoryCommit commit(std::string id, std::vector<std::string> parents, const char* branch) {
  HistoryCommit made;
  made.id = std::move(id);
  made.parents = std::move(parents);
  if (branch) {
    CommitReference reference;
    reference.name = branch;
    made.references.push_back(std::move(reference));
  }
  return made;
}

// A merge, its two sides and a root, with one hidden commit between them.
std::vector<HistoryCommit> page() {
  return {commit("m", {"a", "b"}, "main"), commit("a", {"r"}, nullptr),
          commit("b", {"h"}, "feature"), commit("r", {}, "origin/main")};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = fuzz::input_text(data, size);
  auto cursor = read_history_cursor_text(text);
  if (!cursor) return 0;

  auto written = write_history_cursor_text(*cursor);
  fuzz::check(written.has_value());
  auto reread = read_history_cursor_text(*written);
  fuzz::check(reread.has_value());
  fuzz::check(reread->query == cursor->query && reread->roots == cursor->roots &&
              reread->offset == cursor->offset && reread->lane_state == cursor->lane_state);
  auto rewritten = write_history_cursor_text(*reread);
  fuzz::check(rewritten.has_value() && *rewritten == *written);

  std::vector<HistoryCommit> commits = page();
  const HiddenHistoryCommit hidden[] = {{3, "h", {"r"}}};
  LaneState state = cursor->lane_state;
  assign_history_lanes(commits, hidden, state, cursor->offset);
  for (const HistoryCommit& placed : commits) fuzz::check(placed.lane < placed.lane_count);
  return 0;
}
