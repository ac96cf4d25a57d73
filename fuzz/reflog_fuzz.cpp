// Reads arbitrary bytes as "git reflog show" records of every reference (selector, commit, short
// commit, time and subject, separated by U+001F, each ended by NUL). A record read keeps the
// selector it began with.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "git_command/verbs/git_output_records.h"
#include "reflog/lost_commits.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vellumark;
  std::string_view text = fuzz::input_text(data, size);
  for (std::string_view record : nul_records(text)) {
    Result<ReflogEntry> entry = parse_reflog_entry(record);
    if (entry) fuzz::check(record.starts_with(entry->selector));
  }
  return 0;
}
