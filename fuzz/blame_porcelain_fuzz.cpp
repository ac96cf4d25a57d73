// Reads arbitrary bytes as "git blame --line-porcelain" output, wanting the first lines of the
// file as a blame of a range does.
#include <cstddef>
#include <cstdint>
#include <unordered_set>

#include "fuzz_input.h"
#include "history/inspection/blame_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vellumark;
  static const std::unordered_set<std::uint64_t> wanted = [] {
    std::unordered_set<std::uint64_t> numbers;
    for (std::uint64_t number = 1; number <= 64; ++number) numbers.insert(number);
    return numbers;
  }();
  std::string_view text = fuzz::input_text(data, size);
  std::vector<BlameLine> lines = parse_line_porcelain(text, wanted);
  // Only a line that begins with a tab closes an entry.
  fuzz::check(lines.size() <= fuzz::count_byte(text, '\t'));
  for (const BlameLine& line : lines) fuzz::check(wanted.contains(line.line));
  return 0;
}
