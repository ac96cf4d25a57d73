// Reads arbitrary bytes as the listings of a commit's changed files: "git diff --raw -z" and
// "git diff --numstat -z", then joins them as the details do.
#include <cstddef>
#include <cstdint>

#include "fuzz_input.h"
#include "history/inspection/changed_file_parsing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vellumark;
  std::string_view text = fuzz::input_text(data, size);
  std::size_t segments = fuzz::count_byte(text, '\0') + 1;

  auto records = parse_changed_file_records(text);
  if (records) fuzz::check(records->size() * 2 <= segments);
  auto statistics = parse_diff_numstat_records(text);
  if (statistics) fuzz::check(statistics->size() <= segments);
  if (records) {
    std::vector<ChangedFile> files =
        collect_changed_file_map(*records, statistics ? *statistics : DiffStatisticsMap{});
    fuzz::check(files.size() == records->size());
  }
  return 0;
}
