// Reads arbitrary bytes as a file git left in conflict, with markers of the default size and of a
// larger one, labels resolved through a table of names. The regions are complete, in text
// order, and the counter counts as many as the reader reads.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "working_tree/conflict/conflict_markers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vellumark;
  std::string_view text = fuzz::input_text(data, size);
  static const ConflictLabelTable labels = {
      {"0123456789abcdef0123456789abcdef01234567", "feature"}};
  const ConflictMarkerNames names{"main", &labels};
  std::size_t lines = fuzz::count_byte(text, '\n') + 1;
  for (std::size_t marker_size : {kDefaultConflictMarkerSize, std::size_t{9}}) {
    std::vector<ConflictRegion> regions = parse_conflict_markers(text, names, marker_size);
    fuzz::check(regions.size() == count_conflict_regions(text, marker_size));
    std::uint32_t after = 0;
    for (const ConflictRegion& region : regions) {
      fuzz::check(region.start_line > after && region.end_line > region.start_line);
      fuzz::check(region.end_line <= lines);
      after = region.end_line;
    }
  }
  return 0;
}
