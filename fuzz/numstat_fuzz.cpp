// Reads arbitrary bytes as numstat output: the working tree's "git diff --numstat -z" and the
// history totals' "git show --numstat --format=%H".
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "history/history_totals.h"
#include "text/utf8.h"
#include "working_tree/line_counts.h"

namespace {

bool is_full_id(std::string_view text) {
  if (text.size() != 40 && text.size() != 64) return false;
  for (char c : text) {
    bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vellumark;
  std::string_view text = fuzz::input_text(data, size);
  std::size_t lines = fuzz::count_byte(text, '\n') + 1;

  std::size_t records = fuzz::count_byte(text, '\0') + 1;
  if (auto counts = parse_numstat_output(text)) {
    fuzz::check(counts->size() <= records);
    for (const auto& [path, sides] : *counts) fuzz::check(text::is_valid_utf8(path));
  }

  HistoryTotalsTable totals = parse_history_totals_output(text);
  fuzz::check(totals.size() <= lines);
  for (const auto& [id, sums] : totals) fuzz::check(is_full_id(id));
  return 0;
}
