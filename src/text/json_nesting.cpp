/*
 * Tracks bracket depth in a single pass with a counter instead of recursion, so deep input costs
 * no stack.
 */
#include "text/json_nesting.h"

namespace vellumark::text {

bool json_nesting_within(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t at = 0; at < text.size(); ++at) {
    char c = text[at];
    if (in_string) {
      if (c == '\\') {
        ++at;  // the escaped character, a quote above all, ends nothing
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      // With limit 2, "[[" passes and the third bracket of "[[[" fails at once.
      if (++depth > limit) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      // Unsigned, so a stray closer at zero is skipped rather than wrapping.
      --depth;
    }
  }
  return true;
}

}  // namespace vellumark::text
