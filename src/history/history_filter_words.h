#pragma once

// How the filter box reads one word: its "-"/"+" and "~" prefixes, its selector and its value.

#include <optional>
#include <string_view>
#include <vector>

namespace vellumark {

struct FilterWord {
  bool negated = false;
  bool smart = false;
  std::optional<std::string_view> selector;  // the text before the first ":"
  std::string_view value;                    // everything after that ":", untrimmed
};

// Views into `word`, which must outlive the result.
FilterWord read_filter_word(std::string_view word);

// A "msg:" or "author:" word takes the following words into its value...
bool word_starts_joined_value(std::string_view word);
// ...until a word with one of the selectors of the filter box.
bool word_stops_joined_value(std::string_view word);

}  // namespace vellumark
