// Reads arbitrary bytes as "git worktree list --porcelain" output, in the line form and in the
// NUL form of "-z".
#include <cstddef>
#include <cstdint>

#include "fuzz_input.h"
#include "working_tree/worktree_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vellumark;
  std::string_view text = fuzz::input_text(data, size);
  for (auto [form, separator] : {std::pair{WorktreeListForm::Lines, '\n'},
                                 std::pair{WorktreeListForm::NulTerminated, '\0'}}) {
    auto entries = parse_worktree_list(text, form);
    if (!entries) continue;
    // Each entry begins at its own "worktree " field.
    fuzz::check(entries->size() <= fuzz::count_byte(text, separator) + 1);
    for (const WorktreeListEntry& entry : *entries) {
      fuzz::check(!entry.stale && !entry.source_branch);
      fuzz::check(!entry.name.empty() || entry.path.empty());
      fuzz::check(entry.path.find(separator) == std::string::npos);
    }
  }
  return 0;
}
