// Reads arbitrary bytes as the stash listings of git: "git stash list" records (selector and
// commit) and the records of the stash rows (selector, commit, parents, time and subject), each
// ended by NUL. A record read keeps the selector and commit it was given.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "git_command/verbs/git_output_records.h"
#include "git_command/verbs/git_stash.h"
#include "stashes/stash_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vellumark;
  std::string_view text = fuzz::input_text(data, size);
  std::size_t records = fuzz::count_byte(text, '\0') + 1;
  std::vector<StashListEntry> listed = parse_stash_list(text);
  fuzz::check(listed.size() <= records);
  for (std::string_view record : nul_records(text)) {
    Result<StashEntry> entry = parse_stash_list_line(record);
    if (entry) {
      fuzz::check(record.starts_with(entry->reference));
      fuzz::check(record.find(entry->commit) != std::string_view::npos);
    }
    (void)parse_stash_timestamp(record);
  }
  return 0;
}
