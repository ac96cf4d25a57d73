// Reads arbitrary bytes as "git status --porcelain=v2 -z" output.
#include <cstddef>
#include <cstdint>

#include "fuzz_input.h"
#include "text/utf8.h"
#include "working_tree/cli_status.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vellumark;
  std::string_view text = fuzz::input_text(data, size);
  auto entries = parse_porcelain_v2_status(text);
  if (!entries) return 0;
  // Each entry takes at least one NUL-separated record.
  fuzz::check(entries->size() <= fuzz::count_byte(text, '\0') + 1);
  for (const WorkingTreeStatusEntry& entry : *entries) {
    fuzz::check(text::is_valid_utf8(entry.path));
    fuzz::check(!entry.old_path || text::is_valid_utf8(*entry.old_path));
    fuzz::check(!(entry.conflicted && (entry.staged || entry.unstaged)));
  }
  return 0;
}
