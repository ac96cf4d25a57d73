// Reads arbitrary bytes as "git status --porcelain=v1 -z" output, and as the
// "git ls-files --stage -z" output that marks its submodules.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "fuzz_input.h"
#include "text/utf8.h"
#include "working_tree/cli_status.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vellumark;
  std::string_view text = fuzz::input_text(data, size);
  std::size_t records = fuzz::count_byte(text, '\0') + 1;

  if (auto entries = parse_porcelain_v1_status(text)) {
    fuzz::check(entries->size() <= records);
    for (const WorkingTreeStatusEntry& entry : *entries) {
      fuzz::check(text::is_valid_utf8(entry.path));
      fuzz::check(!entry.old_path || text::is_valid_utf8(*entry.old_path));
    }
  }

  std::set<std::string> gitlinks;
  collect_gitlink_paths(text, gitlinks);
  fuzz::check(gitlinks.size() <= records);
  return 0;
}
